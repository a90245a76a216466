#!/usr/bin/env bash
# Runs the README's test command (or another command) as a newcomer would on a fresh Debian
# machine: in a Debian root made afresh from the Debian archive (minbase, with make and git), with
# the tree copied in (edits included), as root.
#
# The root gets what a machine has and the tests need: /proc, /sys, /dev (loop devices,
# /dev/fuse), tmpfs on /tmp, /run and /dev/shm, the host's network for apt, and its users (nobody
# for what runs unprivileged). All of it is mounted in a private mount namespace, and everything
# runs in a process namespace of its own: when the command ends, however it ends, whatever it left
# running ends with it and nothing stays mounted. The root is removed afterwards.
#
# Usage: scripts/test-in-debian.sh RELEASE [COMMAND...]
#   RELEASE   a Debian release by its code name: trixie (13), bookworm (12), sid
#   COMMAND   run in the tree's copy (default: make test)
# Environment:
#   DEBIAN_MIRROR    the archive (default: the Debian mirror that apt here uses, or deb.debian.org)
#   DEBIAN_SECURITY  its security archive (default: likewise)
#   CUBISCOPE_ROOT   a folder for the root that is kept and used again by the next run (to repeat
#                    a check quickly; its build/ folder is kept too): not a fresh machine
# Needs root (or sudo) and mmdebstrap (scripts/install-deps.sh debian-root).
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "Usage: $0 RELEASE [COMMAND...]   (RELEASE: trixie, bookworm, sid)" >&2
  exit 2
fi
release=$1
shift
command=("$@")
[ ${#command[@]} -gt 0 ] || command=(make test)
tree=$(cd "$(dirname "$0")/.." && pwd)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DEBIAN_MIRROR,DEBIAN_SECURITY,CUBISCOPE_ROOT -- "$0" "$release" \
    "${command[@]}"
fi
command -v mmdebstrap > /dev/null ||
  { echo "$0: mmdebstrap is missing (scripts/install-deps.sh debian-root)" >&2; exit 1; }

# The mirrors that apt here is configured with, as a machine here would have them.
mirror_of() {
  apt-get indextargets --format '$(REPO_URI)' "Origin: Debian" "Label: $1" 2> /dev/null |
    head -n 1
}
mirror=${DEBIAN_MIRROR:-$(mirror_of Debian)}
mirror=${mirror:-http://deb.debian.org/debian/}
security=${DEBIAN_SECURITY:-$(mirror_of Debian-Security)}
security=${security:-http://deb.debian.org/debian-security/}
sources=("deb $mirror $release main")
case "$release" in
  sid | unstable) ;;
  *) sources+=("deb $mirror $release-updates main" "deb $security $release-security main") ;;
esac

started=$SECONDS
seconds() { echo "$((SECONDS - started)) s"; }

if [ -n "${CUBISCOPE_ROOT:-}" ]; then
  root=$(realpath -m "$CUBISCOPE_ROOT")
  keep=1
else
  root=$(mktemp -d "${TMPDIR:-/var/tmp}/cubiscope-debian-XXXXXX")
  keep=0
fi

# Nothing can be mounted here any more: the namespace that held the mounts has ended. Should
# something be, the root stays rather than have rm reach into it.
cleanup() {
  local status=$?
  if findmnt -rn -o TARGET | grep -qF "$root"; then
    echo "$0: something is still mounted under $root; it is left in place" >&2
    status=1
  elif [ "$keep" -eq 0 ]; then
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "Making a Debian $release root in $root from $mirror"
  mkdir -p "$root"
  mmdebstrap --quiet --variant=minbase --include=make,git "$release" "$root" "${sources[@]}"
  echo "Root made in $(seconds)"
fi
# What a booted machine has and a bare root lacks: /etc/mtab (read by mount and fusermount). No
# init system runs here: packages start no services.
ln -sfn ../proc/self/mounts "$root/etc/mtab"
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# The tree, as a checkout of its own: what git lists (the format check, the package) is what the
# tree holds now.
copy="$root/root/cubiscope"
mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
"$tree/scripts/copy-tree.sh" "$copy"
git -C "$copy" -c init.defaultBranch=main init -q
git -C "$copy" add -A
git -C "$copy" -c user.name=Cubiscope -c user.email=developers@cubiscope.invalid \
  commit -q -m "The tree as it stood" --no-verify

# Runs as process 1 of the new process namespace, outside the root: mounts what the root needs
# (private to the new mount namespace) and runs the command in it as root with a login's
# environment.
inside='
set -eu
root=$1
shift
mount --bind "$root" "$root"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/dev/shm"
mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/tmp"
mount -t tmpfs -o nosuid,nodev,mode=755 tmpfs "$root/run"
[ -f "$root/etc/resolv.conf" ] && [ ! -L "$root/etc/resolv.conf" ] || {
  rm -f "$root/etc/resolv.conf"
  touch "$root/etc/resolv.conf"
}
mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
status=0
chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  TERM="${TERM:-dumb}" /bin/sh -c "cd /root/cubiscope && exec \"\$@\"" sh "$@" || status=$?
exit "$status"
'
summary="${command[*]}"
summary=${summary%%$'\n'*}
echo "Running in Debian $release: $summary"
ran=$SECONDS
status=0
unshare --mount --propagation private --pid --fork --kill-child -- \
  bash -c "$inside" bash "$root" "${command[@]}" || status=$?
echo "Debian $release: '$summary' ended with status $status after $((SECONDS - ran)) s" \
  "($(seconds) in all)"
exit "$status"
