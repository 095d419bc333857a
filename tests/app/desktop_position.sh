#!/usr/bin/env bash
# The window reopens where it was left (run under xvfb-run with openbox): moved once, then
# three starts in a row, each ended with "Beenden", must find it at the same place.
set -u
vindera=$1
vdx=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-position.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
wm=
app=

finish() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() {
    [ -n "${VINDERA_SHOTS:-}" ] && import -window root "$VINDERA_SHOTS/position-failed.png" 2>/dev/null
    echo "FAILED: $*"
    [ -s "$work/vindera.log" ] && tail -n 20 "$work/vindera.log"
    echo "0 passed, 1 failed"
    exit 1
}
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
wait_visible() {
    for _ in $(seq 100); do
        [ -n "$(visible "$1")" ] && return 0
        sleep 0.1
    done
    return 1
}
# Where the window's inside is on the screen, as the user sees it.
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'; }

printf 'pw\n' >"$work/pw"
echo '{"categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29}],"addresses":[]}' |
    "$vdx" create "$XDG_DATA_HOME/Vindera/erika.Vdx" --cipher BlowFish --password-file "$work/pw" ||
    fail "could not make the book"
printf '[Options]\nShowAsIcon=0\n' \
    >"$XDG_CONFIG_HOME/Vindera/Vindera.conf"

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

start() {
    "$vindera" >"$work/vindera.log" 2>&1 &
    app=$!
    wait_visible '^Vindera - Anmeldung$' || fail "no login dialog"
    local login
    login=$(visible '^Vindera - Anmeldung$')
    # Typing before the dialog has the keyboard would lose letters.
    xdotool windowactivate --sync "$login"
    sleep 0.3
    # After the first start the dialog names the last user and waits in the password.
    if [ "$1" = first ]; then
        xdotool type --delay 20 erika
        xdotool key Tab
    fi
    xdotool type --delay 20 pw
    xdotool mousemove --window "$login" 352 258 click 1
    wait_visible '^Vindera 2.10$' || fail "the window did not show"
    main=$(visible '^Vindera 2.10$')
    sleep 0.5
}
quit() {
    xdotool windowactivate --sync "$main" key alt+x
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app" 2>/dev/null && fail "Beenden did not end the program"
    app=
}

start first
xdotool windowsize --sync "$main" 700 500
xdotool windowmove --sync "$main" 123 87
sleep 0.5
wanted=$(place "$main")
quit
for run in 1 2 3; do
    start again
    got=$(place "$main")
    [ "$got" = "$wanted" ] || fail "start $run: the window is at $got, left at $wanted"
    quit
done
echo "1 passed, 0 failed"
