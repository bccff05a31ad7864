#!/bin/bash
# Our desktop entries beside a file manager's, in a private XDG data folder
# that stands for /usr/share: the file manager stays the default for
# folders (what `gio mime inode/directory` names, as GIO and xdg-open choose
# it when no mimeapps.list names one), and ours is still registered for
# folders, so that "Öffnen mit" offers it. One case per file manager, each
# under the desktop file ID it has on the distributions, also those whose
# IDs sort late (xfe, yazi).
#   folder_handler_test.sh DESKTOP_ENTRY...   (the entries the release installs)
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
ours=()
for entry in "$@"; do ours+=("$(basename "$entry")"); done

# The programs the entries start must exist, or GIO passes over them.
mkdir -p "$work/bin"
printf '#!/bin/sh\n' >"$work/bin/firmwaretool"
printf '#!/bin/sh\n' >"$work/bin/files"
chmod +x "$work/bin/firmwaretool" "$work/bin/files"

for manager in org.gnome.Nautilus.desktop org.kde.dolphin.desktop nemo.desktop thunar.desktop \
  pcmanfm.desktop caja.desktop io.elementary.files.desktop xfe.desktop yazi.desktop; do
  root=$work/$manager
  mkdir -p "$root/data/applications" "$root/home" "$root/config"
  cp "$@" "$root/data/applications/"
  printf '[Desktop Entry]\nType=Application\nName=Files\nExec=files %%U\nMimeType=inode/directory;\n' \
    >"$root/data/applications/$manager"
  update-desktop-database "$root/data/applications"
  answer=$(env -i PATH="$work/bin:/usr/bin:/bin" HOME="$root/home" XDG_DATA_HOME="$root/home" \
    XDG_DATA_DIRS="$root/data" XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/config" \
    gio mime inode/directory)
  default=$(sed -n 's/^Default application for .*: //p' <<<"$answer")
  registered=$(sed -n '/^Registered applications:/,/^[^[:space:]]/s/^[[:space:]]\+//p' <<<"$answer")
  if [ "$default" != "$manager" ]; then
    echo "FAIL: beside $manager the default for folders is '$default'" >&2
    failures=$((failures + 1))
  fi
  found=""
  for id in "${ours[@]}"; do
    if grep -qx "$id" <<<"$registered"; then found=$id; fi
  done
  if [ -z "$found" ]; then
    echo "FAIL: beside $manager none of ours (${ours[*]}) is registered for folders: $registered" >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "the file managers keep the folders; ours is registered for them"
