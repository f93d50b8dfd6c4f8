// sarvik-cli run as a program: every command on the example job and on a bad file, the options, the
// exit statuses and the bytes it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>

#include <filesystem>
#include <string>

#include "files/csv_export.h"
#include "files/project_file.h"
#include "sarvik/build_config.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

// The program is run as a child process and its results are held against three kinds of reference:
// the same job loaded and priced in the test process, other runs of the program, and exact texts.
// Files go to a temporary folder that each test makes for itself, so the tests share nothing but
// the example job, which they only read. The later tests turn to the program's surroundings:
// pipes, devices, a full output and a reader that goes away.
const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

// Takes the full process options, since some tests need to set the input, a closed output or the
// handling of SIGPIPE.
ProcessResult cli(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
    return run_process(SARVIK_CLI, args, options);
}

// Sets only the input and leaves the other process options at their defaults.
ProcessOptions with_input(std::string text) {
    ProcessOptions o;
    o.input = std::move(text);
    return o;
}

TEST(Cli, TableIsTheCsvOfTheLoadedJob) {
    ProcessResult r = cli({"table", kExample});
    ASSERT_EQ(r.status, 0) << r.err;
    // Loads and prices the job in this process through the library calls, with the default gauge
    // schedule. The expected table is then what the library makes of the file, and the test shows
    // that the command adds or loses nothing on the way out.
    auto job = load_project_file(kExample, default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    auto table = price_job(job->store, job->schedule, job->settings);
    ASSERT_TRUE(table.ok()) << table.error();
    EXPECT_EQ(r.out, csv_text(table->rows));
    // The table starts with the three bytes of the UTF-8 byte order mark even on standard output,
    // so a reader of the pipe has to expect them.
    EXPECT_EQ(r.out.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(r.out.find(",Unit: EF-01,SUBTOTALS >>,"), std::string::npos);
    EXPECT_TRUE(r.err.empty());

    TempDir dir;
    ProcessResult w = cli({"csv", kExample, (dir / "out.csv").string()});
    ASSERT_EQ(w.status, 0) << w.err;
    // table and csv must give the same bytes; only the destination differs.
    EXPECT_EQ(read_file(dir / "out.csv"), r.out);
}

TEST(Cli, OptionsActAsPicksAfterTheLoad) {
    // The unit changes the sizes inside the rows but not the column heading, which still says mm.
    ProcessResult inch = cli({"table", kExample, "--unit", "Inch", "--pressure", "Low Pressure"});
    ASSERT_EQ(inch.status, 0) << inch.err;
    EXPECT_NE(inch.out.find("W=48.0 | H=24.0 | L=60.0"), std::string::npos) << inch.out;
    EXPECT_NE(inch.out.find("Dimensions (mm)"), std::string::npos);  // the fixed CSV heading

    ProcessResult none = cli({"totals", kExample, "--wastage", "0"});
    ASSERT_EQ(none.status, 0) << none.err;
    ProcessResult loaded = cli({"totals", kExample});
    // The gross weight carries the job's own wastage: 256.30 × 1.15 is about 294.75. With wastage
    // 0 the gross equals the net, 256.30, while area and net stay as they were, so the option
    // replaces the loaded value and touches nothing else.
    EXPECT_EQ(loaded.out, "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 294.75 kg\n");
    EXPECT_EQ(none.out, "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 256.30 kg\n");
}

TEST(Cli, ResaveOfASavedFileGivesTheSameBytes) {
    TempDir dir;
    ProcessResult r = cli({"resave", kExample, (dir / "copy.sarvik").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // This holds only while the example file is stored exactly as the program saves it. A change
    // to the saved form, such as spacing or number format, means saving the example again.
    EXPECT_EQ(read_file(dir / "copy.sarvik"), read_file(kExample));
    EXPECT_EQ(cli({"check", (dir / "copy.sarvik").string()}).out, "ok\n");
}

TEST(Cli, PdfWritesTheReport) {
    TempDir dir;
    ProcessResult r = cli({"pdf", kExample, (dir / "r.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searches the text that pdftotext extracts and not the bytes of the PDF, so the tool must be
    // installed at this path. The final "-" sends the text to standard output.
    ProcessResult text = run_process("/usr/bin/pdftotext", {"-layout", (dir / "r.pdf").string(), "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Project : Riverside Clinic - Level 2"), std::string::npos);
    // The same total area that the totals command prints for this job, so the report and the
    // totals agree.
    EXPECT_NE(text.out.find("36.904"), std::string::npos);
    EXPECT_NE(text.out.find("Dimensions Legend"), std::string::npos);
}

// A job with the four fittings comes out of every command priced by their own formulas; one with types
// this version does not know still loads, priced at 0, and every command says so in one line on
// standard error with its usual status.
TEST(Cli, EveryCommandTakesTheFittingsAndWarnsOfUnknownTypes) {
    TempDir dir;
    const std::string fittings = (dir / "fittings.sarvik").string();
    write_file(
        fittings,
        R"({"rows": {"id_1": {"type": "Square to Round", "vals": {"Width": 500.0, "Height": 400.0, )"
        R"("Diameter": 300.0, "Length": 600.0}, "input_unit": "mm", "tag": "AHU-01"}, "id_2": {"type": )"
        R"("Round Elbow", "vals": {"Diameter": 300.0, "Radius": 150.0, "Angle": 90.0}, "input_unit": )"
        R"("mm", "tag": "AHU-01"}, "id_3": {"type": "Round Reducer", "vals": {"D1": 500.0, "D2": 300.0, )"
        R"("Length": 400.0}, "input_unit": "mm", "tag": "AHU-01"}, "id_4": {"type": "Tee", "vals": )"
        R"({"Width": 500.0, "Height": 300.0, "Length": 1200.0, "W2": 400.0, "H2": 250.0, "L2": 600.0}, )"
        R"("input_unit": "mm", "tag": "AHU-01"}}})");
    // Two unknown types stand around a known End Cap, so the warning has to skip an item and give
    // positions in the table, #1 and #3, and not the record names "a" and "c".
    const std::string unknown = (dir / "unknown.sarvik").string();
    write_file(unknown,
               R"({"rows": {"a": {"type": "Flex Duct", "vals": {"Width": 500}}, "b": {"type": )"
               R"("End Cap", "vals": {"Width": 500, "Height": 300}}, "c": {"type": "Chimney", "vals": )"
               R"({}, "tag": "Roof"}}})");
    // Compared as a whole, so both items must share one line and nothing else may reach standard
    // error.
    const std::string warning =
        "sarvik-cli: warning: 2 items are of a type this version does not know and are priced at 0: #1 "
        "\"Flex Duct\" and #3 \"Chimney\"\n";
    // Both rows are of known types, so importing them adds nothing to the warning. The elbow row
    // leaves its last field empty and must still be accepted.
    const std::string rows = (dir / "rows.csv").string();
    write_file(rows, "Round Elbow,AHU-01,300,150,\nTee,AHU-01,500,300,1200,400,250,600\n");
    // Each entry is a command followed by what comes after the project, which the loop puts in
    // between. "-" as the output keeps the results out of the folder.
    const std::vector<std::vector<std::string>> commands = {
        {"table"},       {"xlsx", "-"}, {"import", rows, "-"},           {"csv", "-"},
        {"pdf", "-"},    {"totals"},    {"totals", "--format", "json"},  {"check"},
        {"resave", "-"}, {"explain"},   {"explain", "--format", "json"}, {"materials"},
        {"compare"}};
    for (const auto& command : commands) {
        std::vector<std::string> args = {command[0], fittings};
        // The project goes second and the rest follows, so {"import", rows, "-"} becomes import,
        // project, rows, "-".
        args.insert(args.end(), command.begin() + 1, command.end());
        ProcessResult known = cli(args);
        EXPECT_EQ(known.status, 0) << command[0] << ": " << known.err;
        EXPECT_EQ(known.err, "") << command[0];
        // Swaps only the project, so the second run differs from the first in nothing but the
        // unknown types.
        args[1] = unknown;
        ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << command[0];
        EXPECT_EQ(r.err, warning) << command[0];
    }
    // The area is the sum of the four fittings: 0.835 for the square to round, 0.444 for the
    // elbow, 0.518 for the reducer and 2.600 for the tee make 4.397 m². The file sets no wastage,
    // and the gross is the net plus 10 percent, 24.25 × 1.1, or about 26.68 kg.
    EXPECT_EQ(cli({"totals", fittings}).out,
              "Total Area: 4.397 m²\nTotal Net: 24.25 kg\nTotal Gross: 26.68 kg\n");
    ProcessResult table = cli({"table", fittings});
    EXPECT_NE(table.out.find("1,Square to Round,W=500.0 | H=400.0 | Diameter=300.0 | L=600.0,0.835,24,0.7,"),
              std::string::npos)
        << table.out;
    // The tee's 2.600 m² is the main run, 2 × (0.5 + 0.3) × 1.2 = 1.92, plus the branch, 2 × (0.4
    // + 0.25) × 0.6 = 0.78, less the opening between them, 0.4 × 0.25 = 0.10.
    EXPECT_NE(table.out.find("4,Tee,W=500.0 | H=300.0 | L=1200.0 | W2=400.0 | H2=250.0 | L2=600.0,2.600,24,"),
              std::string::npos);
    // Rows of the new types come in through the form's checks: a tee's branch must fit its side.
    write_file(rows, "Round Reducer,AHU-01,500,300,400\nTee,AHU-01,500,300,400,600,250,300\n");
    // One good row and one refused row in the same file: the status is 1, yet the project with the
    // good row is still written. A caller can't take status 1 from import to mean that there is no
    // output.
    ProcessResult imported = cli({"import", fittings, rows, "-"});
    EXPECT_EQ(imported.status, 1);
    EXPECT_NE(
        imported.out.find(R"("type": "Round Reducer", "vals": {"D1": 500.0, "D2": 300.0, "Length": 400.0})"),
        std::string::npos)
        << imported.out;
    EXPECT_NE(
        imported.err.find("rows.csv: line 2: The branch does not fit the side of the main run it is cut "
                          "from: W2 (600) is more than Length (400)."),
        std::string::npos)
        << imported.err;
    // A failing load says only why it failed.
    write_file(dir / "bad.sarvik", R"({"rows": {"a": {"type": "Flex Duct", "vals": {}}}, "settings": 5})");
    // The file has both an unknown type and bad settings. The exact comparison shows that the
    // failure is reported without the warning.
    ProcessResult bad = cli({"check", (dir / "bad.sarvik").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "sarvik-cli: Failed to load project: \"settings\" is a number, not an object\n");
}

TEST(Cli, FailuresAndBadArguments) {
    TempDir dir;
    write_file(dir / "bad.sarvik", "{\"rows\": {\"id_1\": {\"type\": \"End Cap\"}}}");
    for (const char* command : {"table", "check", "totals"}) {
        ProcessResult r = cli({command, (dir / "bad.sarvik").string()});
        EXPECT_EQ(r.status, 1) << command;
        // rfind with position 0 tries only the start of the text, so this is a test for a prefix.
        EXPECT_EQ(r.err.rfind("sarvik-cli: Failed to load project: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    ProcessResult missing = cli({"check", (dir / "none.sarvik").string()});
    EXPECT_EQ(missing.status, 1);

    // A failed write leaves what was there.
    std::filesystem::create_directory(dir / "taken.csv");
    // The output path is an existing folder, which a file can't replace, so the write fails after
    // the job has loaded and been priced.
    ProcessResult taken = cli({"csv", kExample, (dir / "taken.csv").string()});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err.rfind("sarvik-cli: Failed to export CSV: ", 0), 0u) << taken.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.csv"));

    // Each entry breaks one rule of the command line: no command, an unknown one, an operand too
    // few or too many, an option without its value, or an option that the command does not take.
    // --unit is fine for table but must be refused for check, in both of its forms.
    const std::vector<std::vector<std::string>> bad_args = {
        {},
        {"frobnicate", kExample},
        {"table"},
        {"csv", kExample},
        {"check", kExample, "--unit", "mm"},
        {"table", kExample, "--unit", "cm"},
        {"table", kExample, "--pressure"},
        {"resave", kExample, "a", "b"},
        {"table", kExample, "-x"},
        {"table", kExample, "--bogus=1"},
        {"check", kExample, "--unit=mm"},
        {"--unit=cm", "table", kExample},
    };
    for (const auto& args : bad_args) {
        ProcessResult r = cli(args);
        // The first entry has no arguments, so args[0] may be read only after the test for empty.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

TEST(Cli, OutsideFilesAndAFullOutputEndInOneLineAndStatusOne) {
    TempDir dir;
    // Opening a FIFO for reading normally waits until a writer comes, and none does here. The
    // program has to notice what the path is and refuse it, or this run would hang.
    ASSERT_EQ(::mkfifo((dir / "job.sarvik").c_str(), 0600), 0);
    // /dev/zero never ends, so reading it to the end of the file would not finish either.
    for (const std::string& path : {(dir / "job.sarvik").string(), std::string("/dev/zero")}) {
        ProcessResult r = cli({"check", path});
        EXPECT_EQ(r.status, 1) << path;
        // The expected text stops after "it is ", because the words that follow depend on the kind
        // of node.
        EXPECT_EQ(r.err.rfind("sarvik-cli: Failed to load project: cannot open " + path + ": it is ", 0), 0u)
            << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    for (const char* command : {"table", "totals", "check"}) {
        // The shell is needed only to redirect the output. The program, command and job arrive as
        // $0, $1 and $2, so no path needs quoting in the script, and exec makes the status that of
        // the program itself.
        ProcessResult full = run_process(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" \"$2\" > /dev/full", SARVIK_CLI, command, kExample});
        EXPECT_EQ(full.status, 1) << command;
        // Every write to /dev/full fails with this error. Even the few bytes of check must be
        // noticed, although buffered output may fail only when it is flushed at the end.
        EXPECT_EQ(full.err, "sarvik-cli: cannot write the output: No space left on device\n") << command;
    }
}

TEST(Cli, HelpAndVersionGoToStandardOutput) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
        ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << args[0];
        // The general help has "usage:" alone on its first line, while a command's own help goes
        // on with the synopsis on that line.
        EXPECT_EQ(r.out.rfind("usage:\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("sarvik-cli resave "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" PROJECT OUT.sarvik\n"), std::string::npos) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    // A command's own help: its synopsis first.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"table", "--help"}, {"pdf", kExample, "-h"}, {"help", "resave"}}) {
        // pdf is given no output operand here, which would otherwise be a usage error, so a
        // request for help has to win over the check of the operands.
        ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << args[0];
        // After "help" the command's name is the second argument; in the other forms it is the
        // first.
        EXPECT_EQ(r.out.rfind("usage: sarvik-cli " + (args[0] == "help" ? args[1] : args[0]) + " PROJECT", 0),
                  0u)
            << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    ProcessResult v = cli({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, std::string("sarvik-cli ") + build::kVersion + "\n");
    EXPECT_TRUE(v.err.empty()) << v.err;
}

TEST(Cli, OptionsStandBeforeOrAfterTheOperandsInEitherForm) {
    ProcessResult expected = cli({"table", kExample, "--unit", "Inch", "--wastage", "12.5"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    // Makes sure that the options took effect in the reference run. If they were ignored
    // everywhere, all the forms below would still agree with each other.
    ASSERT_NE(expected.out.find("W=48.0"), std::string::npos);
    // Some forms put the options before the command, so their values have to be told apart from
    // the command's name: in "--wastage 12.5 --unit Inch table" the first operand is table.
    const std::vector<std::vector<std::string>> forms = {
        {"table", kExample, "--unit=Inch", "--wastage=12.5"},
        {"--unit=Inch", "table", kExample, "--wastage", "12.5"},
        {"--wastage", "12.5", "--unit", "Inch", "table", kExample},
        {"table", "--unit", "Inch", kExample, "--wastage=12.5"},
        {"table", "--unit=Inch", "--wastage=12.5", "--", kExample},
    };
    for (const auto& args : forms) {
        ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out) << args[0] << " " << args[1];
    }
    // "=" keeps everything after it, spaces and further "=" included.
    ProcessResult spaced = cli({"totals", kExample, "--pressure=High Pressure", "--wastage=0"});
    EXPECT_EQ(spaced.status, 0) << spaced.err;
    // The same two options with their values as separate arguments must give the same totals, with
    // the space in the pressure class kept.
    EXPECT_EQ(spaced.out, cli({"totals", kExample, "--pressure", "High Pressure", "--wastage", "0"}).out);
}

TEST(Cli, DashIsStandardInputForTheProjectAndStandardOutputForTheResult) {
    const std::string project = read_file(kExample);
    ProcessResult table = cli({"table", "-"}, with_input(project));
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out, cli({"table", kExample}).out);

    TempDir dir;
    ASSERT_EQ(cli({"csv", kExample, (dir / "file.csv").string()}).status, 0);
    ProcessResult csv = cli({"csv", "-", "-"}, with_input(project));
    ASSERT_EQ(csv.status, 0) << csv.err;
    // Standard input and output together must give the bytes that a run on named files writes.
    EXPECT_EQ(csv.out, read_file(dir / "file.csv"));

    ProcessResult resave = cli({"resave", "-", "-"}, with_input(project));
    ASSERT_EQ(resave.status, 0) << resave.err;
    // The saved project comes back unchanged through both pipes, which again needs the example to
    // be in the form that the program saves.
    EXPECT_EQ(resave.out, project);

    ProcessResult pdf = cli({"pdf", kExample, "-"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    // The piped bytes go into a file first so that pdftotext can open them by name. A PDF holds
    // binary data, so this also shows that the output is not altered as text.
    write_file(dir / "piped.pdf", pdf.out);
    ProcessResult text = run_process("/usr/bin/pdftotext", {"-layout", (dir / "piped.pdf").string(), "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Project : Riverside Clinic - Level 2"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("-"));  // "-" is never taken as a file name

    ProcessResult bad = cli({"check", "-"}, with_input("{\"rows\": 5}"));
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("sarvik-cli: Failed to load project: ", 0), 0u) << bad.err;
}

// An output that names a FIFO or a device is refused, and the node stays as it was. The devices are made
// in the test's folder with the numbers of /dev/null and /dev/full (as root), so a fault here replaces
// nothing of the system's.
TEST(Cli, AnOutputThatIsNotARegularFileIsRefusedAndKept) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    std::vector<std::filesystem::path> nodes = {dir / "fifo"};
    // Making a device node needs privileges. Where the first mknod is refused, the second is not
    // tried and the test goes on with the FIFO alone.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
        ::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) {
        nodes.push_back(dir / "null");
        nodes.push_back(dir / "full");
    }
    const std::vector<std::pair<std::string, std::string>> commands = {
        {"csv", "Failed to export CSV: "},
        {"pdf", "Failed to export PDF: "},
        {"resave", "Failed to save project: "}};
    for (const auto& node : nodes) {
        // symlink_status looks at the node itself and follows no link, so a node replaced by a
        // regular file or a link would show a different type afterwards.
        const auto type = std::filesystem::symlink_status(node).type();
        for (const auto& [command, failed] : commands) {
            ProcessResult r = cli({command, kExample, node.string()});
            EXPECT_EQ(r.status, 1) << command << " " << node;
            // The full line is compared, path included. A FIFO that was simply opened for writing
            // would block for want of a reader, so the refusal has to come first.
            EXPECT_EQ(r.err, "sarvik-cli: " + failed + node.string() + " is not a regular file\n");
            EXPECT_EQ(std::filesystem::symlink_status(node).type(), type) << command << " " << node;
        }
    }
    // The folder must hold the nodes and nothing more, so a refused write may leave no temporary
    // file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
              static_cast<std::ptrdiff_t>(nodes.size()));
}

// A reader that stops early ends the program as it ends every filter: quietly, by SIGPIPE, whether the
// program was started with SIGPIPE ignored or not.
TEST(Cli, AReaderThatStopsEndsTheTableQuietly) {
    // An ignored signal stays ignored in a program that is started with it so. To end by SIGPIPE
    // in the second round, the program must itself restore the default action; otherwise its write
    // would fail with an error instead.
    for (bool ignored : {false, true}) {
        ProcessOptions closed;
        closed.output_closed = true;
        closed.sigpipe_ignored = ignored;
        ProcessResult gone = cli({"table", kExample}, closed);
        // Checks the signal that ended the process and not an exit status: a message and status 1,
        // right for a full disk, would be wrong here.
        EXPECT_EQ(gone.signal, SIGPIPE) << "status " << gone.status;
        EXPECT_TRUE(gone.err.empty()) << gone.err;
    }
}

}  // namespace
}  // namespace sarvik::test
