// Sarvik: the estimating window. Sets the look, builds the main window and runs the event loop.
#include <QApplication>

#include "ui/dialogs.h"
#include "ui/sarvik_app.h"
#include "ui/theme.h"
#include "update/http.h"

int main(int argc, char** argv) {
    (void)sarvik::update::global_init();  // once, before any thread uses the network
    QApplication app(argc, argv);
    sarvik::apply_theme(app);
    sarvik::QtDialogs dialogs;
    sarvik::SarvikApp window(dialogs, QApplication::arguments());
    window.show();
    return QApplication::exec();
}
