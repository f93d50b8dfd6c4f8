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
        for (std::string_view reserved : {kArchiveName, kUnpackDirName, kOldDirName, kRecoveryFileName,
                                          std::string_view("update.bat"), std::string_view("update.sh")}) {
            if (name.size() == reserved.size() &&
                std::equal(name.begin(), name.end(), reserved.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return make_error("the update may not bring an item named \"" + name + "\"");
            }
        }
        plan.items.push_back(name);
    }
    if (ec) {
        return make_error("cannot list the unpacked update: " + ec.message());
    }
    std::sort(plan.items.begin(), plan.items.end());
    if (std::find(plan.items.begin(), plan.items.end(), plan.exe_name) == plan.items.end()) {
        return make_error("the unpacked update holds no " + plan.exe_name);
    }
    return plan;
}

std::string windows_install_script(const InstallPlan& plan) {
    const std::string exe = batch_name(plan.exe_name);
    const std::string old_dir(kOldDirName);
    const std::string start_args =
        plan.recovery_name.empty() ? "" : " \"" + batch_name(plan.recovery_name) + "\"";
    std::vector<std::string> lines = {
        "",
        "@echo off",
        "setlocal EnableExtensions DisableDelayedExpansion",
        "set /a tries=0",
        "",
        // The error levels of del and move are not relied on (some interpreters always report 0): each
        // step checks what is on disk instead.
        "::1. Wait until the old program has ended: its executable cannot be deleted while it runs",
        "if exist \"" + old_dir + "\" rd /s /q \"" + old_dir + "\"",
        "mkdir \"" + old_dir + "\"",
        "if not exist \"" + old_dir + "\" goto unchanged",
        "if not exist \"" + exe + "\" goto ended",
        "copy /y \"" + exe + "\" \"" + old_dir + "\\" + exe + "\" >nul",
        "if not exist \"" + old_dir + "\\" + exe + "\" goto unchanged",
        ":wait",
        "del /f /q \"" + exe + "\" >nul 2>&1",
        "if not exist \"" + exe + "\" goto ended",
        "set /a tries+=1",
        "if %tries% geq " + std::to_string(plan.wait_tries) + " goto unchanged",
        // ping waits about a second; timeout.exe is not found everywhere.
        "ping -n 2 127.0.0.1 >nul",
        "goto wait",
        ":ended",
        "",
        "::2. Set the old program aside",
    };
    for (const std::string& item : plan.items) {
        if (item == plan.exe_name) {
            continue;  // deleted by the wait, its copy is set aside already
        }
        const std::string x = batch_name(item);
        lines.push_back("if exist \"" + x + "\" move \"" + x + "\" \"" + old_dir + "\\" + x + "\" >nul");
        lines.push_back("if exist \"" + x + "\" goto restore");
    }
    lines.push_back("");
    lines.push_back("::3. Move the new program in");
    for (const std::string& item : plan.items) {
        const std::string x = batch_name(item);
        lines.push_back("move \"temp_update\\" + x + "\" \"" + x + "\" >nul");
        lines.push_back("if not exist \"" + x + "\" goto restore");
        lines.push_back("if exist \"temp_update\\" + x + "\" goto restore");
    }
    lines.insert(lines.end(), {
                                  "",
                                  "::4. Delete the old program and the leftovers",
                                  "rd /s /q \"" + old_dir + "\"",
                                  "rd /s /q \"temp_update\"",
                                  "del /q \"update.zip\"",
                                  "",
                                  "::5. Start the new program",
                                  "start \"\" \"" + exe + "\"" + start_args,
                                  "goto done",
                                  "",
                                  "::6. On failure put the old program back and start it again",
                                  ":restore",
                              });
    for (auto it = plan.items.rbegin(); it != plan.items.rend(); ++it) {
        const std::string x = batch_name(*it);
        // An item that is here while its new copy is gone from "temp_update" is the new one.
        lines.push_back("if exist \"" + x + "\" if not exist \"temp_update\\" + x + "\" move \"" + x +
                        "\" \"temp_update\\" + x + "\" >nul");
        lines.push_back("if exist \"" + old_dir + "\\" + x + "\" if not exist \"" + x + "\" move \"" +
                        old_dir + "\\" + x + "\" \"" + x + "\" >nul");
    }
    lines.insert(lines.end(), {
                                  "rd \"" + old_dir + "\" >nul 2>&1",
                                  "if exist \"" + exe + "\" start \"\" \"" + exe + "\"" + start_args,
                                  "goto done",
                                  ":unchanged",
                                  "if exist \"" + old_dir + "\" rd /s /q \"" + old_dir + "\"",
                                  ":done",
                                  "",
                                  "::7. Delete this script",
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
