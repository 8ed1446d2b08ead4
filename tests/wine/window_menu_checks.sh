# Sourced by scripts/test.sh after tests/wine/wine_tests.sh and tests/wine/dpi_checks.sh, whose helpers it
# uses: the window menu's Minimize and Maximize posted to the real program's overlay after the attach, as the
# menu or another program would send them. The overlay keeps its rectangle and state, and its four lines stay
# where they were: in the places the font was given (Wine's +d3dx trace of ID3DXFont::DrawTextW) and on the
# screen.

# The places and colours the overlay's font drew its lines with, in the trace $1 from byte $2 on, on one line.
traced_places_from() { traced_line_boxes <(tail -c +"$(($2 + 1))" "$1") | tr '\n' ' '; }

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
    check "the overlay covers the game window's client area" same "$rect" "$(game_client_rect)"
    bands=$(await_colour_rows "$WORK/window-menu-before.png" 500x260)
    check "the four lines are on screen before the commands" seen "$bands" '^[0-9]+-[0-9]+( [0-9]+-[0-9]+){3}$'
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
        same "$(await_colour_rows "$WORK/window-menu-after.png" 500x260)" "$bands"
    stop_started
}
