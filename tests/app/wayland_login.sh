#!/usr/bin/env bash
# The program as a native Wayland client: weston's headless backend, with a keyboard from
# weston_test_seat.so (the headless backend has no input seat, and Qt's Wayland plugin
# crashes in QWaylandInputDevice::textInput() on a focused line edit without one). The
# login dialog comes and takes the keyboard, a login by keyboard opens the book, the window
# shows although "Als Symbol starten" is on (no tray host here), and Alt+X ends the program.
# Runs itself on a private session bus that starts none of the machine's services.
# VINDERA_SHOTS=folder keeps a screenshot of each step.
# Usage: wayland_login.sh VINDERA VDX WESTON_TEST_SEAT_MODULE
set -u
if [ -z "${VINDERA_PRIVATE_BUS:-}" ]; then
    VINDERA_PRIVATE_BUS=1 exec dbus-run-session \
        --config-file="$(dirname "$0")/../support/session-bus.conf" -- "$0" "$@"
fi
vindera=$1
vdx=$2
seat_module=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-wayland.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Wayland only: with no X display the program cannot fall back to X11.
unset DISPLAY
export QT_QPA_PLATFORM=wayland
export WAYLAND_DISPLAY=vindera-test
export VINDERA_SEAT_FIFO=$work/seat VINDERA_SEAT_STATUS=$work/seat-status
mkfifo "$VINDERA_SEAT_FIFO"
weston_pid=
program=

finish() {
    for pid in $program $weston_pid; do kill "$pid" 2>/dev/null; done
    for pid in $program $weston_pid; do wait "$pid" 2>/dev/null; done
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
    [ -n "${VINDERA_SHOTS:-}" ] || return 0
    # weston-screenshooter writes a file of its own name into the current folder.
    mkdir -p "$work/shot"
    (cd "$work/shot" && weston-screenshooter >/dev/null 2>&1) &&
        mv "$work"/shot/*.png "$VINDERA_SHOTS/wayland-$1.png"
    return 0
}
serial=0
# What the test seat answers: "focus" the title of the window with the keyboard, "windows"
# the titles of all windows on the screen.
ask_seat() {
    serial=$((serial + 1))
    echo "$1 $serial" >"$VINDERA_SEAT_FIFO"
    for _ in $(seq 50); do
        if [ -f "$VINDERA_SEAT_STATUS" ] && [ "$(head -n1 "$VINDERA_SEAT_STATUS" | cut -d' ' -f1)" = "$serial" ]; then
            if [ "$1" = focus ]; then
                head -n1 "$VINDERA_SEAT_STATUS" | cut -d' ' -f2-
            else
                tail -n +2 "$VINDERA_SEAT_STATUS"
            fi
            return 0
        fi
        sleep 0.1
    done
    return 1
}
wait_focus() {
    for _ in $(seq 100); do
        [ "$(ask_seat focus)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
seat() { echo "$*" >"$VINDERA_SEAT_FIFO"; }

printf 'pw\n' >"$work/pw"
"$vdx" create "$XDG_DATA_HOME/Vindera/erika.Vdx" --cipher BlowFish --password-file "$work/pw" <<'JSON' ||
{"categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29}],
 "addresses":[{"CategoryId":0,"LastName":"Muster","FirstName":"Erika"}]}
JSON
    fail "could not make the book"
printf '[Options]\nShowAsIcon=1\n' >"$XDG_CONFIG_HOME/Vindera/Vindera.conf"

# Screenshots need weston's debug protocol.
debug=()
[ -n "${VINDERA_SHOTS:-}" ] && debug=(--debug)
weston --backend=headless-backend.so --use-pixman --width=1280 --height=800 \
    --socket="$WAYLAND_DISPLAY" --no-config --idle-time=0 "${debug[@]}" \
    --modules="$seat_module" --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && grep -q 'test seat: reading' "$work/weston.log" &&
        break
    sleep 0.1
done
grep -q 'test seat: reading' "$work/weston.log" 2>/dev/null || fail "weston did not start with the test seat"

"$vindera" >"$work/vindera.log" 2>&1 &
program=$!
wait_focus 'Vindera - Anmeldung' || fail "the login dialog did not come with the keyboard ($(ask_seat windows))"
shot 1-login
# The auto-login box is off without a credential store: Tab after the password reaches
# "Anmelden", which Space presses.
seat type erika
seat key Tab
seat type pw
seat key Tab
seat key space
wait_focus 'Vindera 2.10' || fail "the window did not come after the login ($(ask_seat windows))"
[ -f "$XDG_DATA_HOME/Vindera/erika.Vdx.lock" ] || fail "the book was not opened"
windows=$(ask_seat windows)
echo "$windows" | grep -qx 'Vindera - Anmeldung' && fail "the login dialog stayed"
kill -0 "$program" 2>/dev/null || fail "the program is gone"
shot 2-window

# Alt+X: "Beenden" ends the program and lets the book go.
seat key alt+x
for _ in $(seq 100); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$program" 2>/dev/null && fail "Alt+X did not end the program"
wait "$program"
rc=$?
program=
[ "$rc" = 0 ] || fail "the program ended with $rc"
[ -f "$XDG_DATA_HOME/Vindera/erika.Vdx.lock" ] && fail "the book's lock stayed after the end"
echo "1 passed, 0 failed"
