# Sourced by scripts/test.sh after tests/wine/wine_tests.sh and tests/wine/follow_player_checks.sh, whose
# helpers it uses: two simulated games run, and the one started first has no window, as a client of the last
# match still exiting has none. The program reads the game that owns the window: Wine's relay trace of
# OpenProcess names the process every open for reading is for, and the overlay follows the player over that
# game's window.

first_game_pid=""

# The Windows process id from a simulated game's ready file, as the relay trace writes it (8 hex digits).
relay_pid() { printf '%08x' "$(sed -n 's/^pid=//p' "$1")"; }

# How many opens for reading (OpenProcess with PROCESS_VM_READ alone) the trace holds for process $1.
reading_opens_of() { grep -ac ":Call KERNEL32.OpenProcess(00000010,00000000,$1)" "$FOLLOW_TRACE"; }

end_first_game() {
    end_started_pid "$first_game_pid"
    first_game_pid=""
}

wine_checks_window_owner() {
    step "Wine: two simulated games, the first without a window: the window's owner is read and followed"
    timeout 60 wine reg add "$FOLLOW_RELAY_KEY" /v RelayInclude /t REG_SZ \
        /d 'CreateToolhelp32Snapshot;Sleep;wined3d_swapchain_present;OpenProcess' /f >/dev/null 2>&1
    stop_started
    rm -f "$WORK/ready-first"
    wine "$GAME" --no-window --scenario "$(winpath gamesim/scenarios/midgame.txt)" \
        --ready "$(winpath "$WORK/ready-first")" >"$WORK/game-first.log" 2>&1 &
    first_game_pid=$!
    timeout 60 bash -c "until [[ -s '$WORK/ready-first' ]]; do sleep 0.1; done"
    check "[two games] the first one runs without a window" seen "$(sed -n 's/^window=//p' "$WORK/ready-first")" \
        '^0x00000000$'
    start_game gamesim/scenarios/midgame.txt
    local first second
    first=$(relay_pid "$WORK/ready-first")
    second=$(relay_pid "$WORK/ready")

    WINEDEBUG=+relay,+d3dx wine "$PROGRAM" >"$WORK/program.log" 2>"$FOLLOW_TRACE" &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
    attach_with_talent ""
    check "[two games] the overlay's four lines show" \
        seen "$(await_panel "$WORK/owner-start.png" && panel_colours "$WORK/owner-start.png")" \
        '^green blue red spring$'
    check "[two games] the game with the window is opened for reading" seen "$(reading_opens_of "$second")" '^[1-9]'
    check "[two games] the game without a window is never opened" same "$(reading_opens_of "$first")" 0

    wine "$DRIVER" other "$OTHER_TITLE" 600000 >/dev/null 2>&1 &
    other_pid=$!
    drive wait "$OTHER_TITLE" 40000 >/dev/null
    drive activate "$OTHER_TITLE" >/dev/null
    check "[two games, another program] its window is in front" same "$(drive front -)" "$OTHER_TITLE"
    overlay_hidden_for "two games, another program"
    drive activate "$GAME_TITLE" >/dev/null
    overlay_over_game "two games, the game with the window"
    check "[two games] still no open for the game without a window" same "$(reading_opens_of "$first")" 0

    end_other_program
    stop_started
    end_first_game
    timeout 60 wine reg delete "$FOLLOW_RELAY_KEY" /v RelayInclude /f >/dev/null 2>&1
}
