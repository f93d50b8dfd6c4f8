// sarvik-cli run as a program: every command on the example job and on a bad file, the options, the
// exit statuses and the bytes it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "files/csv_export.h"
#include "files/project_file.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

ProcessResult cli(const std::vector<std::string>& args) {
    return run_process(SARVIK_CLI, args);
}

TEST(Cli, TableIsTheCsvOfTheLoadedJob) {
    ProcessResult r = cli({"table", kExample});
    ASSERT_EQ(r.status, 0) << r.err;
    auto job = load_project_file(kExample, default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(r.out, csv_text(job->table.rows));
    EXPECT_EQ(r.out.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(r.out.find(",Unit: EF-01,SUBTOTALS >>,"), std::string::npos);
    EXPECT_TRUE(r.err.empty());

    TempDir dir;
    ProcessResult w = cli({"csv", kExample, (dir / "out.csv").string()});
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(read_file(dir / "out.csv"), r.out);
}

TEST(Cli, OptionsActAsPicksAfterTheLoad) {
    ProcessResult inch = cli({"table", kExample, "--unit", "Inch", "--pressure", "Low Pressure"});
    ASSERT_EQ(inch.status, 0) << inch.err;
    EXPECT_NE(inch.out.find("W=48.0 | H=24.0 | L=60.0"), std::string::npos) << inch.out;
    EXPECT_NE(inch.out.find("Dimensions (mm)"), std::string::npos);  // the fixed CSV heading

    ProcessResult none = cli({"totals", kExample, "--wastage", "0"});
    ASSERT_EQ(none.status, 0) << none.err;
    ProcessResult empty = cli({"totals", kExample, "--wastage", ""});  // empty: the 15 % fallback
    ProcessResult loaded = cli({"totals", kExample});
    EXPECT_EQ(empty.out, loaded.out);
    EXPECT_EQ(loaded.out, "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 294.75 kg\n");
    EXPECT_EQ(none.out, "Total Area: 36.904 m²\nTotal Net: 256.30 kg\nTotal Gross: 256.30 kg\n");
}

TEST(Cli, ResaveOfASavedFileGivesTheSameBytes) {
    TempDir dir;
    ProcessResult r = cli({"resave", kExample, (dir / "copy.sarvik").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "copy.sarvik"), read_file(kExample));
    EXPECT_EQ(cli({"check", (dir / "copy.sarvik").string()}).out, "ok\n");
}

TEST(Cli, PdfWritesTheReport) {
    TempDir dir;
    ProcessResult r = cli({"pdf", kExample, (dir / "r.pdf").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ProcessResult text = run_process("/usr/bin/pdftotext", {"-layout", (dir / "r.pdf").string(), "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Project : Riverside Clinic - Level 2"), std::string::npos);
    EXPECT_NE(text.out.find("36.904"), std::string::npos);
    EXPECT_NE(text.out.find("Dimensions Legend"), std::string::npos);
}

TEST(Cli, FailuresAndBadArguments) {
    TempDir dir;
    write_file(dir / "bad.sarvik", "{\"rows\": {\"id_1\": {\"type\": \"End Cap\"}}}");
    for (const char* command : {"table", "check", "totals"}) {
        ProcessResult r = cli({command, (dir / "bad.sarvik").string()});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err.rfind("Failed to load project: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    ProcessResult missing = cli({"check", (dir / "none.sarvik").string()});
    EXPECT_EQ(missing.status, 1);

    // A failed write leaves what was there.
    std::filesystem::create_directory(dir / "taken.csv");
    ProcessResult taken = cli({"csv", kExample, (dir / "taken.csv").string()});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err.rfind("Failed to export CSV: ", 0), 0u) << taken.err;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "taken.csv"));

    const std::vector<std::vector<std::string>> bad_args = {
        {},
        {"frobnicate", kExample},
        {"table"},
        {"csv", kExample},
        {"check", kExample, "--unit", "mm"},
        {"table", kExample, "--unit", "cm"},
        {"table", kExample, "--pressure"},
        {"resave", kExample, "a", "b"},
    };
    for (const auto& args : bad_args) {
        ProcessResult r = cli(args);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
}

TEST(Cli, OutsideFilesAndAFullOutputEndInOneLineAndStatusOne) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "job.sarvik").c_str(), 0600), 0);
    for (const std::string& path : {(dir / "job.sarvik").string(), std::string("/dev/zero")}) {
        ProcessResult r = cli({"check", path});
        EXPECT_EQ(r.status, 1) << path;
        EXPECT_EQ(r.err.rfind("Failed to load project: cannot open " + path + ": it is ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    for (const char* command : {"table", "totals", "check"}) {
        ProcessResult full = run_process(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" \"$2\" > /dev/full", SARVIK_CLI, command, kExample});
        EXPECT_EQ(full.status, 1) << command;
        EXPECT_EQ(full.err, "sarvik-cli: cannot write the output: No space left on device\n") << command;
    }
}

}  // namespace
}  // namespace sarvik::test
