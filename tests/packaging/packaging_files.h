// What an installed Sarvik holds, relative to its prefix, for the install and package tests.
#pragma once

#include <string>
#include <vector>

#include "model/duct.h"
#include "sarvik/build_config.h"

namespace sarvik::test {

inline std::vector<std::string> installed_files() {
    const std::string id = build::kAppId;
    std::vector<std::string> files = {
        "bin/sarvik-cli",
        "share/sarvik/logo.png",
        "share/sarvik/logo.ico",
        "share/sarvik/fonts/DejaVuSans.ttf",
        "share/sarvik/fonts/DroidSansFallbackFull.ttf",
        "share/sarvik/fonts/NanumGothic.ttf",
        "share/sarvik/fonts/Symbola.ttf",
        "share/applications/" + id + ".desktop",
        "share/metainfo/" + id + ".metainfo.xml",
        "share/mime/packages/" + id + ".xml",
        "share/icons/hicolor/scalable/apps/" + id + ".svg",
        "share/doc/sarvik/copyright",
        "share/doc/sarvik/changelog.gz",
        "share/man/man1/sarvik.1.gz",
        "share/man/man1/sarvik-cli.1.gz",
        "share/bash-completion/completions/sarvik-cli",
        "share/zsh/vendor-completions/_sarvik-cli",
        "share/fish/vendor_completions.d/sarvik-cli.fish",
    };
    if (SARVIK_HAS_WINDOW) {
        files.push_back("bin/sarvik");
    }
    for (const char* size : {"16", "24", "32", "48", "64", "128", "256", "512"}) {
        files.push_back("share/icons/hicolor/" + std::string(size) + "x" + size + "/apps/" + id + ".png");
    }
    for (const DuctType& type : DUCT_TYPES) {
        files.push_back("share/sarvik/images/" + std::string(type.name) + ".png");
    }
    return files;
}

}  // namespace sarvik::test
