#!/usr/bin/env bash
# Many refreshes of the real binding against the simulated game under Wine, watching the process's handles,
# private memory and live allocations: prints them after a warm-up, every tenth of the run and at the end.
#
#   scripts/soak.sh [refreshes]       (default 100000; about 25 ms a refresh under emulation)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

refreshes=${1:-100000}
install_native_tools
ensure_packages g++-mingw-w64-i686
build_quietly win32 || exit 1

WINE_ROOT=$PWD/build/wine-soak
source scripts/wine-env.sh
source tests/wine/wine_tests.sh
WORK=$WINE_ROOT/run
mkdir -p "$WORK" "$WINE_ROOT/bin"
# Copies, so that a rebuild during a long soak does not pull the programs from under it.
cp "$WIN/refresh_bench.exe" "$GAME" "$WINE_ROOT/bin/"
WIN=$WINE_ROOT/bin
GAME="$WIN/League of Legends.exe"
trap 'stop_started; wine_env_stop' EXIT
wine_env_start || exit 1
start_game gamesim/scenarios/midgame.txt || exit 1
step "soaking for $refreshes refreshes"
started=$SECONDS
wine "$WIN/refresh_bench.exe" soak "$refreshes" | sed -u 's/\r$//' # line by line, to follow a long soak
echo "took $((SECONDS - started)) s"
