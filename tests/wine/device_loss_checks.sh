# Sourced after tests/wine/wine_tests.sh, whose helpers it uses: a lost Direct3D device and an overlay closed
# by the user, through the real program under Wine. The loss comes from the d3d9.dll of
# tests/wine/d3d9_faults.cpp, which stands in the prefix's system folder (the program loads libraries from
# nowhere else) while these checks run; only these runs prefer it to Wine's.
# shellcheck disable=SC2154 # exit_code is set by await_exit_after of wine_tests.sh

FAULTS_D3D9=$WIN/device_loss/d3d9.dll
SYSTEM_D3D9=$WINEPREFIX/drive_c/windows/system32/d3d9.dll
# Wine's own d3d9.dll while the checks' stands in its place: the checks' loads it from here.
WINE_D3D9_KEPT=$WINE_ROOT/kept/d3d9.dll
DEVICE_LOG=$WORK/d3d9.log
DEVICE_COMMAND=$WORK/d3d9.command
D3DERR_DEVICELOST=0x88760868
D3DERR_DRIVERINTERNALERROR=0x88760827
FULLSCREEN_ADVICE='游戏正以全屏（独占）模式运行，叠加层无法显示在游戏上面。请在游戏的视频设置里把窗口模式改为“无边框”或“窗口”。'
NO_DEVICE_TEXT="无法创建 Direct3D 9 设备（错误 0x8876086A），叠加层无法显示。请更新显卡驱动；通过远程桌面运行时无法使用。"
# Lost turns with the game in front before it is taken to be in exclusive fullscreen, and the render thread's
# repair requests over them (one every 16 turns).
FULLSCREEN_TURNS=187

# Wine's own d3d9.dll back in the system folder; also puts right a run that ended while the checks' stood
# there.
put_back_wine_d3d9() {
    [[ -e $WINE_D3D9_KEPT ]] || return 0
    cp "$WINE_D3D9_KEPT" "$SYSTEM_D3D9" && rm -f "$WINE_D3D9_KEPT"
}

put_faults_d3d9_in_system_folder() {
    put_back_wine_d3d9
    mkdir -p "$(dirname "$WINE_D3D9_KEPT")"
    cp "$SYSTEM_D3D9" "$WINE_D3D9_KEPT" && cp "$FAULTS_D3D9" "$SYSTEM_D3D9"
}

# With $1 given, the first $1 device creations fail.
start_program_with_faults() {
    end_process "$program_pid"
    rm -f "$DEVICE_LOG" "$DEVICE_COMMAND"
    D3D9_FAULTS_CREATE_FAILURES=${1:-0} WINEDLLOVERRIDES="$WINEDLLOVERRIDES;d3d9=n,b" D3D9_FAULTS_LOG=$(winpath "$DEVICE_LOG") \
        D3D9_FAULTS_COMMANDS=$(winpath "$DEVICE_COMMAND") D3D9_FAULTS_REAL=$(winpath "$WINE_D3D9_KEPT") \
        wine "$PROGRAM" >"$WORK/program.log" 2>&1 &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

device_log_lines() { wc -l <"$DEVICE_LOG"; }

# Hands the device a command and waits until it is taken, at its next Present or TestCooperativeLevel.
# The bound only guards against a hang.
command_device() {
    printf '%s\n' "$1" >"$DEVICE_COMMAND.tmp"
    mv "$DEVICE_COMMAND.tmp" "$DEVICE_COMMAND"
    timeout 120 bash -c "while [[ -e '$DEVICE_COMMAND' ]]; do sleep 0.1; done"
}

# Waits until $3 lines (1 unless given) of the device log after line $1 match $2: "seen", else what was
# missing. The UI thread asks about a lost device about four times a second; the bound only guards against
# a hang.
await_device_log() {
    local wanted=${3:-1}
    if timeout 120 bash -c "until (( \$(tail -n +$(($1 + 1)) '$DEVICE_LOG' | grep -cE '$2') >= $wanted )); do
            sleep 0.2
        done"; then
        echo seen
    else
        echo "the log never showed $wanted line(s) /$2/"
    fi
}

# A check of its own for each wait on the device log: "check_device_log NAME FROM REGEX [COUNT]". Fails, and
# returns non-zero, when the log never shows it, so that the caller stops there instead of waiting on.
check_device_log() {
    local name=$1 waited
    waited=$(await_device_log "$2" "$3" "${4:-1}")
    check "$name" seen "$waited" '^seen$'
    [[ $waited == seen ]]
}

# Device calls on the render thread in the device log after line $1, from its first lost Present on (that
# Present not counted).
render_calls_while_lost() {
    tail -n +$(($1 + 1)) "$DEVICE_LOG" | awk -v lost="$D3DERR_DEVICELOST" '
        lostSeen && $3 == "other" { calls++ }
        $1 == "Present" && $2 == lost && $3 == "other" { lostSeen = 1 }
        END { print lostSeen ? calls + 0 : "no lost Present" }'
}

# What the device log after line $1 shows about the first loss there and its repair, one "name value" a line:
#   render   device calls on the render thread between its lost Present and the first reset that succeeded
#            ("no reset" when none did)
#   repair   "OFF off the creating thread, N resets": TestCooperativeLevel and Reset calls made elsewhere
#            than on the creating thread, and the resets that succeeded
#   states   which of the render states 7, 137 and 22 the render thread set after that reset and before its
#            next Clear
repair_seen_in_log() {
    tail -n +$(($1 + 1)) "$DEVICE_LOG" | awk -v lost="$D3DERR_DEVICELOST" '
        ($1 == "TestCooperativeLevel" || $1 == "Reset") && $3 != "creator" { off++ }
        $1 == "Reset" && $2 == "0x00000000" { resets++ }
        phase == 0 { if ($1 == "Present" && $2 == lost && $3 == "other") phase = 1; next }
        phase == 1 {
            if ($3 == "other") render++
            if ($1 == "Reset" && $2 == "0x00000000") phase = 2
            next
        }
        phase == 2 && $3 == "other" {
            if ($1 == "Clear") phase = 3
            else if (match($1, /^SetRenderState\(/)) set[substr($1, 16, length($1) - 16)] = 1
        }
        END {
            print "render", (phase >= 2 ? render + 0 : "no reset")
            printf "repair %d off the creating thread, %d resets\n", off, resets
            print "states", (set[7] ? "7" : "-"), (set[137] ? "137" : "-"), (set[22] ? "22" : "-")
        }'
}

# Resets that the lost_device_repaired runs saw succeed.
resets_seen=0

# Locks the screen, changes the game value while the device is lost, unlocks, and checks the repair.
lost_device_repaired() {
    local label=$1 change=$2 before from verdict seen
    before=$(attack_line_now)
    from=$(device_log_lines)
    command_device lock
    check_device_log "[$label] the UI thread is told of the loss and finds the device still lost" \
        "$from" "^TestCooperativeLevel $D3DERR_DEVICELOST creator" || return
    apply_game_change "$change"
    # Two more requests from the render thread: it has taken many lost turns since the loss, and refreshed
    # the changed game value in them.
    check_device_log "[$label] the render thread asks again while the device stays lost" \
        "$from" "^TestCooperativeLevel $D3DERR_DEVICELOST creator" 3 || return
    check "[$label] while the device is lost the render thread makes no device call" \
        seen "$(render_calls_while_lost "$from")" '^0$'
    command_device unlock
    check_device_log "[$label] the UI thread resets the device once it may" "$from" '^Reset 0x00000000 ' || return
    # The screen is judged on its own, whatever the log says.
    verdict=$(attack_line_change "$before")
    check "[$label] after the reset the screen shows the new attack line" seen "$verdict" '^changed$'
    seen=$(repair_seen_in_log "$from")
    check "[$label] the render thread made no device call from the loss until the reset" \
        seen "$(field render "$seen")" '^0$'
    check "[$label] TestCooperativeLevel and Reset ran only on the creating thread" \
        seen "$(field repair "$seen")" '^0 off the creating thread, [1-9][0-9]* resets$'
    resets_seen=$((resets_seen + $(field repair "$seen" | sed -n 's/.*, \([0-9]*\) resets$/\1/p')))
    check "[$label] the three render states were set again after the reset" \
        seen "$(field states "$seen")" '^7 137 22$'
}

# The user closes the overlay; the program goes on without it and ends as always, by $1: "close" the main
# window, or "game" exiting.
overlay_closed_by_user() {
    local ending=$1
    step "Wine: the overlay closed by the user, then the $ending ends the program"
    start_game gamesim/scenarios/midgame.txt
    start_program
    attach_with_talent "砍倒"
    await_panel "$WORK/overlay-before-close.png"
    drive close VORUZA >/dev/null
    check "[$ending] WM_CLOSE takes the overlay away" seen "$(drive gone VORUZA 30000 && echo gone)" '^gone$'
    check "[$ending] the main window still answers" \
        seen "$(drive flush "$MAIN_TITLE" 30000 && drive state "$MAIN_TITLE" "砍倒")" '^enabled=1 checked=1$'
    check "[$ending] the program keeps running" seen "$(still_running "$program_pid" && echo running)" '^running$'
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    # An attach would have made its overlay, or its box, before the click's handling ends.
    drive flush "$MAIN_TITLE" 30000 >/dev/null
    check "[$ending] a second 初始化 does nothing" \
        seen "$(drive gone VORUZA 0 && drive gone "提示" 0 && drive state "$MAIN_TITLE" "致命一击")" \
        '^enabled=0 checked=0$'
    # Still running up to the action that ends it; it ends then, and with 0.
    if [[ $ending == close ]]; then
        await_exit_after "$program_pid" 60 drive close "$MAIN_TITLE"
    else
        await_exit_after "$program_pid" 60 tell_game exit
    fi
    check "[$ending] the program then exits with 0" seen "$exit_code" '^0$'
    stop_started
}

wine_checks_device_loss() {
    step "Wine: a lost device, repaired, through the real program and a d3d9 that loses it"
    put_faults_d3d9_in_system_folder
    start_game gamesim/scenarios/midgame.txt
    start_program_with_faults
    attach_with_talent "砍倒"
    await_panel "$WORK/overlay-faults.png"
    check "the program draws the panel through the fault-injecting d3d9" \
        seen "$(panel_colours "$WORK/overlay-faults.png") $(grep -c '^Present 0x00000000 other$' "$DEVICE_LOG")" \
        '^green blue red spring [1-9][0-9]*$'
    resets_seen=0
    lost_device_repaired "first loss" attackDamage=420
    lost_device_repaired "second loss" attackDamage=300

    step "Wine: a lost device that comes back by itself"
    local before from
    before=$(attack_line_now)
    from=$(device_log_lines)
    command_device lock
    if check_device_log "[by itself] the UI thread is told of the loss and finds the device still lost" \
        "$from" "^TestCooperativeLevel $D3DERR_DEVICELOST creator"; then
        apply_game_change attackDamage=360
        command_device restore
        check "the device back without a reset draws the new attack line" \
            seen "$(attack_line_change "$before")" '^changed$'
        # Only a program that resets a device that needs it shows anything by not resetting this one.
        check "no Reset when the device comes back by itself, where the losses before were reset" \
            seen "$resets_seen $(tail -n +"$((from + 1))" "$DEVICE_LOG" | grep -c '^Reset ')" '^[1-9][0-9]* 0$'
    fi

    step "Wine: the game exits while the device is lost"
    from=$(device_log_lines)
    command_device lock
    if check_device_log "[game exits] the UI thread is told of the loss and finds the device still lost" \
        "$from" "^TestCooperativeLevel $D3DERR_DEVICELOST creator"; then
        await_exit_after "$program_pid" 60 tell_game exit
        check "the game exiting while the device is lost ends the program with 0" seen "$exit_code" '^0$'
    fi
    stop_started
    put_back_wine_d3d9
    check "Wine's own d3d9.dll is back in the system folder" \
        seen "$(cmp "$SYSTEM_D3D9" "$FAULTS_D3D9" >/dev/null 2>&1 && echo "still the checks'" || echo back)" '^back$'

    overlay_closed_by_user close
    overlay_closed_by_user game
}

# The box 提示 with the text $2 appears ("shown", else what was seen), for the check named $1; then OK.
advice_box_shown() {
    local label=$1 text=$2 shown=missing
    if [[ $(drive wait "提示" 60000) =~ ^[0-9A-Fa-f]+$ ]]; then
        shown=$(drive state "提示" "$text" | sed -n 's/^enabled=.*/shown/p')
        [[ -n $shown ]] || shown="another text: $(drive captions "提示" | tr '\n' ' ')"
        drive ok "提示" >/dev/null
        drive gone "提示" 10000 >/dev/null
    fi
    check "$label" seen "$shown" '^shown$'
}

# No device at the attach, a game in exclusive fullscreen, a driver's internal error: the player is told,
# the button works again, the lines come back.
wine_checks_unseen_lines() {
    step "Wine: no Direct3D device at 初始化, then a press that attaches"
    put_faults_d3d9_in_system_folder
    start_game gamesim/scenarios/midgame.txt
    start_program_with_faults 1
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    advice_box_shown "[no device] the box gives CreateDevice's result" "$NO_DEVICE_TEXT"
    check "[no device] no overlay is left" seen "$(drive gone VORUZA 0 && echo gone)" '^gone$'
    check "[no device] the radio boxes are as before the press" \
        seen "$(drive state "$MAIN_TITLE" "致命一击") $(drive state "$MAIN_TITLE" "没带以上天赋")" \
        '^enabled=1 checked=0 enabled=1 checked=0$'
    check "[no device] the program keeps running" seen "$(still_running "$program_pid" && echo running)" '^running$'
    attach_with_talent "砍倒"
    check "[no device] the next press attaches and draws the panel" \
        seen "$(await_panel "$WORK/unseen-second-press.png" && panel_colours "$WORK/unseen-second-press.png")" \
        '^green blue red spring$'
    check "[no device] the second press made the device" \
        seen "$(grep -c '^CreateDevice ' "$DEVICE_LOG") $(grep -c '^CreateDevice 0x00000000 ' "$DEVICE_LOG")" '^2 1$'

    step "Wine: a driver's internal error from Present gets a new device"
    local before from
    before=$(attack_line_now)
    from=$(device_log_lines)
    apply_game_change attackDamage=410
    command_device broken
    check_device_log "[internal error] the UI thread makes a new device" "$from" '^CreateDevice 0x00000000 ' &&
        check "[internal error] the new device draws the new attack line" \
            seen "$(attack_line_change "$before")" '^changed$'
    check "[internal error] the broken device is not presented to again" \
        seen "$(tail -n +"$((from + 1))" "$DEVICE_LOG" | grep -c "^Present $D3DERR_DRIVERINTERNALERROR ")" '^1$'

    step "Wine: the device lost while the game is in front, then another program comes forward"
    wine "$DRIVER" other "$OTHER_TITLE" 600000 >/dev/null 2>&1 &
    # shellcheck disable=SC2034 # ended by end_other_program of follow_player_checks.sh
    other_pid=$!
    drive wait "$OTHER_TITLE" 40000 >/dev/null
    drive activate "$GAME_TITLE" >/dev/null
    check "[exclusive fullscreen] the game is in front" same "$(drive front -)" "$GAME_TITLE"
    from=$(device_log_lines)
    command_device lock
    # Past the count: a repair request every 16 lost turns.
    if check_device_log "[exclusive fullscreen] the device stays lost while the game is in front" \
        "$from" "^TestCooperativeLevel $D3DERR_DEVICELOST creator" $((FULLSCREEN_TURNS / 16 + 2)); then
        check "[exclusive fullscreen] no box while the game is in front" \
            seen "$(drive gone "提示" 0 && echo none)" '^none$'
        drive activate "$OTHER_TITLE" >/dev/null
        advice_box_shown "[exclusive fullscreen] the box comes once the player has left the game" "$FULLSCREEN_ADVICE"
        command_device unlock
        drive activate "$GAME_TITLE" >/dev/null
        check "[exclusive fullscreen] back in the game, windowed, the lines show again" \
            seen "$(await_panel "$WORK/unseen-windowed.png" && panel_colours "$WORK/unseen-windowed.png")" \
            '^green blue red spring$'
        # Once the overlay has hidden, the render thread has seen the player leave; once the main window's
        # queue is flushed, the UI thread has handled whatever that turn posted.
        drive activate "$OTHER_TITLE" >/dev/null
        check "[exclusive fullscreen] leaving again gives no second box" \
            seen "$(await_driver '^visible=0$' drive visible VORUZA) $(drive flush "$MAIN_TITLE" 30000 && drive gone "提示" 0 && echo none)" \
            '^visible=0 none$'
    fi
    await_exit_after "$program_pid" 60 tell_game exit
    check "[exclusive fullscreen] the game's exit ends the program with 0" seen "$exit_code" '^0$'
    end_other_program
    stop_started
    put_back_wine_d3d9
}
