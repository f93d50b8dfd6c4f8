#!/usr/bin/env bash
# Cross-builds Qt 6 (Core, Gui, Widgets, Test; the windows platform plugin, the styles and image format
# plugins) for x86_64-w64-mingw32 from Debian's qt6-base source into a prefix of the cache.
#   build-qt.sh CACHE_DIR   prints the prefix on its last line of standard output
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
recipe_start qt "${1:?usage: build-qt.sh CACHE_DIR}" "${BASH_SOURCE[0]}"
fetch_source qt6-base qtbase

# Host tools (moc, uic, rcc) come from the machine's qt6-base-dev-tools of the same version. The dfsg
# tarball has no wintab, hence no tablet events. Qt keeps its own copies of zlib, libpng, HarfBuzz, PCRE2
# and FreeType so its DLLs need nothing from the prefix.
cmake_build qtbase -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_openssl=OFF -DFEATURE_icu=OFF

recipe_finish
