#!/bin/bash
# Sets up a Debian machine with what the Linux program and the demonstration
# package's build need, builds only the program and starts it in the
# demonstration firmware package, build/linux/demo-package/, whose files it
# refreshes (keeping output/ and Seriennummern.csv from earlier runs).
# Starting it needs a display (X11 or Wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh linux demo
# Without the tests, which need packages of their own (scripts/test-all.sh
# turns them on again).
cmake --preset linux -DFIRMWARETOOL_TESTS=OFF
cmake --build --preset linux --target firmwaretool

# The program works in the folder of its own file: lay it into the package.
# What the package made before (its firmwares, the ledger of serials) stays.
package=build/linux/demo-package
mkdir -p "$package"
cp -r examples/demo-package/. "$package/"
cp build/linux/firmwaretool "$package/firmwaretool"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: built $package/firmwaretool, but there is no display to show it on" >&2
  echo "(neither DISPLAY nor WAYLAND_DISPLAY is set). With a virtual one (Xvfb, from the" >&2
  echo "package xvfb, which this script does not install):" >&2
  echo "  sudo apt-get install xvfb" >&2
  echo "  Xvfb :77 & DISPLAY=:77 bash scripts/run.sh" >&2
  exit 1
fi
echo "Starting $package/firmwaretool"
exec "$package/firmwaretool"
