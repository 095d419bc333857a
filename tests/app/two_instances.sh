#!/usr/bin/env bash
# Two real copies of vindera on one X display (run under xvfb-run): the second
# shows its message and ends without a login, and the first comes forward.
set -u
vindera=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-two.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
first=
second=

finish() {
    [ -n "$first" ] && kill "$first" 2>/dev/null
    [ -n "$second" ] && kill "$second" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAILED: $*"
    echo "0 passed, 1 failed"
    exit 1
}
window() { timeout 20 xdotool search --sync --name "$1" >/dev/null; }

"$vindera" &
first=$!
window '^Vindera - Anmeldung$' || fail "the first copy shows no login dialog"

"$vindera" &
second=$!
window '^Fehler$' || fail "the second copy shows no message"
[ "$(xdotool search --name '^Vindera - Anmeldung$' | wc -l)" = 1 ] ||
    fail "the second copy offers a login of its own"

xdotool key Return
for _ in $(seq 100); do
    kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$second" 2>/dev/null && fail "the second copy did not end"
wait "$second"
rc=$?
second=
[ "$rc" = 0 ] || fail "the second copy ended with $rc"

# The message took the focus; only the restore request gives it back to the first copy.
sleep 1
focus=$(xdotool getwindowfocus getwindowname 2>/dev/null)
[ "$focus" = "Vindera - Anmeldung" ] || fail "the first copy did not come forward (focus: $focus)"
kill -0 "$first" 2>/dev/null || fail "the first copy ended"
echo "1 passed, 0 failed"
