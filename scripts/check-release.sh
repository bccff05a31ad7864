#!/bin/bash
# Shows that the release files work at the first try on this machine:
#   - their version is this commit's: a release's own, or for a build
#     between releases one that says so and that Debian orders after the
#     newest release; the archive names, the Windows program's version
#     information and "firmwaretool --version" say it;
#   - SHA256SUMS covers every release file, and they match it;
#   - the Linux archive, unpacked into a folder whose path holds blanks and
#     umlauts, builds the demonstration firmware with the program that lies
#     in its demo-package (as the first press in its window does); the
#     Windows archive has Firmwaretool.exe and Firmwaretool.com there too;
#   - the Debian package shows no lintian tag at all (with -I --pedantic),
#     holds the demonstration package as an example and the bash
#     completion, apt-get installs it with what it depends on,
#     "firmwaretool --version" answers and a command-line build of a copy of
#     the installed example with --package makes a firmware; then it is
#     removed.
# Builds the release files first when build/release holds no package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release demo
version=$(cmake -P cmake/version.cmake)
deb=build/release/firmwaretool_${version}_amd64.deb
[ -f "$deb" ] || bash scripts/release.sh

# A commit with changes under Unreleased is no release: its version must not
# pass for the newest release, nor for a later one.
newest=$(sed -n 's/^## \[\([0-9.]*\)\] - [0-9-]*$/\1/p' CHANGELOG.md | head -n 1)
unreleased=$(sed -n '/^## \[Unreleased\]/,/^## \[[0-9]/{/^## /d;/^[[:space:]]*$/d;p}' CHANGELOG.md)
if [ -n "$unreleased" ] || [ "$version" != "$newest" ]; then
  [[ "$version" == "$newest+git"[0-9]*.[0-9]* ]] && dpkg --compare-versions "$version" gt "$newest" ||
    { echo "check-release.sh: version $version does not say that it came after release $newest" >&2; exit 1; }
fi

(cd build/release && sha256sum -c SHA256SUMS)
[ "$(cd build/release && ls | grep -vx SHA256SUMS | sort)" = "$(cut -d' ' -f3 build/release/SHA256SUMS | sort)" ] ||
  { echo "check-release.sh: SHA256SUMS does not cover every release file" >&2; exit 1; }

unpacked=$(mktemp -d)/"Firmware Ordner ä"
mkdir -p "$unpacked"
tar -xzf "build/release/firmwaretool-$version-linux-x86_64.tar.gz" -C "$unpacked"
demo="$unpacked/firmwaretool-$version-linux-x86_64/demo-package"
[ -f "$demo/../CHANGELOG.md" ] || { echo "check-release.sh: no CHANGELOG.md in the archive" >&2; exit 1; }
"$demo/firmwaretool" --random hex >"$unpacked/out.txt" ||
  { echo "check-release.sh: the unpacked demonstration package did not build" >&2; cat "$unpacked/out.txt" >&2; exit 1; }
[ -s "$demo/output/$(head -n 1 "$unpacked/out.txt").hex" ] ||
  { echo "check-release.sh: the unpacked demonstration made no firmware" >&2; exit 1; }
zip=build/release/Firmwaretool-$version-windows-x86.zip
zip_list=$(unzip -Z1 "$zip")
for member in Firmwaretool.exe Firmwaretool.com CHANGELOG.md demo-package/Firmwaretool.exe \
  demo-package/Firmwaretool.com demo-package/CompileAs.bat; do
  grep -qx "Firmwaretool-$version-windows-x86/$member" <<<"$zip_list" ||
    { echo "check-release.sh: the Windows archive lacks $member" >&2; exit 1; }
done
# The version information holds its texts in UTF-16: without the zero bytes
# they read as ASCII. (grep reads to the end: an early exit would break the
# pipe.)
for program in Firmwaretool.exe Firmwaretool.com; do
  found=$(unzip -p "$zip" "Firmwaretool-$version-windows-x86/$program" | tr -d '\0' |
    grep -caF "FileVersion$version") || true
  [ "${found:-0}" -gt 0 ] ||
    { echo "check-release.sh: the version information of $program does not say $version" >&2; exit 1; }
done
rm -rf "$(dirname "$unpacked")"

# Every tag lintian knows, informational and pedantic ones too, is a fault.
status=0
tags=$(lintian -I --pedantic --fail-on error,warning,info,pedantic "$deb") || status=$?
if [ "$status" -ne 0 ] || [ -n "$tags" ]; then
  printf '%s\n' "$tags" >&2
  echo "check-release.sh: lintian has tags for $deb (above)" >&2
  exit 1
fi
deb_list=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for member in ./usr/share/bash-completion/completions/firmwaretool \
  ./usr/share/doc/firmwaretool/examples/demo-package/CompileAs.bat; do
  grep -qx "$member" <<<"$deb_list" || { echo "check-release.sh: the Debian package lacks $member" >&2; exit 1; }
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
work=$(mktemp -d)
cleanup() {
  "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 remove -y -q firmwaretool >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q \
  "./$deb"

[ "$(/usr/bin/firmwaretool --version)" = "VARELUMEN DMX512 Interface Compiler $version" ] ||
  { echo "check-release.sh: --version says: $(/usr/bin/firmwaretool --version)" >&2; exit 1; }
# What the installed README tells a user: copy the example, then build.
cp -r /usr/share/doc/firmwaretool/examples/demo-package "$work/Demo Paket"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY firmwaretool --package "Demo Paket" --random hex) \
  >"$work/out.txt"
serial=$(head -n 1 "$work/out.txt")
[ -s "$work/Demo Paket/output/$serial.hex" ] ||
  { echo "check-release.sh: no firmware for $serial" >&2; cat "$work/out.txt" >&2; exit 1; }
grep -q "^$serial;" "$work/Demo Paket/Seriennummern.csv" ||
  { echo "check-release.sh: $serial is not in the ledger" >&2; exit 1; }
# The manual page's and the READMEs' examples as typed, in the package as
# the current folder: the installed program takes it, as it has none of its
# own in /usr/bin.
(cd "$work/Demo Paket" && env -u DISPLAY -u WAYLAND_DISPLAY firmwaretool --key-value --random hex \
  >result.txt && sed -n 's/^sha256=//p' result.txt) >"$work/sha.txt" ||
  { echo "check-release.sh: the manual's --key-value example failed" >&2; cat "$work/Demo Paket/result.txt" >&2; exit 1; }
grep -qE '^[0-9a-f]{64}$' "$work/sha.txt" ||
  { echo "check-release.sh: the manual's example printed no SHA-256" >&2; exit 1; }
(cd "$work/Demo Paket" && env -u DISPLAY -u WAYLAND_DISPLAY firmwaretool --bus || echo "status $?") \
  >"$work/bus.txt" 2>&1
grep -qE 'am USB-Bus:|^status (1[6-8])$' "$work/bus.txt" ||
  { echo "check-release.sh: the manual's --bus example did not run:" >&2; cat "$work/bus.txt" >&2; exit 1; }
echo "The release files check out; the Debian package installs, answers --version, builds the demonstration firmware ($serial) and runs the manual's examples in the package folder."
