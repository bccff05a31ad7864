#!/bin/bash
# Sets up a Debian machine, then checks and tests everything: the format of
# the sources, the Linux build natively and again with AddressSanitizer and
# UndefinedBehaviorSanitizer, the Windows build with MinGW-w64 under Wine,
# and a short run of every fuzzer. Warnings are errors in every build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

bash scripts/check-format.sh

cmake --preset linux
cmake --build --preset linux
ctest --preset linux

cmake --preset linux-asan
cmake --build --preset linux-asan
ctest --preset linux-asan

cmake --preset windows
cmake --build --preset windows
ctest --preset windows

bash scripts/fuzz.sh 10
