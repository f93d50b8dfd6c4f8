// Sarvik: the estimating window. Sets the look, builds the main window and runs the event loop.
#ifdef _WIN32
#include <windows.h>
#endif

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "common/executable_dir.h"
#include "sarvik/build_config.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "ui/sarvik_app.h"
#include "ui/theme.h"
#include "update/http.h"
#include "update/recovery.h"

namespace {

constexpr std::string_view kHelp =
    "usage: sarvik [PROJECT.sarvik]\n"
    "Opens the estimating window. A first argument that names an existing file ending in .sarvik (any\n"
    "letter case) is loaded once the window is shown; further arguments are ignored.\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "sarvik-cli prints and writes the same tables, reports and totals without a window.\n";

// The help and the version, asked for by the first argument, answered on standard output before anything
// needs a display; nullopt for any other command line.
std::optional<int> answer_without_window(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    const std::string_view first = argv[1];
    const bool help = first == "-h" || first == "--help";
    const bool version = first == "-V" || first == "--version";
    if (!help && !version) {
        return std::nullopt;
    }
#ifdef _WIN32
    // A window program has no console of its own: print to the one it was started from, unless its output
    // is redirected.
    if (GetStdHandle(STD_OUTPUT_HANDLE) == nullptr && AttachConsole(ATTACH_PARENT_PROCESS)) {
        (void)std::freopen("CONOUT$", "w", stdout);
    }
#endif
    if (help) {
        (void)std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);  // checked below through ferror
    } else {
        std::printf("sarvik %s\n", sarvik::build::kVersion);
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

}  // namespace

// An exception that no action caught ends the program at start-up, as it should; each window action
// catches its own failures.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
    if (auto status = answer_without_window(argc, argv)) {
        return *status;
    }
    (void)sarvik::update::global_init();  // once, before any thread uses the network
    // An update cut short in the program's folder is finished first: what needs no script is done here;
    // otherwise the install script goes on where it stopped once this process has ended, and starts the
    // program again.
    if (auto dir = sarvik::executable_dir()) {
        if (auto resumed = sarvik::update::resume_interrupted_install(*dir, sarvik::build::kExeName);
            resumed && *resumed) {
            return 0;
        }
    }
    QApplication app(argc, argv);
    sarvik::install_accessibility();
    // The desktop groups the window with its installed entry and shows that entry's icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(sarvik::build::kAppId));
    sarvik::apply_theme(app);
    sarvik::QtDialogs dialogs;
    sarvik::SarvikApp window(dialogs, QApplication::arguments());
    window.show();
    int status = QApplication::exec();
    // The update workers are daemons: they end with the program here, while the application object they
    // post to still exists, rather than racing its destruction. Every file was written and synced before.
    (void)std::fflush(nullptr);
    std::_Exit(status);
}
