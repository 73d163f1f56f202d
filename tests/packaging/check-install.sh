#!/usr/bin/env bash
# Installs the build tree with DESTDIR under two prefixes and checks what
# lands where: the program, the hack where both hosts look (absolute under any
# prefix), a link to the program that resolves inside the tree, the option
# file (well-formed), both desktop files (valid), the compressed man page and
# the package documents. Exit 77 (skip) where a checking tool is missing.
set -euo pipefail
build=$1
source "$(dirname "$0")/common.sh"
require_tools xmllint desktop-file-validate gzip

for prefix in /usr /usr/local; do
    root="$work/root$prefix"
    DESTDIR="$root" cmake --install "$build" --prefix "$prefix" >/dev/null
    for f in "$prefix/bin/tidewander" \
             /usr/libexec/xscreensaver/tidewander \
             /usr/share/xscreensaver/config/tidewander.xml \
             "$prefix/share/applications/screensavers/tidewander.desktop" \
             "$prefix/share/applications/tidewander-settings.desktop" \
             "$prefix/share/man/man6/tidewander.6x.gz" \
             "$prefix/share/doc/tidewander/copyright" \
             "$prefix/share/doc/tidewander/changelog.Debian.gz"; do
        check "[ -e '$root$f' ]" "$prefix: $f is not installed"
    done
    hack="$root/usr/libexec/xscreensaver/tidewander"
    check "[ -L '$hack' ] && [[ \$(readlink '$hack') != /* ]]" "$prefix: the hack is not a relative link"
    check "[ \"\$(cd \"\$(dirname '$hack')\" && realpath -m \"\$(readlink '$hack')\")\" = '$root$prefix/bin/tidewander' ]" \
          "$prefix: the hack does not lead to the program"
    check "xmllint --noout '$root/usr/share/xscreensaver/config/tidewander.xml'" "$prefix: the option file is not well-formed"
    for d in "$root$prefix/share/applications/screensavers/tidewander.desktop" \
             "$root$prefix/share/applications/tidewander-settings.desktop"; do
        # Hints (a theme's reserved category) are no failure; errors and warnings are.
        if ! out=$(desktop-file-validate "$d" 2>&1) || echo "$out" | grep -q 'error:\|warning:'; then
            echo "FAIL: $d: $out"; fail=1
        fi
    done
    check "grep -qx 'Exec=/usr/libexec/xscreensaver/tidewander --root' '$root$prefix/share/applications/screensavers/tidewander.desktop'" \
          "$prefix: the theme does not run the hack from its folder"
    check "gzip -t '$root$prefix/share/man/man6/tidewander.6x.gz'" "$prefix: the man page is not gzipped"
    check "! zcat '$root$prefix/share/man/man6/tidewander.6x.gz' | grep -q '@[A-Z_]*@'" "$prefix: the man page keeps a placeholder"
done
exit $fail
