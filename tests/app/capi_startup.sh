#!/usr/bin/env bash
# The real program with and without a CAPI driver library (run under xvfb-run): without one
# it goes straight to the login; with a driver that is not installed it says so first.
set -u
vindera=$1
fake=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-capi.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
running=

finish() {
    [ -n "$running" ] && kill "$running" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
fail() {
    echo "FAILED: $*"
    echo "0 passed, 1 failed"
    exit 1
}
window() { timeout 20 xdotool search --sync --name "$1" >/dev/null; }
count() { xdotool search --name "$1" 2>/dev/null | wc -l; }
stop() {
    kill "$running" 2>/dev/null
    wait "$running" 2>/dev/null
    running=
}
box='^Fehler beim Anmelden bei CAPI2032.dll!$'
login='^Vindera - Anmeldung$'

# No library: no message, the login comes.
VINDERA_CAPI_LIBRARY=$work/missing/libcapi20.so.3 "$vindera" &
running=$!
window "$login" || fail "no login dialog without a driver library"
[ "$(count "$box")" = 0 ] || fail "a message without a driver library"
stop

# A library whose driver is not installed: the message first, the login after it.
VINDERA_CAPI_LIBRARY=$fake FAKE_CAPI_NOT_INSTALLED=1 "$vindera" &
running=$!
window "$box" || fail "no message for a driver that is not installed"
[ "$(count "$login")" = 0 ] || fail "the login came before the message"
xdotool key Return
window "$login" || fail "no login dialog after the message"
stop

# An installed driver: no message.
VINDERA_CAPI_LIBRARY=$fake "$vindera" &
running=$!
window "$login" || fail "no login dialog with an installed driver"
[ "$(count "$box")" = 0 ] || fail "a message for an installed driver"
stop
echo "1 passed, 0 failed"
