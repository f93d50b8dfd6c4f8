// Runs the window tests inside one QApplication on Qt's offscreen platform. The offscreen screen is a
// desktop's, 1920 x 1080 at pixel ratio 1, unless SARVIK_TEST_SCREEN gives another as WxH or WxH@RATIO.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "ui/accessibility.h"
#include "ui/theme.h"

namespace {

// Writes the offscreen platform's screen description and answers its path.
QString write_screen_config() {
    QString screen = qEnvironmentVariable("SARVIK_TEST_SCREEN", "1920x1080@1");
    QRegularExpressionMatch m = QRegularExpression(R"(^(\d+)x(\d+)(?:@([\d.]+))?$)").match(screen);
    if (!m.hasMatch()) {
        qFatal("SARVIK_TEST_SCREEN must read WxH or WxH@RATIO, not %s", qPrintable(screen));
    }
    QJsonObject one{{"name", "test"},
                    {"x", 0},
                    {"y", 0},
                    {"width", m.captured(1).toInt()},
                    {"height", m.captured(2).toInt()},
                    {"logicalDpi", 96},
                    {"logicalBaseDpi", 96},
                    {"dpr", m.captured(3).isEmpty() ? 1.0 : m.captured(3).toDouble()}};
    QString path =
        QDir::temp().filePath(QString("sarvik-screen-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(QJsonObject{{"screens", QJsonArray{one}}}).toJson()) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    QString config = write_screen_config();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    sarvik::install_accessibility();
    QFile::remove(config);  // read while the platform started
    sarvik::apply_theme(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
