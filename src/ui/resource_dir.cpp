/*
 * Builds resource paths under one folder: the override while it is not empty, otherwise the folder
 * looked up afresh on each call.
 */
#include "ui/resource_dir.h"

#include <QDir>

#include "common/resource_dir.h"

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
    // UTF-16 avoids the narrow code page of Windows.
    return QString::fromStdU16String(find_resource_dir().u16string());
}

QString asset_path(const QString& relative) {
    return QDir::cleanPath(QDir(resource_dir()).absoluteFilePath(relative));
}

}  // namespace sarvik
