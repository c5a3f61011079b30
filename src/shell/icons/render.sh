#!/usr/bin/env bash
# Renders the fallback icons from their SVG sources into the PNG files that the
# resource file lists (Qt reads PNG without its SVG module). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg; do
  name=${svg%.svg}
  for size in 16 32; do
    convert -background none -density 384 "$svg" -resize ${size}x${size} -depth 8 \
      -define png:exclude-chunks=date,time "$name-$size.png"
  done
done
