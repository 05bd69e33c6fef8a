#!/usr/bin/env bash
# Runs the Windows build of korvel-convert end to end under wine against the
# Linux build: the same writer-made game files of every format (in folders
# and under names beyond ASCII) must give the same TXD files byte for byte,
# the same previews, the same info, the same messages and exit statuses.
# Paths reach the .exe with backslashes, with a drive letter and as given.
#
#   tools/test-windows.sh LINUX_BUILD WINDOWS_EXE
set -euo pipefail
linux_bin="$(cd "$1" && pwd)/bin"
exe="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
wine_program="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# wine takes the arguments in the locale's encoding: UTF-8, as a Windows
# user's names reach the program in UTF-16.
windows() { LC_ALL=C.UTF-8 WINEDEBUG=-all "$wine_program" "$exe" "$@"; }
linux() { "$linux_bin/korvel-convert" "$@"; }
passed=0
failed=0
check() { # NAME COMMAND...: counts the check and names a failed one
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
# The same text, whatever the line ends.
same_text() { diff <(tr -d '\r' < "$1") <(tr -d '\r' < "$2"); }

"$linux_bin/korvel-test-inputs" in
unicode_name="$(cd in && ls -d t*xtures-*)"

# The whole tree, mirrored under -o; the Windows run gets its path with
# backslashes. notes.chk is no game file: both runs fail on it (status 1).
status=0; linux -j2 -r -o out-linux in > linux.log 2>&1 || status=$?
check "Linux conversion fails on notes.chk only" [ "$status" = 1 ]
status=0; windows -j2 -r -o out-windows '.\in' > windows.log 2>&1 || status=$?
check "Windows conversion fails on notes.chk only" [ "$status" = 1 ]
check "same TXD files, byte for byte" diff -r out-linux out-windows
check "every input converted" [ "$(find out-windows -name '*.txd' | wc -l)" = 18 ]
check "non-ASCII names printed as UTF-8" grep -q "converting file: .\\\\in\\\\$unicode_name\\\\h.*d-.*\.nft \[done\]" windows.log
check "same log, slashes aside" diff <(tr -d '\r' < windows.log | tr '\\' '/') <(sed -E 's,(^|: )in/,\1./in/,' linux.log)

# One file named with a drive letter (wine shows / as Z:) and backslashes,
# into a folder named with forward slashes: the same TXD again.
input="$(ls in/"$unicode_name"/*.tex)"
windows -q -o out-drive "Z:$(pwd | tr / '\\')\\${input//\//\\}"
check "drive-letter path converts the same" cmp out-drive/"$(basename "${input%.tex}")".txd \
  out-linux/"$unicode_name"/"$(basename "${input%.tex}")".txd

# The same file behind the "\\?\" prefix, which lifts the path length limit.
windows -q -o out-prefixed "\\\\?\\Z:$(pwd | tr / '\\')\\in\\stories\\small.chk"
check "prefixed path converts the same" cmp out-prefixed/small.txd out-linux/stories/small.txd

# info --json on the TXD files, named the same way on both.
txds=()
while IFS= read -r f; do txds+=("${f#out-linux/}"); done < <(cd out-linux && find . -name '*.txd' | sort | sed 's|^\./||' | sed 's|^|out-linux/|')
(cd out-linux && linux info --json "${txds[@]}") > info-linux.json
(cd out-windows && windows info --json "${txds[@]}") > info-windows.json
check "info lists every TXD" [ "$(grep -c '"file"' info-windows.json)" = 18 ]
check "same info --json" same_text info-windows.json info-linux.json

# Previews of a TXD and of a game file: the same PNG files.
linux preview -q -o preview-linux "out-linux/$unicode_name/$(basename "${input%.tex}").txd" in/stories/small.chk
windows preview -q -o preview-windows "out-windows\\$unicode_name\\$(basename "${input%.tex}").txd" 'in\stories\small.chk'
check "previews written" [ "$(find preview-windows -name '*.png' | wc -l)" -ge 5 ]
check "same previews" diff -r preview-linux preview-windows

# The same help, and the same message for a missing file.
linux --help > help-linux.txt 2>&1 || true
windows --help > help-windows.txt 2>&1 || true
check "same help" same_text help-windows.txt help-linux.txt
status=0; windows missing.nft > missing-windows.txt 2>&1 || status=$?
linux missing.nft > missing-linux.txt 2>&1 || true
check "missing file fails the same" same_text missing-windows.txt missing-linux.txt
check "missing file exit status 1" [ "$status" = 1 ]

# Nothing left behind by the temporary-file output.
check "no temporary file left" [ -z "$(find out-windows out-drive out-prefixed preview-windows -name '*.korvel.*' -o -name '*.txd.*' -o -name '*.png.*')" ]

echo "windows-end-to-end: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
