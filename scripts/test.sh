#!/usr/bin/env bash
# Every test: the native suite (plain, under AddressSanitizer and UndefinedBehaviorSanitizer, and under
# ThreadSanitizer), the Windows build and its runs under Wine. Installs what a fresh Debian machine lacks.
# Ends with the line "N passed, N failed" and exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

passed=0
failed=0

# ctest's summary line "NN% tests passed, F tests failed out of T" feeds the totals.
run_ctest() {
    local preset=$1 log
    log=$(mktemp)
    ctest --preset "$preset" -j2 2>&1 | tee "$log" | grep -E '% tests passed|\*\*\*Failed|\(Failed\)' || true
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
    if [[ -z $line ]]; then
        echo "ctest ($preset) gave no summary" >&2
        failed=$((failed + 1))
    else
        local f t
        f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
        t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
        passed=$((passed + t - f))
        failed=$((failed + f))
    fi
    rm -f "$log"
}

build_preset() {
    build_quietly "$1" && return 0
    failed=$((failed + 1))
    return 1
}

install_native_tools

for preset in native sanitize tsan; do
    if build_preset "$preset"; then
        step "running the '$preset' tests"
        run_ctest "$preset"
    fi
done

step "fuzzing whole refreshes for 20 s"
fuzz_out=$(bash scripts/fuzz.sh 20 2>&1)
fuzz_status=$?
fuzz_runs=$(grep -E '^executions' <<<"$fuzz_out" | tail -n1)
[[ $fuzz_status -eq 0 ]] || tail -n 30 <<<"$fuzz_out"
check "20 s of fuzzing whole refreshes find no fault (${fuzz_runs:-no executions})" seen "$fuzz_status" '^0$'

# The Windows build, then the same program under Wine.
ensure_packages g++-mingw-w64-i686
if build_preset win32; then
    imports=$(i686-w64-mingw32-objdump -p build/win32/talent-overlay.exe | awk '/DLL Name/ {print tolower($3)}' |
        sort | tr '\n' ' ')
    check "the executable imports only kernel32 and the C runtime" seen "$imports" '^kernel32.dll msvcrt.dll $'
    source scripts/wine-env.sh
    source tests/wine/wine_tests.sh
    source tests/wine/attach_outcome_checks.sh
    source tests/wine/device_loss_checks.sh
    source tests/wine/alpha_checks.sh
    source tests/wine/library_search_checks.sh
    source tests/wine/locale_checks.sh
    source tests/wine/dpi_checks.sh
    source tests/wine/window_menu_checks.sh
    source tests/wine/follow_player_checks.sh
    source tests/wine/window_owner_checks.sh
    source tests/wine/game_place_checks.sh
    trap 'stop_started; end_other_program; end_first_game; wine_env_stop' EXIT
    mkdir -p "$WORK"
    if wine_env_start; then
        wine_checks_without_game
        wine_checks_binding
        wine_checks_with_game
        wine_checks_attach_outcomes
        wine_checks_window_menu
        wine_checks_follow_player
        wine_checks_window_owner
        wine_checks_game_place
        wine_checks_library_search
        wine_checks_locale
        wine_checks_device_loss
        wine_checks_unseen_lines
        wine_checks_alpha
        wine_checks_soak
        # Last: it restarts Wine at other display scalings, and puts the prefix back at the end.
        wine_checks_dpi
        stop_started
    else
        check "the Wine environment starts" false
    fi
    wine_env_stop
fi

# The download for players, packed twice.
source tests/package/package_checks.sh && package_checks

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
