# Sourced by scripts/test.sh after tests/wine/wine_tests.sh: the program with the prefix at 96 and at 144 DPI
# (100 % and 150 % display scaling), the prefix put back afterwards. Every pixel figure of the main window and
# the overlay is a 96-DPI one, scaled by MulDiv(v, dpi, 96); at each DPI the checks read the real windows
# (through window_driver), the overlay font's calls (Wine's +d3dx,+font trace) and the screen. The 96 row comes
# first: the 144 row holds the group box's caption and the overlay's text against it.
# shellcheck disable=SC2034 # check_detail is read by check() of scripts/lib.sh

DPI_ROWS=(96 144)
SCREEN_SIZE="1280 1024"

# The main window's controls at 96 DPI: caption, x y width height in its parent's client area, and the
# parent: "-" for the main window, else the caption of the group box the control sits in.
DPI_CONTROLS=(
    "天赋选择 0 0 136 88 -"
    "砍倒 8 12 96 24 天赋选择"
    "致命一击 8 32 72 32 天赋选择"
    "没带以上天赋 8 64 112 16 天赋选择"
    "初始化 0 176 136 48 -"
)
# The panel's four lines at 96 DPI: colour (as colour_rows names it), D3DCOLOR, left, top; each box is
# 500 x 100.
DPI_LINES=(
    "green 0xff00ff00 1 50"
    "blue 0xff0000ff 1 100"
    "red 0xffff0000 1 150"
    "spring 0xff00e080 1 200"
)

# MulDiv(V, DPI, 96) for V of zero or more: half away from zero.
scaled() { echo $((($1 * $2 + 48) / 96)); }

# Starts the program with the overlay font's calls traced into $1 and waits for its main window.
start_program_traced() {
    end_process "$program_pid"
    WINEDEBUG=+d3dx,+font wine "$PROGRAM" >"$WORK/program.log" 2>"$1" &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

# Whether the rectangle "x y width height" lies inside the client area "width height", its right edge at most
# $3 columns beyond (none unless given).
inside_client() {
    local x y w h cw ch over=${3:-0}
    read -r x y w h <<<"$1"
    read -r cw ch _ <<<"$2"
    check_detail="saw '$1' in a client area of '$2'"
    [[ "$x $y $w $h $cw $ch" =~ ^-?[0-9]+( -?[0-9]+){5}$ ]] &&
        ((x >= 0 && y >= 0 && x + w <= cw + over && y + h <= ch))
}

# Whether the window rectangle "left top right bottom" is centred on the screen from its own size, as the
# program centres it: (screen - size) / 2, rounded toward zero.
centred_on_screen() {
    local left top right bottom screen_width screen_height
    read -r left top right bottom <<<"$1"
    read -r screen_width screen_height <<<"$SCREEN_SIZE"
    check_detail="saw '$1' on a $screen_width x $screen_height screen"
    [[ "$left $top $right $bottom" =~ ^-?[0-9]+( -?[0-9]+){3}$ ]] &&
        ((left == (screen_width - (right - left)) / 2 && top == (screen_height - (bottom - top)) / 2))
}

# Whether the caption's extent fits its room, from window_driver fit's "font=H text=WxH room=WxH".
caption_fits() {
    check_detail="saw '$1'"
    [[ $1 =~ text=([0-9]+)x([0-9]+)\ room=(-?[0-9]+)x(-?[0-9]+) ]] || return 1
    ((BASH_REMATCH[1] <= BASH_REMATCH[3] && BASH_REMATCH[2] <= BASH_REMATCH[4]))
}

# From a +d3dx,+font trace: the height of every GDI font made for the overlay's face (D3DX makes one of the
# height it is given; its own trace of the creation leaves the height out), and every line the overlay's
# font drew as "(left,top)-(right,bottom) COLOUR"; each distinct one once, sorted.
traced_font_heights() {
    grep -a 'NtGdiHfontCreate (.*L"Verdana"' "$1" | sed -n 's/.*NtGdiHfontCreate (\(-\?[0-9]\+\) .*/\1/p' | sort -u
}
traced_line_boxes() {
    grep -a 'ID3DXFontImpl_DrawTextW' "$1" |
        sed -n 's/.*rect \(([0-9-]*,[0-9-]*)-([0-9-]*,[0-9-]*)\), format [^,]*, color \(0x[0-9a-f]*\).*/\1 \2/p' |
        sort -u
}

# The rows that each panel colour (green, blue, red, spring green; see panel_colours) lights in the
# overlay's top-left WIDTHxHEIGHT in a screenshot: "FIRST-LAST" per colour, "-" for one not seen.
colour_rows() {
    convert "$1" -crop "$2+$OVERLAY_X+$OVERLAY_Y" +repage txt:- | awk -F'[ ,:()]+' '
        NR > 1 {
            y = $2; r = $3; g = $4; b = $5
            if (g > 70 && r * 4 < g && b * 4 < g) c = 1
            else if (b > 70 && r * 4 < b && g * 4 < b) c = 2
            else if (r > 70 && g * 4 < r && b * 4 < r) c = 3
            else if (g > 70 && r * 4 < g && b * 10 > g * 3 && b * 10 < g * 8) c = 4
            else next
            if (!(c in first)) first[c] = y
            last[c] = y
        }
        END { for (c = 1; c <= 4; c++) printf "%s%s", (c in first) ? first[c] "-" last[c] : "-", c < 4 ? " " : "\n" }'
}

# Screenshots into $1 until two in a row show the same rows of all four colours in the region $2, and
# prints them (the last shot's when none agree within the bound, which only guards against a hang).
# Direct3D and the font start slowly under emulation.
await_colour_rows() {
    local now previous="" deadline=$((SECONDS + 300)) all_four='^[0-9]+-[0-9]+( [0-9]+-[0-9]+){3}$'
    while ((SECONDS < deadline)); do
        import -window root "$1"
        now=$(colour_rows "$1" "$2")
        [[ $now =~ $all_four && $now == "$previous" ]] && break
        previous=$now
        sleep 1
    done
    echo "$now"
}

# Whether each line's lit rows lie inside its box and above the next line's top at DPI $2, from
# colour_rows's "FIRST-LAST ..." ($1).
rows_in_boxes() {
    local dpi=$2 row colour top first last i=0 wanted="" ok=0
    local -a seen
    read -r -a seen <<<"$1"
    for row in "${DPI_LINES[@]}"; do
        read -r colour _ _ top <<<"$row"
        top=$(scaled "$top" "$dpi")
        wanted+="$colour in $top..$((top + $(scaled 50 "$dpi") - 1)) "
        if [[ ${seen[i]} =~ ^([0-9]+)-([0-9]+)$ ]]; then
            first=${BASH_REMATCH[1]} last=${BASH_REMATCH[2]}
            ((first >= top && last < top + $(scaled 50 "$dpi"))) || ok=1
        else
            ok=1
        fi
        i=$((i + 1))
    done
    check_detail="saw rows '$1', wanted ${wanted% }"
    return $ok
}

# The height in rows of each line's text, from colour_rows's "FIRST-LAST ...": "H H H H".
ink_heights() {
    local row out=""
    for row in $1; do
        if [[ $row =~ ^([0-9]+)-([0-9]+)$ ]]; then
            out+="$((BASH_REMATCH[2] - BASH_REMATCH[1] + 1)) "
        else
            out+="- "
        fi
    done
    echo "${out% }"
}

# Whether every height of $1 is greater than the same line's of $2 ("H H H H" each).
all_taller() {
    local -a now before
    read -r -a now <<<"$1"
    read -r -a before <<<"$2"
    check_detail="saw line heights '$1' at 144 DPI against '$2' at 96"
    ((${#now[@]} == 4 && ${#before[@]} == 4)) || return 1
    local i
    for i in 0 1 2 3; do
        [[ ${now[i]} =~ ^[0-9]+$ && ${before[i]} =~ ^[0-9]+$ ]] && ((now[i] > before[i])) || return 1
    done
}

# Screenshots into $1 until two in a row show the same pixels in the window rectangle $2 ("left top right
# bottom"), so that the window is drawn whole; at most 50 shots, a bound only against a hang.
await_still_window() {
    local left top right bottom geometry now previous=""
    read -r left top right bottom <<<"$2"
    geometry="$((right - left))x$((bottom - top))+$left+$top"
    for _ in $(seq 50); do
        import -window root "$1"
        now=$(convert "$1" -crop "$geometry" +repage rgb:- | md5sum)
        [[ $now == "$previous" ]] && return 0
        previous=$now
        sleep 0.5
    done
    return 1
}

# The rows of the screenshot $1 with pixels darker than mid-grey in the region WxH+X+Y ($2): "FIRST-LAST"
# counted from the region's top, or "-".
dark_rows() {
    convert "$1" -crop "$2" +repage -colorspace Gray txt:- | awk -F'[ ,:()]+' '
        NR > 1 && $3 < 128 { if (first == "") first = $2; last = $2 }
        END { print first == "" ? "-" : first "-" last }'
}

# How much of the group box's caption shows on the screenshot $1 at DPI $2: "SHOWN OF" rows, OF the rows its
# glyphs have (from window_driver fit's "ink=(L,T)-(R,B)", $3) and SHOWN the rows from the first to the last
# with dark pixels between the top of the main window's client area and the first radio box, across the group
# box but for its frame lines at the sides. $4 is the main window's client area and $5 the group box's
# ("width height left top" each, from window_driver client), $6 the first radio box's top in the group box.
group_caption_rows() {
    local shot=$1 dpi=$2 fit=$3 first_child=$6 main_width main_height main_left main_top width height left top
    read -r main_width main_height main_left main_top <<<"$4"
    read -r width height left top <<<"$5"
    [[ "$4 $5 $6" =~ ^-?[0-9]+( -?[0-9]+){8}$ &&
        $fit =~ ink=\((-?[0-9]+),(-?[0-9]+)\)-\((-?[0-9]+),(-?[0-9]+)\) ]] || { echo "no figures"; return; }
    local glyph_rows=$((BASH_REMATCH[4] - BASH_REMATCH[2])) frame
    frame=$(scaled 3 "$dpi")
    local region_left=$((left + frame)) region_top=$((top > main_top ? top : main_top))
    local region_right=$((left + width < main_left + main_width ? left + width : main_left + main_width))
    local region_bottom=$((top + first_child)) rows
    rows=$(dark_rows "$shot" "$((region_right - frame - region_left))x$((region_bottom - region_top))+$region_left+$region_top")
    if [[ $rows =~ ^([0-9]+)-([0-9]+)$ ]]; then
        echo "$((BASH_REMATCH[2] - BASH_REMATCH[1] + 1)) $glyph_rows"
    else
        echo "0 $glyph_rows"
    fi
}

# Whether the caption shows as large a share of its glyph rows at this DPI ($1, "SHOWN OF") as at 96 ($2).
# The given layout puts the first radio box where it hides the glyphs' lowest rows already at 96.
shows_as_much() {
    local shown of shown_96 of_96
    read -r shown of <<<"$1"
    read -r shown_96 of_96 <<<"$2"
    check_detail="saw ${shown:-?} of ${of:-?} glyph rows shown, against ${shown_96:-?} of ${of_96:-?} at 96 DPI"
    [[ $of =~ ^[0-9]+$ && $of_96 =~ ^[0-9]+$ ]] && ((of > 0 && of_96 > 0 && shown * of_96 >= shown_96 * of))
}

# The main window at DPI $1: its DPI, its client area (135 x 228 scaled, whatever the frame), its size and
# place (at 96, under Wine's classic frame, the given 141 x 253; centred from its own size at every DPI), each
# control's rectangle (the 96 layout scaled), each inside its parent's client area, each caption fitting its
# control in the control's own font, and the common controls taken from the side-by-side store. Leaves how
# much of the group box's caption shows in dpi_caption_rows.
dpi_caption_rows=""
dpi_main_window_checks() {
    local dpi=$1 width height left top screen_width screen_height rect
    check "[$dpi DPI] Wine gives the program's main window $dpi DPI" same "$(drive dpi "$MAIN_TITLE")" "$dpi"
    rect=$(drive rect "$MAIN_TITLE")
    if ((dpi == 96)); then
        read -r screen_width screen_height <<<"$SCREEN_SIZE"
        width=$(scaled 141 "$dpi") height=$(scaled 253 "$dpi")
        left=$(((screen_width - width) / 2)) top=$(((screen_height - height) / 2))
        check "[$dpi DPI] main window $width x $height, centred at ($left, $top)" \
            same "$rect" "$left $top $((left + width)) $((top + height))"
    else
        check "[$dpi DPI] main window centred from its own size" centred_on_screen "$rect"
    fi

    local -A client
    client[-]=$(drive client "$MAIN_TITLE")
    check "[$dpi DPI] the main window's client area is 135 x 228, scaled" \
        same "$(cut -d' ' -f1-2 <<<"${client[-]}")" "$(scaled 135 "$dpi") $(scaled 228 "$dpi")"
    client[天赋选择]=$(drive client "$MAIN_TITLE" 天赋选择)
    local row caption x y w h parent place where over fit group_fit first_child=""
    for row in "${DPI_CONTROLS[@]}"; do
        read -r caption x y w h parent <<<"$row"
        place=$(drive place "$MAIN_TITLE" "$caption")
        check "[$dpi DPI] $caption at the 96 layout's ($x, $y) $w x $h, scaled" \
            same "$place" "$(scaled "$x" "$dpi") $(scaled "$y" "$dpi") $(scaled "$w" "$dpi") $(scaled "$h" "$dpi")"
        # The given layout makes the group box and the button a column wider than the main window's client
        # area at 96: that column, scaled, is all that may stick out.
        where="the main window's client area" over=$(scaled 1 "$dpi")
        [[ $parent == - ]] || where="the group box $parent" over=0
        check "[$dpi DPI] $caption inside $where" inside_client "$place" "${client[$parent]}" "$over"
        fit=$(drive fit "$MAIN_TITLE" "$caption")
        check "[$dpi DPI] $caption's caption fits, in the control's own font" caption_fits "$fit"
        [[ $caption == 天赋选择 ]] && group_fit=$fit
        read -r _ y _ <<<"$place"
        [[ $parent == 天赋选择 && $y =~ ^-?[0-9]+$ ]] && [[ -z $first_child || $y -lt $first_child ]] &&
            first_child=$y
    done
    await_still_window "$WORK/dpi-$dpi-main.png" "$rect"
    dpi_caption_rows=$(group_caption_rows "$WORK/dpi-$dpi-main.png" "$dpi" "$group_fit" "${client[-]}" \
        "${client[天赋选择]}" "$first_child")

    local comctl
    comctl=$(drive modules "$MAIN_TITLE" | tr '[:upper:]' '[:lower:]' | grep '\\comctl32\.dll$')
    check "[$dpi DPI] comctl32 comes from the side-by-side store, version 6" \
        seen "$comctl" '^c:\\windows\\winsxs\\x86_microsoft\.windows\.common-controls_6595b64144ccf1df_6\.0\.[^\\]*\\comctl32\.dll$'
}

# The overlay at DPI $1 over the simulated game, its font traced into $2: the font's height and each
# line's place and box, scaled, as the font was asked and as the screen shows. Leaves the lines' rows in
# dpi_line_rows.
dpi_line_rows=""
dpi_overlay_checks() {
    local dpi=$1 trace=$2 row colour d3dcolor left top boxes=""
    attach_with_talent ""
    check "[$dpi DPI] the overlay VORUZA over the game window's client area" \
        same "$(drive rect VORUZA)" "$(game_client_rect)"
    local region
    region="$(($(scaled 1 "$dpi") + $(scaled 500 "$dpi")))x$(($(scaled 200 "$dpi") + $(scaled 100 "$dpi")))"
    dpi_line_rows=$(await_colour_rows "$WORK/dpi-$dpi-overlay.png" "$region")
    check "[$dpi DPI] every font made for the overlay is $(scaled 13 "$dpi") pixels high" \
        same "$(traced_font_heights "$trace" | tr '\n' ' ')" "$(scaled 13 "$dpi") "
    for row in "${DPI_LINES[@]}"; do
        read -r colour d3dcolor left top <<<"$row"
        left=$(scaled "$left" "$dpi") top=$(scaled "$top" "$dpi")
        boxes+="($left,$top)-($((left + $(scaled 500 "$dpi"))),$((top + $(scaled 100 "$dpi")))) $d3dcolor"$'\n'
    done
    check "[$dpi DPI] each line drawn only at its scaled place in its scaled box" \
        same "$(traced_line_boxes "$trace")" "$(sort <<<"${boxes%$'\n'}")"
    check "[$dpi DPI] on screen each line's text lies inside its box, above the next line" \
        rows_in_boxes "$dpi_line_rows" "$dpi"
}

# Wine's caption height: CaptionHeight (REG_SZ, a negative value in twips) under WindowMetrics. The prefix's
# own value is kept in a file until it is back, so that a run ended in between is put right by the next.
WINE_CAPTION_KEY='HKCU\Control Panel\Desktop\WindowMetrics'
WINE_CAPTION_SAVED=$WINE_ROOT/captionheight.saved

caption_height_now() {
    timeout 60 wine reg query "$WINE_CAPTION_KEY" /v CaptionHeight 2>/dev/null | tr -d '\r' |
        awk '$1 == "CaptionHeight" {print $3}'
}

# Sets CaptionHeight to $1; a program started afterwards draws its caption so.
wine_caption_set() {
    if [[ ! -e $WINE_CAPTION_SAVED ]]; then
        local saved
        saved=$(caption_height_now)
        [[ -n $saved ]] || return 1 # no value to put back: leave the prefix as it is
        echo "$saved" >"$WINE_CAPTION_SAVED"
    fi
    timeout 60 wine reg add "$WINE_CAPTION_KEY" /v CaptionHeight /t REG_SZ /d "$1" /f >/dev/null 2>&1 &&
        [[ $(caption_height_now) == "$1" ]]
}

# Puts the prefix's own CaptionHeight back (never deletes it: Wine's default would come back in its place).
wine_caption_restore() {
    [[ -e $WINE_CAPTION_SAVED ]] || return 0
    local saved
    saved=$(cat "$WINE_CAPTION_SAVED")
    timeout 60 wine reg add "$WINE_CAPTION_KEY" /v CaptionHeight /t REG_SZ /d "$saved" /f >/dev/null 2>&1 &&
        [[ $(caption_height_now) == "$saved" ]] && rm -f "$WINE_CAPTION_SAVED"
}

# At 96 DPI, with Wine's own 19-pixel caption and with Windows 10's 23 (-330 twips, 22 pixels, and the
# border's one): the main window's client area is 135 x 228 both times, the window taller by the caption's
# extra height and centred from its own size, and the button inside the client area.
dpi_caption_height_checks() {
    local caption twips rect client place left top right bottom
    wine_caption_restore
    for caption in 19 23; do
        twips=""
        if ((caption == 23)); then
            if ! wine_caption_set -330; then
                check "[96 DPI] Wine's caption set to 23 pixels" false
                continue
            fi
            twips=", CaptionHeight -330"
        fi
        start_program
        rect=$(drive rect "$MAIN_TITLE")
        client=$(drive client "$MAIN_TITLE")
        check "[96 DPI$twips] the main window's client area is 135 x 228" same "$(cut -d' ' -f1-2 <<<"$client")" "135 228"
        read -r left top right bottom <<<"$rect"
        check "[96 DPI$twips] the main window is 141 x $((253 + caption - 19))" \
            same "$((right - left)) $((bottom - top))" "141 $((253 + caption - 19))"
        check "[96 DPI$twips] the main window is centred from its own size" centred_on_screen "$rect"
        place=$(drive place "$MAIN_TITLE" 初始化)
        # The given layout makes the button one column wider than the client area.
        check "[96 DPI$twips] 初始化 inside the main window's client area, but for its one column" \
            inside_client "$place" "$client" 1
        stop_started
    done
    wine_caption_restore || check "Wine's caption height is put back" false
}

wine_checks_dpi() {
    local dpi trace heights_96="" caption_rows_96=""
    stop_started
    for dpi in "${DPI_ROWS[@]}"; do
        step "Wine: the main window and the overlay at $dpi DPI"
        if ! wine_dpi_set "$dpi"; then
            check "[$dpi DPI] the prefix is set to $dpi DPI" false
            continue
        fi
        trace=$WORK/dpi-$dpi-trace.txt
        start_game gamesim/scenarios/midgame.txt
        start_program_traced "$trace"
        dpi_main_window_checks "$dpi"
        dpi_overlay_checks "$dpi" "$trace"
        if ((dpi == 96)); then
            heights_96=$(ink_heights "$dpi_line_rows")
            caption_rows_96=$dpi_caption_rows
            stop_started
            dpi_caption_height_checks
        else
            check "[$dpi DPI] 天赋选择's caption shows as much of its glyphs as at 96 DPI, above the radio boxes" \
                shows_as_much "$dpi_caption_rows" "$caption_rows_96"
            check "[$dpi DPI] each line's text is taller than at 96 DPI" \
                all_taller "$(ink_heights "$dpi_line_rows")" "$heights_96"
        fi
        stop_started
    done
    step "Wine: the prefix back at its own DPI"
    wine_dpi_restore
    start_program
    check "the prefix is back at its own DPI, where Wine gives the program 96" same "$(drive dpi "$MAIN_TITLE")" 96
    stop_started
}
