# shellcheck shell=bash
# What the benchmark scripts share: a private work folder and X servers of their own, removed and
# stopped when the script ends. Source it after setting `set -euo pipefail`.

command -v Xvfb > /dev/null || { echo "Xvfb is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
chmod 700 "$work" # also the runtime folder the programs are given
pids=()           # what to stop at the end, in the order started
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[$i]}" 2> /dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb with one screen of SIZE (WIDTHxHEIGHT, 1024x768 by default) on a free display, with
# any further Xvfb options, and makes it DISPLAY. Its process id is in `server` and in `pids`.
start_display() {
  local size=${1:-1024x768}
  shift || true
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp "$@" 3> "$work/display" 2> /dev/null &
  server=$!
  pids+=("$server")
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# Ends a process and waits until it is gone.
stop() {
  kill "$1" 2> /dev/null || true
  while kill -0 "$1" 2> /dev/null; do sleep 0.05; done
}
