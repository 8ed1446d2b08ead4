# Sourced by scripts/test.sh after tests/wine/wine_tests.sh: the window menu's Minimize and Maximize posted to
# the real program's overlay after the attach, as the menu or another program would send them. The overlay
# keeps its rectangle and state, and its four lines stay where they were: in the places the font was given
# (Wine's +d3dx trace of ID3DXFont::DrawTextW) and on the screen.

# Every place and colour the overlay's font drew a line with in a +d3dx trace, from byte $2 on: each distinct
# "(left,top)-(right,bottom) COLOUR" once, sorted.
traced_places_from() {
    tail -c +"$(($2 + 1))" "$1" | grep -a 'ID3DXFontImpl_DrawTextW' |
        sed -n 's/.*rect \(([0-9-]*,[0-9-]*)-([0-9-]*,[0-9-]*)\), format [^,]*, color \(0x[0-9a-f]*\).*/\1 \2/p' |
        sort -u | tr '\n' ' '
}

# The first and last row that each panel colour lights in the panel's corner of a screenshot, as
# "FIRST-LAST" per colour (green, blue, red, spring green; "-" for one not seen).
colour_bands() {
    convert "$1" -crop 500x260+0+0 +repage txt:- | awk -F'[ ,:()]+' '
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
        END { for (c = 1; c <= 4; c++) printf "%s ", (c in first) ? first[c] "-" last[c] : "-"; print "" }'
}

# The colour bands of a whole frame: screenshots into $1 until two in a row agree (the bound only guards
# against a hang); "torn" when none do.
whole_frame_bands() {
    local now previous=torn
    for _ in $(seq 30); do
        import -window root "$1"
        now=$(colour_bands "$1")
        [[ $now == "$previous" ]] && { echo "$now"; return; }
        previous=$now
    done
    echo torn
}

wine_checks_window_menu() {
    step "Wine: Minimize and Maximize from the window menu leave the overlay as it was"
    local trace=$WORK/trace-window-menu.txt
    start_game gamesim/scenarios/midgame.txt
    end_process "$program_pid"
    WINEDEBUG=+d3dx wine "$PROGRAM" >"$WORK/program.log" 2>"$trace" &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
    attach_with_talent ""
    await_panel "$WORK/window-menu-before.png"
    local rect bands places offset
    rect=$(drive rect VORUZA)
    check "the overlay covers the game window's size at (0, 0)" seen "$rect" '^0 0 1024 768$'
    bands=$(whole_frame_bands "$WORK/window-menu-before.png")
    check "the four lines are on screen before the commands" seen "$bands" '^[0-9]+-[0-9]+ [0-9]+-[0-9]+ [0-9]+-[0-9]+ [0-9]+-[0-9]+ $'
    places=$(traced_places_from "$trace" 0)
    check "the trace shows the four lines' places" seen "$places" '^(\([0-9]+,[0-9]+\)-\([0-9]+,[0-9]+\) 0x[0-9a-f]+ ){4}$'
    offset=$(stat -c %s "$trace")

    local command name
    for command in 0xF020:Minimize 0xF030:Maximize; do
        name=${command#*:}
        drive syscommand VORUZA "${command%:*}" >/dev/null
        # The overlay and the main window share the UI thread: once a message posted to the main window
        # after the command is handled, so is the command.
        check "[$name] the overlay is neither minimised nor maximised" \
            seen "$(drive flush "$MAIN_TITLE" 30000 && drive shown VORUZA)" '^iconic=0 zoomed=0$'
        check "[$name] the overlay keeps its rectangle" same "$(drive rect VORUZA)" "$rect"
        check "[$name] the overlay is still shown" seen "$(drive visible VORUZA)" '^visible=1$'
    done

    # Frames drawn after both commands: the trace grows past where it stood before them.
    timeout 120 bash -c "until (( \$(tail -c +$((offset + 1)) '$trace' | grep -ac 'ID3DXFontImpl_DrawTextW') >= 8 )); do sleep 0.5; done"
    check "the lines are drawn in the same places as before the commands" \
        same "$(traced_places_from "$trace" "$offset")" "$places"
    check "the lines are at the same rows of the screen as before the commands" \
        same "$(whole_frame_bands "$WORK/window-menu-after.png")" "$bands"
    stop_started
}
