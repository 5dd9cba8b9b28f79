#!/usr/bin/env bash
# The real quarvel in a real X server, driven from outside as a person would:
# Enter at start, close the summary, type another count and run again, a bad
# count, then Exit. The clipboard is read with xclip while the program runs.
# Usage: xvfb_session.sh QUARVEL QUARVEL_CLI INPUT_MATRIX SCREENSHOT_FOLDER
set -euo pipefail
Quarvel=$1 Cli=$2 Fixture=$3 Shots=$4

Work=$(mktemp -d)
Started=()
finish() {
  for Pid in "${Started[@]}"; do kill "$Pid" 2>/dev/null || true; done
  sleep 0.2
  # An X server busy shutting down can outlive SIGTERM and hold the test's output open.
  for Pid in "${Started[@]}"; do kill -9 "$Pid" 2>/dev/null || true; done
  rm -rf "$Work"
}
trap finish EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
x() { timeout 20 xdotool "$@"; }

MainTitle='^Quarvel Null Model$'
BoxTitle='^quarvel$'  # the executable's name

# The expected summary: the same first run through quarvel-cli, which prints
# every line but the one about the clipboard, with LF line ends.
mkdir -p "$Work/cli" "$Work/gui" "$Shots"
cp "$Fixture" "$Work/cli/InputData.txt"
cp "$Fixture" "$Work/gui/InputData.txt"
(cd "$Work/cli" && LC_ALL=C "$Cli" InputData.txt -o OutPutData.txt -n 10000 >printed.txt)
awk 'NR == 14 { print "Analytical results copied to the clipboard (Use MS Word to paste)" } { print }' \
  "$Work/cli/printed.txt" | awk 'NR > 1 { printf "\r" } { printf "%s", $0 }' >"$Work/expected.txt"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$Work/display" 2>"$Work/xvfb.log" &
Started+=($!)
for _ in $(seq 100); do [ -s "$Work/display" ] && break; sleep 0.1; done
[ -s "$Work/display" ] || fail "Xvfb did not start: $(cat "$Work/xvfb.log")"
export DISPLAY=":$(cat "$Work/display")"
unset WAYLAND_DISPLAY

(cd "$Work/gui" && QT_QPA_PLATFORM=xcb LC_ALL=C exec "$Quarvel" 2>"$Work/quarvel.log") &
Quarvel_Pid=$!
Started+=("$Quarvel_Pid")

Win=$(x search --sync --onlyvisible --name "$MainTitle" | head -1)
Geometry=$(xwininfo -id "$Win" | awk -F: '/Absolute upper-left|Width|Height/ { gsub(/ /, "", $2); printf "%s ", $2 }')
[ "$Geometry" = "0 0 271 173 " ] || fail "window at x y w h = $Geometry, expected 0 0 271 173"
import -window "$Win" "$Shots/window.png"
# The icon of the desktop entry, from the program's resource: X has it in sizes.
xprop -id "$Win" _NET_WM_ICON >"$Work/icon.txt"
grep -q 'Icon (64 x 64)' "$Work/icon.txt" || fail "the window has no icon: $(head -c 100 "$Work/icon.txt")"

# Waits for the message box, screenshots it, closes it with Enter, and gives the
# focus back to the window (without a window manager it falls to the root).
close_box() {
  local Box
  Box=$(x search --sync --onlyvisible --name "$BoxTitle" | head -1)
  [ -z "${1:-}" ] || import -window "$Box" "$Shots/$1"
  x windowfocus --sync "$Box" key Return
  for _ in $(seq 100); do x search --onlyvisible --name "$BoxTitle" >/dev/null || break; sleep 0.1; done
  ! x search --onlyvisible --name "$BoxTitle" >/dev/null || fail "the box did not close"
  x windowfocus --sync "$Win"
}
clipboard() { timeout 10 xclip -o -selection clipboard; }
# Clicks into the count edit, replaces its text and presses Enter.
run_with_count() {
  x mousemove --window "$Win" 40 114 click 1 key ctrl+a type "$1"
  [ -z "${2:-}" ] || x mousemove --window "$Win" 99 108 click 1  # the spinner's up arrow
  x key Return
}

# 1. Enter at start runs InputData.txt with 10000 randomizations.
x windowfocus --sync "$Win" key Return
Box=$(x search --sync --onlyvisible --name "$BoxTitle" | head -1)
clipboard >"$Work/clip1.txt"
cmp "$Work/clip1.txt" "$Work/expected.txt" || fail "clipboard differs from the summary: $(od -c "$Work/clip1.txt" | head)"
cmp "$Work/gui/OutPutData.txt" "$Work/cli/OutPutData.txt" || fail "results file differs from quarvel-cli's"
close_box summary.png

# 2. A typed count, one step up with the spinner: 1500 becomes 1600.
run_with_count 1500 up
x search --sync --onlyvisible --name "$BoxTitle" >/dev/null
clipboard >"$Work/clip2.txt"
tr '\r' '\n' <"$Work/clip2.txt" >"$Work/lines2.txt"
[ "$(grep -c '' "$Work/lines2.txt")" -eq 15 ] || fail "second summary has not 15 lines"
[ "$(tr -cd '\n' <"$Work/clip2.txt" | wc -c)" -eq 0 ] || fail "second summary holds an LF"
cmp <(sed -n '1,5p;13,15p' "$Work/lines2.txt") <(tr '\r' '\n' <"$Work/expected.txt" | sed -n '1,5p;13,15p') ||
  fail "second summary's fixed lines differ"
for Index in Pianka Czechanowski; do
  Sum=$(awk -v I="$Index" 'index($0, I ": Randomizations") == 1 { s += $NF } END { print s }' "$Work/lines2.txt")
  [ "$Sum" -eq 1600 ] || fail "$Index counts add up to $Sum, not 1600"
done
[ "$(grep -c $'\r$' "$Work/gui/OutPutData.txt")" -eq 1600 ] || fail "results file of the second run has not 1600 line ends"
close_box

# 3. A bad count: the error box, the results file untouched, the window goes on.
cp "$Work/gui/OutPutData.txt" "$Work/before.txt"
run_with_count "10 000"
Box=$(x search --sync --onlyvisible --name "$BoxTitle" | head -1)
import -window "$Box" "$Shots/error.png"
close_box
cmp "$Work/gui/OutPutData.txt" "$Work/before.txt" || fail "a failed run touched the results file"

# 4. Exit ends the program.
x mousemove --window "$Win" 179 151 click 1
for _ in $(seq 100); do kill -0 "$Quarvel_Pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$Quarvel_Pid" 2>/dev/null || fail "Exit did not end the program"
wait "$Quarvel_Pid" || fail "quarvel exited with status $?: $(cat "$Work/quarvel.log")"
echo "window session passed; screenshots in $Shots"
