#!/usr/bin/env bash
# An installed vindera on an X display (run under xvfb-run), as a desktop sees it: its login
# dialog comes, its windows carry the class the desktop entry names and the program's icon.
# With MANUAL_URL it also logs in as USER and opens "Kurzanleitung öffnen", which must hand
# MANUAL_URL to the desktop's opener (a recording xdg-open stands in for the browser).
# HOME and the XDG folders come from the caller; the book USER.Vdx must exist, and the
# settings must let the window show at start (ShowAsIcon=0): without a tray it would start
# minimised.
# Usage: desktop_check.sh VINDERA DESKTOP_FILE USER PASSWORD [MANUAL_URL]
set -u
vindera=$1
desktop_file=$2
user=$3
password=$4
manual_url=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-desktop.XXXXXX")
mkdir -p "$work/bin"
pids=()
finish() {
    # The program may wait in a dialog after the signal; it gets five seconds, then it is ended.
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAILED: $*"
    [ -s "$work/vindera.log" ] && { echo "--- vindera's output"; tail -n 20 "$work/vindera.log"; }
    exit 1
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
wait_visible() {
    for _ in $(seq 200); do
        [ -n "$(visible "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}

cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >> "$work/xdg-open.log"
SCRIPT
chmod +x "$work/bin/xdg-open"
# No desktop named: Qt hands documents to xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb

# A window manager gives the dialogs the keyboard focus.
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$vindera" >"$work/vindera.log" 2>&1 &
pids+=($!)
wait_visible '^Vindera - Anmeldung$' || fail "no login dialog"
login=$(visible '^Vindera - Anmeldung$')
echo "login dialog shown"

# Task bars match the window to its menu entry by class and show the program's icon.
wm_class=$(xprop -id "$login" WM_CLASS | sed -n 's/.*= "[^"]*", "\([^"]*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$desktop_file")
[ -n "$entry_class" ] && [ "$wm_class" = "$entry_class" ] ||
    fail "window class '$wm_class', desktop entry StartupWMClass '$entry_class'"
xprop -id "$login" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "the window has no 48 px icon"

[ -z "$manual_url" ] && exit 0

xdotool windowactivate --sync "$login"
sleep 0.3
xdotool type --delay 20 "$user"
xdotool key Tab
xdotool type --delay 20 "$password"
# "Anmelden": Return only moves on in this dialog.
xdotool mousemove --window "$login" 352 258 click 1
wait_visible '^Vindera [0-9.]*$' || fail "no main window after the login"
main=$(visible '^Vindera [0-9.]*$')
xdotool windowactivate --sync "$main"
sleep 0.5
# Alt reaches the menu bar, Left wraps to "?"; Down opens it at its first enabled entry and
# Up Up comes round to "Kurzanleitung öffnen" whether "Zur Webseite..." is enabled or not.
xdotool key alt
sleep 0.3
xdotool key Left Down
sleep 0.5
xdotool key Up Up Return
for _ in $(seq 100); do
    [ -s "$work/xdg-open.log" ] && break
    sleep 0.1
done
opened=$(cat "$work/xdg-open.log" 2>/dev/null)
[ "$opened" = "$manual_url" ] || fail "the manual opened as '$opened', not '$manual_url'"
echo "manual opened: $opened"
