#!/bin/sh
# ImageMagick's command line, version 7 (`magick`, Debian 13) or 6 (`convert-im6.q16`, Debian
# 12): the scripts and tests call ImageMagick through this, with arguments that both versions
# take alike. Fails, saying so, where neither is installed.
for program in magick convert-im6.q16 convert; do
  if command -v "$program" > /dev/null 2>&1; then
    exec "$program" "$@"
  fi
done
echo "$0: ImageMagick is not installed (package imagemagick)" >&2
exit 127
