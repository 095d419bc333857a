#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and has lintian check it: no error,
# no warning. The package's control data must hold what dpkg-shlibdeps found.
# Usage: package_lintian.sh BUILD_DIR
set -u
build=$1

work=$(mktemp -d "${TMPDIR:-/tmp}/vindera-lintian.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*"
    echo "0 passed, 1 failed"
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/vindera_*_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no vindera_<version>_<arch>.deb"
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Found by dpkg-shlibdeps, with versions: Qt's libraries and the credential store's.
for library in libqt6widgets6 libqt6core6 libqt6keychain1 libc6; do
    grep -Eq "(^|, )$library \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks $library"
done
for field in Section Description Maintainer; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
# Only below /usr: nothing for a home folder, nothing in /etc.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# Root or not, lintian checks the same; it only warns about running as root.
lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.log"
[ "$status" = 0 ] || fail "lintian reports errors or warnings"
echo "1 passed, 0 failed"
