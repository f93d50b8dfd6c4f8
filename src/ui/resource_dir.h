// Where the program's pictures, icon and fonts are found: "../share/sarvik" from the executable's folder
// in an installed tree, the executable's folder in a build tree or a Windows folder, otherwise the current
// working directory (common/resource_dir.h).
#pragma once

#include <QString>

namespace sarvik {

QString resource_dir();
// Points the lookup at another folder; empty restores the normal lookup. For tests only.
void set_resource_dir_for_tests(const QString& dir);
// The full path of a resource file, relative to the resource directory; existence is the caller's test.
QString asset_path(const QString& relative);

}  // namespace sarvik
