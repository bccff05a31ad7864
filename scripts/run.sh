#!/bin/bash
# Sets up a Debian machine and builds the Linux program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux
cmake --build --preset linux
