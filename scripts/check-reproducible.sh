#!/bin/bash
# Shows that a release is reproducible: clones the current commit twice, into
# folders of different names and with different umasks, runs
# scripts/release.sh in each and compares the archives' sha256 sums, and
# those of the program files inside them. Uncommitted changes are not part
# of the check. Takes a few minutes; not part of scripts/test-all.sh, but
# CI (.ci/run) runs it after the tests.
#   check-reproducible.sh [WORK_DIR]   (default: a new temporary folder)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
"$source/scripts/setup.sh" release
commit=$(git -C "$source" rev-parse HEAD)
if [ $# -ge 1 ]; then
  work=$1
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT  # kept only when named, for a look inside
fi
mkdir -p "$work"

build() {  # build FOLDER UMASK
  rm -rf "$1"
  git clone -q --no-hardlinks "$source" "$1"
  git -C "$1" checkout -q --detach "$commit"
  (umask "$2" && bash "$1/scripts/release.sh" >"$1.log" 2>&1) ||
    { echo "release.sh failed in $1, see $1.log" >&2; exit 1; }
}
build "$work/first" 022
build "$work/second-clone-elsewhere" 002

sums() {  # sums FOLDER: the archives, then every file they hold
  (cd "$1/build/release" && sha256sum -- *)
  local unpacked=$1.unpacked
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  tar -xzf "$1"/build/release/*.tar.gz -C "$unpacked"
  (cd "$unpacked" && unzip -q "$1"/build/release/*.zip)
  (cd "$unpacked" && find . -type f | LC_ALL=C sort | xargs sha256sum)
}
sums "$work/first" >"$work/first.sha256"
sums "$work/second-clone-elsewhere" >"$work/second.sha256"
cat "$work/first.sha256"
if ! diff -u "$work/first.sha256" "$work/second.sha256"; then
  echo "NOT reproducible: the two builds differ (see above; builds in $work)" >&2
  exit 1
fi
echo "Reproducible: both builds of $commit gave the same archives and files."
