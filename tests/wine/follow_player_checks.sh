# Sourced by scripts/test.sh after tests/wine/wine_tests.sh, whose helpers it uses: the overlay follows the
# player through the real program and the simulated game under Wine. Another program's window comes
# forward, the game is minimised and restored, comes forward again after making itself top-most, and the
# overlay is closed. The window driver reads what shows, who is in front and the z-order; Wine's trace of the
# program tells what its render thread does each turn: Present (wined3d_swapchain_present, relayed), the
# lines the font draws (the +d3dx trace of ID3DXFont::DrawTextW), the game check (the refresh's process
# snapshot, CreateToolhelp32Snapshot with 0x0F, relayed) and its waits (Sleep, relayed).

OTHER_TITLE="Another program"
FOLLOW_TRACE=$WORK/trace-follow.txt
FOLLOW_RELAY_KEY='HKCU\Software\Wine\Debug'
other_pid=""

# Repeats COMMAND... until what it prints matches REGEX, for at most 60 s: the render thread notices a change
# of the foreground at its next turn and the UI thread makes the overlay's change after it (a few turns a
# second under emulation); the bound only guards against a hang. Prints what the last try gave.
await_driver() {
    local regex=$1 seen_now="" deadline=$((SECONDS + 60))
    shift
    while ((SECONDS < deadline)); do
        seen_now=$("$@")
        [[ $seen_now =~ $regex ]] && break
        sleep 0.3
    done
    echo "$seen_now"
}

# The render thread's id in the trace: the thread of the first Present.
render_thread_id() { grep -a -m1 ':Call wined3d.wined3d_swapchain_present(' "$FOLLOW_TRACE" | cut -d: -f1; }

# What the render thread did in the trace from byte $1 on, counted from its first wait there, so that a turn
# already under way when the change came is left out: "presents=P lines=L checks=C waits=W", or "no wait"
# when it has not waited there.
render_turns_from() {
    tail -c +"$(($1 + 1))" "$FOLLOW_TRACE" | awk -F: -v tid="$(render_thread_id)" '
        $1 != tid { next }
        !waited { if ($0 ~ /:Call KERNEL32\.Sleep\(/) waited = 1; else next }
        /:Call wined3d\.wined3d_swapchain_present\(/ { presents++ }
        /:trace:d3dx:ID3DXFontImpl_DrawTextW/ { lines++ }
        /:Call KERNEL32\.CreateToolhelp32Snapshot\(0000000f,/ { checks++ }
        /:Call KERNEL32\.Sleep\(00000010\)/ { waits++ }
        END {
            if (!waited) print "no wait"
            else printf "presents=%d lines=%d checks=%d waits=%d\n", presents, lines, checks, waits
        }'
}

# render_turns_from $1 once the render thread has checked the game at least $2 times there (bounded, as a
# guard against a hang).
render_turns_after() {
    local from=$1 wanted=$2 counts deadline=$((SECONDS + 120))
    while ((SECONDS < deadline)); do
        counts=$(render_turns_from "$from")
        [[ $counts =~ checks=([0-9]+) ]] && ((BASH_REMATCH[1] >= wanted)) && break
        sleep 0.5
    done
    echo "$counts"
}

# Whether a turn that presents nothing waits: every game check but perhaps the last (its wait may be still
# to come) is followed by one. "paced", else the counts.
paced() {
    local counts=$1
    if [[ $counts =~ presents=0\ lines=0\ checks=([0-9]+)\ waits=([0-9]+) ]] &&
        ((BASH_REMATCH[1] >= 3 && BASH_REMATCH[2] >= BASH_REMATCH[1] - 1)); then
        echo paced
    else
        echo "$counts"
    fi
}

# The overlay hidden once $1 comes to the foreground, and only the game checked and waits on the render thread
# from then on.
overlay_hidden_for() {
    local label=$1 from
    check "[$label] the overlay is hidden" seen "$(await_driver '^visible=0$' drive visible VORUZA)" '^visible=0$'
    from=$(stat -c %s "$FOLLOW_TRACE")
    check "[$label] its render thread presents and draws nothing, checks the game and waits each turn" \
        seen "$(paced "$(render_turns_after "$from" 4)")" '^paced$'
    # The game's window lies under the lower lines' place; the upper three are the overlay's alone.
    check "[$label] no panel line is left on screen" \
        seen "$(shoot_until "$WORK/follow-hidden.png" '^- - - ' panel_colours)" '^- - - '
}

# The overlay shown again once the game is in front, above the game in the z-order, and drawing.
overlay_over_game() {
    local label=$1 from
    check "[$label] the overlay shows" seen "$(await_driver '^visible=1$' drive visible VORUZA)" '^visible=1$'
    check "[$label] the overlay lies above the game" \
        seen "$(await_driver '^above=1$' drive above VORUZA "$GAME_TITLE")" '^above=1$'
    check "[$label] the overlay is top-most" seen "$(drive exstyle VORUZA)" '^[0-9A-F]{7}[89A-F]$'
    check "[$label] the game stays the foreground window" same "$(drive front -)" "$GAME_TITLE"
    from=$(stat -c %s "$FOLLOW_TRACE")
    check "[$label] the render thread presents again" \
        seen "$(await_driver '^[1-9]' bash -c "tail -c +$((from + 1)) '$FOLLOW_TRACE' | grep -ac ':Call wined3d.wined3d_swapchain_present('")" \
        '^[1-9]'
    check "[$label] the four lines are on screen" \
        seen "$(await_panel "$WORK/follow-shown.png" && panel_colours "$WORK/follow-shown.png")" \
        '^green blue red spring$'
}

# Ends a process this script started, by its pid $1 (nothing when empty); a hang is bounded.
end_started_pid() {
    [[ -n $1 ]] || return 0
    kill "$1" 2>/dev/null
    timeout 20 tail --pid="$1" -f /dev/null || kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

end_other_program() {
    end_started_pid "$other_pid"
    other_pid=""
}

wine_checks_follow_player() {
    step "Wine: the overlay follows the player between the game and another program"
    timeout 60 wine reg add "$FOLLOW_RELAY_KEY" /v RelayInclude /t REG_SZ \
        /d 'CreateToolhelp32Snapshot;Sleep;wined3d_swapchain_present' /f >/dev/null 2>&1
    start_game gamesim/scenarios/midgame.txt
    end_process "$program_pid"
    WINEDEBUG=+relay,+d3dx wine "$PROGRAM" >"$WORK/program.log" 2>"$FOLLOW_TRACE" &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
    attach_with_talent ""
    await_panel "$WORK/follow-start.png"
    check "right after 初始化 the overlay is in front and shown" \
        seen "$(drive front -) $(drive visible VORUZA)" '^VORUZA visible=1$'

    wine "$DRIVER" other "$OTHER_TITLE" 600000 >/dev/null 2>&1 &
    other_pid=$!
    drive wait "$OTHER_TITLE" 40000 >/dev/null
    drive activate "$OTHER_TITLE" >/dev/null
    check "[another program] its window is in front" same "$(drive front -)" "$OTHER_TITLE"
    overlay_hidden_for "another program"

    drive activate "$GAME_TITLE" >/dev/null
    overlay_over_game "the game"

    drive syscommand "$GAME_TITLE" 0xF020 >/dev/null
    check "[the game minimised] the game is minimised" \
        seen "$(await_driver '^iconic=1' drive shown "$GAME_TITLE")" '^iconic=1'
    overlay_hidden_for "the game minimised"
    drive syscommand "$GAME_TITLE" 0xF120 >/dev/null
    drive activate "$GAME_TITLE" >/dev/null
    overlay_over_game "the game restored"

    # The overlay stays shown while this program's main window is in front; meanwhile the game makes itself
    # top-most, and rises above the overlay; then the game comes forward.
    local from
    drive activate "$MAIN_TITLE" >/dev/null
    from=$(stat -c %s "$FOLLOW_TRACE")
    render_turns_after "$from" 2 >/dev/null
    check "[our main window] it is in front, and the overlay stays shown" \
        seen "$(drive front -) $(drive visible VORUZA)" "^$MAIN_TITLE visible=1\$"
    drive topmost "$GAME_TITLE" >/dev/null
    check "[a top-most game] the game is top-most, above the overlay" \
        seen "$(drive exstyle "$GAME_TITLE") $(drive above VORUZA "$GAME_TITLE")" '^[0-9A-F]{7}[89A-F] above=0$'
    drive activate "$GAME_TITLE" >/dev/null
    overlay_over_game "a top-most game"

    # The same from behind another program, with the game still top-most.
    drive activate "$OTHER_TITLE" >/dev/null
    check "[a top-most game, from another program] the overlay is hidden" \
        seen "$(await_driver '^visible=0$' drive visible VORUZA)" '^visible=0$'
    drive activate "$GAME_TITLE" >/dev/null
    overlay_over_game "a top-most game, from another program"

    step "Wine: the overlay closed, then the game ends"
    local counts
    drive close VORUZA >/dev/null
    check "[closed] WM_CLOSE takes the overlay away" seen "$(drive gone VORUZA 30000 && echo gone)" '^gone$'
    from=$(stat -c %s "$FOLLOW_TRACE")
    counts=$(render_turns_after "$from" 8)
    check "[closed] no line is drawn and nothing presented, the game is checked and each turn waits" \
        seen "$(paced "$counts")" '^paced$'
    check "[closed] the program keeps running" seen "$(still_running "$program_pid" && echo running)" '^running$'
    await_exit_after "$program_pid" 60 tell_game exit
    check "[closed] the game's end ends the program with 0" seen "$exit_code" '^0$'
    end_other_program
    stop_started
    timeout 60 wine reg delete "$FOLLOW_RELAY_KEY" /v RelayInclude /f >/dev/null 2>&1
}
