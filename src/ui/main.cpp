// Sarvik: the estimating window. Sets the look, builds the main window and runs the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "common/executable_dir.h"
#include "sarvik/build_config.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "ui/sarvik_app.h"
#include "ui/theme.h"
#include "update/http.h"
#include "update/recovery.h"

int main(int argc, char** argv) {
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
    std::fflush(nullptr);
    std::_Exit(status);
}
