#!/bin/sh
# After the end-to-end tests: no process that they started may still run and no folder that they
# made may remain, however they ended. What remains is named, ended and removed, and the test
# fails.
# Usage: nothing_left_behind.sh PREFIX    (the start of the tests' scratch folders, /tmp/NAME-)
set -u
prefix=$1
left=0
for environ in /proc/[0-9]*/environ; do
  pid=${environ#/proc/}
  pid=${pid%/environ}
  if { tr '\0' '\n' < "$environ"; } 2> /dev/null | grep -q "^CUBISCOPE_SCRATCH=$prefix"; then
    echo "still running: $pid $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2> /dev/null)"
    kill -KILL "$pid" 2> /dev/null
    left=1
  fi
done
for folder in "$prefix"*; do
  [ -e "$folder" ] || continue
  echo "left behind: $folder"
  rm -rf "$folder"
  left=1
done
[ "$left" -eq 0 ] && echo "nothing left behind"
exit "$left"
