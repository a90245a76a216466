#!/usr/bin/env bash
# Press-to-screen latency and idle figures of Cubiscope beside the minimal Qt Widgets program of
# startup.sh, each under its own Xvfb at 1024 × 768 with no window manager:
#   latency   from a press sent through XTest at a random moment until the X server's screen
#             shows the pixel it changes (latency_probe.cpp): Cubiscope stamping cubes on lattice
#             cells, erasing the same cubes and Clear Image; the minimal program marking and
#             unmarking a pixel
#   idle      right after the presses, 20 s of doing nothing: wake-ups per second (voluntary
#             context switches of all the program's threads) and CPU time as a share of one core
# Usage: bench/latency.sh [BUILD_DIR] [PROGRAM] [ROUNDS]
#   BUILD_DIR  holds the probe and the minimal program (default build/release)
#   PROGRAM    the Cubiscope to measure (default BUILD_DIR/app/cubiscope), e.g. an older build
#   ROUNDS     rounds of four stamps, four erases and one Clear Image (default 30)
# Build first, e.g. `cmake --preset release && cmake --build --preset release`.
set -euo pipefail

build=${1:-build/release}
cubiscope=${2:-$build/app/cubiscope}
rounds=${3:-30}
idle_seconds=20
probe=$build/bench/latency_probe
minimal=$build/bench/minimal_window
for file in "$probe" "$minimal" "$cubiscope"; do
  [ -x "$file" ] || { echo "missing $file: build $build first" >&2; exit 1; }
done
# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"

# Each thread's CPU time in nanoseconds and voluntary context switches, as "TID NS SWITCHES"
# lines. Threads may come and go meanwhile: one that ends is skipped.
threads() {
  local task ns switches
  for task in /proc/"$1"/task/*; do
    ns=$(cut -d ' ' -f 1 "$task/schedstat" 2> /dev/null) || continue
    switches=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$task/status" 2> /dev/null) ||
      continue
    echo "${task##*/} $ns $switches"
  done
}
# Wake-ups per second and CPU % of a core between two snapshots; a thread that started in between
# counts from zero.
idle_rates() {
  awk -v s="$idle_seconds" 'NR == FNR { ns[$1] = $2; sw[$1] = $3; next }
    { dns += $2 - ns[$1]; dsw += $3 - sw[$1] }
    END { printf "%.2f %.4f\n", dsw / s, 100 * dns / 1e9 / s }' "$1" "$2"
}

# One program: the presses, then the idle figures. Writes NAME.samples ("KIND MS" lines) and
# NAME.idle ("wake-ups/s CPU%").
measure() {
  local name=$1 scenario=$2 program=$3 pid
  start_display
  "$probe" "$scenario" "$rounds" "$program" > "$work/$name.out" 2> "$work/errors" ||
    { echo "$name: the probe failed:" >&2; cat "$work/errors" >&2; exit 1; }
  pid=$(awk '$1 == "pid" { print $2 }' "$work/$name.out")
  pids+=("$pid")
  grep -v '^pid ' "$work/$name.out" | sed "s/^/$name /" > "$work/$name.samples"
  sleep 1
  threads "$pid" > "$work/before"
  sleep "$idle_seconds"
  threads "$pid" > "$work/after"
  kill -0 "$pid" 2> /dev/null || { echo "$name ended while idle" >&2; exit 1; }
  stop "$pid"
  stop "$server"
  idle_rates "$work/before" "$work/after" > "$work/$name.idle"
}

echo "Cubiscope $cubiscope, minimal $minimal"
echo "Xvfb 1024x768, $(nproc) cores, $rounds rounds of 4 stamps, 4 erases and 1 Clear Image"
measure minimal minimal "$minimal"
measure cubiscope cubiscope "$cubiscope"

# Median, 90th percentile (nearest rank) and maximum of each program's presses of each kind.
echo
printf '%-22s %6s %9s %9s %9s\n' "press to screen, ms" n median p90 max
cat "$work/cubiscope.samples" "$work/minimal.samples" | sort -k1,1 -k2,2 -k3,3g |
  awk '{ key = $1 " " $2; if (key != last && last != "") flush(); last = key; v[++n] = $3 }
       function flush(   p90) {
         p90 = v[int((9 * n + 9) / 10)]
         printf "%-22s %6d %9.1f %9.1f %9.1f\n", last, n,
                (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2, p90, v[n]
         split("", v); n = 0
       }
       END { flush() }' | tee "$work/latency"

echo
printf '%-22s %12s %12s\n' "idle over ${idle_seconds} s" "wake-ups/s" "CPU % core"
for name in cubiscope minimal; do
  read -r rate cpu < "$work/$name.idle"
  printf '%-22s %12.2f %12.4f\n' "$name" "$rate" "$cpu"
done

echo
awk '$1 == "cubiscope" { ok = ($4 <= 10 && $5 <= 25)
       printf "  %-6s median %5.1f ms, p90 %5.1f ms (goal at most 10 and 25): %s\n", $2, $4, $5,
              ok ? "meets the goal" : "MISSES the goal" }' "$work/latency"
read -r rate cpu < "$work/cubiscope.idle"
awk -v r="$rate" -v c="$cpu" 'BEGIN {
  printf "  idle   %.2f wake-ups/s, %.4f %% of a core (goal at most 1 and 0.05 %%): %s\n", r, c,
         (r <= 1 && c <= 0.05) ? "meets the goal" : "MISSES the goal" }'
