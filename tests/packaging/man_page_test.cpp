// The installed manual pages: man reads them without a warning, they carry the version and a real date,
// hold the sections a reader looks for, and sarvik-cli's page names every command as its help does and
// shows the JSON output as the program prints it.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "packaging/installed_build.h"
#include "sarvik/build_config.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

const std::string kExample = std::string(SARVIK_EXAMPLES) + "/riverside-clinic.sarvik";

// Runs of white space as one space, so lines that man wraps compare with the program's.
std::string collapsed(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space) {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    return out;
}

class ManPages : public InstalledBuild {
protected:
    // The page as man shows it on an 80-column terminal; every warning of groff and man on err.
    ProcessResult shown(const std::string& page) const {
        return run_process("/usr/bin/env",
                           {"MANWIDTH=80", "LC_ALL=C", "MAN_KEEP_FORMATTING=", SARVIK_MAN, "--warnings", "-l",
                            (prefix_ / "share/man/man1" / page).string()});
    }
};

TEST_F(ManPages, ReadWithoutWarningsWithTheirSectionsVersionAndDate) {
    for (const char* page : {"sarvik.1.gz", "sarvik-cli.1.gz"}) {
        ProcessResult r = shown(page);
        EXPECT_EQ(r.status, 0) << page;
        EXPECT_EQ(r.err, "") << page;
        for (const char* section : {"\nNAME\n", "\nSYNOPSIS\n", "\nDESCRIPTION\n", "\nOPTIONS\n",
                                    "\nEXIT STATUS\n", "\nFILES\n", "\nEXAMPLES\n", "\nSEE ALSO\n"}) {
            EXPECT_NE(r.out.find(section), std::string::npos) << page << " lacks" << section;
        }
        // The footer: "Sarvik 1.0.6    2026-12-21    SARVIK(1)".
        const std::regex footer(std::string("\nSarvik ") + build::kVersion +
                                " +(20[0-9][0-9])-([01][0-9])-([0-3][0-9]) +SARVIK");
        std::smatch date;
        EXPECT_TRUE(std::regex_search(r.out, date, footer)) << page << "\n"
                                                            << r.out.substr(r.out.size() - 200);
    }
}

TEST_F(ManPages, SarvikCliNamesEveryCommandAsItsHelpDoesAndShowsItsJson) {
    const std::string page = collapsed(shown("sarvik-cli.1.gz").out);
    const std::string synopsis = page.substr(0, page.find(" DESCRIPTION "));
    for (const char* command : {"table", "csv", "xlsx", "pdf", "import", "totals", "check", "resave",
                                "explain", "materials", "compare"}) {
        ProcessResult help = run_process((prefix_ / "bin/sarvik-cli").string(), {"help", command});
        ASSERT_EQ(help.status, 0) << help.err;
        const std::string usage = help.out.substr(0, help.out.find('\n'));
        ASSERT_TRUE(usage.starts_with("usage: "));
        EXPECT_NE(synopsis.find(collapsed(usage.substr(7))), std::string::npos) << usage << "\n" << synopsis;
        // Each option the command takes is named beside its entry under COMMANDS.
        const std::string entry =
            page.substr(page.find(" " + std::string(command) + " PROJECT", page.find(" COMMANDS ")));
        const std::size_t said = entry.find("ptions");  // "Options: --pressure, --unit." or "No options."
        ASSERT_NE(said, std::string::npos) << command;
        const std::string options = entry.substr(said, entry.find('.', said) - said);
        for (const char* option : {"--pressure", "--unit", "--wastage", "--sheet", "--format"}) {
            EXPECT_EQ(usage.find(option) != std::string::npos, options.find(option) != std::string::npos)
                << command << " " << option << "\n"
                << options;
        }
    }
    ProcessResult json =
        run_process((prefix_ / "bin/sarvik-cli").string(), {"totals", kExample, "--format=json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(page.find(" " + collapsed(json.out)), std::string::npos) << json.out;
}

// The window's page names the options the program answers.
TEST_F(ManPages, SarvikNamesTheOptionsItAnswers) {
    const std::string page = collapsed(shown("sarvik.1.gz").out);
    EXPECT_NE(page.find(" sarvik [PROJECT.sarvik] sarvik -h|--help|-V|--version "), std::string::npos)
        << page;
    EXPECT_NE(
        page.find(" -h, --help Prints the usage and exits. -V, --version Prints the version and exits. "),
        std::string::npos)
        << page;
}

}  // namespace
}  // namespace sarvik::test
