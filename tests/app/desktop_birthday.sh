#!/usr/bin/env bash
# The birthday reminder with a real tray on a virtual X display (run under xvfb-run), with
# openbox and trayer: without a notification service the tray's balloon is shown for today's
# birthday after the login and the day is kept, a click on it opens the address card, and a
# second start the same day shows nothing; with the desktop's notification service (a fake
# one) the reminder goes there instead of into a balloon, and its click opens the card.
# Runs itself on a private session bus that starts none of the machine's services.
# VINDERA_SHOTS=folder keeps a screenshot of each step.
set -u
if [ -z "${VINDERA_PRIVATE_BUS:-}" ]; then
    VINDERA_PRIVATE_BUS=1 exec dbus-run-session \
        --config-file="$(dirname "$0")/../support/session-bus.conf" -- "$0" "$@"
fi
vindera=$1
vdx=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-birthday.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
conf=$XDG_CONFIG_HOME/Vindera/Vindera.conf
pids=()

finish() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap finish EXIT
shot() {
    [ -n "${VINDERA_SHOTS:-}" ] && import -window root "$VINDERA_SHOTS/birthday-$1.png" 2>/dev/null
    return 0
}
fail() {
    shot "failed"
    echo "FAILED: $*"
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
# Qt draws the bubble itself on an XEmbed tray: the one shown window of the program while it
# sits in the tray.
bubble_window() {
    xdotool search --onlyvisible --class vindera 2>/dev/null | while read -r id; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        [ "$WIDTH" -gt 100 ] && [ "$HEIGHT" -gt 40 ] && echo "$id" && break
    done
}
program=
log_in() {
    "$vindera" >>"$work/vindera.log" 2>&1 &
    program=$!
    pids+=("$program")
    wait_visible '^Vindera - Anmeldung$' || fail "no login dialog"
    local login
    login=$(visible '^Vindera - Anmeldung$')
    xdotool windowactivate --sync "$login"
    sleep 0.3
    # The second time the dialog offers the last user and waits in the password field.
    if [ "$1" = first ]; then
        xdotool type --delay 20 erika
        xdotool key Tab
    fi
    xdotool type --delay 20 pw
    xdotool mousemove --window "$login" 352 258 click 1
}
quit_program() {
    kill "$program"
    wait "$program" 2>/dev/null
    for _ in $(seq 50); do
        [ -z "$(bubble_window)" ] && break
        sleep 0.1
    done
}

# Erika's birthday is today, the program starts hidden in the tray.
today=$(date +%F)
# 48 years back: a leap year if this one is, so 29 February works too.
born=$(( ($(date -d "$(( $(date +%Y) - 48 ))-$(date +%m-%d)" +%s) - $(date -d 1899-12-30 +%s) + 43200) / 86400 ))
printf 'pw\n' >"$work/pw"
"$vdx" create "$XDG_DATA_HOME/Vindera/erika.Vdx" --cipher BlowFish --password-file "$work/pw" <<JSON ||
{"categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29}],
 "addresses":[{"CategoryId":0,"LastName":"Mustermann","FirstName":"Erika","Birthday":$born}]}
JSON
    fail "could not make the book"
printf '[Options]\nShowAsIcon=1\n' >"$conf"

openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --transparent false --tint 0x336699 >/dev/null 2>&1 &
pids+=($!)
sleep 1

log_in first
for _ in $(seq 100); do
    grep -q "^BirthdayShown=$today" "$conf" 2>/dev/null && break
    sleep 0.1
done
grep -q "^BirthdayShown=$today" "$conf" || fail "no reminder was shown with a tray host"
sleep 1
shot 1-notification
bubble=$(bubble_window)
[ -n "$bubble" ] || fail "no notification on the screen"
eval "$(xdotool getwindowgeometry --shell "$bubble")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 15)) click 1
wait_visible '^Adressinformation$' || fail "a click on the notification opened no card"
shot 2-card

# A second start the same day: no notification.
quit_program
log_in again
sleep 4
shot 3-second-start
[ -z "$(bubble_window)" ] || fail "the reminder came twice on one day"
grep -q "^BirthdayShown=$today" "$conf" || fail "the day was lost"

# The desktop's notification service shows the reminder; no balloon of the program's own.
quit_program
sed -i "/^BirthdayShown=/d" "$conf"
/usr/bin/python3 -m dbusmock --template notification_daemon -l "$work/notifications.log" \
    >"$work/dbusmock.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null |
        grep -q 'boolean true' && break
    sleep 0.1
done
log_in again
for _ in $(seq 100); do
    grep -q "^BirthdayShown=$today" "$conf" 2>/dev/null && break
    sleep 0.1
done
grep -q "^BirthdayShown=$today" "$conf" || fail "no reminder was shown with a notification service"
sleep 2
shot 4-service
grep -q 'Notify "Vindera" .*"Geburtstag" "Erika Mustermann wird heute 48\.' \
    "$work/notifications.log" || fail "the service was not asked: $(cat "$work/notifications.log")"
[ -z "$(bubble_window)" ] || fail "a balloon showed beside the desktop's notification"
# The user clicks the notification (the fake service numbers them from 1).
/usr/bin/python3 - <<'PY' || fail "the fake service did not send the click"
import dbus
service = dbus.SessionBus().get_object("org.freedesktop.Notifications",
                                       "/org/freedesktop/Notifications")
service.EmitSignal("org.freedesktop.Notifications", "ActionInvoked", "us",
                   [dbus.UInt32(1), "default"], dbus_interface="org.freedesktop.DBus.Mock")
PY
wait_visible '^Adressinformation$' || fail "a click on the desktop's notification opened no card"
shot 5-service-card
echo "1 passed, 0 failed"
