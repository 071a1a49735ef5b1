#!/usr/bin/env bash
# Draws the toolbar, program and message-bar images of Ulka Viewer with ImageMagick.
# The PNGs are committed; run this again only after changing a drawing here.
set -euo pipefail
cd "$(dirname "$0")"

icon() {  # name, then -draw primitives on a transparent 16x16 canvas
  local name=$1; shift
  convert -size 16x16 xc:none "$@" "PNG32:$name.png"
}

# File commands
icon open       -fill '#e8b84a' -stroke '#8a6414' -draw 'polygon 1,4 6,4 7,5 14,5 14,13 1,13' \
                -fill '#f7d77f' -draw 'polygon 3,8 15,8 13,13 1,13'
icon saveas     -fill '#3c6db4' -stroke '#1d3d6e' -draw 'rectangle 1,1 14,14' \
                -fill white -stroke none -draw 'rectangle 4,2 11,6' -fill '#9bb5dc' -draw 'rectangle 4,9 11,14'
icon delete     -stroke '#c0281e' -strokewidth 3 -draw 'line 3,3 12,12' -draw 'line 12,3 3,12'
icon print      -fill '#d8d8d8' -stroke '#505050' -draw 'rectangle 1,6 14,12' \
                -fill white -draw 'rectangle 4,1 11,6' -draw 'rectangle 4,10 11,15'
icon copy       -fill white -stroke '#505050' -draw 'rectangle 1,1 9,11' -draw 'rectangle 6,4 14,14' \
                -stroke '#7a7a7a' -draw 'line 8,7 12,7' -draw 'line 8,9 12,9' -draw 'line 8,11 12,11'
icon find       -fill none -stroke '#303030' -strokewidth 2 -draw 'circle 6,6 6,2' -draw 'line 9,9 14,14'
# Search
icon findnext   -fill '#2f7d32' -stroke none -draw 'polygon 4,2 12,8 4,14'
icon findprev   -fill '#2f7d32' -stroke none -draw 'polygon 12,2 4,8 12,14'
icon highlight  -fill '#ffe44d' -stroke none -draw 'rectangle 1,5 14,11' \
                -fill '#303030' -draw 'rectangle 3,7 12,8'
# Filters: a funnel with a sign
funnel=(-fill '#4a78c2' -stroke '#24477f' -draw 'polygon 1,1 14,1 9,7 9,14 6,12 6,7')
icon filterand  "${funnel[@]}" -fill none -stroke '#1a1a1a' -strokewidth 2 -draw 'polyline 10,15 12.5,9 15,15'
icon filteror   "${funnel[@]}" -stroke '#c06000' -strokewidth 2 -draw 'line 12,10 12,15' -draw 'line 10,12 15,12'
icon filternot  "${funnel[@]}" -stroke '#c0281e' -strokewidth 2 -draw 'line 10,12 15,12'
icon filterson  "${funnel[@]}" -stroke '#2f7d32' -strokewidth 2 -fill none -draw 'polyline 9,12 11,14 15,9'
icon filtersclear "${funnel[@]}" -stroke '#c0281e' -strokewidth 2 -draw 'line 10,10 15,15' -draw 'line 15,10 10,15'
icon filteroverview -fill white -stroke '#505050' -draw 'rectangle 1,1 14,14' \
                -stroke '#4a78c2' -draw 'line 3,4 12,4' -draw 'line 3,7 12,7' -draw 'line 3,10 12,10'
icon hide       -fill white -stroke '#505050' -draw 'rectangle 1,1 14,14' \
                -stroke '#202020' -draw 'line 3,4 12,4' -draw 'line 3,11 12,11'
icon blur       -fill white -stroke '#505050' -draw 'rectangle 1,1 14,14' \
                -stroke '#202020' -draw 'line 3,4 12,4' -draw 'line 3,11 12,11' \
                -stroke '#c0c0c0' -draw 'line 3,7 12,7'
# Follow
icon follow     -fill '#2f7d32' -stroke none -draw 'polygon 3,4 13,4 8,10' -draw 'rectangle 3,12 13,14'
icon followfile -fill white -stroke '#505050' -draw 'polygon 2,1 10,1 13,4 13,14 2,14' \
                -fill '#2f7d32' -stroke none -draw 'polygon 4,7 11,7 7.5,12'
icon gototime   -fill white -stroke '#505050' -draw 'circle 8,8 8,1' \
                -stroke '#2f7d32' -strokewidth 2 -draw 'line 8,8 8,4' -draw 'line 8,8 11,10'
icon update     -fill none -stroke '#2f7d32' -strokewidth 2 -draw 'arc 2,2 13,13 30,330' \
                -fill '#2f7d32' -stroke none -draw 'polygon 10,1 15,5 10,8'

# Program icon (128): a page with lines and a green follow arrow
convert -size 48x48 xc:none -fill white -stroke '#404040' -strokewidth 2 -draw 'polygon 6,3 32,3 42,13 42,45 6,45' \
        -stroke '#7090c0' -strokewidth 2 -draw 'line 11,14 32,14' -draw 'line 11,20 37,20' -draw 'line 11,26 30,26' \
        -fill '#2f9d32' -stroke none -draw 'polygon 18,30 38,30 28,42' PNG32:ulka.png

# Document icon (icon index 1): a note pad with a pencil
convert -size 48x48 xc:none -fill '#fff8d8' -stroke '#505050' -strokewidth 2 -draw 'rectangle 6,6 36,45' \
        -fill '#c0281e' -stroke none -draw 'rectangle 6,2 36,8' \
        -stroke '#7090c0' -strokewidth 2 -draw 'line 11,16 31,16' -draw 'line 11,23 31,23' -draw 'line 11,30 25,30' \
        -fill '#e8b84a' -stroke '#8a6414' -strokewidth 1 -draw 'polygon 40,14 46,20 28,38 22,32' \
        -fill '#303030' -stroke none -draw 'polygon 22,32 28,38 19,41' PNG32:ulka-document.png

# Message bar signs (230 orange, 313 green, 314 red): a circle bearing the letter i, 20x20
sign() {
  convert -size 20x20 xc:none -fill "$2" -stroke none -draw 'circle 10,10 10,1' \
          -fill white -draw 'circle 10,5.5 10,4' -draw 'rectangle 8.5,8 11.5,16' "PNG32:$1.png"
}
sign bar230 '#f08c1e'
sign bar313 '#2ea043'
sign bar314 '#d32f2f'
