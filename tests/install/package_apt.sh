#!/usr/bin/env bash
# The Debian package on a real system: built with CPack, installed with apt-get (which must
# bring every dependency it declares), used as a user would (vdx on a book the test makes, the
# login dialog of vindera under xvfb-run, the installed manual), then removed: nothing it
# installed stays, and the test's settings and books are as they were.
# It changes the machine, so it runs only as root with CI=true (a disposable machine), and
# leaves the machine as it found it, packages that apt-get brought along removed too.
# Usage: package_apt.sh BUILD_DIR APP_ID
set -u
build=$1
id=$2
here=$(cd "$(dirname "$0")" && pwd)

skip() {
    echo "SKIPPED: $*"
    exit 77
}
[ "${CI:-}" = true ] && [ "$(id -u)" = 0 ] ||
    skip "installs and removes a package system-wide; runs only as root with CI=true"
dpkg-query -W -f='${Status}\n' vindera 2>/dev/null | grep -q ' installed$' &&
    skip "a vindera package is installed already; it is left alone"
for program in /usr/bin/vindera /usr/bin/vdx; do
    [ -e "$program" ] && skip "$program exists already; it is left alone"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-apt.XXXXXX")
# apt-get reads the package as its own unprivileged user.
chmod 755 "$work"
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=600)
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 ~ /^ii/ {print $2}' | sort; }
brought=()

finish() {
    if dpkg-query -W -f='${Status}\n' vindera 2>/dev/null | grep -q ' installed$'; then
        "${apt[@]}" remove --purge vindera >"$work/cleanup.log" 2>&1
    fi
    if [ ${#brought[@]} -gt 0 ]; then
        "${apt[@]}" remove --purge "${brought[@]}" >>"$work/cleanup.log" 2>&1
    fi
    rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
fatal() {
    fail "$*"
    echo "0 passed, $failures failed"
    exit 1
}

mkdir "$work/package"
(cd "$build" && cpack -G DEB -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fatal "cpack"; }
deb=$(ls "$work"/package/vindera_*_*.deb | head -1)
chmod 644 "$deb"

installed >"$work/before"
if ! "${apt[@]}" install --no-install-recommends "$deb" >"$work/apt.log" 2>&1; then
    tail -n 20 "$work/apt.log"
    fatal "apt-get install ./$(basename "$deb")"
fi
installed >"$work/after"
mapfile -t brought < <(comm -13 "$work/before" "$work/after" | grep -vx vindera)
echo "installed $(basename "$deb"), bringing along: ${brought[*]:-nothing}"

# Every dependency it declares is there (the first of alternatives, as apt-get takes it).
depends=$(dpkg-query -W -f='${Depends}' vindera)
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    package=$(sed -E 's/^ *//; s/[ (|].*//' <<<"$clause")
    package=${package%%:*}
    grep -qx "$package" "$work/after" || fail "declared dependency $package is not installed"
done

# A user's session: settings and a book of the test's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
export XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_CONFIG_HOME/Vindera" "$XDG_DATA_HOME/Vindera"
mkdir -m 700 "$XDG_RUNTIME_DIR"
printf '[Options]\nShowAsIcon=0\n' >"$XDG_CONFIG_HOME/Vindera/Vindera.conf"
printf 'Geheimnis\n' >"$work/pw"
book=$XDG_DATA_HOME/Vindera/erika.Vdx
command -v vdx | grep -qx /usr/bin/vdx || fail "vdx is not on the path"
vdx create "$book" --cipher RC6 --password-file "$work/pw" <<'JSON' || fail "vdx create"
{"categories":[{"CatId":0,"CatName":"Privat","ImageIndex":29}],
 "addresses":[{"CategoryId":0,"LastName":"Muster","FirstName":"Erika"}]}
JSON
vdx dump "$book" --password-file "$work/pw" | grep -q '"LastName": "Muster"' || fail "vdx dump"
[ "$(man -w vdx)" = /usr/share/man/man1/vdx.1.gz ] || fail "man vdx does not find the page"
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "desktop-file-validate"

xvfb-run -a -s "-screen 0 1280x800x24" "$here/desktop_check.sh" /usr/bin/vindera \
    "/usr/share/applications/$id.desktop" erika Geheimnis file:///usr/share/vindera/manual.htm ||
    fail "the installed vindera on a display"

(cd "$HOME" && find . -type f -exec sha256sum {} + | sort) >"$work/home.before"
dpkg -L vindera >"$work/files"
if ! "${apt[@]}" remove --purge vindera >"$work/remove.log" 2>&1; then
    tail -n 20 "$work/remove.log"
    fatal "apt-get remove --purge vindera"
fi
dpkg-query -W -f='${Status}\n' vindera 2>/dev/null | grep -q ' installed$' &&
    fail "vindera is still installed"
# Files are gone; folders that stay belong to other packages.
while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        dpkg -S "$path" >/dev/null 2>&1 || fail "folder left behind: $path"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "file left behind: $path"
    fi
done <"$work/files"
(cd "$HOME" && find . -type f -exec sha256sum {} + | sort) >"$work/home.after"
diff "$work/home.before" "$work/home.after" || fail "the removal changed the test's settings or books"
[ -s "$book" ] || fail "the book is gone"

echo "$((failures == 0 ? 1 : 0)) passed, $failures failed"
[ "$failures" = 0 ]
