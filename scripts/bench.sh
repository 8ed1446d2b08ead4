#!/usr/bin/env bash
# The benchmarks: the compute of one refresh natively (Google Benchmark, per talent); the overlay's pace
# under Wine against the simulated game (presented frames a second, and how many presented frames pass from
# a change of the game's memory to the first frame that shows it); and the real binding's refresh under
# Wine beside a baseline that makes only the operating-system calls a refresh has to make. The last line is
# "refresh/baseline ratio: X.XX (IQR A–B)".
#
#   scripts/bench.sh [refreshes under Wine] [changes of the game's memory]     (default 2000 and 11)
#
# The overlay's frames are counted from outside the program, in Wine's timestamped relay trace: each
# Present reaches wined3d_swapchain_present, and each text the font draws passes MultiByteToWideChar with
# its bytes. The simulated game gives the tick at which a change is in its memory.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

refreshes=${1:-2000}
changes=${2:-11}
install_native_tools
ensure_packages g++-mingw-w64-i686
build_quietly native && build_quietly win32 || exit 1

step "native compute benchmark"
native=$(build/native/bench/refresh_compute_bench --benchmark_repetitions=15 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | grep '_median')

source scripts/wine-env.sh
source tests/wine/wine_tests.sh
mkdir -p "$WORK"
relay_key='HKCU\Software\Wine\Debug'
trap 'stop_started; timeout 60 wine reg delete "$relay_key" /v RelayInclude /f >/dev/null 2>&1; wine_env_stop' EXIT
wine_env_start || exit 1

median() { sort -n | awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }
# Of an even count, the greater middle value: a latency stays a whole number of frames, and errs long.
upper_median() { sort -n | awk '{v[NR] = $1} END {if (NR) print v[int(NR / 2) + 1]}'; }
presents() { grep -c 'Call wined3d.wined3d_swapchain_present' "$1"; }

# Lines "latency FRAMES MS" per change and "interval MS" per pair of consecutive presented frames from the
# first change on, out of the program's trace and the game's write ticks. A frame shows the attack line
# drawn since the previous Present; the line starts with 攻击 (CP936 b9a5 bbf7).
pace_figures() {
    awk -v ticksFile="$2" '
        function ms(stamp, parts) { split(stamp, parts, "."); return parts[1] * 1000 + parts[2] }
        BEGIN { while ((getline line < ticksFile) > 0) tick[++changes] = line + 0 }
        /:Call wined3d\.wined3d_swapchain_present\(/ {
            split($0, head, ":")
            if (renderThread == "") renderThread = head[2]
            if (head[2] != renderThread) next
            present[++frames] = ms(head[1])
            shown[frames] = attack
            next
        }
        /Call KERNEL32\.MultiByteToWideChar\(.*"\\xb9\\xa5\\xbb\\xf7/ {
            split($0, head, ":")
            attack = $0
            sub(/^[^"]*"/, "", attack)
            sub(/",.*$/, "", attack)
        }
        END {
            for (c = 1; c <= changes; c++) {
                first = 0
                for (k = 1; k <= frames; k++) if (present[k] >= tick[c]) { first = k; break }
                if (first < 2) continue
                before = shown[first - 1]
                for (k = first; k <= frames && shown[k] == before; k++) ;
                if (k <= frames) printf "latency %d %d\n", k - first + 1, present[k] - tick[c]
            }
            for (k = 2; k <= frames; k++) if (present[k - 1] >= tick[1]) printf "interval %d\n", present[k] - present[k - 1]
        }' "$1"
}

step "the overlay's pace under Wine: $changes changes of the game's memory"
timeout 60 wine reg add "$relay_key" /v RelayInclude /t REG_SZ /d 'MultiByteToWideChar;wined3d_swapchain_present' \
    /f >/dev/null 2>&1
start_game gamesim/scenarios/midgame.txt || exit 1
trace=$WORK/pace.trace ticks=$WORK/pace.ticks
WINEDEBUG=+timestamp,+relay wine "$PROGRAM" >"$WORK/program.log" 2>"$trace" &
program_pid=$!
drive wait "$MAIN_TITLE" 40000 >/dev/null
attach_with_talent 砍倒
await_panel "$WORK/pace.png" || echo "the panel did not show within five minutes" >&2
: >"$ticks"
started=$SECONDS
for ((i = 1; i <= changes || SECONDS - started < 10; i++)); do
    rm -f "$WORK/control.applied"
    tell_game "attackDamage=$((180 + 20 * i))"
    # The bounds guard against a hang only: a change is applied within a tenth of a second, and four
    # frames take a few seconds even on a loaded machine.
    timeout 60 bash -c "until [[ -s '$WORK/control.applied' ]]; do sleep 0.05; done" || break
    sed -n 's/^tick=//p' "$WORK/control.applied" >>"$ticks"
    # Four frames later the change has long shown, and the next one starts from a settled line.
    target=$(($(presents "$trace") + 4))
    timeout 120 bash -c "until (( \$(grep -c 'Call wined3d.wined3d_swapchain_present' '$trace') >= $target )); do sleep 0.1; done" ||
        break
done
stop_started
timeout 60 wine reg delete "$relay_key" /v RelayInclude /f >/dev/null 2>&1
figures=$(pace_figures "$trace" "$ticks")
latencies=$(grep -c '^latency' <<<"$figures")

step "refresh and baseline under Wine, $refreshes rounds each, interleaved"
start_game gamesim/scenarios/midgame.txt || exit 1
wine_out=$(wine "$WIN/refresh_bench.exe" bench "$refreshes" | tr -d '\r')
stop_started

echo
printf '%-44s %14s\n' "measurement" "per refresh"
while IFS=, read -r name _ real _; do
    name=${name//\"/}
    name=${name%%/repeats*}
    printf '%-44s %11.0f ns\n' "compute, ${name#refreshCompute/} (native)" "$real"
done <<<"$native"
printf '%-44s %11s us\n' "refresh through the binding (Wine), median" "$(awk '/^refresh/ {print $2}' <<<"$wine_out")"
printf '%-44s %11s us\n' "baseline: its OS calls alone (Wine), median" "$(awk '/^baseline/ {print $2}' <<<"$wine_out")"
echo "changes of the game's memory measured: $latencies; block pairs of refresh and baseline: $(awk '/^pairs/ {print $2}' <<<"$wine_out")"
interval=$(awk '/^interval/ {print $2}' <<<"$figures" | median)
printf 'overlay frames per second: %.1f\n' "$(awk -v ms="${interval:-0}" 'BEGIN {print (ms > 0 ? 1000 / ms : 0)}')"
if ((latencies > 0)); then
    printf 'overlay latency: %s frames (%s ms)\n' "$(awk '/^latency/ {print $2}' <<<"$figures" | upper_median)" \
        "$(awk '/^latency/ {print $3}' <<<"$figures" | upper_median)"
else
    echo "overlay latency: not measured (no change showed in the trace $trace)"
fi
printf 'refresh/baseline ratio: %.2f (IQR %.2f–%.2f)\n' "$(awk '/^ratio/ {print $2}' <<<"$wine_out")" \
    "$(awk '/^iqr/ {print $2}' <<<"$wine_out")" "$(awk '/^iqr/ {print $3}' <<<"$wine_out")"
