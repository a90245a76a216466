#!/usr/bin/env bash
# How Cubiscope's main window settles on each installed desktop, beside a minimal Qt window on the
# same desktop. On X11, for each window manager at scale factors 1 and 2 (1024 × 768, or
# 1920 × 1080 at scale 2), and for the desktops that change under the window (a window manager
# started late or replaced, a dock added), a fresh Xvfb, the desktop, then the program:
# placement_probe counts the ConfigureNotify events of the window and its frame, the moves of its
# client area and the program's own ConfigureWindow requests over the first SECONDS seconds (or
# SECONDS from the change), and when the last of them came. On Wayland compositors (sway natively and through Xwayland, weston,
# GNOME Shell and KWin where they run headless) the program's requests come from WAYLAND_DEBUG.
#
# Each line shows the desktop and case, the frame's edges beside the free area's (left top right
# bottom, 0 0 0 0 is a perfect fit; "-" where the desktop cannot tell), whether every control lies
# on the free area, the requests in the first SECONDS seconds (the program's, then the minimal
# window's), the configures, the processor time
# while idle for IDLE seconds afterwards, and the time from start (or from the change) until the
# window settled, with the minimal window's and their ratio.
#
# Usage: bench/placement.sh [BUILD_DIR] [PROGRAM] [SECONDS]
#   BUILD_DIR  holds the probe and the minimal window (default build/release)
#   PROGRAM    the Cubiscope to measure (default BUILD_DIR/app/cubiscope)
#   SECONDS    how long to watch (default 5)
# PLACEMENT_CASES, when set, names the cases to run (e.g. "openbox i3-late sway"); IDLE the idle
# time (default 5 seconds).
set -euo pipefail

build=${1:-build/release}
cubiscope=$(realpath "${2:-$build/app/cubiscope}")
seconds=${3:-5}
idle=${IDLE:-5}
probe=$(realpath "$build/bench/placement_probe")
minimal=$(realpath "$build/bench/minimal_window")
for file in "$probe" "$cubiscope" "$minimal"; do
  [ -x "$file" ] || { echo "missing $file: build $build with -DCUBISCOPE_BENCHMARKS=ON" >&2; exit 1; }
done
# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh"
# Starts a command in the background in a process group of its own, so that what it starts
# (session buses, Xwayland) ends with it.
spawn() {
  setsid "$@" &
  pids+=($!)
}
stop_all() {
  local pid i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid=${pids[$i]}
    kill -- "-$pid" 2> /dev/null || kill "$pid" 2> /dev/null || true
    # Some window managers linger on after their server is asked to end.
    for _ in $(seq 40); do kill -0 -- "-$pid" 2> /dev/null || kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
    kill -9 -- "-$pid" 2> /dev/null || kill -9 "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  pids=()
}
wanted() { [ -z "${PLACEMENT_CASES:-}" ] || [[ " $PLACEMENT_CASES " == *" $1 "* ]]; }

# The processor time of a process over IDLE seconds, as a share of one processor.
idle_cpu() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null) || { echo "-"; return; }
  sleep "$idle"
  after=$(awk '{print $14 + $15}' "/proc/$1/stat" 2> /dev/null) || { echo "-"; return; }
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$idle" \
    'BEGIN { printf "%.1f%%", 100 * t / hz / s }'
}

printf '%-26s %-16s %-8s %8s %10s %6s %8s %8s %6s\n' "desktop, case" "frame vs free" \
  "controls" "requests" "configures" "idle" "settled" "minimal" "ratio"
line() { # case frame controls requests configures idle settled minimal
  local ratio=-
  if [[ $7 != - && $8 != - ]]; then
    ratio=$(awk -v a="$7" -v b="$8" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  fi
  printf '%-26s %-16s %-8s %8s %10s %6s %8s %8s %6s\n' "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" \
    "$ratio"
}

# ---------------------------------------------------------------------------------------------
# X11: the window manager's command, one that prepares its configuration, and what is started
# to change the desktop under the window.
wm_command() {
  case $1 in
    mutter) echo "mutter --x11 --replace" ;;
    kwin_x11) echo "kwin_x11 --replace" ;;
    marco) echo "dbus-run-session marco" ;;
    xfwm4-*) echo "dbus-run-session xfwm4" ;;
    *) echo "$1" ;;
  esac
}
prepare() {
  case $1 in
    i3) mkdir -p "$XDG_CONFIG_HOME/i3" && cp /etc/i3/config "$XDG_CONFIG_HOME/i3/" ;;
    xfwm4-*) # the theme after the dash
      local folder=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
      mkdir -p "$folder"
      printf '<channel name="xfwm4" version="1.0"><property name="general" type="empty"><property name="theme" type="string" value="%s"/></property></channel>\n' \
        "${1#xfwm4-}" > "$folder/xfwm4.xml" ;;
  esac
}
wait_for_wm() {
  for _ in $(seq 200); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  sleep 1 # and a moment for its panel
}

# Runs PROGRAM (titled TITLE) on a fresh desktop: WM first (or none), CHANGE 2 s after the
# program (or none); prints the probe's line, then the idle processor time.
run_x11() { # title program size scale wm change
  local title=$1 program=$2 size=$3 scale=$4 wm=$5 change=$6 home pid probe_pid watch
  home=$work/home-$RANDOM
  mkdir -p "$home"
  start_display "$size" -noreset
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home
  for w in $wm ${change:+${change%% *}}; do prepare "$w"; done
  if [ -n "$wm" ]; then
    # shellcheck disable=SC2046
    spawn $(wm_command "$wm") > /dev/null 2>&1
    wait_for_wm
  fi
  # Watched SECONDS, or with a change, SECONDS from the change (a window manager replaced takes
  # seconds to settle: herbstluftwm runs its start-up script again).
  watch=$seconds
  [ -z "$change" ] || watch=$((seconds + 2))
  "$probe" "$title" "$watch" > "$work/probe" &
  probe_pid=$!
  for _ in $(seq 100); do grep -q ready "$work/probe" && break; sleep 0.05; done
  spawn env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" ASAN_OPTIONS=detect_leaks=0 \
    dbus-run-session -- "$program" > /dev/null 2>&1
  pid=${pids[-1]}
  if [ -n "$change" ]; then
    sleep 2
    # shellcheck disable=SC2086
    spawn $change > /dev/null 2>&1
    kill -USR1 "$probe_pid"
  fi
  wait "$probe_pid" || true
  tail -n 1 "$work/probe"
  # The program itself, below the session bus's launcher.
  idle_cpu "$(pgrep -P "$pid" -f "$program" | head -n 1 || echo "$pid")"
  stop_all
}

x11_case() { # label size scale wm change
  local label=$1 size=$2 scale=$3 wm=$4 change=$5 out minimal_out cpu field frame
  wanted "$label" || wanted "${label%% *}" || return 0
  out=$(run_x11 Cubiscope "$cubiscope" "$size" "$scale" "$wm" "$change")
  minimal_out=$(run_x11 minimal_window "$minimal" "$size" "$scale" "$wm" "$change")
  cpu=$(tail -n 1 <<< "$out")
  out=$(head -n 1 <<< "$out")
  minimal_out=$(head -n 1 <<< "$minimal_out")
  # The figures before "after:" count from the start, those after it from the change.
  field() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "${2%%after:*} outer=${2##* outer=}"; }
  after() { sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<< "${2##*after:}"; }
  if [[ $out != configures=* ]]; then
    line "$label" "$out" - - - - - - -
    return
  fi
  local outer area
  outer=$(field outer "$out")
  area=$(field free "$out")
  read -r ox oy ow oh <<< "${outer//[,x]/ }"
  read -r ax ay aw ah <<< "${area//[,x]/ }"
  frame="$((ox - ax)) $((oy - ay)) $((ax + aw - ox - ow)) $((ay + ah - oy - oh))"
  local requests minimal_requests configures settled reference
  if [ -n "$change" ]; then
    requests=$(after requests "$out")
    minimal_requests=$(after requests "$minimal_out")
    configures=$(after configures "$out")
    settled=$(after settled "$out")
    reference=$(after settled "$minimal_out")
  else
    requests=$(field requests "$out")
    minimal_requests=$(field requests "$minimal_out")
    configures=$(field configures "$out")
    settled=$(field settled "$out")
    reference=$(field settled "$minimal_out")
  fi
  line "$label" "$frame" "$(field controls "$out")" "$requests/${minimal_requests:--}" \
    "$configures" "$cpu" "$settled" "${reference:--}"
}

for wm in openbox icewm xfwm4 metacity mutter fluxbox kwin_x11 marco herbstluftwm i3 awesome fvwm \
  dwm bspwm xmonad cwm; do
  command -v "$wm" > /dev/null || continue
  x11_case "$wm" 1024x768 1 "$wm" ""
  x11_case "$wm scale 2" 1920x1080 2 "$wm" ""
done
# xfwm4's themes draw borders of their own widths, some of them left out of what it reports.
if command -v xfwm4 > /dev/null; then
  for theme in Daloa Moheli Kokodi Default-xhdpi; do
    [ -d "/usr/share/themes/$theme/xfwm4" ] && x11_case "xfwm4-$theme" 1024x768 1 "xfwm4-$theme" ""
  done
fi
# A dock added after the program, on each window manager that publishes no work area.
if command -v tint2 > /dev/null; then
  for wm in i3 herbstluftwm awesome bspwm dwm xmonad cwm; do
    command -v "$wm" > /dev/null && x11_case "$wm-dock-added" 1024x768 1 "$wm" "tint2"
  done
fi
command -v i3 > /dev/null && x11_case "i3-late" 1024x768 1 "" "i3"
command -v i3 > /dev/null && x11_case "i3-replace" 1024x768 1 i3 "i3 --replace"
command -v openbox > /dev/null && x11_case "openbox-replace" 1024x768 1 openbox "openbox --replace"
command -v marco > /dev/null && x11_case "marco-late" 1024x768 1 "" "dbus-run-session marco"
command -v herbstluftwm > /dev/null &&
  x11_case "herbstluftwm-replace" 1024x768 1 herbstluftwm "herbstluftwm --replace"

# ---------------------------------------------------------------------------------------------
# Wayland. Compositors run as the unprivileged user nobody where this runs as root (sway refuses
# root), each in a runtime folder of its own.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# The program's requests to place its window, in a WAYLAND_DEBUG log, over its first SECONDS
# seconds, and when the last configure came, from the log's first line.
wayland_figures() { # log -> "requests settled"
  awk -v limit="$seconds" '
    match($0, /^\[ *[0-9]+\.[0-9]+\]/) {
      t = substr($0, 2, RLENGTH - 2) / 1000
      if (first == "") first = t
      if (t - first > limit) next
      if ($0 ~ / -> xdg_toplevel@[0-9]+\.(set_maximized|unset_maximized|set_fullscreen|unset_fullscreen|set_min_size|set_max_size)\(/) requests++
      if ($0 ~ /xdg_toplevel@[0-9]+\.configure\(|xdg_surface@[0-9]+\.configure\(/) last = t - first
    }
    END { printf "%d %.3f\n", requests, last }' "$1"
}

# Runs PROGRAM natively on the compositor whose environment is ENV (an array's name); prints
# "requests settled cpu".
run_wayland() { # program env-array-name
  local program=$1 pid
  local -n environment=$2
  local log=$runtime/program.log
  rm -f "$log"
  "${as_user[@]}" env "${environment[@]}" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    sh -c 'exec "$0" 2> "$1"' "$program" "$log" &
  pid=$!
  sleep "$seconds"
  local cpu
  cpu=$(idle_cpu "$pid")
  kill "$pid" 2> /dev/null || true
  wait "$pid" 2> /dev/null || true
  echo "$(wayland_figures "$log") $cpu"
}

wayland_case() { # label env-array-name frame controls
  local label=$1 env=$2 mine reference
  mine=$(run_wayland "$cubiscope" "$env")
  reference=$(run_wayland "$minimal" "$env")
  read -r requests settled cpu <<< "$mine"
  read -r minimal_requests minimal_settled _ <<< "$reference"
  line "$label" "$3" "$4" "$requests/$minimal_requests" - "$cpu" "$settled" "$minimal_settled"
}

new_runtime() {
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  [ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "$runtime"
}

# sway: where the window is tiled beside the bar, from sway's tree.
sway_frame() { # socket name -> "frame controls"
  swaymsg -s "$1" -t get_tree | python3 -c '
import json, sys
name = sys.argv[1]
def nodes(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []): yield from nodes(c)
tree = list(nodes(json.load(sys.stdin)))
ws = [n for n in tree if n["type"] == "workspace" and n["name"] != "__i3_scratch"][0]["rect"]
win = [n for n in tree if n.get("name") == name and n["type"] in ("con", "floating_con")][0]
r, d = win["rect"], win["deco_rect"]["height"]
x, y, w, h = r["x"], r["y"] - d, r["width"], r["height"] + d
print(x - ws["x"], y - ws["y"], ws["x"] + ws["width"] - x - w, ws["y"] + ws["height"] - y - h,
      "yes" if x >= ws["x"] and y >= ws["y"] and x + w <= ws["x"] + ws["width"] and
      y + h <= ws["y"] + ws["height"] else "no")' "$2"
}

if command -v sway > /dev/null && (wanted sway || wanted sway-xwayland); then
  new_runtime
  printf 'output HEADLESS-1 resolution 1024x768\nxwayland enable\nbar {\n  position bottom\n}\n' \
    > "$runtime/config"
  chmod 644 "$runtime/config"
  spawn "${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WLR_BACKENDS=headless \
    WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WAYLAND_DISPLAY= DISPLAY= \
    sway -c "$runtime/config" > /dev/null 2>&1
  for _ in $(seq 100); do ls "$runtime"/sway-ipc.* > /dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  socket=$(ls "$runtime"/sway-ipc.*)
  display=$(basename "$(ls "$runtime"/wayland-? | head -n 1)")
  sway_env=(XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WAYLAND_DISPLAY="$display"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/no-bus")
  if wanted sway; then
    # The frame beside the free area, from one more run that is looked at before it ends.
    "${as_user[@]}" env "${sway_env[@]}" QT_QPA_PLATFORM=wayland "$cubiscope" > /dev/null 2>&1 &
    shown=$!
    sleep 3
    read -r l t r b controls <<< "$(sway_frame "$socket" Cubiscope)"
    kill "$shown"; wait "$shown" 2> /dev/null || true
    wayland_case "sway" sway_env "$l $t $r $b" "$controls"
  fi
  if wanted sway-xwayland; then
    swaymsg -s "$socket" exec "echo \$DISPLAY > $runtime/display" > /dev/null
    sleep 0.5
    xdisplay=$(cat "$runtime/display")
    for program in "$cubiscope" "$minimal"; do
      "${as_user[@]}" env "${sway_env[@]}" DISPLAY="$xdisplay" QT_QPA_PLATFORM=xcb "$program" \
        > /dev/null 2>&1 &
      shown=$!
      sleep "$seconds"
      if [ "$program" = "$cubiscope" ]; then
        read -r l t r b controls <<< "$(sway_frame "$socket" Cubiscope)"
        cpu=$(idle_cpu "$shown")
      fi
      kill "$shown"; wait "$shown" 2> /dev/null || true
    done
    line "sway-xwayland" "$l $t $r $b" "$controls" - - "$cpu" - -
  fi
  stop_all
  rm -rf "$runtime"
fi

if command -v weston > /dev/null && wanted weston; then
  new_runtime
  spawn "${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so \
    --use-pixman --width=1024 --height=768 --socket=placement --idle-time=0 > /dev/null 2>&1
  for _ in $(seq 100); do [ -S "$runtime/placement" ] && break; sleep 0.1; done
  weston_env=(XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WAYLAND_DISPLAY=placement)
  wayland_case "weston" weston_env - -
  stop_all
  rm -rf "$runtime"
fi

# GNOME Shell needs logind, which it does not find in a private mount namespace whose
# /run/systemd is empty, and a system bus, for which a session bus stands in.
if command -v gnome-shell > /dev/null && wanted gnome-shell && [ "$(id -u)" -eq 0 ]; then
  new_runtime
  cat > "$runtime/start" << 'EOF'
#!/bin/sh
dbus-daemon --session --nofork --print-address=3 3> "$XDG_RUNTIME_DIR/system-bus" &
while [ ! -s "$XDG_RUNTIME_DIR/system-bus" ]; do sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS=$(cat "$XDG_RUNTIME_DIR/system-bus")
exec dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" > "$XDG_RUNTIME_DIR/bus"; exec gnome-shell --headless --unsafe-mode --wayland --virtual-monitor 1024x768 --wayland-display=placement'
EOF
  chmod 755 "$runtime/start"
  spawn unshare -m sh -c 'mount -t tmpfs none /run/systemd && exec "$@"' sh \
    "${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" HOME="$runtime" "$runtime/start" \
    > /dev/null 2>&1
  for _ in $(seq 200); do [ -S "$runtime/placement" ] && [ -s "$runtime/bus" ] && break; sleep 0.1; done
  if [ -S "$runtime/placement" ]; then
    shell_eval() {
      "${as_user[@]}" env DBUS_SESSION_BUS_ADDRESS="$(cat "$runtime/bus")" gdbus call --session \
        --dest org.gnome.Shell --object-path /org/gnome/Shell --method org.gnome.Shell.Eval "$1"
    }
    sleep 3
    shell_eval 'Main.overview.hide(); 1' > /dev/null
    gnome_env=(XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WAYLAND_DISPLAY=placement)
    "${as_user[@]}" env "${gnome_env[@]}" QT_QPA_PLATFORM=wayland "$cubiscope" > /dev/null 2>&1 &
    shown=$!
    sleep 3
    frame=$(shell_eval 'let a = Main.layoutManager.getWorkAreaForMonitor(0); let w = global.get_window_actors().map(x => x.meta_window).find(w => w.title == "Cubiscope").get_frame_rect(); [w.x - a.x, w.y - a.y, a.x + a.width - w.x - w.width, a.y + a.height - w.y - w.height].join(" ")' |
      sed -n "s/.*'\(.*\)'.*/\1/p" | tr -d '"')
    kill "$shown"; wait "$shown" 2> /dev/null || true
    # Laid out for the size it is given, the window holds its controls: they are on the free
    # area where the window is.
    controls=-
    if [ -n "$frame" ]; then
      controls=yes
      for edge in $frame; do [ "$edge" -ge 0 ] || controls=no; done
    fi
    wayland_case "gnome-shell" gnome_env "${frame:--}" "$controls"
  else
    line "gnome-shell" "did not start" - - - - - -
  fi
  stop_all
  rm -rf "$runtime"
fi

if command -v kwin_wayland > /dev/null && wanted kwin_wayland; then
  new_runtime
  # kwin_wayland carries a file capability that a container may not grant, and then will not
  # start at all: a copy without it runs.
  kwin=$(command -v kwin_wayland)
  if [ ${#as_user[@]} -ne 0 ]; then
    cp "$kwin" "$runtime/kwin_wayland"
    kwin=$runtime/kwin_wayland
  fi
  spawn "${as_user[@]}" env XDG_RUNTIME_DIR="$runtime" HOME="$runtime" \
    dbus-run-session -- "$kwin" --virtual --width 1024 --height 768 --socket placement \
    > /dev/null 2>&1
  for _ in $(seq 200); do [ -S "$runtime/placement" ] && break; sleep 0.1; done
  if [ -S "$runtime/placement" ]; then
    sleep 3 # until it has finished starting
    kwin_env=(XDG_RUNTIME_DIR="$runtime" HOME="$runtime" WAYLAND_DISPLAY=placement)
    wayland_case "kwin_wayland" kwin_env - -
  else
    line "kwin_wayland" "did not start" - - - - - -
  fi
  stop_all
  rm -rf "$runtime"
fi
