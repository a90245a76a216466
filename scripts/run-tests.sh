#!/usr/bin/env bash
# `make test`: checks the sources' format, builds the dev and fuzz presets, and runs every test of
# the dev build, two at a time, with the fuzz minute beside them at the lowest priority, its report
# after theirs.
#
# What only running the tests needs (X servers, window managers, clang for the fuzz target,
# lintian, ...) installs while the tests build: `make test` has installed what building them
# needs first (scripts/install-deps.sh run deb test-build). The install's output is in
# build/install-test.log; make test fails where it fails.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
scripts/install-deps.sh run deb test > build/install-test.log 2>&1 &
installing=$!

built=0
scripts/check-format.sh && cmake --preset dev && cmake --build --preset dev || built=$?
echo "Waiting for the test set's packages (build/install-test.log)"
if ! wait "$installing"; then
  cat build/install-test.log
  echo "Installing what the tests need failed" >&2
  exit 1
fi
[ "$built" -eq 0 ] || exit "$built"
cmake --preset fuzz && cmake --build --preset fuzz || exit

# The fuzz minute at the lowest priority: it takes only what the tests leave of the two cores, so
# that the end-to-end tests' deadlines hold on a busy machine.
nice -n 19 ctest --preset fuzz > build/fuzz/ctest.log 2>&1 &
fuzz=$!
ctest --preset dev
tests=$?
wait "$fuzz"
fuzzed=$?
cat build/fuzz/ctest.log
[ "$tests" -eq 0 ] && [ "$fuzzed" -eq 0 ]
