#!/usr/bin/env bash
# Runs the window (the Windows build, korvel.exe, under wine, or the Linux
# build's korvel) on a virtual X display and drives it as a user would, with
# real X pointer and key events (xdotool):
#  - `korvel FOLDER` on writer-made Manhunt 2 files in a folder named
#    beyond ASCII opens the window, titled as on Linux, with the format choice
#    on the first format with files there and the scan's message box;
#  - its controls lie where the stored layout says (tests/tools/
#    window-layout.txt), found in a screenshot;
#  - a click on "convert files" writes TXD files byte for byte the same as
#    the Linux build's korvel-convert writes from the same files;
#  - started again on a Bully folder, a double-click on the listed file opens
#    a texture view, titled with the file's name, that shows its thumbnails;
#  - in its full view, by keys, the wheel and the mouse: "fit" measured on a
#    screenshot, zoom in and fit again, the alpha view of a known texture, the
#    next level in the same box, Escape and Return, a drag panning; a large picture given to Ctrl+R's
#    dialog, the view answering keys while it is encoded, then the orange
#    frame and the title's mark, undone and redone by Ctrl+Z and Ctrl+Y.
#
#   tools/test-window.sh LINUX_BUILD KORVEL_EXE
#   tools/test-window.sh LINUX_BUILD LINUX_BUILD/bin/korvel   the same for the
#       Linux window (its layout is the same; only the checks that name wine
#       don't apply)
#
# KORVEL_SHOTS=FOLDER keeps screenshots there: the window after the batch, the
# texture view's full view and its thumbnails after the replacement.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
linux_bin="$(cd "$1" && pwd)/bin"
exe="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
wine_program="$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)"
# Debian keeps wineserver beside wine64 in /usr/lib/wine, off the PATH.
wine_server="$(command -v wineserver || echo "$(dirname "$(readlink -f "$wine_program")")/wineserver")"
# The Linux window runs the same way.
case "$exe" in
  *.exe) run_app() { LC_ALL=C.UTF-8 WINEDEBUG=-all exec "$wine_program" "$exe" "Z:$(echo "$1" | tr / '\\')"; }
    # Only this test's programs run in its wine prefix, and each start gets
    # a wine server of its own: a server left from an earlier run (the
    # command-line tests end a moment before, and wine keeps its server a
    # few seconds) holds a desktop made without this display, on which the
    # window would never show.
    stop_wine() { WINEDEBUG=-all "$wine_server" -k 2>/dev/null || true; WINEDEBUG=-all "$wine_server" -w 2>/dev/null || true; } ;;
  *) run_app() { LC_ALL=C.UTF-8 exec "$exe" "$1"; }
    stop_wine() { :; } ;;
esac
work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
finish() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  stop_wine
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
cd "$work"

passed=0
failed=0
check() { # NAME COMMAND...: counts the check and names a failed one
  local name="$1"; shift
  if "$@"; then passed=$((passed + 1)); else echo "FAILED: $name"; failed=$((failed + 1)); fi
}
# Waits up to SECONDS for COMMAND to succeed.
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.5
  done
}

# A screen of its own, whose image Xvfb keeps in $work/screen/Xvfb_screen0.
mkdir screen
Xvfb -displayfd 3 -screen 0 1024x768x24 -fbdir "$work/screen" -nolisten tcp 3>display >/dev/null 2>xvfb.log &
xvfb_pid=$!
wait_for 20 test -s display
export DISPLAY=":$(cat display)"
# No Mono or Gecko installer offers while the prefix is set up.
export WINEDLLOVERRIDES="mscoree,mshtml="
shot_at() { local command="$1"; shift; "$root/tools/window-shot.py" "$command" "$work/screen/Xvfb_screen0" "$@"; }

# Starts korvel.exe on FOLDER and waits for its window; sets app_pid and
# frame (the window's X id), frame_x and frame_y (its place on the screen).
start_app() {
  stop_wine
  baseline="$(xdotool search --onlyvisible --maxdepth 1 --name '.*' 2>/dev/null || true)"
  run_app "$1" > app.log 2>&1 &
  app_pid=$!
  if ! wait_for 90 eval 'frame="$(xdotool search --onlyvisible --name "^Korvel texture converter$" 2>/dev/null | head -1)"; [ -n "$frame" ]'; then
    # Nothing further can be checked; say why, with what the program wrote.
    echo "FAILED: $(basename "$exe") showed no window titled \"Korvel texture converter\" within 90 s; its output:"
    tail -20 app.log
    exit 1
  fi
  eval "$(xdotool getwindowgeometry --shell "$frame" | sed -n 's/^\([XY]\)=/frame_\1=/p; s/^\(WIDTH\|HEIGHT\)=/frame_\1=/p')"
  frame_x="$frame_X"; frame_y="$frame_Y"
}
# The program's visible windows other than the frame (the message box,
# texture views): those that were not there before it started.
others() {
  xdotool search --onlyvisible --maxdepth 1 --name '.*' 2>/dev/null | grep -vx "$frame" |
    grep -vxF -f <(echo "$baseline"; echo) || true
}
# Answers the scan's message box with a real Return key press, given with
# the pointer over the box (without a window manager the keyboard goes to
# the window under the pointer).
answer_box() {
  local box
  wait_for 30 eval 'box="$(others | head -1)"; [ -n "$box" ]' || return 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$box" | sed 's/^/box_/')"
  xdotool mousemove $((box_X + box_WIDTH / 2)) $((box_Y + box_HEIGHT / 2))
  xdotool key Return
  wait_for 10 eval '[ -z "$(others)" ]'
}
stop_app() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  stop_wine
}

"$linux_bin/korvel-test-inputs" in
unicode_name="$(cd in && ls -d t*xtures-*)"

# The Manhunt 2 files, and one named beyond ASCII, in a folder named beyond
# ASCII: the window's paths go through platform/ as UTF-8.
folder="$work/mäps-карта"
mkdir "$folder"
cp in/manhunt2/maps/*.tex in/"$unicode_name"/*.tex "$folder/"
# What the Linux build writes from the same files.
(cd "$folder" && "$linux_bin/korvel-convert" -q -o "$work/out-linux" ./*.tex)

start_app "$folder"
check "the window is 584 x 450 as on Linux" [ "$frame_WIDTH $frame_HEIGHT" = "584 450" ]
check "the scan's message box shows and is answered" answer_box

# "convert files", pressed with the pointer at its middle.
xdotool mousemove --window "$frame" 492 75 sleep 0.3 click 1
tex_count="$(ls "$folder"/*.tex | wc -l)"
converted() { [ "$(ls "$folder"/*.txd 2>/dev/null | wc -l)" = "$tex_count" ]; }
check "convert files writes a TXD per listed file" wait_for 60 converted
shot_at png "$frame_x" "$frame_y" 584 450 "${KORVEL_SHOTS:-$work}/after-convert.png"
sleep 1
same_txds() {
  local f
  for f in "$work"/out-linux/*.txd; do cmp "$f" "$folder/$(basename "$f")" || return 1; done
}
check "the TXD files are the Linux build's, byte for byte" same_txds
stop_app

# The layout and a texture view: the frame started on a folder with one Bully
# file (the first format: "difuse only" shows), a double-click on the listed
# file.
mkdir view
cp in/bully/sample.nft view/
start_app "$work/view"
check "the Bully scan's message box shows and is answered" answer_box
sleep 1
check "the controls lie where the layout says" shot_at layout "$frame_x" "$frame_y" \
  "$root/tests/tools/window-layout.txt"
xdotool mousemove --window "$frame" 60 8 click --repeat 2 --delay 100 1
view=""
view_opened() { view="$(others | head -1)"; [ -n "$view" ] && [ "$(xdotool getwindowname "$view")" = sample.nft ]; }
check "a double-click opens a texture view titled with the file's name" wait_for 30 view_opened
thumbnails_shown() {
  local geometry
  geometry="$(xdotool getwindowgeometry --shell "$view")" || return 1
  eval "$(echo "$geometry" | sed 's/^/view_/')"
  [ "$(shot_at colour "$view_X" "$view_Y" "$view_WIDTH" "$view_HEIGHT")" -ge 200 ]
}
check "the texture view shows the thumbnails" wait_for 30 thumbnails_shown

# The full view, driven by keys with the pointer over the view (where the
# keyboard goes), and looked at on the screen: the Sign texture (16 x 16,
# green, the fourth thumbnail) is the only coloured thing it shows.
xdotool mousemove $((view_X + view_WIDTH / 2)) $((view_Y + view_HEIGHT / 2))
sleep 0.5
view_shot() { shot_at "$1" "$view_X" "$view_Y" "$view_WIDTH" "$view_HEIGHT" "${@:2}"; }
press() { xdotool key "$@"; sleep 0.7; }
press Right Right Right Return
fit_box="$(view_shot box)"
read -r _ fit_y fit_w _ <<<"$fit_box"
# The sign fitted: a square of whole-number squares, filling the view.
fitted() {
  local x y w h
  read -r x y w h <<<"$1"
  [ "$1" != none ] && [ "$w" = "$h" ] && [ $((w % 16)) = 0 ] && [ "$w" -ge $((view_HEIGHT / 2)) ]
}
check "\"fit\" shows the sign in whole-number squares filling the view (box $fit_box)" fitted "$fit_box"
view_shot png "${KORVEL_SHOTS:-$work}/full-view.png"
larger() { local b; b="$(view_shot box)"; read -r _ _ w _ <<<"$b"; [ "$b" != none ] && [ "$w" -gt "$fit_w" ]; }
back_to_fit() { [ "$(view_shot box)" = "$fit_box" ]; }
press plus
check "+ zooms in" larger
press 0
check "0 fits again" back_to_fit
xdotool keydown ctrl click 4 keyup ctrl
sleep 0.7
check "Ctrl+wheel zooms in" larger
press 0
press 3
check "3 shows alpha alone, in grey" [ "$(view_shot box)" = none ]
press 1
press Next
check "the next level fills the same box" back_to_fit
press Escape
press Return
check "Escape goes back to the thumbnails and Return opens the texture again, at level 0" back_to_fit
# Zoomed past the view's height, the sign's top edge is out of sight (its
# box starts where the picture area does) until a drag downwards brings it in.
press plus
top_of() { local x y; read -r x y _ <<<"$(view_shot box)"; echo "$y"; }
clipped_top="$(top_of)"
check "zoomed in, the sign is taller than the view" [ "$clipped_top" -lt "$fit_y" ]
xdotool mousedown 1 mousemove_relative -- 0 80 mouseup 1
sleep 0.7
check "a drag pans it" [ "$(top_of)" -gt "$clipped_top" ]
press 0
check "0 fits it again" back_to_fit

# A large replacement: Ctrl+R's dialog, given the path by keys. The view
# stays responsive while the picture is encoded, then frames the thumbnail
# in orange and marks the title; Ctrl+Z and Ctrl+Y undo and redo it.
"$root/tools/window-shot.py" picture "$work/view/large.png" 4096 4096
press Left Left Left
press ctrl+r
dialog=""
wait_for 20 eval 'dialog="$(others | grep -vx "$view" | head -1)"; [ -n "$dialog" ]' || true
if [ -n "$dialog" ]; then
  eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
  xdotool mousemove $((dialog_X + dialog_WIDTH / 2)) $((dialog_Y + 20))
  sleep 0.5
  case "$exe" in
    *.exe) xdotool type --delay 20 "Z:$(echo "$work/view/large.png" | tr / '\\')" ;;
    *) xdotool key ctrl+l; sleep 0.3; xdotool type --delay 20 "$work/view/large.png" ;;
  esac
  xdotool key Return
  wait_for 10 eval '[ -z "$(others | grep -vx "$view")" ]' || true
  xdotool mousemove $((view_X + view_WIDTH / 2)) $((view_Y + view_HEIGHT / 2))
  sleep 0.3
fi
check "Ctrl+R opens the replace dialog, which takes a typed path" [ -n "$dialog" ]
# Three textures on, while the encoding runs: the sign again (a little
# smaller, as the status line "encoding Brick_d…" takes its room).
xdotool key Right Right Right
sleep 0.5
encoding_still() { [ "$(xdotool getwindowname "$view")" = sample.nft ]; }
during_encoding="$(view_shot box)"
check "the view answers keys while the picture is encoded (title \"$(xdotool getwindowname "$view")\")" \
  eval 'fitted "$during_encoding" && encoding_still'
check "meanwhile the status line (\"encoding Brick_d…\") takes its room below the picture" \
  [ "$during_encoding" != "$fit_box" ]
marked() { [ "$(xdotool getwindowname "$view")" = "*sample.nft" ]; }
check "once encoded, the title marks the unsaved change" wait_for 180 marked
press Escape
view_shot png "${KORVEL_SHOTS:-$work}/replaced.png"
orange() { [ "$(view_shot count 230 120 0)" -gt 100 ]; }
check "the replaced texture's thumbnail is framed in orange" orange
press ctrl+z
check "Ctrl+Z undoes the replacement" eval '! orange && ! marked'
press ctrl+y
check "Ctrl+Y redoes it" eval 'orange && marked'
stop_app

echo "window end to end ($(basename "$exe")): $passed passed, $failed failed"
[ "$failed" -eq 0 ]
