# Shared by the cross-build recipes (sourced, not run): the cache layout, fetching Debian's source
# packages and building with the mingw-w64 toolchain.
#
# A recipe calls `recipe_start KIND CACHE FILE...`: its prefix is CACHE/KIND-HASH where HASH covers the
# given recipe files, this file and the toolchain file, so a changed recipe builds a new prefix and an
# unchanged one is reused. Source tarballs are checked against the SHA-256 sums of their .dsc, whose own
# sum comes from apt's signed source index; Debian's patches are applied where the package's debian
# tarball can be had.

common_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$common_dir/../.." && pwd)
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
host=x86_64-w64-mingw32
jobs=${SARVIK_JOBS:-6}
if [ "$jobs" -gt 6 ]; then jobs=6; fi
export WINEDEBUG=-all

recipe_start() { # kind cache recipe-files...
    kind=$1 cache=$2
    shift 2
    local recipe
    recipe=$(cat "$@" "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-16)
    prefix="$cache/$kind-$recipe"
    work="$cache/work-$kind-$recipe"
    apt="$cache/apt-$kind"
    if [ -f "$prefix/.complete" ]; then
        echo "$prefix"
        exit 0
    fi
    rm -rf "$work" "$prefix"
    mkdir -p "$cache/downloads" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$work" \
        "$prefix/bin" "$prefix/lib/pkgconfig" "$prefix/include"

    cat >"$apt/sources.list" <<'LIST'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian-security bookworm-security main
LIST
    apt_opts=(-o "Dir::Etc::sourcelist=$apt/sources.list" -o "Dir::Etc::sourceparts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=root")
    log "refreshing the source index"
    apt-get "${apt_opts[@]}" update -qq >&2

    cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DSARVIK_WINDOWS_PREFIX="$prefix"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release)
}

# Marks the prefix complete and removes older prefixes of the same kind.
recipe_finish() {
    rm -rf "$work"
    local old
    for old in "$cache/$kind"-* "$cache/work-$kind"-*; do
        [ "$old" = "$prefix" ] || rm -rf "$old"
    done
    touch "$prefix/.complete"
    log "done: $prefix"
    echo "$prefix"
}

log() { echo "build-${kind:-deps}: $*" >&2; }

download() { # url file
    curl -fsSL --retry 3 -o "$cache/downloads/$2.part" "$1" && mv "$cache/downloads/$2.part" "$cache/downloads/$2"
}

checked() { # file sha256
    [ -f "$cache/downloads/$1" ] && echo "$2  $cache/downloads/$1" | sha256sum -c --quiet - >/dev/null 2>&1
}

# Fetches one version of a source package into downloads/: its .dsc (checked against the index) and the
# files the .dsc lists (checked against the .dsc). Fails when the .dsc or the upstream tarball cannot be
# had; a missing debian tarball only means building upstream as is. Prints "ORIG DEBIAN".
fetch_version() { # package version
    local pkg=$1 version=$2 uris dsc_url dsc_file dsc_sum orig="" debian="" sum file
    uris=$(apt-get "${apt_opts[@]}" source --print-uris -qq "$pkg=$version")
    read -r dsc_url dsc_file _ dsc_sum < <(grep "\.dsc' " <<<"$uris")
    dsc_url=${dsc_url//\'/}
    dsc_sum=${dsc_sum#SHA256:}
    if ! checked "$dsc_file" "$dsc_sum"; then
        download "$dsc_url" "$dsc_file" 2>/dev/null || return 1
        checked "$dsc_file" "$dsc_sum" || { log "checksum mismatch: $dsc_file"; exit 1; }
    fi
    local base=${dsc_url%/*}
    while read -r sum _ file; do
        case $file in
            *.debian.tar.*) ;;
            *.orig.tar.*) [ "${file%.asc}" = "$file" ] || continue ;;
            *) continue ;;
        esac
        if ! checked "$file" "$sum"; then
            if ! download "$base/$file" "$file" 2>/dev/null; then
                case $file in
                    *.debian.tar.*) log "$pkg $version: no debian tarball on the mirror, no Debian patches"; continue ;;
                    *) return 1 ;;
                esac
            fi
            checked "$file" "$sum" || { log "checksum mismatch: $file"; exit 1; }
        fi
        case $file in *.debian.tar.*) debian=$file ;; *) orig=$file ;; esac
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$cache/downloads/$dsc_file")
    [ -n "$orig" ] || return 1
    echo "$orig $debian"
}

# Unpacks the newest version of a source package the mirror serves into $work/NAME and applies Debian's
# patches. (The mirror can lag behind the index for the newest security updates.)
fetch_source() { # package name
    local pkg=$1 name=$2 version files="" orig debian
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rVu); do
        if files=$(fetch_version "$pkg" "$version"); then
            break
        fi
        log "$pkg $version: not on the mirror, trying an older version"
        files=""
    done
    [ -n "$files" ] || { log "no version of $pkg can be downloaded"; exit 1; }
    read -r orig debian <<<"$files"
    log "$pkg $version"
    mkdir -p "$work/$name"
    tar -xf "$cache/downloads/$orig" -C "$work/$name" --strip-components=1
    if [ -n "$debian" ]; then
        tar -xf "$cache/downloads/$debian" -C "$work/$name"
        if [ -f "$work/$name/debian/patches/series" ]; then
            local line patch level
            while read -r line; do
                line=${line%%#*}
                read -r patch level <<<"$line"
                [ -n "$patch" ] || continue
                patch -d "$work/$name" -s -p1 ${level:+"$level"} <"$work/$name/debian/patches/$patch" >&2
            done <"$work/$name/debian/patches/series"
            log "$pkg: applied Debian's patches"
        fi
    fi
}


# Configures, builds and installs $work/NAME with CMake for the cross prefix; the log stays in $work.
cmake_build() { # name [cmake args...]
    local name=$1
    shift
    log "building $name"
    { cmake -S "$work/$name" -B "$work/$name-build" "${cmake_cross[@]}" "$@" &&
        cmake --build "$work/$name-build" -j"$jobs" && cmake --install "$work/$name-build"; } \
        >"$work/$name.log" 2>&1 || { tail -40 "$work/$name.log" >&2; exit 1; }
}
