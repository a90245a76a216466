#!/usr/bin/env bash
# Start-up, memory and idle figures of Cubiscope beside a minimal Qt Widgets program that shows a
# screen-sized window and repaints it every 100 ms, both under Xvfb at 1024 × 768 with no window
# manager, taken in turns:
#   start-up  time from launch to the first frame (the white dot at screen pixel (16, 16))
#   memory    resident and proportional set size one second after that frame
#   idle CPU  CPU time over 10 s of doing nothing, as a share of one core
# Usage: bench/startup.sh [BUILD_DIR] [ROUNDS]     (default: build/release, 5 rounds)
# Build first, e.g. `cmake --preset release && cmake --build --preset release`.
set -euo pipefail

build=${1:-build/release}
rounds=${2:-5}
idle_seconds=10
probe=$build/bench/startup_probe
declare -A program=([cubiscope]=$build/app/cubiscope [minimal]=$build/bench/minimal_window)
for file in "$probe" "${program[@]}"; do
  [ -x "$file" ] || { echo "missing $file: build $build first" >&2; exit 1; }
done
# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh"
start_display
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"
ticks=$(getconf CLK_TCK)

# CPU time in nanoseconds, all threads: the scheduler's own account, far finer than the 10 ms
# ticks of utime and stime; those are the fallback where the kernel keeps no such account.
cpu_ns() {
  if [ -r "/proc/$1/schedstat" ]; then
    cat /proc/"$1"/task/*/schedstat 2> /dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'
  else
    sed 's/.*) //' "/proc/$1/stat" | awk -v hz="$ticks" '{ printf "%.0f\n", ($12 + $13) * 1e9 / hz }'
  fi
}
kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/smaps_rollup"; }

# One launch: prints "startup_ms rss_kib pss_kib idle_percent".
measure() {
  local result pid ms before after
  result=$("$probe" 16 16 FFFFFF "${program[$1]}" 2>> "$work/errors") ||
    { echo "$1 did not show its first frame:" >&2; cat "$work/errors" >&2; exit 1; }
  read -r ms pid <<< "$result"
  sleep 1
  local rss pss
  rss=$(kib "$pid" Rss)
  pss=$(kib "$pid" Pss)
  before=$(cpu_ns "$pid")
  sleep "$idle_seconds"
  after=$(cpu_ns "$pid")
  stop "$pid"
  awk -v ms="$ms" -v rss="$rss" -v pss="$pss" -v ns="$((after - before))" -v s="$idle_seconds" \
      'BEGIN { printf "%s %s %s %.3f\n", ms, rss, pss, 100 * ns / 1e9 / s }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "Build $build, $rounds rounds, display $DISPLAY (1024x768), $(nproc) cores"
printf '%-6s %-10s %12s %10s %10s %10s\n' round program "start-up ms" "RSS MiB" "PSS MiB" "idle %"
for round in $(seq "$rounds"); do
  order=(minimal cubiscope)
  [ $((round % 2)) -eq 0 ] && order=(cubiscope minimal)
  for name in "${order[@]}"; do
    read -r ms rss pss idle <<< "$(measure "$name")"
    echo "$ms $rss $pss $idle" >> "$work/$name"
    awk -v r="$round" -v n="$name" -v ms="$ms" -v rss="$rss" -v pss="$pss" -v idle="$idle" \
      'BEGIN { printf "%-6s %-10s %12.1f %10.1f %10.1f %10.3f\n", r, n, ms, rss / 1024, pss / 1024, idle }'
  done
done

median_of() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }
startup_c=$(median_of cubiscope 1) startup_m=$(median_of minimal 1)
rss_c=$(median_of cubiscope 2) rss_m=$(median_of minimal 2)
pss_c=$(median_of cubiscope 3) pss_m=$(median_of minimal 3)
idle_c=$(median_of cubiscope 4) idle_m=$(median_of minimal 4)

echo
echo "Medians over $rounds rounds:"
awk -v sc="$startup_c" -v sm="$startup_m" -v pc="$pss_c" -v pm="$pss_m" -v rc="$rss_c" \
    -v rm="$rss_m" -v ic="$idle_c" -v im="$idle_m" 'BEGIN {
  verdict = "meets the goal"; miss = "MISSES the goal"
  printf "  start-up   Cubiscope %7.1f ms, minimal %7.1f ms: %.2fx (goal at most 1.3x): %s\n",
         sc, sm, sc / sm, (sc <= 1.3 * sm) ? verdict : miss
  printf "  memory     Cubiscope PSS %6.1f MiB (RSS %6.1f), minimal PSS %6.1f MiB (RSS %6.1f): %+.1f MiB PSS, %+.1f MiB RSS (goal at most +15): %s\n",
         pc / 1024, rc / 1024, pm / 1024, rm / 1024, (pc - pm) / 1024, (rc - rm) / 1024,
         ((pc - pm) / 1024 <= 15 && (rc - rm) / 1024 <= 15) ? verdict : miss
  printf "  idle CPU   Cubiscope %.3f %%, minimal %.3f %% of a core (goal under 0.3 %%): %s\n",
         ic, im, (ic < 0.3) ? verdict : miss
}'
