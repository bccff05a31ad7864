#!/bin/bash
# Builds every release file from this checkout into build/release/:
#   Firmwaretool-<version>-windows-x86.zip,
#   firmwaretool-<version>-linux-x86_64.tar.gz,
#   firmwaretool_<version>_amd64.deb and SHA256SUMS
# Each build starts from an empty build folder; the same commit gives the
# same archives, byte for byte, wherever it is checked out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh linux windows release

# Every time stamp in the archives is the last commit's.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# The release's version, or for a build between releases the one after it
# (cmake/version.cmake): the same one the builds below get.
version=$(cmake -P cmake/version.cmake)
echo "Version $version"

rm -rf build/release build/linux-release build/windows-release
# The Linux program is built with Debian's hardening (fortified functions,
# stack protector, read-only relocations bound at start-up). The file
# prefix maps stay the project's own, which know the build folder as well.
hardening='hardening=+all reproducible=-fixfilepath,-fixdebugpath'
flags() { DEB_BUILD_MAINT_OPTIONS=$hardening dpkg-buildflags --get "$1"; }
CFLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" CXXFLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
  LDFLAGS="$(flags LDFLAGS)" cmake --workflow --preset linux-release --fresh
cmake --workflow --preset windows-release --fresh

# The Debian package, from the same staged Linux release.
bash cmake/make-deb.sh "build/linux-release/release-stage/firmwaretool-$version-linux-x86_64" \
  build/release "$version" .

# The Windows program is one file to hand on: keep it small. The goal is
# 340 KiB (bench/README.md says what the bytes are); the limit stays where
# it is until the program is back at the goal, and is never raised.
limit=$((384 * 1024))
exe=$(find build/windows-release/release-stage -maxdepth 2 -name Firmwaretool.exe -not -path '*/demo-package/*')
size=$(stat -c %s "$exe")
echo "Firmwaretool.exe: $size bytes, stripped (limit $limit)"
if [ "$size" -gt "$limit" ]; then
  echo "release.sh: Firmwaretool.exe is larger than $limit bytes" >&2
  exit 1
fi
# One checksum file for every release file, as sha256sum -c reads it.
(cd build/release && sha256sum -- *.zip *.tar.gz *.deb >SHA256SUMS)
ls -l build/release
