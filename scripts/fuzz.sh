#!/usr/bin/env bash
# Builds the 'fuzz' preset and runs the refresh fuzzer for the given number of seconds (default 60) on a
# copy of fuzz/seeds in build/fuzz/corpus, which keeps what earlier runs found. Prints the number of
# executions; exits non-zero when the fuzzer reports a crash, leaving the input in build/fuzz/artifacts.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

seconds=${1:-60}
if [[ ! $seconds =~ ^[0-9]+$ || $seconds -eq 0 ]]; then
    echo "usage: scripts/fuzz.sh [seconds]" >&2
    exit 2
fi

ensure_packages cmake make clang libclang-rt-14-dev

step "configuring and building 'fuzz'"
if ! { cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 >/dev/null; }; then
    cmake --build --preset fuzz -j1 2>&1 | grep -E 'error|Error' | head -n 40 >&2
    echo "build 'fuzz' failed" >&2
    exit 1
fi

build=build/fuzz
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
: >"$log"
# Earlier crashes are replayed first, so a fault that is still there fails the run straight away.
if [[ ${#regressions[@]} -gt 0 ]]; then
    step "replaying ${#regressions[@]} saved crash inputs"
    "$fuzzer" "${regressions[@]}" >>"$log" 2>&1 || status=$?
fi
if [[ $status -eq 0 ]]; then
    step "fuzzing for ${seconds}s"
    # A hang counts as a failure well before libFuzzer's 20-minute default; 512 bytes leave room for about
    # 40 memory edits after the layout while keeping every execution cheap.
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=512 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" >>"$log" 2>&1 || status=$?
fi

executions=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n1)
if [[ -z $executions ]]; then
    # No final statistics after a crash: the last progress line carries the count.
    executions=$(grep -aoE '^#[0-9]+' "$log" | tail -n1 | tr -d '#')
fi
echo "executions: ${executions:-unknown} in $((SECONDS - started))s"

if [[ $status -ne 0 ]]; then
    grep -aE 'invariant broken|runtime error|ERROR: |SUMMARY: |Test unit written to|^ +#[0-9]+ ' "$log" | head -n 60 >&2
    echo "the fuzzer failed (exit $status); full log in $log" >&2
    exit 1
fi
