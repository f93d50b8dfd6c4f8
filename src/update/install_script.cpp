#include "update/install_script.h"

#include <fstream>

namespace sarvik::update {

namespace {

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

}  // namespace

std::string windows_install_script(std::string_view exe_name, int wait_seconds) {
    const std::string exe(exe_name);
    const std::string lines[] = {
        "",
        "@echo off",
        "timeout /t " + std::to_string(wait_seconds) + " /nobreak > nul",
        "",
        "::1. Delete the old folder and the old executable",
        "if exist \"_internal\" rd /s /q \"_internal\"",
        "if exist \"" + exe + "\" del /f /q \"" + exe + "\"",
        "",
        "::2. Move the new files from the temporary folder to the current path",
        "xcopy /e /y /q \"temp_update\\*\" \".\"",
        "",
        "::3. Delete the leftovers",
        "rd /s /q \"temp_update\"",
        "del /q \"update.zip\"",
        "",
        "::4. Start the new program",
        "start \"\" \"" + exe + "\"",
        "",
        "::5. Delete this script",
        "del \"%~f0\"",
    };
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

std::string posix_install_script(std::string_view exe_name, int wait_seconds) {
    const std::string exe = shell_quote(std::string("./") + std::string(exe_name));
    return "#!/bin/sh\n"
           "cd \"$(dirname \"$0\")\" || exit 1\n"
           "script=\"$(pwd)/$(basename \"$0\")\"\n"
           "sleep " +
           std::to_string(wait_seconds) +
           "\n"
           "\n"
           "# 1. Delete the old folder and the old executable\n"
           "rm -rf ./_internal\n"
           "rm -f " +
           exe +
           "\n"
           "\n"
           "# 2. Move the new files from the temporary folder to the current path\n"
           "cp -R ./temp_update/. .\n"
           "\n"
           "# 3. Delete the leftovers\n"
           "rm -rf ./temp_update\n"
           "rm -f ./update.zip\n"
           "\n"
           "# 4. Start the new program\n"
           "nohup " +
           exe +
           " </dev/null >/dev/null 2>&1 &\n"
           "\n"
           "# 5. Delete this script\n"
           "rm -f \"$script\"\n";
}

std::string_view install_script_name() {
#ifdef _WIN32
    return "update.bat";
#else
    return "update.sh";
#endif
}

Result<void> check_exe_name(std::string_view exe_name) {
    if (exe_name.empty() || exe_name == "." || exe_name == "..") {
        return make_error("the executable name \"" + std::string(exe_name) + "\" is not a file name");
    }
    for (char c : exe_name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
            std::string_view("\\/:*?\"<>|%").find(c) != std::string_view::npos) {
            return make_error("the executable name \"" + std::string(exe_name) +
                              "\" holds a character the install script cannot use");
        }
    }
    return {};
}

Result<std::filesystem::path> write_install_script(const std::filesystem::path& dir,
                                                   std::string_view exe_name, int wait_seconds) {
    if (auto name = check_exe_name(exe_name); !name) {
        return make_error(name.error());
    }
    if (wait_seconds < 0) {
        return make_error("the install script's wait must not be negative");
    }
#ifdef _WIN32
    const std::string text = windows_install_script(exe_name, wait_seconds);
#else
    const std::string text = posix_install_script(exe_name, wait_seconds);
#endif
    const std::filesystem::path path = dir / std::filesystem::path(std::string(install_script_name()));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
        return make_error("cannot write " + path.string());
    }
    return path;
}

}  // namespace sarvik::update
