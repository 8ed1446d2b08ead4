# Sourced by scripts/test.sh after the win32 build: the real executable and the simulated game under Wine.
# Every wait is bounded; a failed check says what it saw; everything started here is ended on the way out.
# Uses check/seen from scripts/lib.sh and the Wine environment of scripts/wine-env.sh.

WIN=build/win32
PROGRAM=$WIN/talent-overlay.exe
GAME="$WIN/gamesim/League of Legends.exe"
DRIVER=$WIN/window_driver.exe
MAIN_TITLE="By：Tarvo"
WORK=build/wine/run
program_pid=""
game_pid=""

winpath() { printf 'Z:%s' "$(realpath -m "$1")"; }
drive() { timeout 60 wine "$DRIVER" "$@" 2>&1 | tr -d '\r'; }

start_program() {
    wine "$PROGRAM" >"$WORK/program.log" 2>&1 &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

# Starts the simulated game with a scenario file and waits until its memory is laid out.
start_game() {
    local scenario=$1
    rm -f "$WORK/ready" "$WORK/control"
    : >"$WORK/control"
    wine "$GAME" --window 200,100,1024,768 --scenario "$(winpath "$scenario")" \
        --control "$(winpath "$WORK/control")" --ready "$(winpath "$WORK/ready")" >"$WORK/game.log" 2>&1 &
    game_pid=$!
    timeout 60 bash -c "until [[ -s '$WORK/ready' ]]; do sleep 0.1; done"
}

# Exit code of a started process into $exit_code, waiting at most $2 seconds; "timeout" when it still runs.
# Not in a subshell: only this shell can collect its children.
exit_code=""
await_exit() {
    local pid=$1 limit=$2
    if ! timeout "$limit" tail --pid="$pid" -f /dev/null; then
        exit_code=timeout
        return
    fi
    wait "$pid"
    exit_code=$?
}

stop_started() {
    for pid in $program_pid $game_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    program_pid="" game_pid=""
}

# The four panel lines: which of the colours green, blue, red and spring green dominate the rows at
# y 50, 100, 150 and 200 of a screenshot (the overlay's top-left corner is the screen's). Prints one word per line found, e.g. "green blue red spring".
panel_colours() {
    local shot=$1
    convert "$shot" -crop 500x250+0+45 +repage txt:- | awk -F'[ ,:()]+' '
        NR > 1 {
            y = $2 + 45; r = $3; g = $4; b = $5
            if (r + g + b < 80) next
            band = int((y - 45) / 50)
            # The thin antialiased font rarely reaches full intensity: judge the hue, not the value.
            if (g > 70 && r * 4 < g && b * 4 < g) green[band]++
            else if (b > 70 && r * 4 < b && g * 4 < b) blue[band]++
            else if (r > 70 && g * 4 < r && b * 4 < r) red[band]++
            else if (g > 70 && r * 4 < g && b * 10 > g * 3 && b * 10 < g * 8) spring[band]++
        }
        END {
            printf "%s %s %s %s\n", (green[0] > 20 ? "green" : "-"), (blue[1] > 20 ? "blue" : "-"),
                (red[2] > 20 ? "red" : "-"), (spring[3] > 20 ? "spring" : "-")
        }'
}

wine_checks_without_game() {
    step "Wine: the figures of the Windows build against the native ones"
    timeout 120 wine "$WIN/figures_table.exe" | tr -d '\r' >"$WORK/figures_win32.txt"
    build/native/tests/figures_table >"$WORK/figures_native.txt"
    check "Windows and native figures are identical" \
        seen "$(cmp "$WORK/figures_win32.txt" "$WORK/figures_native.txt" 2>&1 && wc -l <"$WORK/figures_native.txt")" \
        '^3000$'

    step "Wine: the main window"
    start_program
    local rect
    rect=$(drive rect "$MAIN_TITLE")
    check "main window 141 x 253, centred on 1280 x 1024" seen "$rect" '^569 385 710 638$'
    check "main window shown" seen "$(drive visible "$MAIN_TITLE")" '^visible=1$'
    import -window root "$WORK/main-window.png"
    check "group box in place" seen "$(drive place "$MAIN_TITLE" "天赋选择")" '^0 0 136 88$'
    check "radio 砍倒 in place" seen "$(drive place "$MAIN_TITLE" "砍倒")" '^8 12 96 24$'
    check "radio 致命一击 in place" seen "$(drive place "$MAIN_TITLE" "致命一击")" '^8 32 72 32$'
    check "radio 没带以上天赋 in place" seen "$(drive place "$MAIN_TITLE" "没带以上天赋")" '^8 64 112 16$'
    check "button 初始化 in place" seen "$(drive place "$MAIN_TITLE" "初始化")" '^0 176 136 48$'
    check "砍倒 checked at start" seen "$(drive state "$MAIN_TITLE" "砍倒")" '^enabled=1 checked=1$'

    step "Wine: 初始化 without the game"
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    check "the box 提示 appears" seen "$(drive wait "提示" 20000)" '^[0-9A-Fa-f]+$'
    check "it says 请在泉水内启动！" seen "$(drive state "提示" "请在泉水内启动！")" '^enabled='
    import -window root "$WORK/no-game-box.png"
    drive ok "提示" >/dev/null
    check "the box closes with OK" seen "$(drive gone "提示" 10000 && echo closed)" '^closed$'
    check "radio boxes stay enabled" \
        seen "$(drive state "$MAIN_TITLE" "致命一击") $(drive state "$MAIN_TITLE" "没带以上天赋")" \
        '^enabled=1 checked=0 enabled=1 checked=0$'

    step "Wine: closing the main window"
    drive close "$MAIN_TITLE" >/dev/null
    await_exit "$program_pid" 30
    check "closing the main window exits with 0" seen "$exit_code" '^0$'
    program_pid=""

    step "Wine: Esc before an attach"
    start_program
    drive key "$MAIN_TITLE" 0x1B >/dev/null
    await_exit "$program_pid" 30
    check "Esc alone closes the main window, exit code 0" seen "$exit_code" '^0$'
    program_pid=""
}

# Writes a scenario change for the simulated game; the move makes it appear whole.
tell_game() {
    printf '%s\n' "$@" >"$WORK/control.tmp"
    mv "$WORK/control.tmp" "$WORK/control"
}

attach_with_talent() {
    local talent=$1
    drive click "$MAIN_TITLE" "$talent" >/dev/null
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    drive wait VORUZA 40000 >/dev/null
}

# Screenshots into $1 until the four panel lines show. Direct3D and the font start slowly under emulation
# (seconds, some tens of them on a loaded machine); the bound only guards against a hang.
await_panel() {
    local deadline=$((SECONDS + 300))
    while ((SECONDS < deadline)); do
        import -window root "$1"
        [[ $(panel_colours "$1") == "green blue red spring" ]] && return 0
        sleep 1
    done
    return 1
}

# The attack line's pixels on screen now: screenshots until one catches a whole frame; "torn" if none does.
attack_line_now() {
    local hash=torn
    for _ in $(seq 20); do
        import -window root "$WORK/attack-line.png"
        hash=$(band_hash "$WORK/attack-line.png")
        [[ $hash != torn ]] && break
    done
    echo "$hash"
}

# Writes a scenario change and waits until the simulated game has it in memory.
apply_game_change() {
    rm -f "$WORK/control.applied"
    tell_game "$@"
    # The game looks every 0.1 s; the bound only guards against a hang.
    timeout 60 bash -c "until [[ -s '$WORK/control.applied' ]]; do sleep 0.05; done"
}

# The attack line's pixels, or "torn" when the shot caught a frame between its clear and its text.
band_hash() {
    local band
    band=$(convert "$1" -crop 500x16+0+150 +repage rgb:- | od -An -v -tu1 -w3 |
        awk '$1 > 70 && $2 * 4 < $1 && $3 * 4 < $1 {n++} END {print n + 0}')
    if ((band < 20)); then echo torn; else convert "$1" -crop 500x16+0+150 +repage rgb:- | md5sum | cut -c1-32; fi
}

# The game's count of left clicks before and after a real X click at a screen point: "BEFORE -> AFTER".
game_clicks() { sed -n 's/^clicks=//p' "$WORK/ready"; }
game_clicks_after_click() {
    local before
    before=$(game_clicks)
    xdotool mousemove "$1" "$2" click 1
    # The pointer's first move over the overlay takes 6-12 s under emulation; a later click under a second.
    timeout 120 bash -c "while grep -qx 'clicks=$before' '$WORK/ready'; do sleep 0.1; done"
    echo "$before -> $(game_clicks)"
}

wine_checks_with_game() {
    local talents=("砍倒" "致命一击" "没带以上天赋") talent others
    for talent in "${talents[@]}"; do
        step "Wine: attach with $talent over the simulated game"
        start_game gamesim/scenarios/midgame.txt
        start_program
        attach_with_talent "$talent"
        check "[$talent] overlay VORUZA at (0, 0) with the game window's outer size" \
            seen "$(drive rect VORUZA)" '^0 0 1024 768$'
        check "[$talent] overlay is layered, click-through and a tool window" \
            seen "$(drive exstyle VORUZA)" '^000900A[08]$'
        others=""
        for other in "${talents[@]}"; do
            [[ $other == "$talent" ]] && continue
            others+="$(drive state "$MAIN_TITLE" "$other" | cut -d' ' -f1) "
        done
        check "[$talent] the two other radio boxes are disabled" seen "$others" '^enabled=0 enabled=0 $'
        check "[$talent] the chosen radio box and the button stay enabled" \
            seen "$(drive state "$MAIN_TITLE" "$talent" | cut -d' ' -f1) $(drive state "$MAIN_TITLE" "初始化" | cut -d' ' -f1)" \
            '^enabled=1 enabled=1$'
        await_panel "$WORK/overlay-$talent.png"
        check "[$talent] four lines in green, blue, red and spring green at y 50, 100, 150, 200" \
            seen "$(panel_colours "$WORK/overlay-$talent.png")" '^green blue red spring$'

        case $talent in
        砍倒)
            step "Wine: a scenario change reaches the screen"
            local before after
            before=$(attack_line_now)
            apply_game_change attackDamage=420
            # A frame or two usually, a few seconds at most on a loaded machine; how many frames is the
            # benchmark's figure. The bound only guards against a hang.
            after=$before
            local deadline=$((SECONDS + 120))
            while [[ $after == "$before" || $after == torn ]] && ((SECONDS < deadline)); do
                import -window root "$WORK/attack-line.png"
                after=$(band_hash "$WORK/attack-line.png")
            done
            local verdict="the line stayed as it was"
            [[ $before == torn ]] && verdict="no whole frame on screen before the change"
            [[ $before != torn && $after != "$before" && $after != torn ]] && verdict=changed
            check "after the game's memory changes, the attack line on screen changes" seen "$verdict" '^changed$'
            tell_game exit
            await_exit "$program_pid" 30
            check "ending the game ends the program with exit code 0" seen "$exit_code" '^0$'
            ;;
        致命一击)
            drive key "$MAIN_TITLE" 0x1B >/dev/null
            check "Esc after an attach does nothing" \
                seen "$(drive flush "$MAIN_TITLE" 30000 && drive state "$MAIN_TITLE" "$talent")" '^enabled=1'
            drive close "$MAIN_TITLE" >/dev/null
            await_exit "$program_pid" 30
            check "closing the main window after an attach exits with 0" seen "$exit_code" '^0$'
            ;;
        *)
            check "[$talent] a real click on the overlay over the game reaches the game once" \
                seen "$(game_clicks_after_click 500 500)" '^0 -> 1$'
            tell_game exit
            await_exit "$program_pid" 30
            check "[$talent] ending the game ends the program with exit code 0" seen "$exit_code" '^0$'
            ;;
        esac
        program_pid=""
        stop_started
    done

    step "Wine: a press before the game starts, then one after"
    start_program
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    check "without the game: the box 提示" seen "$(drive wait "提示" 20000)" '^[0-9A-Fa-f]+$'
    drive ok "提示" >/dev/null
    drive gone "提示" 10000 >/dev/null
    start_game gamesim/scenarios/no_target.txt
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    check "with the game started: the press attaches" seen "$(drive wait VORUZA 40000)" '^[0-9A-Fa-f]+$'
    stop_started

    # Each library the program binds by name at the attach, missing in turn: its first function is named.
    local missing=(
        "dwmapi DwmExtendFrameIntoClientArea"
        "d3d9 Direct3DCreate9"
        "d3dx9_43 D3DXCreateLine"
        "d3dx9_42 D3DXCreateSprite"
    )
    local row library function
    start_game gamesim/scenarios/midgame.txt
    for row in "${missing[@]}"; do
        read -r library function <<<"$row"
        step "Wine: $library.dll missing"
        WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$library=d" wine "$PROGRAM" >"$WORK/program.log" 2>&1 &
        program_pid=$!
        drive wait "$MAIN_TITLE" 40000 >/dev/null
        drive click "$MAIN_TITLE" "初始化" >/dev/null
        check "the fatal message names $library.dll and $function" \
            seen "$(drive wait "错误" 40000 >/dev/null && drive state "错误" \
                $'运行时出错!\r\n无法找到指定DLL库文件“'"$library.dll"'”中的输出命令“'"$function"'”')" '^enabled='
        drive ok "错误" >/dev/null
        await_exit "$program_pid" 30
        check "[$library.dll missing] after the fatal message the program exits with -1 (255)" \
            seen "$exit_code" '^255$'
        program_pid=""
    done
    stop_started
}

# The value of one "name value" line of refresh_check's output.
field() { awk -v name="$1" '$1 == name {sub(/^[^ ]+ /, ""); print; exit}' <<<"$2"; }
cp936_hex() { printf '%s' "$1" | iconv -f UTF-8 -t CP936 | od -An -v -tx1 | tr -d ' \n' | tr a-f A-F; }

wine_checks_binding() {
    step "Wine: lookups and reads through the real binding"
    start_game gamesim/scenarios/midgame.txt
    local ready second_pid out
    ready=$(cat "$WORK/ready")
    # A second game with the same image name: the lookup takes the first in snapshot order.
    wine "$GAME" --window 300,300,640,480 --scenario "$(winpath gamesim/scenarios/no_target.txt)" \
        --ready "$(winpath "$WORK/ready2")" >/dev/null 2>&1 &
    second_pid=$!
    timeout 60 bash -c "until [[ -s '$WORK/ready2' ]]; do sleep 0.1; done"
    out=$(timeout 60 wine "$WIN/refresh_check.exe" lookups | tr -d '\r')
    kill "$second_pid" 2>/dev/null
    wait "$second_pid" 2>/dev/null
    local pid base all
    pid=$(sed -n 's/^pid=//p' <<<"$ready")
    base=$(sed -n 's/^base=//p' <<<"$ready")
    all=$(field all "$out")
    check "image name found without regard to ASCII case" \
        seen "$(field runningUpperCase "$out") $(field runningOther "$out") $(field pidUpperCase "$out")" "^1 0 [1-9][0-9]*$"
    check "two games running: the first in snapshot order is found" seen "$all/$(field pid "$out")" \
        "^([0-9]+) [0-9]+/\1$"
    check "the first game's id is the simulated game's" seen "$all" "(^| )$((pid))( |$)"
    check "module base found by its exact name only" \
        seen "$(field base "$out") $(field baseLowerCase "$out")" "^(0x[0-9A-F]{8}) 0x00000000$"
    check "the window found by class and title" seen "$(field window "$out")" '^1$'
    check "a read of the module's first bytes gives its image header" seen "$(field imageHeader "$out")" '^0x00905A4D$'
    check "a read below 64 KiB and a read without a process give 0" \
        seen "$(field below64K "$out") $(field noProcess "$out")" '^0 0$'
    check "module base + offset wraps modulo 2^32" seen "$(field wrapped "$out")" '^0x002F3564$'

    step "Wine: one refresh per scenario through the real binding, against the native result"
    local cases=(
        ""
        "target=0"
        "targetArmour=-20 armourPenFlat=0 armourPenPercent=0"
        "targetMaxHealth=4000"
        "marker=0.833"
        "targetHealth=880"
        "attackDamage=nan lifeSteal=inf critChance=-3e9"
        "targetArmour=1e9 armourPenPercent=-250"
    )
    local changes native windows first_windows="" hour_before
    for changes in "${cases[@]}"; do
        # shellcheck disable=SC2086
        apply_game_change "$(cat gamesim/scenarios/midgame.txt)" $changes
        hour_before=$(date +%H)
        windows=$(timeout 60 wine "$WIN/refresh_check.exe" refresh | tr -d '\r')
        [[ -z $first_windows ]] && first_windows=$windows
        # shellcheck disable=SC2086
        native=$(build/native/tests/refresh_check refresh gamesim/scenarios/midgame.txt $changes)
        check "refresh [${changes:-midgame}]: statistics, figures and texts as native" \
            seen "$(diff <(head -n 7 <<<"$windows") <(head -n 7 <<<"$native") && head -n 7 <<<"$native" | wc -l)" '^7$'
    done
    check "midgame's third line reads 攻击一次可造成 141 点 可以回血 16.92 点" \
        seen "$(field attackLine "$first_windows")" "^$(cp936_hex "攻击一次可造成 141 点 可以回血 16.92 点")$"
    check "midgame's critical line reads 有 25% 概率 暴击伤害：282 点" \
        seen "$(field critLine "$first_windows")" "^$(cp936_hex "有 25% 概率 暴击伤害：282 点")$"
    check "midgame's clock line starts 游戏时间：0 时 20 分" \
        seen "$(field clockUpToMinutes "$first_windows")" "^$(cp936_hex "游戏时间：0 时 20")$"
    local time expected
    time=$(field time "$windows")
    # shellcheck disable=SC2086
    expected=$(build/native/tests/refresh_check day $time)
    check "the day line is composed from the local time ($time)" \
        seen "$(field dayLine "$windows")" "^$(field dayLine "$expected")$"
    # Either side of the refresh, so that a run across the hour's turn still compares like with like.
    check "Wine's local hour is the machine's" seen "$time" "^($((10#$hour_before))|$((10#$(date +%H)))) "
    stop_started
}

# Lines "WHEN nextHandle=H private=P pagefile=B workingSet=W" of refresh_bench soak.
usage_field() { sed -n "s/^$1 .*$2=\([0-9]*\).*/\1/p" <<<"$3"; }

wine_checks_soak() {
    step "Wine: a short soak of the real binding"
    start_game gamesim/scenarios/midgame.txt
    local out start_handle end_handle start_bytes end_bytes
    out=$(timeout 300 wine "$WIN/refresh_bench.exe" soak 400 | tr -d '\r')
    start_handle=$(usage_field start nextHandle "$out")
    end_handle=$(usage_field end nextHandle "$out")
    start_bytes=$(usage_field start pagefile "$out")
    end_bytes=$(usage_field end pagefile "$out")
    check "400 refreshes leave the handle table as it was" seen "$start_handle/$end_handle" '^([0-9]+)/\1$'
    # One allocator page either way is noise; a leak of even a few bytes a refresh is not.
    check "400 refreshes leave private memory flat (${start_bytes:-?} -> ${end_bytes:-?} bytes)" \
        seen "$(( ${end_bytes:-999999999} - ${start_bytes:-0} ))" '^-?([0-9]{1,4}|[0-5][0-9]{4}|6[0-4][0-9]{3})$'
    stop_started
}
