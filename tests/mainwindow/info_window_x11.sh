#!/usr/bin/env bash
# The address information window on a real X display (run under xvfb-run) with openbox:
# the exact clipboard bytes, what the desktop's opener receives, and the stacking of the
# card, the main window and the card's question.
set -u
probe=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-card.XXXXXX")
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/bin" "$work/nothing"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID BROWSER

# A stand-in for the desktop's opener: records each call's arguments, one per line.
export VINDERA_OPEN_LOG=$work/opened
: >"$VINDERA_OPEN_LOG"
cat >"$work/bin/xdg-open" <<'SCRIPT'
#!/bin/sh
{ echo "call $#"; for arg in "$@"; do printf '%s\n' "$arg"; done; } >>"$VINDERA_OPEN_LOG"
SCRIPT
chmod +x "$work/bin/xdg-open"

wm=
probes=()
passed=0
failed=0
finish() {
    exec 3>&- 4>&- 2>/dev/null
    for p in "${probes[@]}"; do kill "$p" 2>/dev/null; done
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
check() { # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what"
    fi
}
abort() {
    echo "FAILED: $*"
    echo "$passed passed, $((failed + 1)) failed"
    exit 1
}

# Starts a probe reading commands from file descriptor $2 (3 or 4), output to $work/out$2.
start_probe() {
    local path=$1 fd=$2
    mkfifo "$work/in$fd"
    PATH=$path "$probe" <"$work/in$fd" >"$work/out$fd" 2>"$work/err$fd" &
    probes+=($!)
    eval "exec $fd>\"$work/in$fd\""
}
# Sends a command and waits until the probe has run it.
send() { # fd, command line
    local fd=$1 line=$2 word=${2%% *} before
    before=$(grep -c "^done $word\$" "$work/out$fd")
    printf '%s\n' "$line" >&"$fd"
    for _ in $(seq 100); do
        [ "$(grep -c "^done $word\$" "$work/out$fd")" -gt "$before" ] && return 0
        sleep 0.1
    done
    return 1
}
window() { timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1; }
hex() { printf '0x%x' "$1"; }
# Position of a window in the window manager's stacking order, bottom first.
stack_index() {
    xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | grep -n -x "$(hex "$1")" |
        cut -d: -f1
}
above() { # upper window, lower window
    local upper lower
    upper=$(stack_index "$1")
    lower=$(stack_index "$2")
    [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}
clipboard_is() { # expected bytes as a printf format
    printf "$1" >"$work/expected"
    timeout 10 xclip -o -selection clipboard -t UTF8_STRING >"$work/clip" 2>/dev/null &&
        cmp -s "$work/expected" "$work/clip" && return 0
    echo "the clipboard holds:" && od -c "$work/clip" | head -20
    return 1
}
opened_is() { # the whole log as a printf format
    printf "$1" >"$work/expected"
    sleep 0.5 # the opener runs detached
    cmp -s "$work/expected" "$VINDERA_OPEN_LOG" && return 0
    echo "the opener got:" && cat "$VINDERA_OPEN_LOG"
    return 1
}
answer() { # window, key
    xdotool windowactivate --sync "$1" key --clearmodifiers "$2" 2>/dev/null
}

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || abort "openbox did not start"

start_probe "$work/bin:$PATH" 3

# --- the card on top ---
send 3 'show Jürgen|Weiß|Große Straße 5|12345 Köln|||x.de/a b?q=1|0172 5' || abort "no answer"
card=$(window '^Adressinformation$')
[ -n "$card" ] || abort "no card window"
check "the card is a utility window" \
    sh -c "xprop -id $card _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY"
check "the card asks to stay above" sh -c "xprop -id $card _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE"

send 3 main
main=$(window '^Vindera 2.10$')
[ -n "$main" ] || abort "no main window"
for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ] && break
    sleep 0.1
done
check "the main window is the active one" [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]
check "the card stays above the active main window" above "$card" "$main"
send 3 hidemain
sleep 0.5
check "the card stays mapped while the main window hides" \
    sh -c "xwininfo -id $card | grep -q IsViewable"

# --- clipboard: exact bytes, UTF-8, CR LF after every line ---
send 3 copy
check "full copy on the clipboard" clipboard_is \
    'Vorname: \tJürgen\r\nName: \tWeiß\r\nStraße: \tGroße Straße 5\r\nOrt: \t12345 Köln\r\nTel. Privat Mobil: \t0172 5\r\nWWW-Seite: \tx.de/a b?q=1\r\n'
send 3 label
check "label copy on the clipboard" clipboard_is 'Jürgen\r\nWeiß\r\nGroße Straße 5\r\n\r\n12345 Köln\r\n'

# --- the desktop's opener gets one argument that starts with its scheme ---
send 3 web
check "a web address without scheme goes out as http" opened_is 'call 1\nhttp://x.de/a%%20b?q=1\n'

send 3 'show |Weiß||||x@y.de?bcc=a&b c ü|file:///etc/passwd|'
send 3 mail
check "a mail address stays one recipient" \
    opened_is 'call 1\nhttp://x.de/a%%20b?q=1\ncall 1\nmailto:x@y.de%%3Fbcc%%3Da%%26b%%20c%%20%%C3%%BC\n'
printf 'web\n' >&3
error=$(window '^Fehler$')
check "a refused web address is reported" [ -n "$error" ]
[ -n "$error" ] && answer "$error" Return
send 3 web # it has run once the message is answered
check "a refused web address never reaches the opener" \
    opened_is 'call 1\nhttp://x.de/a%%20b?q=1\ncall 1\nmailto:x@y.de%%3Fbcc%%3Da%%26b%%20c%%20%%C3%%BC\n'

# --- the card's question stacks above the card ---
: >"$VINDERA_OPEN_LOG"
send 3 'show Erika|Mustermann|||p@x.de|b@x.de||'
card=$(window '^Adressinformation$')
printf 'mail\n' >&3
question=$(window '^Best')
check "the mail question appears" [ -n "$question" ]
if [ -n "$question" ]; then
    check "the mail question stacks above the card" above "$question" "$card"
    answer "$question" Return # Yes: the private address
fi
send 3 close
check "Yes writes to the private address" opened_is 'call 1\nmailto:p@x.de\n'

# --- the card comes back where it was closed, without creeping by its frame ---
place() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}'; }
send 3 'show Erika|Mustermann||||||'
send 3 'move 300 200'
sleep 0.5
card=$(window '^Adressinformation$')
before=$(place "$card")
send 3 close
sleep 0.5
send 3 'show Hans|Meier||||||'
card=$(window '^Adressinformation$')
sleep 0.5
after=$(place "$card")
check "the card reopens where it was closed ($before, then $after)" \
    [ -n "$before" -a "$before" = "$after" ]
send 3 close

# --- the keyboard alone: Tab to each button, Return and Space press, Ctrl+C copies, Escape
# closes; and the card opens large enough for all it shows ---
said() { grep "^$2 " "$work/out$1" | tail -1 | cut -d' ' -f2-; } # fd, what the probe printed
keys() { xdotool key --clearmodifiers "$@" && sleep 0.3; }
send 3 'show Erika|Mustermann|Heidestraße 17|51147 Köln|erika@privat.de|erika@firma.de|www.mustermann.de|0172 1'
card=$(window '^Adressinformation$')
[ -n "$card" ] || abort "no card for the keyboard"
send 3 fits
check "the card opens at the size its content needs" [ "$(said 3 fits)" = yes ]
xdotool windowactivate --sync "$card"
sleep 0.3
send 3 focus
check "the card has the focus" [ "$(said 3 focus)" = AddressEntry ]
walked=
for _ in 1 2 3 4 5 6; do
    keys Tab
    send 3 focus
    walked="$walked $(said 3 focus)"
done
# No SMS without the SMS dialog: its button is off and Tab passes it by.
check "Tab walks the buttons and comes back to the card ($walked)" \
    [ "$walked" = " MailBtn WWWBtn CopyBtn CopyEtikettBtn CloseBtn AddressEntry" ]
full='Vorname: \tErika\r\nName: \tMustermann\r\nStraße: \tHeidestraße 17\r\nOrt: \t51147 Köln\r\nTel. Privat Mobil: \t0172 1\r\nWWW-Seite: \twww.mustermann.de\r\nE-Mail geschäftl.: \terika@firma.de\r\nE-Mail privat: \terika@privat.de\r\n'
label='Erika\r\nMustermann\r\nHeidestraße 17\r\n\r\n51147 Köln\r\n'
keys Tab Tab Tab Return
check "Return on the focused copy button copies everything" clipboard_is "$full"
keys Tab space
check "Space on the label button copies the label" clipboard_is "$label"
keys Tab Tab
send 3 focus
check "the focus is back on the card" [ "$(said 3 focus)" = AddressEntry ]
keys ctrl+c
check "Ctrl+C on the card copies everything" clipboard_is "$full"
keys Escape
gone=no
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Adressinformation$' >/dev/null 2>&1 || { gone=yes; break; }
    sleep 0.1
done
check "Escape closes the card" [ "$gone" = yes ]
send 3 focus
check "the card is gone, not hidden" [ "$(said 3 focus)" = nowindow ]

# --- no opener at all: a process of its own, since Qt keeps a launcher it once found ---
start_probe "$work/nothing" 4
send 4 'show |Weiß||||b@x.de||'
printf 'mail\n' >&4
error=$(window '^Fehler$')
check "a missing mail program is reported" [ -n "$error" ]
[ -n "$error" ] && answer "$error" Return
send 4 quit

send 3 quit
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
