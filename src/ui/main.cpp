// Sarvik: the estimating window. Sets the look, builds the main window and runs the event loop.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "ui/dialogs.h"
#include "ui/sarvik_app.h"
#include "ui/theme.h"
#include "update/http.h"

namespace {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    sarvik::apply_theme(app);
    sarvik::QtDialogs dialogs;
    sarvik::SarvikApp window(dialogs, QApplication::arguments());
    window.show();
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    (void)sarvik::update::global_init();  // once, before any thread uses the network
    int status = run(argc, argv);
    // The update workers are daemons: they end with the program, rather than racing the static
    // destructors of the libraries they may still be using. Every file was written and synced before.
    std::fflush(nullptr);
    std::_Exit(status);
}
