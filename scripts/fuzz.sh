#!/usr/bin/env bash
# Builds the 'fuzz' preset and runs the refresh fuzzer for the given number of seconds (default 60) on a
# copy of fuzz/seeds in build/fuzz/corpus, which keeps what earlier runs found. FUZZ_JOBS (default 1) runs
# that many fuzzers side by side on the shared corpus, each for the whole time. Prints the executions of
# all of them, then the coverage and size of the corpus; exits non-zero when a fuzzer reports a crash,
# leaving the input in build/fuzz/artifacts.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

seconds=${1:-60}
jobs=${FUZZ_JOBS:-1}
if [[ ! $seconds =~ ^[0-9]+$ || $seconds -eq 0 || ! $jobs =~ ^[0-9]+$ || $jobs -eq 0 ]]; then
    echo "usage: [FUZZ_JOBS=n] scripts/fuzz.sh [seconds]" >&2
    exit 2
fi

ensure_packages cmake make clang libclang-rt-14-dev

build_quietly fuzz || exit 1

build=$PWD/build/fuzz
fuzzer=$build/fuzz/refresh_fuzzer
corpus=$build/corpus
artifacts=$build/artifacts
log=$build/fuzz.log
mkdir -p "$corpus" "$artifacts"
cp fuzz/seeds/* "$corpus"/
shopt -s nullglob
regressions=(fuzz/regressions/*)
shopt -u nullglob

status=0
started=$SECONDS
rm -f "$build"/fuzz-*.log
: >"$log"
# Earlier crashes are replayed first, so a fault that is still there fails the run straight away.
if [[ ${#regressions[@]} -gt 0 ]]; then
    step "replaying ${#regressions[@]} saved crash inputs"
    "$fuzzer" "${regressions[@]}" >>"$log" 2>&1 || status=$?
fi
fuzzing=$SECONDS
if [[ $status -eq 0 ]]; then
    step "fuzzing for ${seconds}s with $jobs job(s)"
    # A hang counts as a failure well before libFuzzer's 20-minute default; 512 bytes leave room for about
    # 40 memory edits after the layout while keeping every execution cheap.
    options=(-max_total_time="$seconds" -timeout=10 -max_len=512 -print_final_stats=1
        -artifact_prefix="$artifacts/")
    if [[ $jobs -eq 1 ]]; then
        "$fuzzer" "${options[@]}" "$corpus" >>"$log" 2>&1 || status=$?
    else
        # Each job logs to fuzz-N.log in the working directory and picks up what the others add to the
        # corpus; a crash ends only the job that found it.
        (cd "$build" && "$fuzzer" -jobs="$jobs" -workers="$jobs" "${options[@]}" "$corpus") >>"$log" 2>&1 ||
            status=$?
    fi
fi
fuzzed=$((SECONDS - fuzzing))

# One fuzzer's executions: its final statistics, or after a crash, which has none, its last progress line.
executions_in() {
    local count
    count=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$1" | tail -n1)
    [[ -n $count ]] || count=$(grep -aoE '^#[0-9]+' "$1" | tail -n1 | tr -d '#')
    echo "${count:-0}"
}
logs=("$log")
[[ $jobs -gt 1 ]] && logs=("$build"/fuzz-*.log)
total=0
for l in "${logs[@]}"; do
    [[ -f $l ]] && total=$((total + $(executions_in "$l")))
done
echo "executions: $total in ${fuzzed}s with $jobs job(s), $((total / (fuzzed > 0 ? fuzzed : 1)))/s"
echo "total time: $((SECONDS - started))s"

if [[ $status -eq 0 ]]; then
    # One pass over the corpus as it now stands gives the coverage of everything the jobs found together.
    inited=$("$fuzzer" -runs=0 "$corpus" 2>&1 | grep -aE 'INITED' | tail -n1)
    echo "corpus: $(sed -nE 's/.*cov: ([0-9]+) ft: ([0-9]+) corp: ([0-9]+)\/([0-9A-Za-z]+).*/\1 edges, \2 features, \3 inputs (\4)/p' <<<"$inited")"
fi

if [[ $status -ne 0 ]]; then
    for l in "${logs[@]}"; do
        [[ -f $l ]] || continue
        grep -aE 'invariant broken|runtime error|ERROR: |SUMMARY: |Test unit written to|^ +#[0-9]+ ' "$l" |
            head -n 60 >&2
    done
    echo "the fuzzer failed (exit $status); full log in ${logs[*]}" >&2
    exit 1
fi
