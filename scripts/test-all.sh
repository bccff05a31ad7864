#!/bin/bash
# Sets up a Debian machine, then builds and runs every test of both builds:
# the Linux build natively, the Windows build with MinGW-w64 under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

cmake --preset linux
cmake --build --preset linux
ctest --preset linux

cmake --preset windows
cmake --build --preset windows
ctest --preset windows
