#!/usr/bin/env bash
# Builds the libraries the Windows programs link that Debian ships for Linux
# only (libsquish, libpng, libdeflate, libimagequant, and wxWidgets for the
# window: wxMSW, static) for 64-bit Windows, from Debian's own source packages at the versions
# the Linux build uses. CLI11's headers are copied from Debian's package.
#
# The results live in a cache outside the clone, so that a fresh clone on the
# same machine builds none of them again:
#
#   ${KORVEL_WINDOWS_DEPS_CACHE:-/var/cache/korvel-windows-deps}/
#     src/          Debian source trees, unpacked once for every key
#     KEY/prefix/   include/, lib/, licenses/ of one set of versions
#
# KEY is a digest of the source versions, the MinGW-w64 toolchain's package
# versions and toolchain file, and this script's recipe number: any of them
# changing builds a new prefix beside the old one. A library whose stamp in
# the prefix matches is not built again. A library added after a key was
# first built (libimagequant) carries its version in its stamp instead, so
# adding it does not build wxWidgets again. The prefix's path is the one line
# printed on standard output; progress goes to standard error.
#
#   tools/build-windows-deps.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${KORVEL_WINDOWS_DEPS_CACHE:-/var/cache/korvel-windows-deps}"
mkdir -p "$cache" 2>/dev/null || { sudo mkdir -p "$cache" && sudo chown "$(id -u):$(id -g)" "$cache"; }
cache="$(cd "$cache" && pwd)"
sources="$cache/src"
toolchain="$root/cmake/mingw-w64.cmake"
jobs="$(nproc)"
# Raised whenever the way a library is configured here changes.
recipe=2
mkdir -p "$sources"

# Two runs on one machine share the cache: one at a time.
exec 9>"$cache/.lock"
flock 9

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

read -r squish_source squish_version squish_folder < <(fetch_source libsquish-dev) || exit 1
read -r png_source png_version png_folder < <(fetch_source libpng-dev) || exit 1
read -r deflate_source deflate_version deflate_folder < <(fetch_source libdeflate-dev) || exit 1
read -r wx_source wx_version wx_folder < <(fetch_source libwxgtk3.2-dev) || exit 1
read -r liq_source liq_version liq_folder < <(fetch_source libimagequant-dev) || exit 1

toolchain_id="$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix \
  gcc-mingw-w64-x86-64-posix-runtime binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev libz-mingw-w64-dev)
$(x86_64-w64-mingw32-g++-posix -dumpfullversion) $(sha1sum < "$toolchain" | cut -c1-40)"
key="$(printf '%s\n' "recipe $recipe" "$toolchain_id" \
  "$squish_source $squish_version" "$png_source $png_version" "$deflate_source $deflate_version" \
  "$wx_source $wx_version" | sha1sum | cut -c1-16)"
prefix="$cache/$key/prefix"
builds="$cache/$key/build"
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/licenses"
# What the key stands for, for whoever looks into the cache.
printf '%s\n' "recipe $recipe" "$toolchain_id" "$squish_source $squish_version" "$png_source $png_version" \
  "$deflate_source $deflate_version" "$wx_source $wx_version" > "$cache/$key/versions.txt"

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { rm -rf "${builds:?}/$1"; touch "$prefix/.built-$1"; }

cmake_build() {
  local name="$1" folder="$2"; shift 2
  rm -rf "${builds:?}/$name"
  cmake -S "$folder" -B "$builds/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DKORVEL_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$builds/$name" -j"$jobs" >/dev/null
  cmake --install "$builds/$name" >/dev/null
}

# The licence text a binary that links a library must carry: Debian's
# copyright file of its source, and the upstream licence files named.
licence() {
  local name="$1" folder="$2"; shift 2
  {
    cat "$folder/debian/copyright"
    for f in "$@"; do printf '\n\n----- %s -----\n\n' "$f"; cat "$folder/$f"; done
  } > "$prefix/licenses/$name.txt"
}

# libsquish: decodes DXT blocks for previews. OpenMP only speeds up
# compressing, which korvel never asks of it.
if ! built squish; then
  echo "building $squish_source $squish_version for Windows" >&2
  cmake_build squish "$squish_folder" -DBUILD_SQUISH_WITH_OPENMP=OFF -DBUILD_SQUISH_EXTRA=OFF
  mark_built squish
fi

# libpng over MinGW's zlib, static only.
if ! built png; then
  echo "building $png_source $png_version for Windows" >&2
  cmake_build png "$png_folder" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON
  # Only the static library: the find modules must not pick up a DLL's import library.
  rm -f "$prefix"/lib/*.dll.a
  mark_built png
fi

# libdeflate: its own Makefile knows MinGW and names the static library
# libdeflatestatic.lib there. It builds in a copy of the source tree.
if ! built deflate; then
  echo "building $deflate_source $deflate_version for Windows" >&2
  rm -rf "${builds:?}/deflate"
  mkdir -p "$builds"
  cp -r "$deflate_folder" "$builds/deflate"
  make -C "$builds/deflate" -s -j"$jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar \
    CFLAGS="-O2" libdeflatestatic.lib >/dev/null
  cp "$builds/deflate/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cp "$builds/deflate/libdeflate.h" "$prefix/include/"
  mark_built deflate
fi

# libimagequant (the console writers' palettes): its C sources compiled as
# one static library, with SSE as on Linux and without OpenMP, so that
# nothing beyond the system's DLLs is needed.
liq_stamp="imagequant-$liq_version"
if ! built "$liq_stamp"; then
  echo "building $liq_source $liq_version for Windows" >&2
  rm -rf "${builds:?}/imagequant"
  mkdir -p "$builds/imagequant"
  for c in libimagequant blur mediancut mempool nearest pam kmeans; do
    x86_64-w64-mingw32-gcc-posix -O3 -std=c99 -DNDEBUG -DUSE_SSE=1 -I"$liq_folder" \
      -c "$liq_folder/$c.c" -o "$builds/imagequant/$c.o"
  done
  rm -f "$prefix/lib/libimagequant.a"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libimagequant.a" "$builds"/imagequant/*.o
  cp "$liq_folder/libimagequant.h" "$prefix/include/"
  mark_built "$liq_stamp"
fi

# wxWidgets for the window: wxMSW, static and in one library, over the libpng
# above and MinGW's zlib; the parts the window does not use stay out (Debian's
# source has no bundled jpeg, tiff or expat). HTML stays in: without it the
# built-in help controller does not compile. About 500 steps: the longest
# stage of a build from nothing.
if ! built wx; then
  echo "building $wx_source $wx_version for Windows (about 11 minutes on 2 cores)" >&2
  cmake_build wx "$wx_folder" -DwxBUILD_SHARED=OFF -DwxBUILD_MONOLITHIC=ON \
    -DwxUSE_LIBPNG=sys -DwxUSE_ZLIB=sys -DwxUSE_LIBJPEG=OFF -DwxUSE_LIBTIFF=OFF -DwxUSE_EXPAT=OFF \
    -DwxUSE_XML=OFF -DwxUSE_XRC=OFF -DwxUSE_REGEX=OFF -DwxUSE_NANOSVG=OFF -DwxUSE_WEBVIEW=OFF \
    -DwxUSE_MEDIACTRL=OFF -DwxUSE_STC=OFF -DwxUSE_RICHTEXT=OFF -DwxUSE_AUI=OFF -DwxUSE_PROPGRID=OFF \
    -DwxUSE_RIBBON=OFF -DwxUSE_OPENGL=OFF -DwxBUILD_SAMPLES=OFF -DwxBUILD_TESTS=OFF
  mark_built wx
fi

# CLI11 is header-only: Debian's headers, outside /usr/include so that the
# Linux system headers stay out of the cross build.
rm -rf "$prefix/include/CLI"
cp -r /usr/include/CLI "$prefix/include/CLI"

# The licence texts of the libraries built here, and of what comes from
# Debian's binary packages and is linked in too:
# CLI11 (the command-line tool), MinGW's zlib, and the MinGW-w64 runtime,
# winpthreads and GCC's runtime libraries (with their runtime exception).
licence libsquish "$squish_folder" LICENSE.txt
licence libpng "$png_folder" LICENSE
licence libdeflate "$deflate_folder" COPYING
licence libimagequant "$liq_folder" COPYRIGHT
licence wxwidgets "$wx_folder" docs/licence.txt docs/lgpl.txt
cp /usr/share/doc/libcli11-dev/copyright "$prefix/licenses/cli11.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licenses/zlib.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$prefix/licenses/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$prefix/licenses/gcc-runtime.txt"

echo "$prefix"
