# Sourced by scripts/test.sh after the win32 build: the real executable and the simulated game under Wine.
# Every wait is bounded, only as a guard against a hang; a failed check says what it saw. What outlives its
# bound is ended at once, and everything started here is ended on the way out, so no check meets what an
# earlier one left.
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

# Either start ends first what an earlier check may have left of the same kind.
start_program() {
    end_process "$program_pid"
    wine "$PROGRAM" >"$WORK/program.log" 2>&1 &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

# Starts the simulated game with a scenario file and waits until its memory is laid out; from the
# executable $2 when given (a copy of the game under another file name).
start_game() {
    local scenario=$1 game=${2:-$GAME}
    end_process "$game_pid"
    rm -f "$WORK/ready" "$WORK/control"
    : >"$WORK/control"
    wine "$game" --window 200,100,1024,768 --scenario "$(winpath "$scenario")" \
        --control "$(winpath "$WORK/control")" --ready "$(winpath "$WORK/ready")" >"$WORK/game.log" 2>&1 &
    game_pid=$!
    timeout 60 bash -c "until [[ -s '$WORK/ready' ]]; do sleep 0.1; done"
}

# Ends a started process and collects it: asked first, then forced, so that nothing of one check is left
# for the next to find.
end_process() {
    local pid=$1
    [[ -n $pid ]] || return 0
    kill "$pid" 2>/dev/null
    timeout 20 tail --pid="$pid" -f /dev/null || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [[ $pid == "$program_pid" ]] && program_pid=""
    [[ $pid == "$game_pid" ]] && game_pid=""
    return 0
}

# Exit code of a started process into $exit_code, waiting at most $2 seconds. A process still running then
# is ended, and $exit_code says so ("timeout: ..."), so the check that waited fails and no later check meets
# it. Not in a subshell: only this shell can collect its children.
exit_code=""
await_exit() {
    local pid=$1 limit=$2
    if ! timeout "$limit" tail --pid="$pid" -f /dev/null; then
        end_process "$pid"
        exit_code="timeout: still running after $limit s, ended by the test"
        return
    fi
    wait "$pid"
    exit_code=$?
    [[ $pid == "$program_pid" ]] && program_pid=""
    [[ $pid == "$game_pid" ]] && game_pid=""
}

# Whether a started process still runs: neither gone nor ended and waiting to be collected (a signal of 0
# still reaches such a one).
still_running() {
    local state
    state=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [[ -n $state && $state != Z && $state != X ]]
}

# Does ACTION... and then awaits the started process's exit into $exit_code, as await_exit. await_exit alone
# cannot tell an exit the action caused from one before it: it gives the code of a process that ended
# earlier all the same. So a process no longer running before the action gives "ended before ACTION"
# instead, and the check of its exit code fails.
await_exit_after() {
    local pid=$1 limit=$2
    shift 2
    if ! still_running "$pid"; then
        wait "$pid" 2>/dev/null
        exit_code="ended before $* (with $?)"
        [[ $pid == "$program_pid" ]] && program_pid=""
        [[ $pid == "$game_pid" ]] && game_pid=""
        return
    fi
    "$@" >/dev/null
    await_exit "$pid" "$limit"
}

stop_started() {
    end_process "$program_pid"
    end_process "$game_pid"
}

# Where the overlay lies, as learnt last (learn_overlay_place): the screen point of its top-left corner. It
# covers the game's client area, so it follows the game's window.
OVERLAY_X=0 OVERLAY_Y=0
learn_overlay_place() {
    local rect
    rect=$(drive rect VORUZA)
    [[ $rect =~ ^(-?[0-9]+)\ (-?[0-9]+)\  ]] && OVERLAY_X=${BASH_REMATCH[1]} OVERLAY_Y=${BASH_REMATCH[2]}
    return 0
}

# A region WxH at (X, Y) from the overlay's top-left corner, as a crop geometry of the screen.
overlay_region() { echo "$1x$2+$((OVERLAY_X + $3))+$((OVERLAY_Y + $4))"; }

# The game window's client area on the screen: "left top right bottom".
game_client_rect() {
    local w h x y
    read -r w h x y <<<"$(drive client "$GAME_TITLE")"
    echo "$x $y $((x + w)) $((y + h))"
}

# The overlay's rectangle once it lies over the game's client area (the render thread notices a change at
# its next turn, a few a second under emulation; the bound, 120 s, only guards against a hang). Prints the
# overlay's rectangle as it last was. Run in a command substitution, so the caller learns the place after.
await_overlay_over_game() {
    local rect deadline=$((SECONDS + 120))
    while ((SECONDS < deadline)); do
        rect=$(drive rect VORUZA)
        [[ $rect == "$(game_client_rect)" ]] && break
        sleep 0.5
    done
    echo "$rect"
}

# The four panel lines: which of the colours green, blue, red and spring green dominate the rows at
# y 50, 100, 150 and 200 of the overlay in a screenshot. Prints one word per line found, e.g. "green blue red
# spring".
panel_colours() {
    local shot=$1
    convert "$shot" -crop "$(overlay_region 500 250 0 45)" +repage txt:- | awk -F'[ ,:()]+' '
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

# The share in percent of a screenshot's region (GEOMETRY as WxH+X+Y) that is lit: brighter than the
# empty screen's black.
lit_percent() {
    convert "$1" -crop "$2" +repage -colorspace Gray -threshold 10% -format '%[fx:round(100*mean)]' info:
}

# Whether a window is drawn on a screenshot: most of its rectangle ("left top right bottom") is lit, and
# the pixels there differ from an earlier screenshot's (another window may have been there before).
drawn_over() {
    local shot=$1 rect=$2 before=$3 left top right bottom geometry
    read -r left top right bottom <<<"$rect"
    [[ -n $bottom ]] || { echo "no rectangle"; return; }
    geometry="$((right - left))x$((bottom - top))+$left+$top"
    local lit changed=unchanged
    lit=$(lit_percent "$shot" "$geometry")
    if [[ -n $before ]]; then
        [[ $(convert "$shot" -crop "$geometry" +repage rgb:- | md5sum) != \
            "$(convert "$before" -crop "$geometry" +repage rgb:- | md5sum)" ]] && changed=changed
    fi
    echo "lit=$lit% $changed"
}

# Screenshots into FILE until what COMMAND... prints of it (the file goes last) matches REGEX, at most 50
# (a window shows within a few shots; the bound only guards against a hang). Prints what the last shot gave.
shoot_until() {
    local file=$1 regex=$2 seen_now=""
    shift 2
    for _ in $(seq 50); do
        import -window root "$file"
        seen_now=$("$@" "$file")
        [[ $seen_now =~ $regex ]] && break
        sleep 0.2
    done
    echo "$seen_now"
}

# drawn_over with the screenshot last, for shoot_until.
drawn_in() { drawn_over "$3" "$1" "$2"; }

wine_checks_without_game() {
    step "Wine: the figures of the Windows build against the native ones"
    timeout 120 wine "$WIN/figures_table.exe" | tr -d '\r' >"$WORK/figures_win32.txt"
    build/native/tests/figures_table >"$WORK/figures_native.txt"
    check "Windows and native figures are identical" \
        seen "$(cmp "$WORK/figures_win32.txt" "$WORK/figures_native.txt" 2>&1 && wc -l <"$WORK/figures_native.txt")" \
        '^3000$'

    step "Wine: the main window"
    import -window root "$WORK/empty-screen.png"
    start_program
    local rect
    rect=$(drive rect "$MAIN_TITLE")
    check "main window 141 x 253, centred on 1280 x 1024" seen "$rect" '^569 385 710 638$'
    check "main window shown" seen "$(drive visible "$MAIN_TITLE")" '^visible=1$'
    local drawn='^lit=(9[0-9]|100)% changed$'
    check "the main window is drawn on screen in its rectangle" \
        seen "$(shoot_until "$WORK/main-window.png" "$drawn" drawn_in "$rect" "$WORK/empty-screen.png")" "$drawn"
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
    drawn='^lit=([89][0-9]|100)% changed$'
    check "the box 提示 is drawn on screen in its rectangle" \
        seen "$(shoot_until "$WORK/no-game-box.png" "$drawn" drawn_in "$(drive rect "提示")" "$WORK/main-window.png")" \
        "$drawn"
    drive ok "提示" >/dev/null
    check "the box closes with OK" seen "$(drive gone "提示" 10000 && echo closed)" '^closed$'
    check "radio boxes stay enabled" \
        seen "$(drive state "$MAIN_TITLE" "致命一击") $(drive state "$MAIN_TITLE" "没带以上天赋")" \
        '^enabled=1 checked=0 enabled=1 checked=0$'

    step "Wine: closing the main window"
    await_exit_after "$program_pid" 30 drive close "$MAIN_TITLE"
    check "closing the main window exits with 0" seen "$exit_code" '^0$'

    step "Wine: Esc before an attach"
    start_program
    await_exit_after "$program_pid" 30 drive key "$MAIN_TITLE" 0x1B
    check "Esc alone closes the main window, exit code 0" seen "$exit_code" '^0$'
}

# Writes a scenario change for the simulated game; the move makes it appear whole.
tell_game() {
    printf '%s\n' "$@" >"$WORK/control.tmp"
    mv "$WORK/control.tmp" "$WORK/control"
}

# Presses 初始化 after a click on the radio box $1; with no radio box named, none is touched.
attach_with_talent() {
    local talent=$1
    [[ -n $talent ]] && drive click "$MAIN_TITLE" "$talent" >/dev/null
    drive click "$MAIN_TITLE" "初始化" >/dev/null
    drive wait VORUZA 40000 >/dev/null
    learn_overlay_place
}

# Screenshots into $1 until the four panel lines show. Direct3D and the font start slowly under emulation
# (seconds, some tens of them on a loaded machine); the bound only guards against a hang.
# The X server stacks windows of different processes by their last raise, not by Windows' z-order: the
# game's window, raised on the X server when it is activated, covers the top-most overlay although Windows
# keeps the overlay above it (Wine's X11 driver cannot stack a window against another process's). Windows
# shows its z-order; so while that puts the overlay above the game, the overlay's X window is raised to
# match before a shot. A z-order with the game above the overlay is left as it is.
show_as_windows_stacks() {
    [[ $(drive above VORUZA "$GAME_TITLE") == above=1 ]] || return 0
    xdotool search --name '^VORUZA$' windowraise >/dev/null 2>&1 || true
}

await_panel() {
    local deadline=$((SECONDS + 300))
    while ((SECONDS < deadline)); do
        show_as_windows_stacks
        import -window root "$1"
        [[ $(panel_colours "$1") == "green blue red spring" ]] && return 0
        sleep 1
    done
    return 1
}

# The attack line's pixels on screen now, from whole frames only: screenshots until two in a row show all
# four panel lines and the same attack line (a shot taken while a frame is being put on screen shows part
# of it, or parts of two, and the next shot does not repeat it); "torn" if none do within the bound.
attack_line_now() {
    local hash previous=torn
    show_as_windows_stacks
    for _ in $(seq 30); do
        import -window root "$WORK/attack-line.png"
        hash=$(band_hash "$WORK/attack-line.png")
        [[ $hash != torn && $(panel_colours "$WORK/attack-line.png") != "green blue red spring" ]] && hash=torn
        same_line "$hash" "$previous" && break
        previous=$hash
        hash=torn
    done
    echo "$hash"
}

# Whether the attack line on screen comes to differ from $1, whole frames on both sides: "changed", else
# what was seen. A frame or two usually, a few seconds at most on a loaded machine; how many frames is the
# benchmark's figure. The bound only guards against a hang.
attack_line_change() {
    local before=$1 after=torn deadline=$((SECONDS + 120))
    [[ $before == torn ]] && { echo "no whole frame on screen before the change"; return; }
    while { [[ $after == torn ]] || same_line "$after" "$before"; } && ((SECONDS < deadline)); do
        after=$(attack_line_now)
    done
    if [[ $after == torn ]]; then
        echo "no whole frame on screen after the change"
    elif same_line "$after" "$before"; then
        echo "the line stayed as it was"
    else
        echo changed
    fi
}

# Writes a scenario change and waits until the simulated game has it in memory.
apply_game_change() {
    rm -f "$WORK/control.applied"
    tell_game "$@"
    # The game looks every 0.1 s; the bound only guards against a hang.
    timeout 60 bash -c "until [[ -s '$WORK/control.applied' ]]; do sleep 0.05; done"
}

# The attack line's pixels, or "torn" when the shot caught a frame between its clear and its text. The
# band is kept under its hash for same_line.
band_hash() {
    local band hash
    convert "$1" -crop "$(overlay_region 500 16 0 150)" +repage "rgb:$WORK/band.rgb"
    band=$(od -An -v -tu1 -w3 "$WORK/band.rgb" |
        awk '$1 > 70 && $2 * 4 < $1 && $3 * 4 < $1 {n++} END {print n + 0}')
    if ((band < 20)); then
        echo torn
    else
        hash=$(md5sum <"$WORK/band.rgb" | cut -c1-32)
        mv -f "$WORK/band.rgb" "$WORK/band-$hash.rgb"
        echo "$hash"
    fi
}

# Whether two attack lines from band_hash are the same line: neither torn, and no pixel apart by more than
# a few levels. Wine's rasteriser may draw an anti-aliased edge a level apart from one device to the next
# (measured: one pixel, 45 against 46, between two runs of the same line); a changed figure changes whole
# glyphs.
same_line() {
    [[ $1 != torn && $2 != torn ]] || return 1
    [[ $1 == "$2" ]] && return 0
    local apart
    apart=$(compare -metric AE -fuzz 5% -size 500x16 -depth 8 "rgb:$WORK/band-$1.rgb" "rgb:$WORK/band-$2.rgb" \
        null: 2>&1)
    [[ ${apart%% *} == 0 ]]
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

GAME_TITLE="League of Legends (TM) Client"

wine_checks_with_game() {
    # "砍倒" is checked at start: its run presses 初始化 without touching a radio box.
    local talents=("砍倒" "致命一击" "没带以上天赋") talent others
    local -A attack_line
    for talent in "${talents[@]}"; do
        step "Wine: attach with $talent over the simulated game"
        start_game gamesim/scenarios/midgame.txt
        start_program
        if [[ $talent == 砍倒 ]]; then attach_with_talent ""; else attach_with_talent "$talent"; fi
        check "[$talent] overlay VORUZA over the game window's client area" \
            same "$(drive rect VORUZA)" "$(game_client_rect)"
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
        attack_line[$talent]=$(attack_line_now)

        case $talent in
        砍倒)
            step "Wine: the game window moves, then a scenario change reaches the screen"
            drive move "$GAME_TITLE" 300 200 >/dev/null
            check "the game window moves to (300, 200)" seen "$(drive rect "$GAME_TITLE")" '^300 200 1324 968$'
            # The render thread moves the overlay at its next turn; the UI thread makes the move.
            check "after the game window moved, the overlay lies over its client area again" \
                same "$(await_overlay_over_game)" "$(game_client_rect)"
            learn_overlay_place
            apply_game_change attackDamage=420
            check "after the game's memory changes, the attack line on screen changes" \
                seen "$(attack_line_change "${attack_line[$talent]}")" '^changed$'
            await_exit_after "$program_pid" 30 tell_game exit
            check "ending the game ends the program with exit code 0" seen "$exit_code" '^0$'
            ;;
        致命一击)
            drive key "$MAIN_TITLE" 0x1B >/dev/null
            check "Esc after an attach does nothing" \
                seen "$(drive flush "$MAIN_TITLE" 30000 && drive state "$MAIN_TITLE" "$talent")" '^enabled=1'
            await_exit_after "$program_pid" 30 drive close "$MAIN_TITLE"
            check "closing the main window after an attach removes the overlay VORUZA" \
                seen "$(drive gone VORUZA 30000 && echo gone)" '^gone$'
            check "closing the main window after an attach exits with 0" seen "$exit_code" '^0$'
            # The game's own window lies under the lower lines' place; the upper three are the overlay's alone.
            check "after the close no panel line is left on screen" \
                seen "$(shoot_until "$WORK/overlay-closed.png" '^- - - ' panel_colours)" '^- - - '
            ;;
        *)
            check "[$talent] a real click on the overlay over the game reaches the game once" \
                seen "$(game_clicks_after_click 500 500)" '^0 -> 1$'
            await_exit_after "$program_pid" 30 tell_game exit
            check "[$talent] ending the game ends the program with exit code 0" seen "$exit_code" '^0$'
            ;;
        esac
        stop_started
    done
    check "致命一击 and 没带以上天赋 show the same attack line over midgame, where neither raises it" \
        seen "$(same_line "${attack_line[致命一击]}" "${attack_line[没带以上天赋]}" && echo same ||
            echo "${attack_line[致命一击]} against ${attack_line[没带以上天赋]}")" '^same$'
    local default_line=${attack_line[砍倒]}
    same_line "$default_line" "${attack_line[致命一击]}" && default_line+=" (as without a bonus)"
    [[ ${attack_line[致命一击]} == torn ]] && default_line+=" (no whole frame without a bonus to compare)"
    check "初始化 with no radio box touched shows 砍倒's bonus: an attack line of its own" \
        seen "$default_line" '^[0-9a-f]{32}$'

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

    # Each library the program binds by name at the attach, missing in turn: its first function is named. The
    # last row reads the box under code page 1252, where only the program's own decoding gets it right.
    local missing=(
        "dwmapi DwmExtendFrameIntoClientArea"
        "d3d9 Direct3DCreate9"
        "d3dx9_43 D3DXCreateLine"
        "d3dx9_42 D3DXCreateSprite"
        "d3dx9_43 D3DXCreateLine C.UTF-8"
    )
    local row library function locale
    start_game gamesim/scenarios/midgame.txt
    for row in "${missing[@]}"; do
        read -r library function locale <<<"$row"
        locale=${locale:-$LC_ALL}
        step "Wine: $library.dll missing, under $locale"
        LC_ALL=$locale WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$library=d" wine "$PROGRAM" >"$WORK/program.log" 2>&1 &
        program_pid=$!
        drive wait "$MAIN_TITLE" 40000 >/dev/null
        drive click "$MAIN_TITLE" "初始化" >/dev/null
        check "[$locale] the fatal message 错误 names $library.dll and $function" \
            seen "$(drive wait "错误" 40000 >/dev/null && drive state "错误" \
                $'运行时出错!\r\n无法找到指定DLL库文件“'"$library.dll"'”中的输出命令“'"$function"'”')" '^enabled='
        await_exit_after "$program_pid" 30 drive ok "错误"
        check "[$library.dll missing, $locale] after the fatal message the program exits with -1 (255)" \
            seen "$exit_code" '^255$'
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
    # A second game with the same image name: the lookup takes the first in snapshot order. The ready
    # file of an earlier run would make the wait below end before this game is up.
    rm -f "$WORK/ready2"
    wine "$GAME" --window 300,300,640,480 --scenario "$(winpath gamesim/scenarios/no_target.txt)" \
        --ready "$(winpath "$WORK/ready2")" >/dev/null 2>&1 &
    second_pid=$!
    timeout 60 bash -c "until [[ -s '$WORK/ready2' ]]; do sleep 0.1; done"
    out=$(timeout 60 wine "$WIN/refresh_check.exe" lookups | tr -d '\r')
    end_process "$second_pid"
    local pid base all
    pid=$(sed -n 's/^pid=//p' <<<"$ready")
    base=$(sed -n 's/^base=//p' <<<"$ready")
    all=$(field all "$out")
    check "image name found without regard to ASCII case" \
        seen "$(field runningUpperCase "$out") $(field runningOther "$out") $(field pidUpperCase "$out")" "^1 0 [1-9][0-9]*$"
    check "two games running: the first in snapshot order is found" seen "$all/$(field pid "$out")" \
        "^([0-9]+) [0-9]+/\1$"
    check "the game started first is the first process of its name" seen "$all" "^$((pid)) "
    check "module base found by its exact name only: the one the game reports ($base)" \
        seen "$(field base "$out") $(field baseLowerCase "$out")" "^$base 0x00000000$"
    check "the window found by class and title" seen "$(field window "$out")" '^1$'
    check "a read of the module's first bytes gives its image header" seen "$(field imageHeader "$out")" '^0x00905A4D$'
    check "a read below 64 KiB and a read without a process give 0" \
        seen "$(field below64K "$out") $(field noProcess "$out")" '^0 0$'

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
        # The clock held still: its line is compared whole, however long the refresh takes.
        # shellcheck disable=SC2086
        apply_game_change "$(cat gamesim/scenarios/midgame.txt)" clockStill=1 $changes
        hour_before=$(date +%H)
        windows=$(timeout 60 wine "$WIN/refresh_check.exe" refresh | tr -d '\r')
        [[ -z $first_windows ]] && first_windows=$windows
        # shellcheck disable=SC2086
        native=$(build/native/tests/refresh_check refresh gamesim/scenarios/midgame.txt clockStill=1 $changes)
        check "refresh [${changes:-midgame}]: statistics, figures and texts as native" \
            seen "$(diff <(head -n 7 <<<"$windows") <(head -n 7 <<<"$native") && head -n 7 <<<"$native" | wc -l)" '^7$'
    done
    check "midgame's third line reads 攻击一次可造成 141 点 可以回血 16.92 点" \
        seen "$(field attackLine "$first_windows")" "^$(cp936_hex "攻击一次可造成 141 点 可以回血 16.92 点")$"
    check "midgame's critical line reads 有 25% 概率 暴击伤害：282 点" \
        seen "$(field critLine "$first_windows")" "^$(cp936_hex "有 25% 概率 暴击伤害：282 点")$"
    check "midgame's clock line reads 游戏时间：0 时 20 分 34 秒 中期" \
        seen "$(field clockLine "$first_windows")" "^$(cp936_hex "游戏时间：0 时 20 分 34 秒 中期")$"
    # The local time read just before and just after the day line was composed: the line fits one of them.
    local before after on_before on_after
    before=$(field timeBefore "$windows")
    after=$(field timeAfter "$windows")
    # shellcheck disable=SC2086
    on_before=$(field dayLine "$(build/native/tests/refresh_check day $before)")
    # shellcheck disable=SC2086
    on_after=$(field dayLine "$(build/native/tests/refresh_check day $after)")
    check "the day line is composed from the local time (between $before and $after)" \
        seen "$(field dayLine "$windows")" "^(${on_before:-none}|${on_after:-none})$"
    # Either side of the refresh, so that a run across the hour's turn still compares like with like.
    check "Wine's local hour is the machine's" seen "$before" "^($((10#$hour_before))|$((10#$(date +%H)))) "
    stop_started
}

# Lines "WHEN nextHandle=H private=P pagefile=B workingSet=W allocations=A allocatedBytes=Y" of
# refresh_bench soak.
usage_field() { sed -n "s/^$1 .*$2=\([0-9-]*\).*/\1/p" <<<"$3"; }

wine_checks_soak() {
    step "Wine: a short soak of the real binding"
    start_game gamesim/scenarios/midgame.txt
    local refreshes=400 out
    out=$(timeout 300 wine "$WIN/refresh_bench.exe" soak "$refreshes" | tr -d '\r')
    local start_handle end_handle start_bytes end_bytes
    start_handle=$(usage_field start nextHandle "$out")
    end_handle=$(usage_field end nextHandle "$out")
    start_bytes=$(usage_field start pagefile "$out")
    end_bytes=$(usage_field end pagefile "$out")
    check "$refreshes refreshes leave the handle table as it was" seen "$start_handle/$end_handle" '^([0-9]+)/\1$'
    # Pages come and go with the allocator: this sees only a leak of hundreds of bytes a refresh.
    check "$refreshes refreshes leave private memory within 16 pages (${start_bytes:-?} -> ${end_bytes:-?} bytes)" \
        seen "$(( ${end_bytes:-999999999} - ${start_bytes:-0} ))" '^-?([0-9]{1,4}|[0-5][0-9]{4}|6[0-4][0-9]{3})$'
    # The live allocations of the refreshing program, counted as they are made and freed. A refresh
    # replaces its texts, so their number comes back to where it was: the bound lets through fewer than one
    # allocation in ten refreshes, and fewer bytes than refreshes, so a single leaked allocation a refresh
    # fails it.
    local start_count end_count start_size end_size growth="no figures" flat=no
    start_count=$(usage_field start allocations "$out")
    end_count=$(usage_field end allocations "$out")
    start_size=$(usage_field start allocatedBytes "$out")
    end_size=$(usage_field end allocatedBytes "$out")
    if [[ -n $start_count && -n $end_count && -n $start_size && -n $end_size ]]; then
        local count=$((end_count - start_count)) size=$((end_size - start_size))
        growth=$(awk -v a="$count" -v b="$size" -v n="$refreshes" \
            'BEGIN {printf "%+.3f allocations and %+.2f bytes a refresh", a / n, b / n}')
        ((count * 10 < refreshes && size < refreshes)) && flat=yes
    fi
    check "$refreshes refreshes leave the live allocations flat ($growth)" seen "$flat" '^yes$'
    stop_started
}
