#!/bin/bash
# Installs with apt-get whatever of scripts/packages.txt is missing (as root,
# or through sudo). Does nothing when everything is there already.
#   setup.sh [GROUP...]   the groups of packages.txt to install; none: all
set -euo pipefail
cd "$(dirname "$0")/.."

wanted=" $* "
packages=()
group=""
while read -r line; do
  line=${line%%#*}
  line=${line//[[:space:]]/}
  [ -n "$line" ] || continue
  if [[ "$line" =~ ^\[(.+)\]$ ]]; then
    group=${BASH_REMATCH[1]}
    continue
  fi
  if [ $# -eq 0 ] || [[ "$wanted" == *" $group "* ]]; then
    packages+=("$line")
  fi
done <scripts/packages.txt
for name in "$@"; do
  grep -qx "\[$name\]" scripts/packages.txt || { echo "setup.sh: no group [$name] in scripts/packages.txt" >&2; exit 2; }
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    if [[ " ${missing[*]} " != *" $package "* ]]; then missing+=("$package"); fi
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
echo "Installing: ${missing[*]}"
# Wine's 32-bit half comes from the i386 architecture.
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
