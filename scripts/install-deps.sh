#!/usr/bin/env bash
# Installs the Debian 12 packages of the named sets, those of them that are missing, as root or
# through sudo:
#   run   building and running the program (`make run`)
#   deb   building the Debian package, beside the run set (`make deb`)
#   test  the tests and benchmarks, beside the two sets above (`make test`)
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

test=(
  git                # lists the sources to check and to package
  clang-format       # the formatting check
  libgtest-dev       # the core, widget and end-to-end tests
  libgmock-dev
  libbenchmark-dev   # the benchmarks
  clang              # the fuzz target, with libFuzzer
  libclang-rt-14-dev
  xvfb               # end-to-end tests under a real X server
  xauth
  xdotool            # presses keys and the pointer there
  x11-apps           # reads the screen back (xwd)
  x11-utils          # xwininfo, xprop
  imagemagick        # converts screenshots
  openbox            # end-to-end tests under real window managers
  icewm              #   one with a task bar
  weston             # end-to-end tests on a Wayland compositor
  libx11-dev         # the benchmarks' probes, which read the screen
  libxtst-dev        #   and press through XTest
  desktop-file-utils # checks the installed desktop entry
  appstream          # checks the installed metainfo
  lintian            # checks the Debian package
  at-spi2-core       # the screen-reader test: the accessibility bus,
  dbus-x11           #   a session bus for it,
  python3-pyatspi    #   and the AT-SPI bindings that read the tree
  gir1.2-atspi-2.0
  e2fsprogs          # the file writer's tests save on an ext4 file system of their own
  i3-wm              # the placement tests: a tiling window manager
  i3status           #   with its bar,
  x11-xserver-utils  #   monitors made with xrandr --setmonitor,
  wmctrl             #   and window commands
  tint2              #   a dock added beside i3's bar
  mutter             #   GNOME's window manager, on X11
  sway               # the tiling Wayland compositor, headless, with its bar,
  xwayland           #   X programs on it,
  grim               #   its screenshots,
  libwayland-dev     #   and clicks through its virtual pointer
)

if [ $# -eq 0 ]; then
  echo "Usage: $0 SET...   (sets: run, deb, test)" >&2
  exit 2
fi
packages=()
for set in "$@"; do
  case "$set" in
    run) packages+=("${run[@]}") ;;
    deb) packages+=("${deb[@]}") ;;
    test) packages+=("${test[@]}") ;;
    *)
      echo "$0: no package set '$set' (sets: run, deb, test)" >&2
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
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
"${apt[@]}" update -qq
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"
