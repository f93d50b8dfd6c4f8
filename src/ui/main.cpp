// Sarvik: the estimating window. Sets the look, builds the main window and runs the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "sarvik/build_config.h"
#include "ui/accessibility.h"
#include "ui/dialogs.h"
#include "ui/sarvik_app.h"
#include "ui/theme.h"
#include "update/http.h"

int main(int argc, char** argv) {
    (void)sarvik::update::global_init();  // once, before any thread uses the network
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
