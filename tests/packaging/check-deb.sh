#!/usr/bin/env bash
# Builds the Debian package from the build tree with cpack and checks it as
# Debian would: no lintian error or warning, the listed files, a stripped
# program, Depends from the linked libraries and Mesa's GL driver recommended.
# With TW_TEST_PACKAGE_INSTALL=1 (CI, as root) it also installs the package
# with apt, runs the installed hack under both hosts (the given e2e test
# executable) and removes it again, checking that nothing is left.
# Exit 77 (skip) where a packaging tool is missing.
set -euo pipefail
build=$1
e2e=${2:-}
source "$(dirname "$0")/common.sh"
require_tools cpack lintian dpkg-deb dpkg-shlibdeps file

(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/tidewander_*.deb)
if ! lintian --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
    echo "FAIL: lintian"; grep -v 'root privileges' "$work/lintian.log"; fail=1
fi

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/files"
for f in /usr/bin/tidewander /usr/libexec/xscreensaver/tidewander /usr/share/xscreensaver/config/tidewander.xml \
         /usr/share/applications/screensavers/tidewander.desktop /usr/share/applications/tidewander-settings.desktop \
         /usr/share/man/man6/tidewander.6x.gz /usr/share/doc/tidewander/copyright \
         /usr/share/doc/tidewander/changelog.Debian.gz; do
    check "grep -qx '$f' '$work/files'" "$f is not in the package"
done
dpkg-deb -x "$deb" "$work/root"
check "file '$work/root/usr/bin/tidewander' | grep -q ', stripped'" "the program is not stripped"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libepoxy0 libgtk-3-0 libjpeg62-turbo libx11-6; do
    check "echo '$depends' | grep -q '$lib'" "Depends lacks $lib: $depends"
done
check "dpkg-deb -f '$deb' Recommends | grep -q libgl1-mesa-dri" "Mesa's GL driver is not recommended"

if [ "${TW_TEST_PACKAGE_INSTALL:-0}" = 1 ] && [ "$(id -u)" = 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail=1; }
    check "[ -x /usr/libexec/xscreensaver/tidewander ]" "the installed hack does not run"
    if [ -n "$e2e" ]; then
        TW_SAVER_EXE=/usr/libexec/xscreensaver/tidewander "$e2e" \
            --gtest_filter='XScreenSaverHost.*:MateScreenSaverHost.*' || { echo "FAIL: the installed hack under the hosts"; fail=1; }
    fi
    apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tidewander >>"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail=1; }
    while read -r f; do
        [ -z "$f" ] || [ -d "$f" ] && continue
        check "[ ! -e '$f' ] && [ ! -L '$f' ]" "$f is left after removal"
    done < "$work/files"
fi
exit $fail
