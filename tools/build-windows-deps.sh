#!/usr/bin/env bash
# Builds the libraries korvel-convert links that Debian ships for Linux only
# (libsquish, libpng, libdeflate) for 64-bit Windows, from Debian's own source
# packages at the versions the Linux build uses, into a prefix under the given
# cache folder (include/, lib/). CLI11's headers are copied there from Debian's
# package. A library whose build stamp matches is not built again.
#
#   tools/build-windows-deps.sh CACHE_DIR
set -euo pipefail
cache="$(mkdir -p "$1" && cd "$1" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$cache/prefix"
sources="$cache/src"
toolchain="$root/cmake/mingw-w64.cmake"
jobs="$(nproc)"
mkdir -p "$prefix/include" "$prefix/lib" "$sources"

# The source versions that may stand for a Linux -dev package, best first:
# the installed version, then the other Debian revisions of the same upstream
# version, newest first (security updates of the same release; the archive
# may no longer carry the installed one, or serve one suite's sources only).
# Prints "SOURCE VERSION" lines.
source_candidates() {
  local package="$1" version source upstream candidate candidate_upstream
  version="$(dpkg-query -W -f='${Version}' "$package")"
  source="$(dpkg-query -W -f='${source:Package}' "$package")"
  upstream="${version#*:}"; upstream="${upstream%-*}"
  echo "$source $version"
  apt-cache showsrc "$source" | sed -n 's/^Version: //p' | sort -u | while read -r candidate; do
    candidate_upstream="${candidate#*:}"; candidate_upstream="${candidate_upstream%-*}"
    [ "$candidate" != "$version" ] && [ "$candidate_upstream" = "$upstream" ] && echo "$candidate"
  done | sort -r -V | sed "s/^/$source /"
}

# Unpacks (patches applied) the first candidate source of PACKAGE that can be
# fetched into the cache and prints "SOURCE VERSION FOLDER".
fetch_source() {
  local package="$1" source version upstream folder first=""
  while read -r source version; do
    [ -z "$first" ] && first="$version"
    upstream="${version#*:}"; upstream="${upstream%-*}"
    folder="$sources/$source-$version"
    if [ ! -f "$folder/.unpacked" ]; then
      # A version the archive did not serve is not asked for again.
      [ -f "$folder.unavailable" ] && continue
      rm -rf "$folder" "$sources/download"
      mkdir -p "$sources/download"
      if ! (cd "$sources/download" && apt-get source -qq "$source=$version" >/dev/null 2>&1); then
        rm -rf "$sources/download"
        touch "$folder.unavailable"
        continue
      fi
      mv "$sources/download/$source-$upstream" "$folder"
      rm -rf "$sources/download"
      touch "$folder/.unpacked"
    fi
    [ "$version" != "$first" ] && echo "$source: $first can't be fetched from the archive; building $version" >&2
    echo "$source $version $folder"
    return 0
  done < <(source_candidates "$package")
  echo "no source of $package's version can be fetched (is there a deb-src entry?)" >&2
  return 1
}

# Whether LIBRARY is already built from SOURCE VERSION with this toolchain.
stamp_of() { echo "$1 $2 $(x86_64-w64-mingw32-g++-posix -dumpfullversion) $(sha1sum "$toolchain" | cut -c1-12)"; }
built() { [ -f "$prefix/.built-$1" ] && [ "$(cat "$prefix/.built-$1")" = "$(stamp_of "$2" "$3")" ]; }

cmake_build() {
  local folder="$1"; shift
  rm -rf "$folder/build-windows"
  cmake -S "$folder" -B "$folder/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVEL_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$folder/build-windows" -j"$jobs" >/dev/null
  cmake --install "$folder/build-windows" >/dev/null
}

# libsquish: decodes DXT blocks for previews. OpenMP only speeds up
# compressing, which korvel never asks of it.
read -r source version folder < <(fetch_source libsquish-dev) || exit 1
if ! built squish "$source" "$version"; then
  echo "building $source $version for Windows"
  cmake_build "$folder" -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_EXTRA=OFF
  stamp_of "$source" "$version" > "$prefix/.built-squish"
fi

# libpng over MinGW's zlib, static only.
read -r source version folder < <(fetch_source libpng-dev) || exit 1
if ! built png "$source" "$version"; then
  echo "building $source $version for Windows"
  cmake_build "$folder" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON
  # Only the static library: the find modules must not pick up a DLL's import library.
  rm -f "$prefix"/lib/*.dll.a
  stamp_of "$source" "$version" > "$prefix/.built-png"
fi

# libdeflate: its own Makefile knows MinGW and names the static library
# libdeflatestatic.lib there.
read -r source version folder < <(fetch_source libdeflate-dev) || exit 1
if ! built deflate "$source" "$version"; then
  echo "building $source $version for Windows"
  make -C "$folder" -s clean >/dev/null 2>&1 || true
  make -C "$folder" -s -j"$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
    CFLAGS="-O2" libdeflatestatic.lib >/dev/null
  cp "$folder/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cp "$folder/libdeflate.h" "$prefix/include/"
  stamp_of "$source" "$version" > "$prefix/.built-deflate"
fi

# CLI11 is header-only: Debian's headers, outside /usr/include so that the
# Linux system headers stay out of the cross build.
rm -rf "$prefix/include/CLI"
cp -r /usr/include/CLI "$prefix/include/CLI"
