#!/usr/bin/env bash
# Makes the README's screenshot, docs/cubiscope.png: the real program on a 1024 × 768 screen under
# Openbox, with the tri-bar of the About page stamped with the program's own cubes, click by click.
# Run it again when the look changes. It needs what the tests need (scripts/install-deps.sh run
# test); the drawing is checked pixel for pixel before the screen is written.
# Usage: scripts/make-screenshot.sh [PROGRAM]     (default: the dev build's, built first)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev > /dev/null
targets=(program_snapshot)
program=${1:-}
if [ -z "$program" ]; then
  program=build/dev/app/cubiscope
  targets+=(cubiscope)
fi
cmake --build --preset dev --target "${targets[@]}"

shot=$(mktemp --suffix=.ppm)
trap 'rm -f "$shot"' EXIT
build/dev/tests/program_snapshot "$program" --desktop openbox --size 1024x768 --tri-bar \
  --write "$shot"
# No time stamps, so that the same look gives the same file.
mkdir -p docs
scripts/magick.sh "$shot" -strip -define png:exclude-chunks=date,time \
  -define png:compression-level=9 docs/cubiscope.png
echo "Wrote docs/cubiscope.png"
