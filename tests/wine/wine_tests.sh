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
# y 50, 100, 150 and 200 of a screenshot. Prints one word per line found, e.g. "green blue red spring".
panel_colours() {
    local shot=$1
    convert "$shot" -crop 500x250+0+45 +repage txt:- | awk -F'[ ,:()]+' '
        NR > 1 {
            y = $2 + 45; r = $4; g = $5; b = $6
            if (r + g + b < 120) next
            band = int((y - 45) / 50)
            if (g > 150 && r < 90 && b < 90) green[band]++
            else if (b > 150 && r < 90 && g < 90) blue[band]++
            else if (r > 150 && g < 90 && b < 90) red[band]++
            else if (g > 150 && b > 60 && r < 90) spring[band]++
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
