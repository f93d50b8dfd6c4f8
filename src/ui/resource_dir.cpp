#include "ui/resource_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace sarvik {

namespace {
QString& override_dir() {
    static QString dir;
    return dir;
}
}  // namespace

void set_resource_dir_for_tests(const QString& dir) {
    override_dir() = dir;
}

QString resource_dir() {
    if (!override_dir().isEmpty()) {
        return override_dir();
    }
    QDir beside(QCoreApplication::applicationDirPath());
    if (beside.exists("images") || beside.exists("logo.png")) {
        return beside.absolutePath();
    }
    return QDir::current().absolutePath();
}

QString asset_path(const QString& relative) {
    return QDir::cleanPath(QDir(resource_dir()).absoluteFilePath(relative));
}

}  // namespace sarvik
