#!/usr/bin/env bash
# Builds the Debian binary package from a copy of the tree, so that neither the tree nor the folder
# above it gets the build's files. The .deb, its debug symbols, .buildinfo and .changes land in
# OUTDIR; any earlier ones there are replaced.
# Usage: scripts/build-deb.sh OUTDIR        (DEB_BUILD_OPTIONS is passed on, e.g. parallel=2)
set -euo pipefail
[ $# -eq 1 ] || { echo "Usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "$1")
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work="$out/work"
source="$work/cubiscope-$version"

rm -rf "$work"
mkdir -p "$source"
"$root/scripts/copy-tree.sh" "$source"

# Every core unless DEB_BUILD_OPTIONS says otherwise.
jobs=(--jobs-try=auto)
case " ${DEB_BUILD_OPTIONS:-} " in *" parallel="*) jobs=() ;; esac
(cd "$source" && dpkg-buildpackage -b -us -uc "${jobs[@]}")

rm -f "$out"/cubiscope_*.deb "$out"/cubiscope-dbgsym_*.deb "$out"/cubiscope_*.buildinfo \
  "$out"/cubiscope_*.changes
mv "$work"/*.deb "$work"/*.buildinfo "$work"/*.changes "$out"/
rm -rf "$work"
echo "Built: $(ls "$out"/cubiscope_*.deb)"
