// Text between the core's UTF-8 strings and Qt's strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace sarvik {

inline QString to_qstring(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

inline std::string to_std(const QString& s) {
    return s.toUtf8().toStdString();
}

}  // namespace sarvik
