#!/bin/bash
# Packs a staged release folder into one archive that is the same, byte for
# byte, for the same sources: members sorted by name, owner root, every time
# the last commit's (SOURCE_DATE_EPOCH), permissions only rw-r--r-- or
# rwxr-xr-x, no extra zip fields, no gzip name or time.
#   release-archive.sh STAGE_DIR NAME zip|tar.gz OUT_DIR SOURCE_DIR
# The archive holds STAGE_DIR/NAME as the folder NAME.
set -euo pipefail
stage=$1 name=$2 format=$3 out=$4 source=$5

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct)
fi
export TZ=UTC LC_ALL=C

cd "$stage"
chmod -R u+rw,go-w,go+rX "$name"
find "$name" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$out"
archive=$out/$name.$format
rm -f "$archive"
case "$format" in
  zip)
    # -X: no owner or extended time fields; -D: no directory entries.
    find "$name" -type f | sort | zip -q -X -D -9 "$archive" -@
    ;;
  tar.gz)
    tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
      --mtime="@$SOURCE_DATE_EPOCH" "$name" | gzip -9 -n >"$archive"
    ;;
  *)
    echo "release-archive.sh: unknown format $format" >&2
    exit 2
    ;;
esac
echo "Wrote $archive ($(stat -c %s "$archive") bytes)"
