#!/usr/bin/env bash
# Runs a fuzz target from its committed seeds: for a bounded time from a
# random seed, or, given RUNS above 0, for that many inputs from SEED, which
# repeats the same inputs on every run. New inputs go to a scratch corpus in
# the build tree, never into the seeds.
# On any crash, sanitizer report or mismatch the run fails and the input
# that caused it is printed as hex, so the log alone reproduces it:
#   xxd -r -p <hex> crash && <fuzzer> crash
#   usage: run_fuzz.sh NAME FUZZER SEED_DIR WORK_DIR SECONDS [RUNS SEED]
set -uo pipefail
name=$1 fuzzer=$2 seeds=$3 work=$4 seconds=$5 runs=${6:-0} seed=${7:-0}
bound=(-max_total_time="$seconds")
# A repeatable run also leaves out what depends on time (re-reading the
# corpus folder every second) and on addresses (mutations from the operands
# of the target's compares, pointers among them).
[ "$runs" -gt 0 ] && bound=(-runs="$runs" -seed="$seed" -reload=0 -use_cmp=0)

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

"$fuzzer" "${bound[@]}" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$seeds" 2>&1 | tee "$work/fuzz.log" |
  sed -e '/^###### Recommended dictionary/,/^###### End of recommended dictionary/d' |
  grep -v -E '^#[0-9]+\s+(NEW|REDUCE|pulse)'
status=${PIPESTATUS[0]}

done_line=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$work/fuzz.log" | tail -1)
echo "$name: ${done_line:-no final count} (exit $status), corpus $(ls "$work/corpus" | wc -l) inputs"

found=0
for artifact in "$work"/artifacts/*; do
  [ -e "$artifact" ] || continue
  found=1
  echo "$name: reproducing input $(basename "$artifact") ($(stat -c %s "$artifact") bytes), as hex:"
  od -An -v -tx1 "$artifact" | tr -d ' \n' | fold -w 64
  echo
done
[ "$status" -eq 0 ] && [ "$found" -eq 0 ]
