// sarvik-cli's shell completion as installed by `cmake --install`: bash (through bash-completion's own
// loader), zsh (through compinit, on a pseudo-terminal) and fish each find it where they look for a
// program's completion and offer the same commands, options, values and files; and the options each
// command is offered are the ones its help names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "packaging/installed_build.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

using Words = std::set<std::string>;

Words lines_of(const std::string& text) {
    Words words;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('\t'));                               // fish's description
        line.erase(std::remove(line.begin(), line.end(), '\\'), line.end());  // bash's escapes
        if (line.size() > 1 && line.ends_with('/')) {
            line.pop_back();  // a folder
        }
        if (!line.empty()) {
            words.insert(line);
        }
    }
    return words;
}

std::string text_of(const Words& words) {
    std::string s;
    for (const std::string& w : words) {
        s += "[" + w + "] ";
    }
    return s;
}

class Completion : public InstalledBuild {
protected:
    void SetUp() override {
        InstalledBuild::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const char* f : {"a.sarvik", "B.SARVIK", "c.csv", "d.pdf", "e.txt", "f.XLSX"}) {
            write_file(work_ / f, "");
        }
        fs::create_directory(work_ / "sub");
    }

    // The shell's candidates for a command line typed in work_; a trailing space starts a new word.
    Words bash(const std::string& line) {
        // bash-completion finds the program's completion along XDG_DATA_DIRS, as for an installed one.
        const std::string script =
            "source /usr/share/bash-completion/bash_completion\n"
            "__load_completion sarvik-cli || exit 3\n"
            "read -ra COMP_WORDS <<< \"$1\"\n"
            "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$1 COMP_POINT=${#1}\n"
            "_sarvik_cli\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        return run_shell({"/usr/bin/env", "XDG_DATA_DIRS=" + (prefix_ / "share").string(), "/bin/bash",
                          "--norc", "--noprofile", "-c", script, "bash", line});
    }

    Words zsh(const std::string& line) {
        return run_shell({"/usr/bin/timeout", "60", SARVIK_ZSH, "-f", SARVIK_ZSH_COMPLETIONS,
                          (prefix_ / "share/zsh/vendor-completions").string(), line});
    }

    Words fish(const std::string& line) {
        // fish loads a command's completion from its vendor folders when the command is on PATH.
        return run_shell({"/usr/bin/env", "PATH=" + (prefix_ / "bin").string() + ":/usr/bin:/bin",
                          "XDG_DATA_DIRS=" + (prefix_ / "share").string() + ":/usr/share",
                          "HOME=" + home_.path().string(), "/usr/bin/timeout", "60", SARVIK_FISH, "-c",
                          "complete -C '" + line + "'"});
    }

    Words run_shell(const std::vector<std::string>& argv) {
        ScopedWorkingDir cwd(work_.path());
        ProcessResult r = run_process(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
        EXPECT_EQ(r.status, 0) << argv[0] << " " << argv.back() << ": " << r.err;
        return lines_of(r.out);
    }

    TempDir work_;
    TempDir home_;
};

TEST_F(Completion, IsInstalledWhereBashFindsIt) {
    const std::string script =
        "source /usr/share/bash-completion/bash_completion\n"
        "__load_completion sarvik-cli && complete -p sarvik-cli\n";
    ProcessResult r = run_process("/usr/bin/env", {"XDG_DATA_DIRS=" + (prefix_ / "share").string(),
                                                   "/bin/bash", "--norc", "--noprofile", "-c", script});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "complete -F _sarvik_cli sarvik-cli\n");
}

TEST_F(Completion, EveryShellOffersTheCommandsOptionsValuesAndFiles) {
    const Words commands = {"table", "csv",    "xlsx",    "pdf",       "import",  "totals",
                            "check", "resave", "explain", "materials", "compare", "bid"};
    const Words classes = {"Low Pressure", "Medium Pressure", "High Pressure"};
    const Words projects = {"a.sarvik", "B.SARVIK", "sub"};
    struct Case {
        std::string line;
        Words expected;
    };
    const std::vector<Case> cases = {
        {"sarvik-cli t", {"table", "totals"}},
        {"sarvik-cli help ", commands},
        {"sarvik-cli totals --pressure ", classes},
        {"sarvik-cli --unit mm table a.sarvik --pressure ", classes},
        {"sarvik-cli pdf --unit ", {"mm", "Inch"}},
        {"sarvik-cli materials --sheet ", {"1220x2440", "1250x2500"}},
        {"sarvik-cli explain a.sarvik 3 --format ", {"text", "json"}},
        {"sarvik-cli totals ", projects},
        {"sarvik-cli --wastage 5 check ", projects},
        {"sarvik-cli csv a.sarvik ", {"c.csv", "sub"}},
        {"sarvik-cli pdf --pressure Low a.sarvik ", {"d.pdf", "sub"}},
        {"sarvik-cli resave a.sarvik ", projects},
        {"sarvik-cli xlsx a.sarvik ", {"f.XLSX", "sub"}},
        {"sarvik-cli import a.sarvik ", {"c.csv", "sub"}},
        {"sarvik-cli import a.sarvik c.csv ", projects},
        {"sarvik-cli xlsx a.sarvik --u", {"--unit"}},
        {"sarvik-cli materials a.sarvik --s", {"--sheet"}},
        {"sarvik-cli compare a.sarvik --", {"--help", "--version", "--wastage", "--format"}},
        {"sarvik-cli resave --", {"--help", "--version"}},
        {"sarvik-cli bid a.sarvik --format ", {"text", "csv", "json"}},
        {"sarvik-cli b", {"bid"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bash(c.line), c.expected) << "bash: " << c.line << "\n" << text_of(bash(c.line));
        EXPECT_EQ(zsh(c.line), c.expected) << "zsh: " << c.line << "\n" << text_of(zsh(c.line));
        EXPECT_EQ(fish(c.line), c.expected) << "fish: " << c.line << "\n" << text_of(fish(c.line));
    }
    // bash splits "--name=value" at "="; the value is completed all the same.
    for (const std::string line : {"sarvik-cli totals --pressure =", "sarvik-cli totals --pressure = Lo"}) {
        EXPECT_EQ(bash(line), line.ends_with("Lo") ? Words{"Low Pressure"} : classes) << line;
    }
}

// The options each shell offers a command are those of its help, so a new option cannot be forgotten.
TEST_F(Completion, EachCommandIsOfferedTheOptionsOfItsHelp) {
    for (const char* command : {"table", "csv", "xlsx", "pdf", "import", "totals", "check", "resave",
                                "explain", "materials", "compare", "bid"}) {
        ProcessResult help = run_process((prefix_ / "bin/sarvik-cli").string(), {"help", command});
        ASSERT_EQ(help.status, 0) << help.err;
        Words options = {"--help", "--version"};
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.starts_with("  --")) {
                options.insert(line.substr(2, line.find(' ', 2) - 2));
            }
        }
        const std::string typed = std::string("sarvik-cli ") + command + " a.sarvik --";
        EXPECT_EQ(bash(typed), options) << "bash: " << command;
        EXPECT_EQ(zsh(typed), options) << "zsh: " << command;
        EXPECT_EQ(fish(typed), options) << "fish: " << command;
    }
}

}  // namespace
}  // namespace sarvik::test
