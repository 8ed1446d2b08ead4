#!/usr/bin/env bash
# Both benchmarks: the compute of one refresh natively (Google Benchmark, per talent), and the real binding's
# refresh under Wine against the simulated game beside a baseline that makes only the operating-system calls
# a refresh has to make. Prints a table; the last line is "refresh/baseline ratio: X.XX".
#
#   scripts/bench.sh [refreshes under Wine]     (default 2000)
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

refreshes=${1:-2000}
install_native_tools
ensure_packages g++-mingw-w64-i686
build_quietly native && build_quietly win32 || exit 1

step "native compute benchmark"
native=$(build/native/bench/refresh_compute_bench --benchmark_repetitions=15 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median')

source scripts/wine-env.sh
source tests/wine/wine_tests.sh
mkdir -p "$WORK"
trap 'stop_started; wine_env_stop' EXIT
wine_env_start || exit 1
start_game gamesim/scenarios/midgame.txt || exit 1
step "refresh and baseline under Wine, $refreshes rounds each"
wine_out=$(wine "$WIN/refresh_bench.exe" bench "$refreshes" | tr -d '\r')
stop_started

echo
printf '%-44s %14s\n' "measurement" "per refresh"
while IFS=, read -r name _ real _; do
    name=${name//\"/}
    name=${name%%/repeats*}
    printf '%-44s %11.0f ns\n' "compute, ${name#refreshCompute/} (native)" "$real"
done <<<"$native"
printf '%-44s %11s us\n' "refresh through the binding (Wine)" "$(awk '/^refresh/ {print $2}' <<<"$wine_out")"
printf '%-44s %11s us\n' "baseline: its OS calls alone (Wine)" "$(awk '/^baseline/ {print $2}' <<<"$wine_out")"
printf 'refresh/baseline ratio: %.2f\n' "$(awk '/^ratio/ {print $2}' <<<"$wine_out")"
