# Sourced by scripts/test.sh after tests/wine/wine_tests.sh, whose helpers it uses: the overlay lies over the
# game's client area through the real program and the simulated game under Wine. The game, at (200, 100) as
# every check starts it, is minimised before the attach, then restored, moved, sized, maximised and restored
# again; each time the overlay's rectangle is the game's client area, and after the sizes the four lines
# stand at their places in it.

wine_checks_game_place() {
    step "Wine: the overlay over the game's client area, from an attach while the game is minimised"
    start_game gamesim/scenarios/midgame.txt
    start_program
    drive syscommand "$GAME_TITLE" 0xF020 >/dev/null
    check "[minimised] the game is minimised before the attach" \
        seen "$(await_driver '^iconic=1' drive shown "$GAME_TITLE")" '^iconic=1'
    attach_with_talent ""
    local rect
    rect=$(drive rect VORUZA)
    check "[minimised] the overlay is made hidden" seen "$(drive visible VORUZA)" '^visible=0$'
    check "[minimised] the overlay is not caption-sized" \
        seen "$(awk '{print ($3 - $1 > 400 && $4 - $2 > 300) ? "sized" : "caption: " $0}' <<<"$rect")" '^sized$'

    local change
    for change in "restored:syscommand 0xF120" "moved:move 300 150" "sized:size 800 600" \
        "maximised:syscommand 0xF030" "restored again:syscommand 0xF120"; do
        local name=${change%%:*} action=${change#*:}
        # shellcheck disable=SC2086 # the action's words are the driver's arguments
        drive ${action%% *} "$GAME_TITLE" ${action#* } >/dev/null
        drive activate "$GAME_TITLE" >/dev/null
        check "[$name] the overlay's rectangle is the game's client area" \
            same "$(await_overlay_over_game)" "$(game_client_rect)"
        learn_overlay_place
        check "[$name] the overlay shows" seen "$(await_driver '^visible=1$' drive visible VORUZA)" '^visible=1$'
    done
    check "after the sizes, the four lines stand at their places in the game's client area" \
        seen "$(await_panel "$WORK/game-place.png" && panel_colours "$WORK/game-place.png")" \
        '^green blue red spring$'
    stop_started
}
