# Sourced by scripts/test.sh after tests/wine/device_loss_checks.sh, whose d3d9.dll it commands: what Windows'
# compositor would show of the overlay, read from its back buffer at a Present over the simulated game in a
# match. The compositor blends the back buffer over the game by its alpha, so the check reads the alpha that
# Wine, having no compositor, never shows: 0 wherever the overlay is cleared, above 0 where a line's glyphs
# are, and at the most opaque of those the line's own colour. Colours where alpha is 0 are not looked at:
# the compositor adds nothing of them.
#
# A glyph's alpha is blended by its own alpha like its colour, so the back buffer holds its coverage squared,
# and the colour times its coverage. Wine's glyphs of this font cover at most about two thirds of a pixel
# (measured: alpha peaks of 86 to 112 a line), so none comes near full alpha: the most opaque are taken to
# be those within three quarters of the line's peak, and a line at full alpha peaks at a quarter (64) or
# more, where one at half alpha would peak near a quarter of that.
#
# A line's box is 500 x 100 from its top (50, 100, 150, 200 at 96 DPI), so the boxes overlap; each line is
# judged in its band, from its top to the next line's top (the last to its box's bottom, 300), where the
# other lines' boxes hold nothing: the glyphs are 13 pixels tall. The bands start at the overlay's left edge,
# one pixel left of the boxes: measured, Wine's D3DX draws the first glyph of each line into that column
# instead of clipping it at the box.

# The lines top to bottom: name, then the colour it is drawn in, red green blue.
ALPHA_LINES=("green 0 255 0" "blue 0 0 255" "red 255 0 0" "spring 0 224 128")
ALPHA_BAND_TOPS=(50 100 150 200 300)
ALPHA_BANDS_RIGHT=500 # the last column of the boxes, from left 1 and 500 wide

# Pixels with alpha above 0 outside the bands (the lines' boxes): "0", or "N within WxH+X+Y", the rectangle
# that holds them.
alpha_outside_bands() {
    local found
    found=$(convert "$1" -alpha extract -fill black \
        -draw "rectangle 0,${ALPHA_BAND_TOPS[0]} $ALPHA_BANDS_RIGHT,$((ALPHA_BAND_TOPS[4] - 1))" -threshold 0 \
        -format '%[fx:round(mean*w*h)] within %@' info: 2>/dev/null)
    found=${found%% within 0x0+*}
    echo "${found:-no image read from $1}"
}

# What each band holds, one line per band: "glyphs=G peak=P opaque=O unlike=U first=R,G,B,A". G counts the
# pixels with alpha above 0, P is their highest alpha, O counts the most opaque of them (alpha at least three
# quarters of P), U those of the O whose colour is not the line's (R,G,B,A the first such pixel). The
# back buffer holds the colour multiplied by the glyph's coverage, so a pixel is the line's colour when,
# scaled up to the colour's brightest channel, every channel lies within 20 levels of the colour's.
alpha_bands() {
    local png=$1 top=${ALPHA_BAND_TOPS[0]} bottom=${ALPHA_BAND_TOPS[4]}
    convert "$png" -crop "$((ALPHA_BANDS_RIGHT + 1))x$((bottom - top))+0+$top" +repage -depth 8 rgba:- |
        od -An -v -tu1 -w4 |
        awk -v width="$((ALPHA_BANDS_RIGHT + 1))" -v top="$top" -v tops="${ALPHA_BAND_TOPS[*]}" \
            -v colours="$(printf '%s;' "${ALPHA_LINES[@]}")" '
            BEGIN {
                bands = split(tops, edge, " ") - 1
                split(colours, line, ";")
                for (b = 1; b <= bands; b++) {
                    split(line[b], part, " ")
                    for (i = 1; i <= 3; i++) colour[b, i] = part[i + 1]
                }
            }
            $4 > 0 {
                y = top + int((NR - 1) / width)
                for (b = 1; y >= edge[b + 1]; b++);
                n = ++glyphs[b]
                pixel[b, n] = $1 "," $2 "," $3 "," $4
                if ($4 > peak[b]) peak[b] = $4
            }
            function brightest(r, g, b) { return r > g ? (r > b ? r : b) : (g > b ? g : b) }
            function unlike(b, p,    v, most, want, i, off) {
                split(p, v, ",")
                most = brightest(v[1], v[2], v[3])
                if (most == 0) return 1
                want = brightest(colour[b, 1], colour[b, 2], colour[b, 3])
                for (i = 1; i <= 3; i++) {
                    off = v[i] * want / most - colour[b, i]
                    if (off > 20 || off < -20) return 1
                }
                return 0
            }
            END {
                for (b = 1; b <= bands; b++) {
                    opaque = odd = 0
                    first = "-"
                    for (n = 1; n <= glyphs[b]; n++) {
                        split(pixel[b, n], v, ",")
                        if (v[4] * 4 < peak[b] * 3) continue
                        opaque++
                        if (unlike(b, pixel[b, n]) && odd++ == 0) first = pixel[b, n]
                    }
                    printf "glyphs=%d peak=%d opaque=%d unlike=%d first=%s\n", glyphs[b], peak[b], opaque, odd, first
                }
            }'
}

wine_checks_alpha() {
    step "Wine: the overlay's back buffer at a Present, as Windows' compositor blends it over the game"
    put_faults_d3d9_in_system_folder
    start_game gamesim/scenarios/midgame.txt
    start_program_with_faults
    attach_with_talent ""
    local png=$WORK/back-buffer.png from capture="no capture" left top right bottom
    rm -f "$png"
    # Every frame draws the four lines; a few shown first leave Direct3D's and the font's start behind.
    if [[ $(await_device_log 0 '^Present 0x00000000 other$' 3) == seen ]]; then
        from=$(device_log_lines)
        command_device "capture $(winpath "$png")"
        [[ $(await_device_log "$from" '^capture ') == seen ]] &&
            capture="$(tail -n +"$((from + 1))" "$DEVICE_LOG" | grep -m1 '^capture ' | cut -d' ' -f2-)"
    fi
    read -r left top right bottom <<<"$(drive rect VORUZA)"
    stop_started
    put_back_wine_d3d9
    # RESULT FORMAT WIDTHxHEIGHT; 21 is D3DFMT_A8R8G8B8.
    check "[alpha] the back buffer read at a Present is A8R8G8B8" seen "$capture" '^0x00000000 21 '
    check "[alpha] the saved back buffer is a PNG with alpha, the overlay's size" \
        seen "$(identify -format '%w %h %[channels]' "$png" 2>&1)" "^$((right - left)) $((bottom - top)) srgba$"
    check "[alpha] every pixel outside the four lines' boxes has alpha 0" seen "$(alpha_outside_bands "$png")" '^0$'
    local bands i name band
    bands=$(alpha_bands "$png")
    for i in "${!ALPHA_LINES[@]}"; do
        name=${ALPHA_LINES[i]%% *}
        band=$(sed -n "$((i + 1))p" <<<"$bands")
        # A line's glyphs cover a thousand pixels or more: a hundred are more than a few stray ones.
        check "[alpha] line $((i + 1)) ($name): glyphs with alpha above 0, the most opaque at a quarter or more" \
            seen "$band" '^glyphs=([1-9][0-9]{2,}) peak=(6[4-9]|[7-9][0-9]|[12][0-9]{2}) '
        check "[alpha] line $((i + 1)): its most opaque glyph pixels are $name" seen "$band" ' opaque=[1-9][0-9]* unlike=0 '
    done
}
