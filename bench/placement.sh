#!/usr/bin/env bash
# How Cubiscope's main window settles under each installed window manager: for each one, at
# scale factors 1 and 2, a fresh Xvfb (1024 × 768, or 1920 × 1080 at scale 2), the window manager,
# then the program; placement_probe counts the ConfigureNotify events of the window and its frame
# and the moves of its client area over the first SECONDS seconds after the window is made, and
# the table shows them with where the window ended: its frame's rectangle beside the work area
# (the screen where the window manager sets none; i3 keeps the bottom 20 pixels for its bar).
# Usage: bench/placement.sh [BUILD_DIR] [PROGRAM] [SECONDS]
#   BUILD_DIR  holds the probe (default build/release)
#   PROGRAM    the Cubiscope to measure (default BUILD_DIR/app/cubiscope)
#   SECONDS    how long to watch (default 5)
# PLACEMENT_WMS, when set, names the window managers to try, e.g. PLACEMENT_WMS="openbox i3".
set -euo pipefail

build=${1:-build/release}
cubiscope=${2:-$build/app/cubiscope}
seconds=${3:-5}
probe=$build/bench/placement_probe
for file in "$probe" "$cubiscope"; do
  [ -x "$file" ] || { echo "missing $file: build $build first" >&2; exit 1; }
done
# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh"
stop_all() {
  local pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[$i]}
    kill "$pid" 2> /dev/null || true
    # Some window managers linger on after their server is asked to end.
    for _ in $(seq 40); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  pids=()
}

# The window managers to try, with what each needs: the command, and a command that prepares
# its configuration (i3 would otherwise ask for one on its first start).
window_managers=(${PLACEMENT_WMS:-openbox icewm i3 xfwm4 metacity mutter fluxbox kwin_x11 marco herbstluftwm})
prepare() {
  case $1 in
    i3) mkdir -p "$XDG_CONFIG_HOME/i3" && cp /etc/i3/config "$XDG_CONFIG_HOME/i3/" ;;
  esac
}
wm_command() {
  case $1 in
    mutter) echo "mutter --x11 --replace" ;;
    kwin_x11) echo "kwin_x11 --replace" ;;
    *) echo "$1" ;;
  esac
}

printf '%-12s %5s %10s %5s  %-22s %-22s %s\n' "desktop" "scale" "configures" "moves" \
  "frame (outer)" "work area" "frame vs work area (left top right bottom)"
for wm in "${window_managers[@]}"; do
  command -v "$wm" > /dev/null || continue
  for scale in 1 2; do
    size=1024x768
    [ "$scale" = 2 ] && size=1920x1080
    home=$work/home-$wm-$scale
    mkdir -p "$home"
    start_display "$size" -noreset
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home
    prepare "$wm"
    # shellcheck disable=SC2046
    $(wm_command "$wm") > /dev/null 2>&1 &
    pids+=($!)
    # Until the window manager names itself on the root, and a moment for its panel.
    for _ in $(seq 200); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
      sleep 0.05
    done
    sleep 1
    "$probe" Cubiscope "$seconds" > "$work/probe" &
    probe_pid=$!
    for _ in $(seq 100); do grep -q ready "$work/probe" && break; sleep 0.05; done
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale ASAN_OPTIONS=detect_leaks=0 "$cubiscope" \
      > /dev/null 2>&1 &
    pids+=($!)
    wait "$probe_pid" || true
    line=$(tail -n 1 "$work/probe")
    field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p" <<< "$line"; }
    outer=$(field outer)
    area=$(field workarea)
    if [ -z "$outer" ]; then
      printf '%-12s %5s %s\n' "$wm" "$scale" "$line"
    else
      # The frame's edges against the work area's, in device pixels: 0 0 0 0 is a perfect fit.
      read -r ox oy ow oh <<< "${outer//[,x]/ }"
      read -r ax ay aw ah <<< "${area//[,x]/ }"
      printf '%-12s %5s %10s %5s  %-22s %-22s %d %d %d %d\n' "$wm" "$scale" "$(field configures)" \
        "$(field moves)" "$outer" "$area" $((ox - ax)) $((oy - ay)) $((ax + aw - ox - ow)) \
        $((ay + ah - oy - oh))
    fi
    stop_all
  done
done
