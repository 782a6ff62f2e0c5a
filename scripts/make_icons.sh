#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders data/icons/bytemosaic.svg into the PNG sizes of the hicolor theme,
# as data/icons/bytemosaic-<size>.png. The PNGs are committed; run this again
# after changing the SVG.
#
# rsvg-convert (librsvg2-bin) is used when it is there. Without it ImageMagick
# draws the SVG's shapes itself: Debian's convert hands SVG to rsvg-convert as
# well, so it cannot read the file on its own. That path knows only the two
# kinds of element the icon is made of, and refuses anything else rather than
# leaving it out of the picture.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
svg=$root/data/icons/bytemosaic.svg
sizes=(16 32 48 64 128 256)
viewBox=64
# Drawn this many times larger without antialiasing and averaged down: every
# pixel then gets its true coverage, where ImageMagick's own antialiasing
# lets a rectangle bleed half a pixel past its edges.
supersample=8

# ImageMagick stamps the time into every PNG; without these the files would
# change on every run even when the picture does not.
pngOptions=(-strip -define "png:exclude-chunks=date,time" -depth 8)

svg_to_mvg() {
  awk -v file="$1" '
    function attr(name,   m) {
      if (match($0, " " name "=\"[^\"]*\"")) {
        m = substr($0, RSTART, RLENGTH)
        sub("^ " name "=\"", "", m)
        sub("\"$", "", m)
        return m
      }
      return ""
    }
    /<rect / {
      x = attr("x") + 0; y = attr("y") + 0
      r = attr("rx") + 0
      printf "fill \"%s\"\n", attr("fill")
      if (r > 0) {
        printf "roundrectangle %g,%g %g,%g %g,%g\n", x, y, x + attr("width"), y + attr("height"), r, r
      } else {
        printf "rectangle %g,%g %g,%g\n", x, y, x + attr("width"), y + attr("height")
      }
      next
    }
    /<polygon / {
      printf "fill \"%s\"\npolygon %s\n", attr("fill"), attr("points")
      next
    }
    /<(path|circle|ellipse|line|polyline|text|g|use|image)[ >]/ {
      printf "%s:%d: only <rect> and <polygon> can be drawn without rsvg-convert\n", file, NR > "/dev/stderr"
      failed = 1
    }
    END { exit failed }
  ' "$1"
}

render_with_imagemagick() {
  local size=$1 out=$2 mvg scale canvas
  mvg=$(svg_to_mvg "$svg")
  canvas=$((size * supersample))
  scale=$(awk -v c="$canvas" -v v="$viewBox" 'BEGIN { printf "%.6f", c / v }')
  # ImageMagick puts pixel centres on whole numbers; the half-pixel shift
  # puts them where SVG has them, at the middle of each pixel.
  convert -size "${canvas}x${canvas}" xc:none +antialias \
    -draw "affine $scale 0 0 $scale -0.5 -0.5 stroke none $mvg" \
    -scale "${size}x${size}" "${pngOptions[@]}" "PNG32:$out"
}

render_with_rsvg() {
  local size=$1 out=$2 tmp
  tmp=$(mktemp --suffix=.png)
  rsvg-convert --width="$size" --height="$size" --output="$tmp" "$svg"
  convert "$tmp" "${pngOptions[@]}" "PNG32:$out"
  rm -f "$tmp"
}

if command -v rsvg-convert >/dev/null; then
  renderer=render_with_rsvg
elif command -v convert >/dev/null; then
  renderer=render_with_imagemagick
else
  echo "make_icons: needs rsvg-convert (librsvg2-bin) or ImageMagick's convert" >&2
  exit 1
fi

for size in "${sizes[@]}"; do
  out=$root/data/icons/bytemosaic-$size.png
  "$renderer" "$size" "$out"
  echo "make_icons: $out"
done
