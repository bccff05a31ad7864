#!/bin/bash
# Fails when a C or C++ source of the project differs from what the
# committed .clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
echo "every source is formatted"
