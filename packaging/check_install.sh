#!/bin/sh
# Installs the build into a fresh prefix and checks what a desktop finds there (check_files.sh).
# Usage: check_install.sh BUILD_DIR WORK_DIR APP_ID DESKTOP_ID ICON_NAME
set -eu
build=$1 work=$2 app_id=$3 desktop_id=$4 icon=$5

rm -rf "$work"
mkdir -p "$work"
# A space in the prefix: the entry must still name the program correctly.
prefix="$work/pre fix"

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; exit 1; }
sh "$(dirname "$0")/check_files.sh" "$prefix" "\"$prefix/bin/cubiscope\"" "$app_id" "$desktop_id" \
  "$icon" "$work/scratch"
rm -rf "$work"
echo "installed and checked: $prefix"
