#!/usr/bin/env bash
# Installs the packages of the named sets, those of them that are missing, as root or through
# sudo, on Debian 13 or 12 (the names hold on both, and on sid):
#   run          building and running the program (`make run`)
#   deb          building the Debian package, beside the run set (`make deb`)
#   test-build   building the tests and benchmarks, and checking the sources' format
#   test         the above, and what running the tests needs, beside the run and deb sets
#                (`make test`, which installs the latter part while the tests build)
#   debian-root  making a fresh Debian root to run the tests in (`make test-debian13`)
# Usage: scripts/install-deps.sh SET...
set -euo pipefail

# One package a line, with what it is for.
run=(
  build-essential   # the compiler
  cmake             # the build
  ninja-build       # the build's generator
  pkg-config        # finds libxcb
  qt6-base-dev      # the toolkit: Qt 6 Widgets
  libgl-dev         # the toolkit's OpenGL headers, which its CMake files look for
  libxcb1-dev       # asks the X server where the window manager put the main window
  libacl1-dev       # POSIX ACLs, which a replaced file keeps
  libgif-dev        # the build-time tool that draws the examples picture; configuring needs it
  qt6-wayland       # the toolkit's Wayland platform, so that Wayland desktops run it natively
  fonts-dejavu-core # the fonts the windows are laid out for
  fonts-liberation2 #   (Liberation Sans is metric-compatible with Arial)
)

deb=(
  debhelper # dh and the CMake build system for debian/rules
)

test_build=(
  git                # lists the sources to check and to package
  clang-format       # the formatting check
  libgtest-dev       # the core, widget and end-to-end tests
  libgmock-dev
  libbenchmark-dev   # the benchmarks
  libx11-dev         # the benchmarks' probes, which read the screen
  libxtst-dev        #   and press through XTest
  libwayland-dev     # clicks on a headless sway through its virtual pointer
)

test=(
  clang              # the fuzz target, with libFuzzer
  libclang-rt-dev    #   and its run-time libraries
  xvfb               # end-to-end tests under a real X server
  xauth
  xdotool            # presses keys and the pointer there
  x11-utils          # xmessage (a second window), xprop (the placement benchmark)
  imagemagick        # converts screenshots and icons (scripts/magick.sh)
  openbox            # end-to-end tests under real window managers
  icewm              #   one with a task bar
  xfwm4              #   one with a border it does not report
  metacity           #   one with a tall title bar
  fluxbox            #   one with a tool bar of its own
  cwm                #   one that frames nothing: a border round the window itself
  dwm                #   one whose bar keeps no strut
  weston             # end-to-end tests on a Wayland compositor
  desktop-file-utils # checks the installed desktop entry
  appstream          # checks the installed metainfo
  lintian            # checks the Debian package
  dbus-daemon        # each end-to-end test's X session has a session bus of its own
  dbus-x11           #   and a test checks that none is launched where there is none
  at-spi2-core       # the screen-reader test: the accessibility bus,
  dbus-bin           #   dbus-send, which asks whether it is up,
  python3-pyatspi    #   and the AT-SPI bindings that read the tree
  gir1.2-atspi-2.0
  e2fsprogs          # the file writer's tests save on an ext4 file system of their own,
  exfat-fuse         #   on a USB stick's exFAT through FUSE,
  exfatprogs         #   which they make,
  sshfs              #   and in a folder served over SFTP through FUSE,
  openssh-sftp-server #   by a local server
  python3-fusepy     # the slow folder of bench/slow_save.sh (FUSE)
  i3-wm              # the placement tests: a tiling window manager
  i3status           #   with its bar,
  x11-xserver-utils  #   monitors made with xrandr --setmonitor,
  wmctrl             #   and window commands
  tint2              #   a dock added beside i3's bar
  mutter             #   GNOME's window manager, on X11
  sway               # the tiling Wayland compositor, headless, with its bar,
  xwayland           #   X programs on it,
  grim               #   and its screenshots
)

debian_root=(
  mmdebstrap # makes the root from the Debian archive
)

if [ $# -eq 0 ]; then
  echo "Usage: $0 SET...   (sets: run, deb, test-build, test, debian-root)" >&2
  exit 2
fi
packages=()
for set in "$@"; do
  case "$set" in
    run) packages+=("${run[@]}") ;;
    deb) packages+=("${deb[@]}") ;;
    test-build) packages+=("${test_build[@]}") ;;
    test) packages+=("${test_build[@]}" "${test[@]}") ;;
    debian-root) packages+=("${debian_root[@]}") ;;
    *)
      echo "$0: no package set '$set' (sets: run, deb, test-build, test, debian-root)" >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Waits for other installs on this machine rather than failing on apt's lock.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
