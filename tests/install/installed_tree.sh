#!/usr/bin/env bash
# Installs the build into a temporary folder with DESTDIR (prefix /usr) and checks the tree as
# the desktop, the package tools and a user see it; run under xvfb-run.
# Usage: installed_tree.sh BUILD_DIR APP_ID
set -u
build=$1
id=$2
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
check() {
    local what=$1
    shift
    if "$@" >"$work/out" 2>&1; then
        passes=$((passes + 1))
    else
        failures=$((failures + 1))
        echo "FAILED: $what"
        sed 's/^/    /' "$work/out" | tail -n 20
    fi
}

root=$work/root
usr=$root/usr
if ! DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAILED: cmake --install"
    exit 1
fi

only_usr() { [ "$(ls -A "$root")" = usr ] || { ls -A "$root"; return 1; }; }
check "everything below the prefix" only_usr

desktop=$usr/share/applications/$id.desktop
check "desktop-file-validate" desktop-file-validate "$desktop"
entry_is() { grep -qx "$1" "$desktop" || { echo "no line $1"; return 1; }; }
# A menu entry starts the program without arguments, under the icon of the same id.
check "Exec without arguments" entry_is "Exec=vindera"
check "Icon is the id" entry_is "Icon=$id"

metainfo=$usr/share/metainfo/$id.metainfo.xml
check "appstreamcli validate" appstreamcli validate --no-net "$metainfo"
check "metainfo launches the desktop entry" \
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"

icon_at() {
    local file=$usr/share/icons/hicolor/${1}x${1}/apps/$id.png
    [ "$(identify -format '%wx%h' "$file")" = "${1}x${1}" ]
}
for size in 16 22 32 48 64 128 256; do
    check "icon at $size px" icon_at "$size"
done
check "scalable icon" rsvg-convert --width 48 --output "$work/icon.png" \
    "$usr/share/icons/hicolor/scalable/apps/$id.svg"

# vdx from the installed tree on a book it makes.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[Options]\nShowAsIcon=0\n' >"$XDG_CONFIG_HOME/Vindera/Vindera.conf"
printf 'Geheimnis\n' >"$work/pw"
book=$XDG_DATA_HOME/Vindera/erika.Vdx
make_book() {
    "$usr/bin/vdx" create "$book" --cipher TwoFish --password-file "$work/pw" <<'JSON'
{"categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29}],
 "addresses":[{"CategoryId":0,"LastName":"Muster","FirstName":"Erika"}]}
JSON
}
dump_book() {
    "$usr/bin/vdx" dump "$book" --password-file "$work/pw" >"$work/dump.json" &&
        grep -q '"LastName": "Muster"' "$work/dump.json" && grep -q '"cipher": 1,' "$work/dump.json"
}
check "installed vdx creates a book" make_book
check "installed vdx reads it back" dump_book

# The manual pages render without a warning.
man_page() {
    local rendered
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>"$work/man.err") &&
        [ ! -s "$work/man.err" ] && grep -q "$2" <<<"$rendered" || { cat "$work/man.err"; return 1; }
}
check "man -l vdx.1" man_page "$usr/share/man/man1/vdx.1.gz" "EXIT-STATUS"
check "man -l vindera.1" man_page "$usr/share/man/man1/vindera.1.gz" "Kurzanleitung"

completion_loads() {
    bash --norc --noprofile -c "source '$usr/share/bash-completion/completions/vdx' && complete -p vdx" |
        grep -q -- '-F _vdx vdx'
}
check "bash completion for vdx" completion_loads

# The installed program finds its installed manual, not one from the build tree.
check "installed vindera: login, window class, icon, manual" \
    "$here/desktop_check.sh" "$usr/bin/vindera" "$desktop" erika Geheimnis \
    "file://$usr/share/vindera/manual.htm"

echo "$passes passed, $failures failed"
[ "$failures" = 0 ]
