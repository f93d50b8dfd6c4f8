// Where the program's pictures, icon and fonts are found: beside the executable when the installation put
// them there, otherwise the current working directory.
#pragma once

#include <QString>

namespace sarvik {

QString resource_dir();
// The full path of a resource file, relative to the resource directory; existence is the caller's test.
QString asset_path(const QString& relative);

}  // namespace sarvik
