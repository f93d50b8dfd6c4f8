#include "ui/resource_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace sarvik {

QString resource_dir() {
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
