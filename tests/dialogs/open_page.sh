#!/usr/bin/env bash
# The exported HTML page opens in the desktop's browser on a real X display (run under
# xvfb-run): a recording xdg-open first on PATH stands in for the browser.
set -eu
test_binary=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-open.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/bin"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cat > "$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >> "$work/xdg-open.log"
SCRIPT
chmod +x "$work/bin/xdg-open"
# No desktop named: Qt hands documents to xdg-open.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
export PATH="$work/bin:$PATH" QT_QPA_PLATFORM=xcb VINDERA_XDG_OPEN_LOG="$work/xdg-open.log"
exec "$test_binary" --gtest_filter='OpenPage.*'
