#!/bin/sh
# Draws the vectoriser's test shapes with cairo (through rsvg-convert) at
# 150, 300 and 600 dpi and writes them as bilevel PBM files beside this
# script. Sizes are given for 300 dpi and scaled; strokes stay at least 2 px.
# Needs rsvg-convert and ImageMagick's convert.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

draw() { # name dpi width height body [blur]; {v} scales v, {v|m} keeps it at least m;
          # blur: the Gaussian sigma in 300-dpi pixels applied before the threshold
    name=$1 dpi=$2 body=$5 blur=${6:-0}
    s=$(echo "$dpi" | awk '{print $1 / 300}')
    w=$(echo "$s $3" | awk '{printf "%d", $2 * $1}')
    h=$(echo "$s $4" | awk '{printf "%d", $2 * $1}')
    svg=$(echo "$body" | awk -v s="$s" '{
        out = ""
        while (match($0, /\{[-0-9.]+(\|[0-9.]+)?\}/)) {
            token = substr($0, RSTART + 1, RLENGTH - 2)
            n = split(token, part, "|")
            v = part[1] * s
            if (n == 2 && v < part[2]) v = part[2]
            out = out substr($0, 1, RSTART - 1) v
            $0 = substr($0, RSTART + RLENGTH)
        }
        print out $0
    }')
    cat > "$tmp/$name.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="$w" height="$h" viewBox="0 0 $w $h">
<rect width="$w" height="$h" fill="white"/>
$svg
</svg>
SVG
    rsvg-convert -o "$tmp/$name.png" "$tmp/$name.svg"
    sigma=$(echo "$s $blur" | awk '{print $1 * $2}')
    if [ "$blur" = 0 ]; then
        convert "$tmp/$name.png" -colorspace Gray -threshold 50% "$here/$name-$dpi.pbm"
    else
        convert "$tmp/$name.png" -colorspace Gray -blur "0x$sigma" -threshold 50% "$here/$name-$dpi.pbm"
    fi
}

for dpi in 150 300 600; do
    # a 3 x 120 bar
    draw bar $dpi 160 80 '<rect x="{20}" y="{40}" width="{120}" height="{3|2}" fill="black"/>'
    # a filled wedge from 1 to 12 px over 100 px, wide end on the right
    draw wedge $dpi 140 80 '<polygon points="{20},{40} {120},{34} {120},{46} {20},{41}" fill="black"/>'
    # the same wedge blurred as a scan blurs it: its thin tip fades away
    draw wedge-blurred $dpi 140 80 '<polygon points="{20},{40} {120},{34} {120},{46} {20},{41}" fill="black"/>' 1.5
    # a slanted 2-px line with round caps from (20, 20) to (120, 60)
    draw slant $dpi 140 80 '<line x1="{20}" y1="{20}" x2="{120}" y2="{60}" stroke="black" stroke-width="{2|2}" stroke-linecap="round"/>'
    # a hexagon of 3-px, 60-px sides
    draw hexagon $dpi 160 200 '<polygon points="{140},{100} {110},{151.96} {50},{151.96} {20},{100} {50},{48.04} {110},{48.04}" fill="none" stroke="black" stroke-width="{3|2}" stroke-linejoin="miter"/>'
    # a 120-px bar with a 60-px stem from its middle
    draw tee $dpi 160 120 '<rect x="{20}" y="{40}" width="{120}" height="{3|2}" fill="black"/><rect x="{78.5}" y="{40}" width="{3|2}" height="{63}" fill="black"/>'
    # a wedge whose tip ends on a bond: at low resolution the thin tip drops
    # below the threshold and leaves a gap between the two
    draw wedge-tip $dpi 140 80 '<rect x="{20}" y="{59.5}" width="{100}" height="{3|2}" fill="black"/><polygon points="{70},{61} {57.7},{4.13} {46.3},{7.87}" fill="black"/>'
    # a short stout wedge, as a bond shortened by a label is drawn: 30 px
    # long, 11 px wide, 21 degrees between its sides
    draw wedge-stout $dpi 120 100 '<polygon points="{60},{50} {90},{44.5} {90},{55.5}" fill="black"/>'
    # a wedge in a chain, as a drawing of 60-px bonds gives it: 8 px wide,
    # its tip and its wide end each shared with two 1.5-px bonds. At 150 dpi
    # the bonds are one pixel wide and the wedge's width grows by little
    # more than a pixel a third.
    draw wedge-chain $dpi 200 220 '<g stroke="black" stroke-width="{1.5|1}"><line x1="{71}" y1="{110}" x2="{19}" y2="{140}"/><line x1="{71}" y1="{110}" x2="{71}" y2="{50}"/><line x1="{123}" y1="{140}" x2="{175}" y2="{110}"/><line x1="{123}" y1="{140}" x2="{123}" y2="{200}"/></g><polygon points="{71},{110} {121},{143.46} {125},{136.54}" fill="black"/>'
    # a wedge alone in its component, as between two labels: 52 px long,
    # from its tip to 9 px wide; at 150 dpi it scores as a line
    draw wedge-lone $dpi 100 80 '<polygon points="{20},{40} {72},{35.5} {72},{44.5}" fill="black"/>'
    # a thin wedge alone, 44 px long and 9 px wide, beside two long bonds of
    # 2 px: at 150 dpi the bonds are one pixel wide and the wedge measures
    # a pixel wide from its contour too
    draw wedge-thin $dpi 160 120 '<polygon points="{40},{100} {38.96},{55.94} {30.04},{57.06}" fill="black"/><g stroke="black" stroke-width="{2|1}"><line x1="{60}" y1="{20}" x2="{112}" y2="{50}"/><line x1="{60}" y1="{100}" x2="{112}" y2="{70}"/></g>'
    # a slanted wedge alone, 44.7 px long and 9 px wide, as one ending short
    # of a label: at 150 dpi its ink stops two pixels and more short of the
    # tip, where the tip thins below half a pixel
    draw wedge-slant $dpi 100 100 '<polygon points="{40},{80} {64.02},{42.01} {55.98},{37.99}" fill="black"/>'
    # a broad wedge from a ring atom, as patent drawings give a methyl: 63 px
    # long, from 3 px wide at its blunt tip to 14 px, the tip shared with two
    # 3-px bonds; the borders' lines meet some 17 px beyond the junction
    draw wedge-junction $dpi 150 160 '<g stroke="black" stroke-width="{3|2}"><line x1="{71}" y1="{72}" x2="{54}" y2="{136}"/><line x1="{71}" y1="{72}" x2="{122}" y2="{59}"/></g><polygon points="{72.05},{70.93} {30.89},{23} {21.11},{33} {69.95},{73.07}" fill="black"/>'
    # a short stout wedge alone, 24.2 px long and 8.8 px wide: at 150 dpi it
    # is under four times as long as wide and scores as a line
    draw wedge-short $dpi 60 80 '<polygon points="{30.5},{60.5} {24.5},{36.68} {16.5},{40.32}" fill="black"/>'
    # a 60-px bond of 2 px running straight into the middle stroke of a
    # triple bond, its outer strokes 9 px either side: one vector through
    # both, and the outer strokes within a tenth of its length
    draw line-triple $dpi 160 100 '<g stroke="black" stroke-width="{2|1}"><line x1="{20}" y1="{50}" x2="{140}" y2="{50}"/><line x1="{80}" y1="{41}" x2="{140}" y2="{41}"/><line x1="{80}" y1="{59}" x2="{140}" y2="{59}"/></g>'
    # a wavy bond as drawings give it: seven half circles of 8.57 px on a
    # 60-px axis from (20, 60) turned 30 degrees up, stroked 2 px wide
    draw wave $dpi 100 100 '<path transform="rotate(-30 {20} {60})" d="M{20},{60} a{4.29},{4.29} 0 0 0 {8.57},0 a{4.29},{4.29} 0 0 1 {8.57},0 a{4.29},{4.29} 0 0 0 {8.57},0 a{4.29},{4.29} 0 0 1 {8.57},0 a{4.29},{4.29} 0 0 0 {8.57},0 a{4.29},{4.29} 0 0 1 {8.57},0 a{4.29},{4.29} 0 0 0 {8.57},0" fill="none" stroke="black" stroke-width="{2|2}"/>'
    # a cage of ten atoms drawn flat, 60-px bonds of 2 px: one long bond
    # passes over a short one without a gap, and a ring bond on the right
    # meets a bond from the left at its lower end
    draw cage $dpi 170 220 '<g stroke="black" stroke-width="{2|1}" stroke-linecap="round"><line x1="{30.7}" y1="{106.8}" x2="{81.1}" y2="{139.6}"/><line x1="{81.1}" y1="{139.6}" x2="{134.6}" y2="{112.3}"/><line x1="{134.6}" y1="{112.3}" x2="{137.8}" y2="{52.3}"/><line x1="{137.8}" y1="{52.3}" x2="{87.4}" y2="{19.6}"/><line x1="{87.4}" y1="{19.6}" x2="{33.9}" y2="{46.9}"/><line x1="{87.4}" y1="{19.6}" x2="{50.6}" y2="{146.1}"/><line x1="{50.6}" y1="{146.1}" x2="{77.9}" y2="{199.6}"/><line x1="{77.9}" y1="{199.6}" x2="{27.5}" y2="{166.8}"/><line x1="{77.9}" y1="{199.6}" x2="{131.4}" y2="{172.3}"/><line x1="{33.9}" y1="{46.9}" x2="{30.7}" y2="{106.8}"/><line x1="{27.5}" y1="{166.8}" x2="{30.7}" y2="{106.8}"/><line x1="{131.4}" y1="{172.3}" x2="{134.6}" y2="{112.3}"/></g>'
    # a 3 x 3 dot
    draw dot $dpi 40 40 '<rect x="{20}" y="{20}" width="{3|2}" height="{3|2}" fill="black"/>'
    # an arrow: 3-px shaft of 300 px, filled head 30 long and 24 wide
    draw arrow $dpi 370 80 '<rect x="{20}" y="{38.5}" width="{300}" height="{3|2}" fill="black"/><polygon points="{320},{28} {350},{40} {320},{52}" fill="black"/>'
done
