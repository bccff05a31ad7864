#!/bin/bash
# The version a build gets, on a small project history made here: a
# release, commits after it (with and without a changelog line), the next
# release. Each commit's version is checked, the same commit in a second
# clone gives the same one, and Debian orders them as they were made.
#   version_test.sh SOURCE_DIR
set -uo pipefail
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

repo=$work/project
mkdir -p "$repo/cmake"
cp "$source/cmake/version.cmake" "$repo/cmake/"
git -C "$repo" init -q
git -C "$repo" config user.name Test
git -C "$repo" config user.email test@example.invalid

# commit DATE MESSAGE: commits everything, authored and committed at DATE (UTC).
commit() {
  git -C "$repo" add -A
  GIT_AUTHOR_DATE="$1 +0000" GIT_COMMITTER_DATE="$1 +0000" git -C "$repo" commit -q -m "$2"
}
version_of() { (cd "$1" && cmake -P cmake/version.cmake 2>"$work/error.txt"); }
project() { echo "project(Firmwaretool VERSION $1 LANGUAGES C CXX)" >"$repo/CMakeLists.txt"; }
changelog() { printf '# Changelog\n\n%s\n' "$1" >"$repo/CHANGELOG.md"; }

# The history, and the version each commit must have.
declare -a expected
project 1.0.0.19
changelog $'## [Unreleased]\n\n## [1.0.0.19] - 2026-12-22\n\n- The first release.'
echo 1 >"$repo/code.cpp"
commit "2026-12-22T10:00:00" "Release 1.0.0.19"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.19")

echo 2 >"$repo/code.cpp"
changelog $'## [Unreleased]\n\n- A change.\n\n## [1.0.0.19] - 2026-12-22\n\n- The first release.'
commit "2026-12-25T12:00:00" "A change with its changelog line"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.19+git20261225.120000")

git -C "$repo" checkout -q -b forgetful HEAD~1
echo 3 >"$repo/code.cpp"
commit "2026-12-25T13:14:15" "A change without a changelog line"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.19+git20261225.131415")
git -C "$repo" checkout -q -

echo 4 >"$repo/code.cpp"
commit "2026-12-25T23:59:59" "A second change"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.19+git20261225.235959")

project 1.0.0.20
changelog $'## [1.0.0.20] - 2026-12-26\n\n- A change.\n\n## [1.0.0.19] - 2026-12-22\n\n- The first release.'
commit "2026-12-26T08:00:00" "Release 1.0.0.20"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.20")

git -C "$repo" commit -q --allow-empty -m "Nothing changed since the release"
expected+=("$(git -C "$repo" rev-parse HEAD) 1.0.0.20")

clone=$work/"second clone ä"
git clone -q "$repo" "$clone"
previous=""
for entry in "${expected[@]}"; do
  read -r commit want <<<"$entry"
  for checkout in "$repo" "$clone"; do
    git -C "$checkout" checkout -q --detach "$commit"
    got=$(version_of "$checkout")
    [ "$got" = "$want" ] ||
      fail "$(git -C "$checkout" log -1 --format=%s) in $checkout: version '$got', not '$want' $(cat "$work/error.txt")"
  done
  # Ordered as made, except the side branch, which only must lie between
  # the two releases.
  if [[ "$want" != *131415 ]]; then
    if [ -n "$previous" ] && ! dpkg --compare-versions "$previous" le "$want"; then
      fail "Debian does not order $previous before $want"
    fi
    previous=$want
  fi
  if [[ "$want" == *+git* ]]; then
    dpkg --compare-versions "$want" gt 1.0.0.19 && dpkg --compare-versions "$want" lt 1.0.0.20 ||
      fail "Debian does not order $want between 1.0.0.19 and 1.0.0.20"
  fi
done

# A version and a changelog that disagree stop the build.
git -C "$repo" checkout -q --detach "${expected[4]%% *}"
project 1.0.0.21
if version_of "$repo" >/dev/null; then
  fail "project(VERSION) 1.0.0.21 without its changelog section was accepted"
fi
grep -q "1.0.0.20" "$work/error.txt" || fail "the refusal does not name the changelog's release: $(cat "$work/error.txt")"

# Uncommitted, the release heading is no release yet.
git -C "$repo" checkout -q -f --detach "${expected[3]%% *}"
project 1.0.0.20
changelog $'## [1.0.0.20] - 2026-12-26\n\n- A change.\n\n## [1.0.0.19] - 2026-12-22\n\n- The first release.'
got=$(version_of "$repo")
[ "$got" != "1.0.0.20" ] || fail "an uncommitted release heading made the release"

# Uncommitted changes to a tracked file, at a release and after it: the
# version says so and is newer than the commit's, and a second build later
# is newer again.
for at in 0 3; do
  git -C "$repo" checkout -q -f --detach "${expected[$at]%% *}"
  clean=$(version_of "$repo")
  echo changed >>"$repo/code.cpp"
  dirty=$(version_of "$repo")
  [[ "$dirty" == *+dirty* ]] || fail "a changed tree at '$clean' got '$dirty', not marked as changed"
  dpkg --compare-versions "$dirty" gt "$clean" || fail "Debian does not order $dirty after $clean"
  sleep 1
  later=$(version_of "$repo")
  dpkg --compare-versions "$later" gt "$dirty" || fail "a later build of the changed tree, $later, is not newer than $dirty"
  git -C "$repo" checkout -q -f .
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "every commit has its version"
