// Conversion of the file dialogs' paths to the core's filesystem paths, in the platform's encoding.
#pragma once

#include <QFile>
#include <QString>
#include <filesystem>

namespace sarvik {

inline std::filesystem::path to_path(const QString& p) {
#ifdef _WIN32
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(p).toStdString());
#endif
}

inline QString from_path(const std::filesystem::path& p) {
#ifdef _WIN32
    return QString::fromStdWString(p.wstring());
#else
    return QFile::decodeName(QByteArray::fromStdString(p.string()));
#endif
}

}  // namespace sarvik
