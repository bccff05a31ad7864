#!/bin/bash
# Makes the Debian package firmwaretool_<version>_amd64.deb from the staged
# Linux release folder: the program in /usr/bin, its desktop entry, icons,
# AppStream metadata and bash completion under /usr/share, the README, the
# changelogs, the copyright and the demonstration package (as
# examples/demo-package) under /usr/share/doc/firmwaretool, a manual page,
# the md5sums of its files; its dependencies worked out from the program's
# libraries (dpkg-shlibdeps).
# The same sources give the same file: every time is SOURCE_DATE_EPOCH,
# owners root, the members sorted.
#   make-deb.sh STAGED_RELEASE_FOLDER OUT_DIR VERSION SOURCE_DIR
set -euo pipefail
staged=$(realpath "$1") out=$2 version=$3 source=$(realpath "$4")

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/firmwaretool
doc=$root/usr/share/doc/firmwaretool
install -d "$root/usr/bin" "$doc" "$root/usr/share/man/man1" "$root/DEBIAN"
install -m 0755 "$staged/firmwaretool" "$root/usr/bin/firmwaretool"
cp -r "$staged/share/applications" "$staged/share/icons" "$staged/share/metainfo" \
  "$staged/share/bash-completion" "$root/usr/share/"
install -m 0644 "$staged/README.md" "$doc/README.md"
install -m 0644 "$source/resources/debian/copyright" "$doc/copyright"
install -D -m 0644 "$source/resources/debian/lintian-overrides" \
  "$root/usr/share/lintian/overrides/firmwaretool"
install -m 0644 "$source/CHANGELOG.md" "$doc/CHANGELOG.md"
# The demonstration package, without the copy of the program that the
# archives put into it: the installed program is /usr/bin/firmwaretool.
install -d "$doc/examples"
cp -r "$staged/demo-package" "$doc/examples/"
rm -f "$doc/examples/demo-package/firmwaretool"
# The Debian form of the changelog: one entry per release, dated as
# CHANGELOG.md dates it, and on top this build when it came after the
# newest release, dated by its commit; each points at CHANGELOG.md.
maintainer='VARELUMEN Lichttechnik GmbH <firmware@varelumendmx.de>'
entry() {  # entry VERSION TEXT DATE
  printf 'firmwaretool (%s) unstable; urgency=medium\n\n  * %s\n\n' "$1" "$2"
  printf ' -- %s  %s\n\n' "$maintainer" "$(date -R -u -d "$3")"
}
releases=$(sed -n 's/^## \[\([0-9.]*\)\] - \([0-9-]*\)$/\1 \2/p' "$source/CHANGELOG.md")
[ -n "$releases" ] || { echo "make-deb.sh: CHANGELOG.md names no release" >&2; exit 1; }
if ! grep -q "^$version " <<<"$releases"; then
  newest=${releases%% *}
  [[ "$version" == "$newest+git"* ]] ||
    { echo "make-deb.sh: $version is neither a release of CHANGELOG.md nor a build after $newest" >&2; exit 1; }
fi
{
  if ! grep -q "^$version " <<<"$releases"; then
    entry "$version" "A build after release $newest; see Unreleased in CHANGELOG.md." "@$SOURCE_DATE_EPOCH"
  fi
  while read -r released date; do
    entry "$released" "Release $released; its changes are in CHANGELOG.md." "$date"
  done <<<"$releases"
} | sed '$d' | gzip -9n >"$doc/changelog.gz"
gzip -9n <"$source/resources/firmwaretool.1" >"$root/usr/share/man/man1/firmwaretool.1.gz"

# dpkg-shlibdeps reads the package's name from a debian/control beside it.
mkdir -p "$work/shlibs/debian"
printf 'Source: firmwaretool\n\nPackage: firmwaretool\nArchitecture: amd64\n' \
  >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O -e"$root/usr/bin/firmwaretool" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
size=$(du -k -s --exclude=DEBIAN "$root" | cut -f1)

cat >"$root/DEBIAN/control" <<CONTROL
Package: firmwaretool
Version: $version
Architecture: amd64
Maintainer: VARELUMEN Lichttechnik GmbH <firmware@varelumendmx.de>
Installed-Size: $size
Depends: $depends
Recommends: qt6-qpa-plugins | qt6-wayland, gcc-avr, avr-libc
Section: electronics
Priority: optional
Homepage: https://www.varelumendmx.de/firmware
Description: serial numbers into the VARELUMEN USB DMX512 interface's firmware
 Every interface on one USB bus needs a serial number of its own. The tool
 writes the firmware package's driver header with the serial filled in, runs
 the package's build script, checks that the firmware holds the serial and
 records it in the package's ledger, so that no serial is given twice. It has
 a German window and a command line for scripts and production lines.
CONTROL

# The sums dpkg --verify and debsums check the installed files against.
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z |
  xargs -0 md5sum) >"$root/DEBIAN/md5sums"

chmod -R u+rw,go-w,go+rX "$root"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
deb=$out/firmwaretool_${version}_amd64.deb
rm -f "$deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Wrote $deb ($(stat -c %s "$deb") bytes)"
