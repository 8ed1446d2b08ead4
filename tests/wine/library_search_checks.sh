# Sourced after tests/wine/wine_tests.sh and tests/wine/device_loss_checks.sh, whose helpers it uses: the
# program loads the libraries it binds from the system folder only. Look-alike libraries (tests/wine/
# dll_marker.cpp, which writes a trace when loaded) lie beside the program and in the current directory,
# Wine is told to prefer a native file wherever it finds one, and the prefix searches the current directory
# before the system folder (SafeDllSearchMode 0), as Windows reaches it for any name its system folder lacks.

MARKED_LIBRARIES=(d3d9 dwmapi d3dx9_43 shcore)
SESSION_MANAGER='HKLM\System\CurrentControlSet\Control\Session Manager'

# The prefix's SafeDllSearchMode: its value as reg prints it, or "none" when it is not set.
safe_search_mode_now() {
    wine reg query "$SESSION_MANAGER" /v SafeDllSearchMode 2>/dev/null | tr -d '\r' |
        awk '$1 == "SafeDllSearchMode" {print $3; found = 1} END {if (!found) print "none"}'
}

set_safe_search_mode() {
    if [[ $1 == none ]]; then
        wine reg delete "$SESSION_MANAGER" /v SafeDllSearchMode /f >/dev/null 2>&1
    else
        wine reg add "$SESSION_MANAGER" /v SafeDllSearchMode /t REG_DWORD /d "$(($1))" /f >/dev/null 2>&1
    fi
}

# A marker under each library's name in the folder $1.
place_markers() {
    local library
    mkdir -p "$1"
    for library in "${MARKED_LIBRARIES[@]}"; do cp "$WIN/dll_marker.dll" "$1/$library.dll"; done
}

# Starts the program $1 from the current directory $2, preferring a native file for every marked name; the
# markers write to $3.
start_program_among_markers() {
    local program trace names
    program=$(realpath "$1")
    trace=$(winpath "$3")
    end_process "$program_pid"
    names=$(IFS=,; echo "${MARKED_LIBRARIES[*]}")
    (cd "$2" && WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$names=n,b" DLL_MARKER_TRACE=$trace exec wine "$program") \
        >"$WORK/program.log" 2>&1 &
    program_pid=$!
    drive wait "$MAIN_TITLE" 40000 >/dev/null
}

# The markers' trace as one line: the file name and folder of each loaded marker, or "none".
loaded_markers() {
    [[ -s $1 ]] || { echo none; return; }
    tr -d '\r' <"$1" | tr '\n' ' '
}

wine_checks_library_search() {
    step "Wine: libraries from the system folder only, with look-alikes beside the program and in the current directory"
    local folder=$WORK/markers trace=$WORK/markers/trace.txt mode_before
    rm -rf "$folder"
    place_markers "$folder/program"
    place_markers "$folder/current"
    cp "$PROGRAM" "$folder/program/"
    # The trace works: a marker loaded on purpose writes it (rundll32 then finds no entry point in it).
    DLL_MARKER_TRACE=$(winpath "$folder/control.txt") timeout 60 wine rundll32 \
        "$(winpath "$folder/current/dwmapi.dll"),Control" >/dev/null 2>&1
    check "a marker that is loaded leaves its trace" \
        seen "$(loaded_markers "$folder/control.txt")" 'current\\dwmapi\.dll'
    put_back_wine_d3d9
    mode_before=$(safe_search_mode_now)
    set_safe_search_mode 0
    check "the prefix searches the current directory before the system folder" \
        seen "$(safe_search_mode_now)" '^0x0$'
    start_game gamesim/scenarios/midgame.txt
    start_program_among_markers "$folder/program/talent-overlay.exe" "$folder/current" "$trace"
    attach_with_talent ""
    await_panel "$WORK/overlay-markers.png"
    check "among the look-alikes the program attaches and draws its four lines" \
        seen "$(panel_colours "$WORK/overlay-markers.png")" '^green blue red spring$'
    check "no look-alike of d3d9, dwmapi, d3dx9_43 or shcore is loaded" seen "$(loaded_markers "$trace")" '^none$'
    stop_started
    set_safe_search_mode "$mode_before"
    check "SafeDllSearchMode is put back" seen "$(safe_search_mode_now)" "^$mode_before$"
}
