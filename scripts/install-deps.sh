#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Cubiscope need, when any of
# them is missing. Runs apt-get as root, or through sudo.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libxcb1-dev git clang-format
  # the toolkit's Wayland platform, so that Wayland desktops run the program natively
  qt6-wayland
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev libgif-dev
  # end-to-end tests under a real X server, and the fonts the windows are laid out for
  xvfb xauth xdotool x11-apps x11-utils imagemagick fonts-dejavu-core fonts-liberation2
  # end-to-end tests under real window managers, one with a task bar, and on a Wayland
  # compositor
  openbox icewm weston
  # end-to-end tests of the window's placement: a tiling window manager with its bar, RandR
  # monitors, and window commands
  i3-wm i3status wmctrl x11-xserver-utils
  # the benchmarks' probes, which read the screen and press through XTest
  libx11-dev libxtst-dev
  # checks of the installed desktop entry and metainfo
  desktop-file-utils appstream
)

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
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
