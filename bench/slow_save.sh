#!/usr/bin/env bash
# How the main window answers the desktop's pings (_NET_WM_PING) while it saves to a slow folder,
# as a network share or a USB stick is: a FUSE folder (slow_folder.py, python3-fusepy) in which
# each fsync takes FSYNC seconds and each write call WRITE seconds. Under its own Xvfb at
# 1024 × 768 with no window manager, Save Image is clicked, a new name in the slow folder typed
# and the create question answered; save_ping_probe pings the window every 50 ms until the file
# is whole and prints how many pings were answered and the longest wait for an answer.
# Needs root (FUSE), xdotool and python3-fusepy.
# Usage: bench/slow_save.sh [BUILD_DIR] [PROGRAM] [FSYNC] [WRITE]
#   BUILD_DIR     holds the probe (default build/release)
#   PROGRAM       the Cubiscope to measure (default BUILD_DIR/app/cubiscope), e.g. an older build
#   FSYNC, WRITE  seconds per fsync and per write call (default 2 and 0)
set -euo pipefail

build=${1:-build/release}
cubiscope=${2:-$build/app/cubiscope}
fsync_seconds=${3:-2}
write_seconds=${4:-0}
probe=$build/bench/save_ping_probe
for file in "$probe" "$cubiscope"; do
  [ -x "$file" ] || { echo "missing $file: build it first" >&2; exit 1; }
done
# shellcheck source=bench/display.sh
source "$(dirname "$0")/display.sh"
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work"

mkdir "$work/backing" "$work/slow"
/usr/bin/python3 "$(dirname "$0")/slow_folder.py" "$work/backing" "$work/slow" "$fsync_seconds" \
  "$write_seconds" &
pids+=($!)
for _ in $(seq 100); do mountpoint -q "$work/slow" && break; sleep 0.1; done
mountpoint -q "$work/slow" || { echo "the slow folder was not mounted" >&2; exit 1; }
unmount() { umount -l "$work/slow" 2> /dev/null || true; cleanup; }
trap unmount EXIT

start_display
"$cubiscope" > "$work/program.log" 2>&1 &
program=$!
pids+=("$program")
xdotool search --sync --name '^Cubiscope$' > /dev/null
sleep 1 # the first tick

target=$work/slow/picture.bmp
size=$((54 + 2960 * 500)) # the 986 × 500 picture of a 1024 × 768 screen
read -r x y < <("$probe" where)
"$probe" ping "$target" "$size" > "$work/pings" &
pinging=$!
xdotool mousemove "$x" "$y" click 1
# Waits until COUNT windows captioned "Save As..." are shown: the dialog, then its question.
windows() {
  for _ in $(seq 200); do
    [ "$(xdotool search --onlyvisible --name '^Save As' 2> /dev/null | wc -l)" -ge "$1" ] && return
    sleep 0.05
  done
  echo "the Save As window $1 did not come up" >&2
  exit 1
}
windows 1
sleep 0.3 # the name field takes the focus
xdotool type --delay 10 "$target"
xdotool key Return
windows 2
sleep 0.3
xdotool key Return
wait "$pinging"
echo "fsync ${fsync_seconds} s, write ${write_seconds} s: $(cat "$work/pings")"
stop "$program"
