#include "update/install_script.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "update/new_file.h"
#include "update/updater.h"

namespace sarvik::update {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIndent = "            ";

// Text inside single quotes for /bin/sh; a quote itself is closed, escaped and reopened.
std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// A name for a double-quoted batch argument. Inside the quotes & | < > ^ ( ) are plain characters and
// delayed expansion (the only use of !) is switched off; a % alone would start a variable.
std::string batch_name(std::string_view name) {
    std::string escaped;
    for (char c : name) {
        escaped += c;
        if (c == '%') {
            escaped += '%';
        }
    }
    return escaped;
}

Result<void> check_name(std::string_view name, std::string_view what, std::string_view refused) {
    if (name.empty() || name == "." || name == "..") {
        return make_error("the " + std::string(what) + " \"" + std::string(name) + "\" is not a file name");
    }
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || refused.find(c) != std::string_view::npos) {
            return make_error("the " + std::string(what) + " \"" + std::string(name) +
                              "\" holds a character the install script cannot use");
        }
    }
    return {};
}

}  // namespace

Result<void> check_exe_name(std::string_view exe_name) {
    return check_name(exe_name, "executable name", "\\/:*?\"<>|%");
}

Result<void> check_item_name(std::string_view name) {
    return check_name(name, "update item", "\\/:*?\"<>|");
}

Result<InstallPlan> plan_install(const fs::path& dir, std::string_view exe_name) {
    if (auto exe = check_exe_name(exe_name); !exe) {
        return make_error(exe.error());
    }
    InstallPlan plan;
    plan.exe_name = std::string(exe_name);
    std::error_code ec;
    for (fs::directory_iterator it(dir / std::string(kUnpackDirName), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (auto item = check_item_name(name); !item) {
            return make_error(item.error());
        }
        // The script's own working files keep their meaning: the update may not replace them.
        for (std::string_view reserved :
             {kArchiveName, kUnpackDirName, kOldDirName, kRecoveryFileName, kProbeFileName,
              std::string_view("update.bat"), std::string_view("update.sh")}) {
            if (name.size() == reserved.size() &&
                std::equal(name.begin(), name.end(), reserved.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return make_error("the update may not bring an item named \"" + name + "\"");
            }
        }
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            plan.folders.push_back(name);
        }
        plan.items.push_back(name);
    }
    if (ec) {
        return make_error("cannot list the unpacked update: " + ec.message());
    }
    std::sort(plan.items.begin(), plan.items.end());
    std::sort(plan.folders.begin(), plan.folders.end());
    if (std::find(plan.items.begin(), plan.items.end(), plan.exe_name) == plan.items.end()) {
        return make_error("the unpacked update holds no " + plan.exe_name);
    }
    return plan;
}

std::string windows_install_script(const InstallPlan& plan) {
    const std::string exe = batch_name(plan.exe_name);
    const std::string old_dir(kOldDirName);
    const std::string probe(kProbeFileName);
    const std::string recovery =
        plan.recovery_name.empty() ? "" : " \"" + batch_name(plan.recovery_name) + "\"";
    // The program the script starts, and the old one started again with the reason it was not replaced.
    const std::string start_new = "start \"\" \"" + exe + "\"" + recovery;
    auto start_old = [&](std::string_view reason) {
        return "if exist \"" + exe + "\" start \"\" \"" + exe + "\"" + recovery + " \"" +
               std::string(kNotInstalledOption) + std::string(reason) + "\"";
    };
    const auto is_folder = [&](const std::string& item) {
        return std::find(plan.folders.begin(), plan.folders.end(), item) != plan.folders.end();
    };
    std::vector<std::string> files;    // the executable last
    std::vector<std::string> folders;  // each replaced by two renames
    for (const std::string& item : plan.items) {
        if (is_folder(item)) {
            folders.push_back(batch_name(item));
        } else if (item != plan.exe_name) {
            files.push_back(batch_name(item));
        }
    }
    const auto in_new = [](const std::string& x) { return "\"temp_update\\" + x + "\""; };
    const auto in_old = [&](const std::string& x) { return "\"" + old_dir + "\\" + x + "\""; };
    const auto here = [](const std::string& x) { return "\"" + x + "\""; };

    // Every step looks at the disk rather than at error levels (some interpreters always report 0), and
    // only acts when its item is still to be done, so a second run after an interruption goes on where the
    // first one stopped. The folder holds a whole program after every line, but for the lines between the
    // renames of a folder and the replacement of the executable.
    std::vector<std::string> lines = {
        "",
        "@echo off",
        "setlocal EnableExtensions DisableDelayedExpansion",
        "set /a tries=0",
        "",
        // A running executable cannot be replaced; replacing it by a copy of itself tells when it has ended
        // and leaves a whole program in place either way.
        "::1. Wait until the old program has ended",
        "if not exist \"" + exe + "\" goto ended",
        ":wait",
        "copy /y \"" + exe + "\" \"" + probe + "\" >nul",
        "if exist \"" + probe + "\" move /y \"" + probe + "\" \"" + exe + "\" >nul 2>&1",
        "if not exist \"" + probe + "\" goto ended",
        "set /a tries+=1",
        "if %tries% geq " + std::to_string(plan.wait_tries) + " goto busy",
        // ping waits about a second; timeout.exe is not found everywhere.
        "ping -n 2 127.0.0.1 >nul",
        "goto wait",
        ":ended",
        "",
        "::2. Keep a copy of the old program's files for the way back",
        "if not exist \"" + old_dir + "\" mkdir \"" + old_dir + "\"",
        "if not exist \"" + old_dir + "\" goto unchanged",
    };
    std::vector<std::string> all_files = files;
    all_files.push_back(exe);
    for (const std::string& x : all_files) {
        lines.push_back("if exist " + in_new(x) + " if exist " + here(x) + " if not exist " + in_old(x) +
                        " copy /y " + here(x) + " " + in_old(x) + " >nul");
        lines.push_back("if exist " + in_new(x) + " if exist " + here(x) + " if not exist " + in_old(x) +
                        " goto restore");
    }
    lines.push_back("");
    lines.push_back("::3. Move the new program in: each folder, the executable, then the other files");
    std::string folders_in;  // "if not exist ..." for every folder: all new folders are in place
    for (const std::string& x : folders) {
        lines.push_back("if exist " + in_new(x) + " if exist " + here(x) + " if not exist " + in_old(x) +
                        " move " + here(x) + " " + in_old(x) + " >nul");
        lines.push_back("if exist " + in_new(x) + " if not exist " + here(x) + " move " + in_new(x) + " " +
                        here(x) + " >nul");
        folders_in += "if not exist " + in_new(x) + " ";
    }
    lines.push_back(folders_in + "if exist " + in_new(exe) + " move /y " + in_new(exe) + " " + here(exe) +
                    " >nul");
    for (const std::string& x : folders) {
        lines.push_back("if exist " + in_new(x) + " goto restore");
    }
    lines.push_back("if exist " + in_new(exe) + " goto restore");
    // A file in use (a sarvik-cli.exe still running) cannot be replaced: the way back is taken.
    for (const std::string& x : files) {
        lines.push_back("if exist " + in_new(x) + " move /y " + in_new(x) + " " + here(x) + " >nul");
        lines.push_back("if exist " + in_new(x) + " goto restore");
    }
    lines.insert(lines.end(), {
                                  "",
                                  // The folder set aside last: while it is there, a start finds the
                                  // leftovers and removes them.
                                  "::4. Delete the leftovers and the old program",
                                  "rd /s /q \"temp_update\"",
                                  "del /q \"update.zip\"",
                                  "rd /s /q \"" + old_dir + "\"",
                                  "",
                                  "::5. Start the new program",
                                  start_new,
                                  "goto done",
                                  "",
                                  "::6. On failure put the old program back and start it again",
                                  ":restore",
                              });
    // Newest first: the other files and the executable, each replaced by its copy, then the folders, each
    // by two renames.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        lines.push_back("if exist " + in_old(*it) + " if not exist " + in_new(*it) + " move /y " +
                        in_old(*it) + " " + here(*it) + " >nul");
    }
    lines.push_back("if exist " + in_old(exe) + " if not exist " + in_new(exe) + " move /y " + in_old(exe) +
                    " " + here(exe) + " >nul");
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
        const std::string& x = *it;
        lines.push_back("if exist " + in_old(x) + " if exist " + here(x) + " if not exist " + in_new(x) +
                        " move " + here(x) + " " + in_new(x) + " >nul");
        lines.push_back("if exist " + in_old(x) + " if not exist " + here(x) + " move " + in_old(x) + " " +
                        here(x) + " >nul");
    }
    // What is left in "update_old" are copies of files that were never replaced.
    for (const std::string& x : all_files) {
        lines.push_back("if exist " + in_old(x) + " if exist " + in_new(x) + " del /f /q " + in_old(x) +
                        " >nul");
    }
    lines.insert(lines.end(), {
                                  "rd \"" + old_dir + "\" >nul 2>&1",
                                  start_old(kNotInstalledFailed),
                                  "goto done",
                                  "",
                                  "::7. When the old program does not end, change nothing and start it again",
                                  ":busy",
                                  "if exist \"" + probe + "\" del /f /q \"" + probe + "\" >nul",
                                  start_old(kNotInstalledBusy),
                                  "goto done",
                                  ":unchanged",
                                  start_old(kNotInstalledFailed),
                                  ":done",
                                  "",
                                  "::8. Delete this script",
                                  "del \"update.bat\"",
                              });
    std::string text;
    for (const std::string& line : lines) {
        if (!line.empty()) {
            text += kIndent;
            text += line;
        }
        text += "\r\n";
    }
    text += kIndent;
    return text;
}

std::string posix_install_script(const InstallPlan& plan) {
    const std::string exe = shell_quote("./" + plan.exe_name);
    std::string items;
    std::string reversed;
    for (const std::string& item : plan.items) {
        items += " " + shell_quote(item);
        reversed = " " + shell_quote(item) + reversed;
    }
    const std::string start_args =
        plan.recovery_name.empty() ? "" : " " + shell_quote("./" + plan.recovery_name);
    const std::string start = "nohup " + exe + start_args + " </dev/null >/dev/null 2>&1 &\n";
    return "#!/bin/sh\n"
           "cd \"$(dirname \"$0\")\" || exit 1\n"
           "\n"
           "# 6. On failure put the old program back and start it again\n"
           "restore() {\n"
           "    for x in" +
           reversed +
           "; do\n"
           "        # An item that is here while its new copy is gone from temp_update is the new one.\n"
           "        if { [ -e \"./$x\" ] || [ -L \"./$x\" ]; } && [ ! -e \"./temp_update/$x\" ]; then\n"
           "            mv -f \"./$x\" \"./temp_update/$x\"\n"
           "        fi\n"
           "        if [ -e \"./update_old/$x\" ] && [ ! -e \"./$x\" ]; then mv -f \"./update_old/$x\" "
           "\"./$x\"; fi\n"
           "    done\n"
           "    rmdir ./update_old 2>/dev/null\n"
           "    if [ -f " +
           exe + " ]; then " + start +
           "    fi\n"
           "    rm -f ./update.sh\n"
           "    exit 1\n"
           "}\n"
           "\n"
           "# 1. Wait until the old program has ended\n"
           "tries=0\n"
           "while [ " +
           std::to_string(plan.old_pid) + " -gt 0 ] && kill -0 " + std::to_string(plan.old_pid) +
           " 2>/dev/null; do\n"
           "    tries=$((tries + 1))\n"
           "    if [ \"$tries\" -ge " +
           std::to_string(plan.wait_tries) +
           " ]; then rm -f ./update.sh; exit 1; fi\n"
           "    sleep 1\n"
           "done\n"
           "\n"
           "# 2. Set the old program aside\n"
           "rm -rf ./update_old && mkdir ./update_old || { rm -f ./update.sh; exit 1; }\n"
           "for x in" +
           items +
           "; do\n"
           "    if [ -e \"./$x\" ] || [ -L \"./$x\" ]; then mv -f \"./$x\" \"./update_old/$x\" || restore; "
           "fi\n"
           "done\n"
           "\n"
           "# 3. Move the new program in and make it executable\n"
           "for x in" +
           items +
           "; do\n"
           "    mv -f \"./temp_update/$x\" \"./$x\" || restore\n"
           "done\n"
           "chmod +x " +
           exe +
           " || restore\n"
           "\n"
           "# 4. Delete the old program and the leftovers\n"
           "rm -rf ./update_old ./temp_update ./update.zip\n"
           "\n"
           "# 5. Start the new program\n" +
           start +
           "\n"
           "# 7. Delete this script\n"
           "rm -f ./update.sh\n";
}

std::string_view install_script_name() {
#ifdef _WIN32
    return "update.bat";
#else
    return "update.sh";
#endif
}

Result<void> check_install_folder(const fs::path& dir) {
#ifdef _WIN32
    const std::wstring text = dir.wstring();
    const auto slash = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    bool network = text.size() > 2 && slash(text[0]) && slash(text[1]);
    if (network && text.size() > 3 && (text[2] == L'?' || text[2] == L'.') && slash(text[3])) {
        // \\?\C:\... is a local folder written long; \\?\UNC\... is a network one.
        network = text.size() > 7 && (text[4] == L'U' || text[4] == L'u') &&
                  (text[5] == L'N' || text[5] == L'n') && (text[6] == L'C' || text[6] == L'c') &&
                  slash(text[7]);
    }
    if (network) {
        return make_error(
            "Sarvik runs from the network folder " + dir.string() +
            ", where Windows cannot run the install script, so it cannot update itself there. "
            "Copy Sarvik into a folder on this computer (for example %LOCALAPPDATA%\\Programs\\Sarvik) "
            "and update that copy");
    }
#else
    (void)dir;
#endif
    return {};
}

Result<fs::path> write_install_script(const fs::path& dir, const InstallPlan& plan) {
    if (auto name = check_exe_name(plan.exe_name); !name) {
        return make_error(name.error());
    }
    for (const std::string& item : plan.items) {
        if (auto checked = check_item_name(item); !checked) {
            return make_error(checked.error());
        }
    }
    if (!plan.recovery_name.empty()) {
        if (auto checked = check_exe_name(plan.recovery_name); !checked) {
            return make_error(checked.error());
        }
    }
    if (plan.wait_tries < 1) {
        return make_error("the install script must wait at least once");
    }
#ifdef _WIN32
    const std::string text = windows_install_script(plan);
#else
    const std::string text = posix_install_script(plan);
#endif
    const fs::path path = dir / fs::path(std::string(install_script_name()));
    // An earlier script, or a link planted in its place, is removed rather than written through.
    if (auto written = write_new_file(path, text); !written) {
        return make_error(written.error());
    }
    return path;
}

}  // namespace sarvik::update
