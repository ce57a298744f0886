#!/usr/bin/env bash
# Draws the program's icons and bitmaps into resources/images with ImageMagick (development time; the
# results are committed). Run from anywhere: bash tools/draw_resources.sh
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/resources/images"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
font=DejaVu-Sans-Bold

# Icon 128, the program: a processor package with pins and a green leaf of saving.
for s in 16 32 48; do
  m=$((s / 8)); e=$((s - 1 - s / 8))
  convert -size ${s}x${s} xc:none \
    -stroke '#7a7a7a' -strokewidth $((s / 16 + 1)) \
    -draw "line $((s*3/10)),0 $((s*3/10)),$((s-1))" -draw "line $((s*7/10)),0 $((s*7/10)),$((s-1))" \
    -draw "line 0,$((s*3/10)) $((s-1)),$((s*3/10))" -draw "line 0,$((s*7/10)) $((s-1)),$((s*7/10))" \
    -stroke '#1b3f8b' -strokewidth 1 -fill '#2f6bd8' -draw "roundrectangle $m,$m $e,$e $((s/10+1)),$((s/10+1))" \
    -stroke none -fill '#3cc43c' -draw "ellipse $((s/2)),$((s/2)) $((s/5)),$((s/8)) 0,360" \
    -fill '#e8ffe8' -draw "line $((s*3/10)),$((s/2)) $((s*7/10)),$((s/2))" \
    PNG32:"$tmp/app$s.png"
done
convert "$tmp/app16.png" "$tmp/app32.png" "$tmp/app48.png" "$out/Tarnwick.ico"

# Icon 145, the status banner: a blue disc with a white "i".
for s in 16 32; do
  convert -size ${s}x${s} xc:none -fill '#2a62c9' -stroke '#173d85' -draw "circle $((s/2)),$((s/2)) $((s/2)),1" \
    -stroke none -fill white -font $font -pointsize $((s * 3 / 4)) -gravity center -annotate +0+0 'i' \
    PNG32:"$tmp/info$s.png"
done
convert "$tmp/info16.png" "$tmp/info32.png" "$out/Status.ico"

# Icon 139, the warning of the questions: a yellow triangle with a black "!".
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#f7c400' -stroke '#8a6a00' \
    -draw "polygon $((s/2)),1 $((s-1)),$((s-2)) 0,$((s-2))" \
    -stroke none -fill black -font $font -pointsize $((s * 5 / 8)) -gravity center -annotate +0+$((s/10)) '!' \
    PNG32:"$tmp/warn$s.png"
done
convert "$tmp/warn16.png" "$tmp/warn32.png" "$tmp/warn48.png" "$out/Warning.ico"

# Icon 154, the Overview's power monitor row: a dark screen with a green load line and a blue bar.
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#20324a' -stroke '#5f7594' -strokewidth 1 \
    -draw "roundrectangle 1,$((s/8)) $((s-2)),$((s-2-s/8)) $((s/10+1)),$((s/10+1))" \
    -stroke '#46d35a' -strokewidth $((s/16+1)) -fill none \
    -draw "polyline $((s/6)),$((s*5/8)) $((s*3/8)),$((s*3/8)) $((s/2)),$((s*9/16)) $((s*5/8)),$((s/4)) $((s*5/6)),$((s*7/16))" \
    PNG32:"$tmp/monitor$s.png"
done
convert "$tmp/monitor16.png" "$tmp/monitor32.png" "$tmp/monitor48.png" "$out/PowerMonitor.ico"

# Icon 156, the manual configuration row: three sliders with blue knobs.
for s in 16 32 48; do
  k=$((s/8+1))
  convert -size ${s}x${s} xc:none -stroke '#7a7a7a' -strokewidth $((s/16+1)) \
    -draw "line $((s/4)),$((s/8)) $((s/4)),$((s-1-s/8))" -draw "line $((s/2)),$((s/8)) $((s/2)),$((s-1-s/8))" \
    -draw "line $((s*3/4)),$((s/8)) $((s*3/4)),$((s-1-s/8))" \
    -stroke '#173d85' -strokewidth 1 -fill '#3f7fe0' \
    -draw "rectangle $((s/4-k)),$((s*5/8-k/2)) $((s/4+k)),$((s*5/8+k/2))" \
    -draw "rectangle $((s/2-k)),$((s*5/16-k/2)) $((s/2+k)),$((s*5/16+k/2))" \
    -draw "rectangle $((s*3/4-k)),$((s*3/4-k/2)) $((s*3/4+k)),$((s*3/4+k/2))" \
    PNG32:"$tmp/configure$s.png"
done
convert "$tmp/configure16.png" "$tmp/configure32.png" "$tmp/configure48.png" "$out/Configure.ico"

# Icon 186, the restore-defaults row: an orange arrow turning back on itself.
for s in 16 32 48; do
  r=$((s*3/8)); c=$((s/2))
  convert -size ${s}x${s} xc:none -stroke '#d9731a' -strokewidth $((s/8+1)) -fill none \
    -draw "arc $((c-r)),$((c-r)) $((c+r)),$((c+r)) 200,500" \
    -stroke none -fill '#d9731a' \
    -draw "polygon $((c-r-s/6)),$((c-s/16)) $((c-r+s/6)),$((c-s/16)) $((c-r)),$((c+s/5))" \
    PNG32:"$tmp/restore$s.png"
done
convert "$tmp/restore16.png" "$tmp/restore32.png" "$tmp/restore48.png" "$out/Restore.ico"

# Bitmap 130, the logo band across the top of the main window (491 × 48 dialog units), drawn wider than the
# window so that it still covers the band when the window widens for its navigation captions.
convert -size 800x78 gradient:'#1d3f7a'-'#3f86d8' -rotate 0 \
  \( -size 800x78 gradient:'#1d3f7a'-'#4a90e2' -rotate 90 -resize 800x78! \) -compose over -composite \
  -fill white -font $font -pointsize 34 -gravity west -annotate +24+0 'Tarnwick' \
  -fill '#cfe3ff' -font DejaVu-Sans -pointsize 13 -gravity west -annotate +210+6 'processor power control' \
  -type TrueColor BMP3:"$out/Logo.bmp"

# Bitmaps 166 and 167, the command-link arrows: 14 × 14 green arrows on magenta (made transparent).
arrow="polygon 2,5 7,5 7,1 13,7 7,13 7,9 2,9"
# Drawn without antialiasing: an edge pixel that blends green into magenta would not be transparent.
convert -size 14x14 xc:'#ff00ff' +antialias -fill '#2e9b2e' -stroke '#1f6e1f' -draw "$arrow" -type TrueColor \
  BMP3:"$out/Arrow.bmp"
convert -size 14x14 xc:'#ff00ff' +antialias -fill '#4fdc4f' -stroke '#2a8f2a' -draw "$arrow" -type TrueColor \
  BMP3:"$out/ArrowHot.bmp"
# Icon 164, the voltage tests' header: a blue processor package with a yellow lightning bolt.
for s in 16 32 48; do
  m=$((s / 8)); e=$((s - 1 - s / 8))
  convert -size ${s}x${s} xc:none \
    -stroke '#1b3f8b' -strokewidth 1 -fill '#2f6bd8' -draw "roundrectangle $m,$m $e,$e $((s/10+1)),$((s/10+1))" \
    -stroke '#8a6a00' -fill '#ffd21f' \
    -draw "polygon $((s*11/20)),$((s/8)) $((s*5/16)),$((s*9/16)) $((s/2)),$((s*9/16)) $((s*7/16)),$((s*7/8)) $((s*11/16)),$((s*7/16)) $((s/2)),$((s*7/16))" \
    PNG32:"$tmp/volt$s.png"
done
convert "$tmp/volt16.png" "$tmp/volt32.png" "$tmp/volt48.png" "$out/Voltage.ico"

# Icon 138, a finished voltage optimization: a green disc with a white tick.
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#2e9b2e' -stroke '#1f6e1f' -draw "circle $((s/2)),$((s/2)) $((s/2)),1" \
    -stroke white -strokewidth $((s / 10 + 1)) -fill none \
    -draw "polyline $((s*5/16)),$((s/2)) $((s*7/16)),$((s*21/32)) $((s*11/16)),$((s*11/32))" \
    PNG32:"$tmp/done$s.png"
done
convert "$tmp/done16.png" "$tmp/done32.png" "$tmp/done48.png" "$out/Finished.ico"

# Icon 159, the wizards: a green leaf over a blue disc.
for s in 16 32 48; do
  convert -size ${s}x${s} xc:none -fill '#2f6bd8' -stroke '#1b3f8b' -draw "circle $((s/2)),$((s/2)) $((s/2)),1" \
    -stroke '#1f6e1f' -fill '#4fdc4f' -draw "ellipse $((s/2)),$((s/2)) $((s*5/16)),$((s/6)) 0,360" \
    -stroke '#1f6e1f' -draw "line $((s/4)),$((s*3/4)) $((s*3/4)),$((s/4))" \
    PNG32:"$tmp/wizard$s.png"
done
convert "$tmp/wizard16.png" "$tmp/wizard32.png" "$tmp/wizard48.png" "$out/Wizard.ico"

# Icon 134, the power optimization wizard's power policies: a speed dial, green on the slow side and red on
# the fast side, with its needle turned towards the green.
# point CENTRE RADIUS DEGREES: "x,y" on a circle (0 degrees to the right, clockwise, as the screen runs).
point() { awk -v c="$1" -v r="$2" -v a="$3" 'BEGIN { p = 3.14159265 / 180; printf "%.1f,%.1f", c + r * cos(a * p), c + r * sin(a * p) }'; }
for s in 16 32 48; do
  c=$((s/2)); R=$((s*7/16)); r=$((s/4))
  wedges=()
  for part in '#3cb043 150 240' '#f2b01e 240 300' '#d9381e 300 390'; do
    read -r colour from to <<<"$part"
    wedges+=(-fill "$colour" -draw "path 'M $c,$c L $(point $c $R $from) A $R,$R 0 0,1 $(point $c $R $to) Z'")
  done
  convert -size ${s}x${s} xc:none -fill '#f4f7fc' -stroke '#1b3f8b' -strokewidth 1 -draw "circle $c,$c $c,0.5" \
    -stroke none "${wedges[@]}" -fill '#f4f7fc' -draw "circle $c,$c $((c+r)),$c" \
    -stroke '#333333' -strokewidth $((s/16+1)) -draw "line $c,$c $(point $c $((R-1)) 200)" \
    -stroke none -fill '#333333' -draw "circle $c,$c $((c+s/12+1)),$c" \
    PNG32:"$tmp/policy$s.png"
done
convert "$tmp/policy16.png" "$tmp/policy32.png" "$tmp/policy48.png" "$out/PowerPolicy.ico"
echo "images written to $out"

# Icons 147 and 148, the Profiles pages' power sources: a green battery lying on its side, and a mains
# plug with its cord.
for s in 16 32; do
  convert -size ${s}x${s} xc:none -stroke '#2f4f2f' -strokewidth 1 -fill '#e8f5e8' \
    -draw "rectangle 1,$((s*5/16)) $((s-4)),$((s*11/16))" \
    -fill '#2f4f2f' -draw "rectangle $((s-3)),$((s*7/16)) $((s-2)),$((s*9/16))" \
    -stroke none -fill '#3cc43c' -draw "rectangle 3,$((s*5/16+2)) $((s*5/8)),$((s*11/16-2))" \
    PNG32:"$tmp/battery$s.png"
  convert -size ${s}x${s} xc:none -stroke '#555555' -strokewidth $((s/16+1)) -fill none \
    -draw "line $((s*3/8)),1 $((s*3/8)),$((s/4))" -draw "line $((s*5/8)),1 $((s*5/8)),$((s/4))" \
    -stroke '#1b3f8b' -strokewidth 1 -fill '#3f7fe0' -draw "roundrectangle $((s/4)),$((s/4)) $((s*3/4)),$((s*5/8)) 2,2" \
    -stroke '#333333' -strokewidth $((s/16+1)) -draw "line $((s/2)),$((s*5/8)) $((s/2)),$((s-1))" \
    PNG32:"$tmp/plug$s.png"
done
convert "$tmp/battery16.png" "$tmp/battery32.png" "$out/Battery.ico"
convert "$tmp/plug16.png" "$tmp/plug32.png" "$out/AcPower.ico"

# Bitmaps 150, 151 and 153, the speed policies' ratings on the profile pages: five small blocks on white,
# five, three or one of them filled green (high, medium, low).
for level in 5:RatingHigh 3:RatingMedium 1:RatingLow; do
  filled=${level%%:*}; name=${level#*:}
  blocks=()
  for i in 0 1 2 3 4; do
    x=$((i * 10))
    if [ $i -lt $filled ]; then colour='#3cb043'; else colour='#d8dde3'; fi
    blocks+=(-fill "$colour" -stroke '#7a8a99' -draw "rectangle $x,1 $((x + 7)),9")
  done
  convert -size 48x11 xc:white +antialias "${blocks[@]}" -type TrueColor BMP3:"$out/$name.bmp"
done
