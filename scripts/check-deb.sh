#!/bin/bash
# Shows that the Debian package works at the first try on this machine: it
# is clean under lintian, apt-get installs it with what it depends on,
# "firmwaretool --version" answers and a command-line build of the
# demonstration package with --package makes a firmware; then it is removed.
# Builds the release files first when build/release holds no package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh release demo
version=$(sed -n 's/^project(Firmwaretool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
deb=build/release/firmwaretool_${version}_amd64.deb
[ -f "$deb" ] || bash scripts/release.sh

lintian --pedantic --fail-on error,warning,info,pedantic "$deb"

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
  { echo "check-deb.sh: --version says: $(/usr/bin/firmwaretool --version)" >&2; exit 1; }
cp -r examples/demo-package "$work/Demo Paket"
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY firmwaretool --package "Demo Paket" --random hex) \
  >"$work/out.txt"
serial=$(head -n 1 "$work/out.txt")
[ -s "$work/Demo Paket/output/$serial.hex" ] ||
  { echo "check-deb.sh: no firmware for $serial" >&2; cat "$work/out.txt" >&2; exit 1; }
grep -q "^$serial;" "$work/Demo Paket/Seriennummern.csv" ||
  { echo "check-deb.sh: $serial is not in the ledger" >&2; exit 1; }
echo "The Debian package installs, answers --version and builds the demonstration firmware ($serial)."
