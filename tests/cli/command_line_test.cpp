// sarvik-cli's command line as one table of cases run through the program: "--" and "-" for every command,
// the one form of every error line, the option values refused and taken, options given twice, and the
// help of every command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

// Each check here runs the built program as a separate process and judges it by exit status,
// standard output and standard error alone. Small builder functions fill a table of cases, and one
// loop runs the rows in order, choosing its checks by the expected status. Many expected outputs
// are not written out but taken from a second, plainer run of the same program. The table runs
// inside a temporary folder, so the path of the example job has to resolve from there too.
const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

// Runs the program once and waits for its result. Without `input` the program gets an empty
// standard input, which the case of an empty project on "-" relies on.
ProcessResult cli(const std::vector<std::string>& args, const std::string& input = {}) {
    ProcessOptions o;
    o.input = input;
    return run_process(SARVIK_CLI, args, o);
}

// Keeps the line end, so expectations compared with it must end in "\n" as well. With no line end
// in the text, find gives npos, npos + 1 wraps to 0 and the result is empty: "a\nb" gives "a\n",
// but "a" gives "".
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n') + 1);
}

// Names a case in failure messages. The arguments are not quoted, so one that holds a space reads
// like two.
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        s += (s.empty() ? "" : " ") + a;
    }
    return s;
}

// A case of the table: run with `args` (standard input holds the example job when `stdin_job` is set).
// status 0: nothing on standard error and the output equal to that of `same_as` (the example job named
// plainly) or beginning with `expect`; 1: exactly the line `expect` (or one line beginning with it when
// it has no line end) and no output; 2: `expect` as the first line on standard error, then the usage.
struct Case {
    std::vector<std::string> args;
    // The loop tests for 0 and for 1; another value is checked as a usage error.
    int status;
    // Ignored when `same_as` is filled. For status 1 its last character matters, since a line end
    // there asks for an exact match.
    std::string expect;
    // An empty list means that the output is checked against `expect`. The command named here runs
    // with nothing on standard input, so it has to name its project by path.
    std::vector<std::string> same_as;
    bool stdin_job;
};

// `same_as` must not be empty: the loop would then fall back to the empty `expect`, which is a
// prefix of every output.
Case same(std::vector<std::string> args, std::vector<std::string> same_as, bool stdin_job = false) {
    return {std::move(args), 0, {}, std::move(same_as), stdin_job};
}
// `out` is only a beginning, so what follows it is not compared. That suits long or binary output,
// such as the first four bytes of a workbook.
Case prints(std::vector<std::string> args, std::string out, bool stdin_job = false) {
    return {std::move(args), 0, std::move(out), {}, stdin_job};
}
// End `err` with "\n" when the whole message is known. Leave the line end out when the message
// goes on with a reason that the case does not fix, as for an output path of ".".
Case fails(std::vector<std::string> args, std::string err) {
    return {std::move(args), 1, std::move(err), {}, false};
}
// `err` needs its line end, because it is compared with what first_line returns, and that keeps
// the "\n".
Case refused(std::vector<std::string> args, std::string err) {
    return {std::move(args), 2, std::move(err), {}, false};
}

TEST(CliCommandLine, OneParseForEveryCommand) {
    TempDir dir;
    // The cases need bare relative names: a full path to "--odd.sarvik" would not begin with
    // dashes and would not test "--" at all. Declared after `dir`, this object is destroyed before
    // it.
    ScopedWorkingDir cwd(dir.path());
    // The same bytes serve as the oddly named file, as standard input and as the expected output
    // of resave, so the three can be compared with runs on the example itself.
    const std::string job = read_file(kExample);
    write_file(dir / "--odd.sarvik", job);
    // This is valid JSON, so the failure comes from the shape of the data and not from the parser.
    // Commands with an output operand fail on the load before they write anything.
    write_file(dir / "bad.sarvik", "{\"rows\": 5}");
    write_file(dir / "rows.csv", "End Cap,A,100,100\n");
    // Shared by every command that is run on bad.sarvik, which pins the wording of a failed load
    // to one text whichever command meets it.
    const std::string bad_load =
        "sarvik-cli: Failed to load project: \"rows\" is a number, not an object of records\n";
    // Stops after the operand, so the cases hold when the options of totals change; the full
    // synopsis is checked in EveryCommandHasItsHelp.
    const std::string usage_of_totals = "usage: sarvik-cli totals PROJECT";
    // The rows create no files for each other, so their order does not matter. The wastage rows
    // rest on the example job's own 15 percent: "+15", "1.5e1" and "15." must therefore give the
    // same totals as no option. A negative value is taken too: -5 turns a net of 256.30 kg into
    // 256.30 × 0.95, printed as 243.48. Where the output is ".", the write fails because that is a
    // folder.
    const std::vector<Case> cases = {
        // "--" ends the options for every command, so a project named "--odd.sarvik" is read as any other.
        same({"table", "--", "--odd.sarvik"}, {"table", kExample}),
        same({"csv", "--unit=Inch", "--", "--odd.sarvik", "-"}, {"table", kExample, "--unit", "Inch"}),
        same({"totals", "--", "--odd.sarvik"}, {"totals", kExample}),
        prints({"check", "--", "--odd.sarvik"}, "ok\n"),
        prints({"resave", "--", "--odd.sarvik", "-"}, job),
        same({"explain", "--", "--odd.sarvik", "2"}, {"explain", kExample, "2"}),
        same({"explain", "--pressure=Low Pressure", "--", "--odd.sarvik"},
             {"explain", kExample, "--pressure", "Low Pressure"}),
        same({"materials", "--", "--odd.sarvik"}, {"materials", kExample}),
        same({"compare", "--", "--odd.sarvik"}, {"compare", kExample}),
        prints({"xlsx", "--", "--odd.sarvik", "-"}, std::string("PK\x03\x04", 4)),
        prints({"import", "--", "--odd.sarvik", "rows.csv", "-"}, "{\"rows\": {"),
        fails({"compare", "--", "--wastage=0"},
              "sarvik-cli: Failed to load project: cannot open --wastage=0: No such file or directory\n"),
        refused({"explain", "--odd.sarvik"}, "sarvik-cli: unexpected argument: --odd.sarvik\n"),
        // "-" is standard input wherever a project is read.
        same({"explain", "-", "1", "13"}, {"explain", kExample, "1", "13"}, true),
        same({"materials", "-", "--sheet=1250x2500"}, {"materials", kExample, "--sheet=1250x2500"}, true),
        same({"compare", "-"}, {"compare", kExample}, true),
        same({"totals", "-", "--format=json"}, {"totals", kExample, "--format=json"}, true),
        prints({"check", "-"}, "ok\n", true),
        prints({"xlsx", "-", "-"}, std::string("PK\x03\x04", 4), true),
        prints({"import", "-", "rows.csv", "-"}, "{\"rows\": {", true),
        fails({"explain", "-"},
              "sarvik-cli: Failed to load project: the file is empty: it holds no JSON value\n"),
        // Every error line names the program, the failures of every command as its usage errors.
        fails({"table", "bad.sarvik"}, bad_load),
        fails({"csv", "bad.sarvik", "out.csv"}, bad_load),
        fails({"pdf", "bad.sarvik", "out.pdf"}, bad_load),
        fails({"xlsx", "bad.sarvik", "out.xlsx"}, bad_load),
        fails({"import", "bad.sarvik", "rows.csv", "out.sarvik"}, bad_load),
        fails({"totals", "bad.sarvik"}, bad_load),
        fails({"check", "bad.sarvik"}, bad_load),
        fails({"resave", "bad.sarvik", "out.sarvik"}, bad_load),
        fails({"explain", "bad.sarvik"}, bad_load),
        fails({"materials", "bad.sarvik"}, bad_load),
        fails({"compare", "bad.sarvik"}, bad_load),
        fails({"explain", kExample, "14"},
              "sarvik-cli: Failed to explain: there is no item #14 (the table has 13 items)\n"),
        fails({"csv", kExample, "."}, "sarvik-cli: Failed to export CSV: "),
        fails({"resave", kExample, "."}, "sarvik-cli: Failed to save project: "),
        fails({"pdf", kExample, "."}, "sarvik-cli: Failed to export PDF: "),
        fails({"xlsx", kExample, "."}, "sarvik-cli: Failed to export XLSX: "),
        fails({"import", kExample, "rows.csv", "."}, "sarvik-cli: Failed to save project: "),
        fails({"import", kExample, "none.csv", "out.sarvik"}, "sarvik-cli: Failed to import rows: "),
        refused({"frobnicate", kExample}, "sarvik-cli: unknown command: frobnicate\n"),
        // A value that is not a plain decimal number is refused, naming the option.
        refused({"totals", kExample, "--wastage=abc"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"abc\"\n"),
        refused({"totals", kExample, "--wastage=15,5"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"15,5\"\n"),
        refused({"totals", kExample, "--wastage=١٥"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"١٥\"\n"),
        refused({"explain", kExample, "--wastage", ""},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"\"\n"),
        refused({"materials", kExample, "--wastage= 15"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \" 15\"\n"),
        refused({"compare", kExample, "--wastage=1_5"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"1_5\"\n"),
        refused({"table", kExample, "--wastage=inf"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"inf\"\n"),
        refused({"table", kExample, "--wastage=1.2.3"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"1.2.3\"\n"),
        refused({"table", kExample, "--wastage=1e"},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \"1e\"\n"),
        refused({"table", kExample, "--wastage=."},
                "sarvik-cli: --wastage takes a plain decimal number such as 12.5, not \".\"\n"),
        refused({"table", kExample, "--wastage=1e999"}, "sarvik-cli: --wastage is out of range: 1e999\n"),
        refused({"materials", kExample, "--sheet=١٢٢٠x٢٤٤٠"},
                "sarvik-cli: --sheet: the sheet size \"١٢٢٠x٢٤٤٠\" is not two plain decimal numbers in mm "
                "such as "
                "1220x2440\n"),
        refused({"materials", kExample, "--sheet=1_250x2500"},
                "sarvik-cli: --sheet: the sheet size \"1_250x2500\" is not two plain decimal numbers in mm "
                "such as "
                "1220x2440\n"),
        refused({"materials", kExample, "--sheet=0x2500"},
                "sarvik-cli: --sheet: the sheet size \"0x2500\" is not two positive numbers in mm such as "
                "1220x2440 (or in inches such as 48x120in)\n"),
        refused({"totals", kExample, "--format=xml"}, "sarvik-cli: --format takes text or json\n"),
        refused({"table", kExample, "--format=json"}, "sarvik-cli: unexpected argument: --format=json\n"),
        refused({"table", kExample, "--unit", "cm"}, "sarvik-cli: --unit takes mm or Inch\n"),
        // Plain decimal numbers in every form are taken as the window takes them.
        same({"totals", kExample, "--wastage=+15"}, {"totals", kExample}),
        same({"totals", kExample, "--wastage=1.5e1"}, {"totals", kExample}),
        same({"totals", kExample, "--wastage=15."}, {"totals", kExample}),
        same({"totals", kExample, "--wastage=.5"}, {"totals", kExample, "--wastage=0.5"}),
        prints({"totals", kExample, "--wastage=-5"},
               "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 243.48 kg\n"),
        same({"materials", kExample, "--sheet=1250 × 2500 mm"}, {"materials", kExample, "--sheet=1250x2500"}),
        same({"materials", kExample, "--sheet=48 X 120 in"}, {"materials", kExample, "--sheet", "48x120in"}),
        // An option given twice is refused, even with the same value.
        refused({"table", kExample, "--unit", "mm", "--unit", "mm"}, "sarvik-cli: --unit is given twice\n"),
        refused({"--wastage=1", "totals", kExample, "--wastage", "2"},
                "sarvik-cli: --wastage is given twice\n"),
        refused({"explain", kExample, "--format=json", "--format=json"},
                "sarvik-cli: --format is given twice\n"),
        refused({"materials", kExample, "--sheet=1220x2440", "--sheet", "1250x2500"},
                "sarvik-cli: --sheet is given twice\n"),
        // The help of a command, asked for in either form, and the version.
        prints({"help", "totals"}, usage_of_totals),
        prints({"totals", "--help"}, usage_of_totals),
        prints({"totals", kExample, "-h"}, usage_of_totals),
        prints({"--help", "totals"}, usage_of_totals),
        prints({"help"}, "usage:\n  sarvik-cli table "),
        refused({"help", "frobnicate"}, "sarvik-cli: unknown command: frobnicate\n"),
        refused({"help", "totals", "table"}, "sarvik-cli: too many arguments\n"),
        same({"-V"}, {"--version"}),
        same({"totals", kExample, "-V"}, {"--version"}),
    };
    // The EXPECT checks let the loop go on after a failing row, so one run reports all of them;
    // only a failing comparison run ends the test early.
    for (const Case& c : cases) {
        const std::string what = joined(c.args);
        // A case that reads "-" without `stdin_job` sees an input of no bytes, which must be
        // reported as an empty file.
        ProcessResult r = cli(c.args, c.stdin_job ? job : std::string());
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << what;
            if (!c.same_as.empty()) {
                // The expected output comes from the program itself, so a change in prices or
                // layout needs no edit here. What the row proves is that both command lines mean
                // the same.
                ProcessResult plain = cli(c.same_as);
                // A failed comparison run leaves nothing to compare with, so the test stops here
                // and shows that command and its error.
                ASSERT_EQ(plain.status, 0) << joined(c.same_as) << "\n" << plain.err;
                EXPECT_EQ(r.out, plain.out) << what;
                // Two empty outputs would compare equal, so equality alone does not show that the
                // command printed anything.
                EXPECT_FALSE(r.out.empty()) << what;
            } else {
                EXPECT_TRUE(r.out.starts_with(c.expect)) << what << "\n" << r.out;
            }
        } else if (c.status == 1) {
            // The line end in `expect` selects the strict check: with it the whole of standard
            // error must match, without it only the beginning and the number of lines are fixed.
            if (c.expect.ends_with("\n")) {
                EXPECT_EQ(r.err, c.expect) << what;
            } else {
                EXPECT_TRUE(r.err.starts_with(c.expect)) << what << "\n" << r.err;
                // The first line end must be the last character, which allows exactly one line.
                // With an empty text both sides would be npos, but the prefix check above has
                // already failed then.
                EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
            }
            // A failing command must not leave half a result on standard output, where a pipe
            // would pass it on.
            EXPECT_EQ(r.out, "") << what;
        } else {
            EXPECT_EQ(first_line(r.err), c.expect) << what;
            // The line break before "usage:" makes the usage start on a line of its own after the
            // error. It matches both the general "usage:" heading and a single command's "usage:
            // ..." line.
            EXPECT_NE(r.err.find("\nusage:"), std::string::npos) << what << "\n" << r.err;
            EXPECT_EQ(r.out, "") << what;
        }
    }
}

// A usage error prints the command's own usage when the command is known, every command's otherwise.
TEST(CliCommandLine, UsageErrorsShowTheUsageOfTheCommandNamed) {
    // Items count from 1, so 0 is refused as a usage error with status 2, while 14 in the table
    // above is a well-formed number that the job lacks and ends with status 1.
    ProcessResult known = cli({"explain", kExample, "0"});
    EXPECT_EQ(known.status, 2);
    // Compares all of standard error, so nothing may stand between the error line and the usage,
    // and the usage must be byte for byte what help prints.
    EXPECT_EQ(known.err,
              "sarvik-cli: an item number is a whole number from 1: 0\n" + cli({"help", "explain"}).out);
    // The value cm is refused when a command is named, but with no command the missing command is
    // what gets reported.
    ProcessResult unknown = cli({"--unit=cm"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "sarvik-cli: missing command\n" + cli({"--help"}).out);
    // With no arguments at all there is no error line, just the general usage, though the status
    // is still 2.
    ProcessResult none = cli({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, cli({"--help"}).out);
}

// Every command's help names its operands and every option it takes, and the list of all names them all.
TEST(CliCommandLine, EveryCommandHasItsHelp) {
    const std::string all = cli({"--help"}).out;
    // The expected synopses are spelled out here by hand, so a new option or operand in the
    // program has to be added to this list too.
    const std::vector<std::pair<std::string, std::string>> synopses = {
        {"table", "PROJECT [--pressure CLASS] [--unit mm|Inch] [--wastage PERCENT]"},
        {"csv", "PROJECT OUT.csv [--pressure CLASS] [--unit mm|Inch] [--wastage PERCENT]"},
        {"xlsx", "PROJECT OUT.xlsx [--pressure CLASS] [--unit mm|Inch] [--wastage PERCENT]"},
        {"pdf", "PROJECT OUT.pdf [--pressure CLASS] [--unit mm|Inch] [--wastage PERCENT]"},
        {"import", "PROJECT ROWS.csv OUT.sarvik"},
        {"totals", "PROJECT [--pressure CLASS] [--unit mm|Inch] [--wastage PERCENT] [--format text|json]"},
        {"check", "PROJECT"},
        {"resave", "PROJECT OUT.sarvik"},
        {"explain", "PROJECT [ITEM#...] [--pressure CLASS] [--wastage PERCENT] [--format text|json]"},
        {"materials",
         "PROJECT [--sheet WIDTHxLENGTH] [--pressure CLASS] [--wastage PERCENT] [--format text|json]"},
        {"compare", "PROJECT [--wastage PERCENT] [--format text|json]"},
        {"bid", "PROJECT [--rates FILE] [--pressure CLASS] [--wastage PERCENT] [--format text|csv|json]"},
    };
    for (const auto& [command, synopsis] : synopses) {
        ProcessResult help = cli({"help", command});
        EXPECT_EQ(help.status, 0) << command;
        // The exact match up to the line end catches an option that was added, dropped or moved;
        // for check the line is "usage: sarvik-cli check PROJECT\n".
        EXPECT_EQ(first_line(help.out), "usage: sarvik-cli " + command + " " + synopsis + "\n");
        // The space and the line end around the synopsis tie the match to a whole tail of a line:
        // " PROJECT\n" is not found in a line that goes on with "[--pressure CLASS]".
        EXPECT_NE(all.find(" " + synopsis + "\n"), std::string::npos) << command;
        for (std::string_view option :
             {"--pressure", "--unit", "--wastage", "--sheet", "--format", "--rates"}) {
            // The two sides must agree both ways: an option in the synopsis needs its own
            // described line, and a described option must stand in the synopsis. For explain,
            // --wastage must appear in both places and --unit in neither.
            EXPECT_EQ(synopsis.find(option) != std::string::npos,
                      help.out.find("\n  " + std::string(option) + " ") != std::string::npos)
                << command << " " << option;
        }
    }
}

}  // namespace
}  // namespace sarvik::test
