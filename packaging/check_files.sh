#!/bin/sh
# Checks what a desktop finds in an installed tree: the program, its desktop entry, its icons, its
# AppStream metainfo, its manual page and the examples picture.
# Usage: check_files.sh PREFIX EXEC APP_ID DESKTOP_ID ICON_NAME WORK_DIR
#   PREFIX  where the tree's bin/ and share/ are (an installation prefix, or the usr/ of an
#           unpacked package)
#   EXEC    what the desktop entry's Exec line must say
set -eu
prefix=$1 exec_line=$2 app_id=$3 desktop_id=$4 icon=$5 work=$6
magick="$(dirname "$0")/../scripts/magick.sh"

mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -x "$prefix/bin/cubiscope" ] || fail "bin/cubiscope is missing or not executable"
gif="$prefix/share/cubiscope/CubiscopeExamples.gif"
[ "$(head -c 4 "$gif" 2>/dev/null)" = "GIF8" ] || fail "share/cubiscope/CubiscopeExamples.gif is missing or no GIF"
[ -f "$prefix/share/man/man1/cubiscope.1" ] || [ -f "$prefix/share/man/man1/cubiscope.1.gz" ] ||
  fail "the manual page share/man/man1/cubiscope.1 is missing"

entry="$prefix/share/applications/$desktop_id"
if [ ! -f "$entry" ]; then
  fail "share/applications/$desktop_id is missing"
else
  grep -qxF "Exec=$exec_line" "$entry" || fail "the entry's Exec line is not Exec=$exec_line"
  grep -qxF "Icon=$icon" "$entry" || fail "the entry's Icon is not $icon"
  grep -qxF "Name=Cubiscope" "$entry" || fail "the entry's Name is not Cubiscope"
  grep -qxF "Categories=Graphics;2DGraphics;" "$entry" || fail "the entry's Categories differ"
  if ! command -v desktop-file-validate > /dev/null; then
    fail "desktop-file-validate is not installed (desktop-file-utils): the entry cannot be validated"
  elif ! out=$(desktop-file-validate "$entry" 2>&1); then
    fail "desktop-file-validate: $out"
  else
    [ -z "$out" ] || echo "desktop-file-validate says: $out"
  fi
fi

# Each size is the 32 × 32 icon with every pixel made a square block.
icons="$prefix/share/icons/hicolor"
small="$icons/32x32/apps/$icon.png"
[ -f "$small" ] || fail "the 32x32 icon is missing"
for factor in 2 4 8; do
  size=$((32 * factor))
  large="$icons/${size}x${size}/apps/$icon.png"
  if [ ! -f "$large" ]; then
    fail "the ${size}x${size} icon is missing"
  elif [ -f "$small" ]; then
    if ! "$magick" "$small" -scale "$((100 * factor))%" "RGBA:$work/expected.rgba" ||
      ! "$magick" "$large" "RGBA:$work/actual.rgba"; then
      fail "ImageMagick could not read the icons"
    elif [ "$(wc -c < "$work/actual.rgba")" -ne $((size * size * 4)) ]; then
      fail "the ${size}x${size} icon is not ${size} x ${size} pixels"
    elif ! cmp -s "$work/expected.rgba" "$work/actual.rgba"; then
      fail "the ${size}x${size} icon is not the 32x32 one scaled by $factor"
    fi
  fi
done

metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
if [ ! -f "$metainfo" ]; then
  fail "share/metainfo/$app_id.metainfo.xml is missing"
elif ! command -v appstreamcli > /dev/null; then
  fail "appstreamcli is not installed (appstream): the metainfo cannot be validated"
else
  # The project has no public address, so the metainfo names no homepage. AppStream 1.0 asks for
  # one (a warning): that one question is made information where it is asked, and no other.
  override=
  if appstreamcli validate --pedantic --no-net "$metainfo" 2>&1 | grep -q url-homepage-missing; then
    override=--override=url-homepage-missing=info
  fi
  # Errors and warnings fail; information and pedantic hints are shown.
  for command in validate validate-tree; do
    target=$metainfo
    [ "$command" = validate ] || target=$prefix
    if ! out=$(appstreamcli "$command" --pedantic --no-net $override "$target" 2>&1) ||
      printf '%s\n' "$out" | grep -q '^ *[EW]:'; then
      fail "appstreamcli $command: $out"
    else
      printf '%s\n' "$out" | grep '^ *[IP]:' | sed "s/^ */appstreamcli $command says: /" || true
    fi
  done
fi

[ "$failures" -eq 0 ]
