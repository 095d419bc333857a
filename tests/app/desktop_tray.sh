#!/usr/bin/env bash
# The real tray on a virtual X display (run under xvfb-run), with openbox and trayer, clicked
# as a user would with xdotool: the icon docks, closing hides, a click shows, the menu lists
# the categories, a locked menu asks for the password first, a second start asks too, a
# restarted tray gets the icon back, a suspend with the window shown leaves the icon docked
# and the book locked behind it, without a tray closing leaves the window iconic, and without
# a tray "Als Symbol starten" still shows the window after the login.
# VINDERA_SHOTS=folder keeps a screenshot of each step. Runs itself inside
# scripts/with-logind-mock, whose fake logind announces the suspend.
set -u
if [ -z "${VINDERA_EXPECT_LOGIND:-}" ]; then
    exec "$(dirname "$0")/../../scripts/with-logind-mock" "$0" "$@"
fi
vindera=$1
vdx=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-tray.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
pids=()
trayer_pid=

finish() {
    for pid in "${pids[@]}" $trayer_pid; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}" $trayer_pid; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap finish EXIT
fail() {
    shot "failed"
    echo "FAILED: $*"
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")"; tail -n 20 "$log"; }
    done
    echo "0 passed, 1 failed"
    exit 1
}
shot() {
    [ -n "${VINDERA_SHOTS:-}" ] && import -window root "$VINDERA_SHOTS/tray-$1.png" 2>/dev/null
    return 0
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
wait_visible() {
    for _ in $(seq 100); do
        [ -n "$(visible "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_gone() {
    for _ in $(seq 100); do
        [ -z "$(visible "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}
start_trayer() {
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
        --transparent false --tint 0x336699 >/dev/null 2>&1 &
    trayer_pid=$!
}
# The icon: the first window inside trayer's panel.
icon_centre() {
    local icon
    icon=$(xwininfo -root -tree 2>/dev/null | awk '/"panel"/{p=1;next} p && /0x/{print $1; exit}')
    [ -n "$icon" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
docked() {
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | awk '/"panel"/{p=1;next} p' | grep -q '"Vindera"' &&
            return 0
        sleep 0.1
    done
    return 1
}
click_icon() {
    local at
    at=$(icon_centre) || fail "no tray icon to click"
    # shellcheck disable=SC2086
    xdotool mousemove $at click "$1"
}
popup_count() { xwininfo -root -children 2>/dev/null | grep -c '"vindera"'; }
# logind's announcement before sleep (true) and after waking (false), from the fake logind.
prepare_for_sleep() {
    /usr/bin/python3 - "$1" <<'PY'
import sys
import dbus
manager = dbus.SystemBus().get_object("org.freedesktop.login1", "/org/freedesktop/login1")
manager.EmitSignal("org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                   [dbus.Boolean(sys.argv[1] == "true")],
                   dbus_interface="org.freedesktop.DBus.Mock")
PY
}

# A book of three addresses; the window shows at start.
printf 'pw\n' >"$work/pw"
"$vdx" create "$XDG_DATA_HOME/Vindera/erika.Vdx" --cipher BlowFish --password-file "$work/pw" <<'JSON' ||
{"ListViewStyle":3,"ListDetailsOptions":[],"ListDetailsWidths":[],
 "categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29},
               {"CatId":1,"CatName":"Geschäftlich","ImageIndex":58},
               {"CatId":2,"CatName":"Leer","ImageIndex":4}],
 "addresses":[{"CategoryId":0,"LastName":"Muster","FirstName":"Erika"},
              {"CategoryId":0,"LastName":"Müller & Söhne","FirstName":"Hans"},
              {"CategoryId":1,"LastName":"Ärger","FirstName":"Anna"}]}
JSON
    fail "could not make the book"
printf '[Options]\nShowAsIcon=0\n' \
    >"$XDG_CONFIG_HOME/Vindera/Vindera.conf"

openbox >/dev/null 2>&1 &
pids+=($!)
start_trayer
sleep 1

"$vindera" >"$work/vindera.log" 2>&1 &
pids+=($!)
wait_visible '^Vindera - Anmeldung$' || fail "no login dialog"
login=$(visible '^Vindera - Anmeldung$')
# Typing before the dialog has the keyboard would lose letters.
xdotool windowactivate --sync "$login"
sleep 0.3
xdotool type --delay 20 erika
xdotool key Tab
xdotool type --delay 20 pw
# "Anmelden": Return only moves on in this dialog.
xdotool mousemove --window "$login" 352 258 click 1
wait_visible '^Vindera 2.10$' || fail "the window did not show after the login"
main=$(visible '^Vindera 2.10$')
docked || fail "the icon did not dock in the tray"
shot 1-shown

# The menu at the icon lists the categories with addresses.
before=$(popup_count)
click_icon 3
sleep 1
shot 2-menu
[ "$(popup_count)" -gt "$before" ] || fail "a right click opened no menu"
xdotool key Escape
sleep 0.5

# Alt+F4 hides; the program runs on; a click on the icon shows the window again.
xdotool windowactivate --sync "$main" key alt+F4
wait_gone '^Vindera 2.10$' || fail "Alt+F4 left the window on screen"
kill -0 "${pids[1]}" 2>/dev/null || fail "Alt+F4 ended the program"
shot 3-hidden
click_icon 1
wait_visible '^Vindera 2.10$' || fail "a click on the icon did not show the window"

# Locked: the menu asks for the password first; Escape opens no menu.
xdotool windowactivate --sync "$main" key ctrl+l
wait_gone '^Vindera 2.10$' || fail "Ctrl+L left the window on screen"
before=$(popup_count)
click_icon 3
wait_visible '^Zugriff gesperrt$' || fail "the locked menu did not ask for the password"
shot 4-unlock
xdotool key Escape
wait_gone '^Zugriff gesperrt$' || fail "Escape did not close the unlock dialog"
sleep 0.5
[ "$(popup_count)" -le "$before" ] || fail "a menu opened although the unlock was refused"
[ -z "$(visible '^Vindera 2.10$')" ] || fail "the refused unlock showed the window"

# A second start while locked: its message, then this copy asks for the password.
"$vindera" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
wait_visible '^Fehler$' || fail "the second start showed no message"
xdotool key Return
wait_visible '^Zugriff gesperrt$' || fail "the second start did not ask for the password"
xdotool type --delay 20 pw
xdotool key Return
wait_visible '^Vindera 2.10$' || fail "the right password did not show the window"
shot 5-unlocked

# The machine sleeps while the window shows with a dialog open: the dialog goes, the window
# hides and locks, and the icon stays in the tray to come back through.
xdotool windowactivate --sync "$main" key ctrl+f
wait_visible '^Suchen$' || fail "Ctrl+F opened no search dialog"
prepare_for_sleep true || fail "the fake logind did not announce the sleep"
wait_gone '^Suchen$' || fail "the search dialog stayed open over the sleep"
wait_gone '^Vindera 2.10$' || fail "the window stayed on screen over the sleep"
prepare_for_sleep false || fail "the fake logind did not announce the waking"
sleep 1
docked || fail "the icon left the tray over the sleep"
shot 6-after-sleep
click_icon 1
wait_visible '^Zugriff gesperrt$' || fail "after the sleep the icon did not ask for the password"
[ -z "$(visible '^Vindera 2.10$')" ] || fail "the window showed before the password"
xdotool type --delay 20 pw
xdotool key Return
wait_visible '^Vindera 2.10$' || fail "the right password did not show the window after the sleep"
shot 7-unlocked-after-sleep

# The tray comes back: the icon with it.
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null
trayer_pid=
sleep 1
start_trayer
docked || fail "the icon did not come back to a restarted tray"

# Without a tray, closing leaves the window iconic on the task bar.
kill "$trayer_pid"
wait "$trayer_pid" 2>/dev/null
trayer_pid=
sleep 3 # the program looks for the tray every two seconds
xdotool windowactivate --sync "$main" key alt+F4
sleep 1
state=$(xprop -id "$main" WM_STATE 2>/dev/null)
echo "$state" | grep -q 'Iconic' || fail "without a tray the window is not iconic ($state)"
shot 8-iconic
kill -0 "${pids[1]}" 2>/dev/null || fail "closing without a tray ended the program"

# Ended from outside with the window iconic, started again without a tray and with "Als
# Symbol starten": after the login the window shows as a window, neither hidden nor iconic,
# since there is no icon to come back through.
kill "${pids[1]}"
for _ in $(seq 100); do
    kill -0 "${pids[1]}" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "${pids[1]}" 2>/dev/null; then
    kill -9 "${pids[1]}"
    fail "SIGTERM did not end the program with its window iconic"
fi
wait "${pids[1]}" 2>/dev/null
sed -i 's/^ShowAsIcon=.*/ShowAsIcon=1/' "$XDG_CONFIG_HOME/Vindera/Vindera.conf"
grep -q '^ShowAsIcon=1' "$XDG_CONFIG_HOME/Vindera/Vindera.conf" || fail "ShowAsIcon was not set"
"$vindera" >"$work/third.log" 2>&1 &
pids+=($!)
wait_visible '^Vindera - Anmeldung$' || fail "no login dialog at the third start"
login=$(visible '^Vindera - Anmeldung$')
xdotool windowactivate --sync "$login"
sleep 0.3
# The dialog offers the last user and waits in the password field.
xdotool type --delay 20 pw
xdotool mousemove --window "$login" 352 258 click 1
wait_visible '^Vindera 2.10$' || fail "without a tray the window did not show after the login"
main=$(visible '^Vindera 2.10$')
sleep 1
state=$(xprop -id "$main" WM_STATE 2>/dev/null)
echo "$state" | grep -q 'Normal' || fail "without a tray the window started $state"
shot 9-shown-without-tray
echo "1 passed, 0 failed"
