#!/usr/bin/env bash
# Cross-builds the C libraries Sarvik needs for x86_64-w64-mingw32 from Debian's sources into a prefix of
# the cache: zlib, libpng, libharu, libsodium, libarchive, curl with Schannel (the system's TLS and
# certificate store), HarfBuzz, FriBidi, libxlsxwriter and GoogleTest. The prefix also holds a pkg-config
# wrapper that sees only this prefix.
#   build-libs.sh CACHE_DIR   prints the prefix on its last line of standard output
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
recipe_start libs "${1:?usage: build-libs.sh CACHE_DIR}" "${BASH_SOURCE[0]}"

cat >"$prefix/bin/$host-pkg-config" <<'EOF'
#!/bin/sh
# pkg-config that sees only the cross prefix this file lives in.
prefix=$(cd "$(dirname "$0")/.." && pwd)
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
export PKG_CONFIG_LIBDIR
unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR
exec pkg-config "$@"
EOF
chmod +x "$prefix/bin/$host-pkg-config"
export PKG_CONFIG="$prefix/bin/$host-pkg-config"

cmake_cross+=(-DPKG_CONFIG_EXECUTABLE="$PKG_CONFIG")

for pair in zlib:zlib libpng1.6:libpng libharu:libharu libsodium:libsodium libarchive:libarchive curl:curl \
    googletest:googletest harfbuzz:harfbuzz fribidi:fribidi libxlsxwriter:libxlsxwriter; do
    fetch_source "${pair%%:*}" "${pair#*:}"
done

# --- zlib ----------------------------------------------------------------------------------------------
# Debian's tarball drops zlib's win32 folder (its makefile and resource file), so the DLL is linked here
# with the same name and exports as upstream's win32 build: zlib1.dll with the import library libz.dll.a.
log "building zlib"
mkdir -p "$work/zlib-build"
(
    cd "$work/zlib-build"
    for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees \
        trees uncompr zutil; do
        ${CMAKE_C_COMPILER_LAUNCHER:-} $host-gcc-posix -O2 -I"$work/zlib" -c "$work/zlib/$c.c" -o "$c.o" &
    done
    wait
    $host-gcc-posix -shared -o zlib1.dll ./*.o -Wl,--out-implib,libz.dll.a
    cp zlib1.dll "$prefix/bin/"
    cp libz.dll.a "$prefix/lib/"
    cp "$work/zlib/zlib.h" "$work/zlib/zconf.h" "$prefix/include/"
) >"$work/zlib.log" 2>&1 || { tail -40 "$work/zlib.log" >&2; exit 1; }
zversion=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$work/zlib/zlib.h")
cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: $zversion
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF

# --- libpng, libharu -----------------------------------------------------------------------------------
cmake_build libpng -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
# Debian's build names itself "2.3.0" (Debian's patches are not on the mirror), the tarball "2.3.0RC2":
# the name appears in every PDF, so it is set as Debian's for the same report bytes on both systems.
sed -i 's/^#define HPDF_EXTRA_VERSION ".*"/#define HPDF_EXTRA_VERSION ""/; s/^#define HPDF_VERSION_TEXT ".*"/#define HPDF_VERSION_TEXT "2.3.0"/' \
    "$work/libharu/include/hpdf_version.h"
# The report's font embedding calls libharu's object functions (HPDF_Dict_*, HPDF_Stream_Write), which
# its Windows DLL does not export by default, as its Linux library does: export them all.
cmake_build libharu -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--export-all-symbols -DLIBHPDF_SHARED=ON -DLIBHPDF_STATIC=OFF -DLIBHPDF_EXAMPLES=OFF -DZLIB_ROOT="$prefix" \
    -DDEVPAK=OFF

# --- HarfBuzz (shaping) and FriBidi (right-to-left order) for the report's text ------------------------
cmake_build harfbuzz -DBUILD_SHARED_LIBS=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF \
    -DHB_HAVE_ICU=OFF -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_UTILS=OFF
log "building fribidi"
(cd "$work/fribidi" && ./configure --host=$host --prefix="$prefix" --enable-shared --disable-static \
    CC=$host-gcc-posix >"$work/fribidi.log" 2>&1 && make -j"$jobs" -C lib install >>"$work/fribidi.log" 2>&1 &&
    install -m 644 fribidi.pc "$prefix/lib/pkgconfig/") || { tail -40 "$work/fribidi.log" >&2; exit 1; }

# --- libsodium -----------------------------------------------------------------------------------------
log "building libsodium"
(cd "$work/libsodium" && autoreconf -fi >"$work/libsodium.log" 2>&1 && ./configure --host=$host --prefix="$prefix" --enable-shared --disable-static \
    CC=$host-gcc-posix >>"$work/libsodium.log" 2>&1 && make -j"$jobs" install >>"$work/libsodium.log" 2>&1) ||
    { tail -40 "$work/libsodium.log" >&2; exit 1; }

# --- libarchive (ZIP reading with zlib; no other codecs) ------------------------------------------------
cmake_build libarchive -DENABLE_TEST=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_LZ4=OFF -DENABLE_BZip2=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_LZO=OFF -DENABLE_PCREPOSIX=OFF \
    -DENABLE_ZLIB=ON -DZLIB_ROOT="$prefix"

# --- curl (Schannel, the system's TLS and certificate store) -------------------------------------------
cmake_build curl -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF -DCURL_ZLIB=ON \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DZLIB_ROOT="$prefix" -DBUILD_SHARED_LIBS=ON

# --- GoogleTest (static, for the test suites run under wine) -------------------------------------------
cmake_build googletest -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# --- libxlsxwriter (the .xlsx export; static, with the minizip it bundles) -----------------------------
cmake_build libxlsxwriter -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
    -DUSE_SYSTEM_MINIZIP=OFF -DZLIB_ROOT="$prefix"

recipe_finish
