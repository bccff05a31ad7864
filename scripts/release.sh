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

rm -rf build/release build/linux-release build/windows-release
cmake --workflow --preset linux-release --fresh
cmake --workflow --preset windows-release --fresh

# The Debian package, from the same staged Linux release.
version=$(sed -n 's/^project(Firmwaretool VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
bash cmake/make-deb.sh "build/linux-release/release-stage/firmwaretool-$version-linux-x86_64" \
  build/release "$version" .

# The Windows program is one file to hand on: keep it small. The bus check
# (the package's identity from its header, the devices through SetupAPI,
# their judgement and listing) took it from 340 to about 370 KiB.
limit=$((376 * 1024))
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
