#!/usr/bin/env bash
# run_validator.sh judges a validator by its summary line: stand-in
# validators print a summary (or none) and exit with a status, and each case
# says what the runner must answer. A run that says it passed while the
# validator counted a failure, or never finished, would let the gate pass a
# broken plug-in.
#   runner_test.sh RUNNER
set -uo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/tools"
# Every stand-in prints $FAKE_OUTPUT and exits with $FAKE_STATUS.
for name in vst3-validator vst3-validator-x64.exe vst3-validator-x86.exe clap-validator; do
  printf '#!/bin/sh\nprintf "%%s" "$FAKE_OUTPUT"\nexit "$FAKE_STATUS"\n' >"$work/tools/$name"
  chmod +x "$work/tools/$name"
done
touch "$work/plugin"

vst3_pass=$'[Scan Buses]\nInfo:  one bus\n[Succeeded]\nResult: 537 tests passed, 0 tests failed\n'
vst3_fail=$'[Silence Flags]\nInfo:  flags wrong\n[Failed]\nResult: 536 tests passed, 1 tests failed\n'
clap_pass=$'81 tests run, 62 passed, 0 failed, 0 warnings, 19 skipped\n'
clap_fail=$'┌─ Plugin\n│ example.id\n│ ┌─ state-basic\n│ │ │ changed without a rescan\n│ └── FAILED ─ 1ms\n'$clap_pass
clap_fail=${clap_fail/62 passed, 0 failed/61 passed, 1 failed}

failures=0
# expect STATUS TEXT KIND OUTPUT EXIT: the runner exits with STATUS and
# prints TEXT (a grep pattern).
expect() {
  local want=$1 text=$2 kind=$3 output=$4 exit=$5 got out
  out=$(FAKE_OUTPUT=$output FAKE_STATUS=$exit VORLIX_VALIDATOR_TOOLS=$work/tools \
    "$runner" --wine env --log "$work/log" "$kind" "$work/plugin" 2>&1)
  got=$?
  if [ "$got" -ne "$want" ] || ! grep -q -- "$text" <<<"$out"; then
    echo "FAIL: $kind, exit $exit, output $(printf '%q' "$output"): status $got (want $want), printed:"
    sed 's/^/    /' <<<"$out"
    failures=$((failures + 1))
  fi
}

expect 0 'PASSED' vst3 "$vst3_pass" 0
expect 1 'FAILED TEST \[Silence Flags\]' vst3 "$vst3_fail" 0
expect 1 'did not finish' vst3-x86 $'[Scan Buses]\nInfo:  one bus\n' 0     # crashed, exit 0 under 32-bit Wine
expect 0 'PASSED' vst3-x86 "$vst3_pass" 3                                  # under Wine the Result line counts
expect 1 'FAILED' vst3-x64 "$vst3_fail" 0
expect 1 'FAILED' vst3 "$vst3_pass" 1                                      # natively an error exit counts too
expect 1 'FAILED' vst3 $'Result: 0 tests passed, 0 tests failed\n' 0         # nothing was tested
expect 0 'PASSED' clap "$clap_pass" 0
expect 1 'FAILED TEST state-basic (example.id)' clap "$clap_fail" 1
expect 1 'FAILED' clap "$clap_pass" 101                                    # a panic after the summary
expect 1 'did not finish' clap $'running\n' 0
rm "$work/plugin"
expect 1 'no plug-in at' clap "$clap_pass" 0
touch "$work/plugin"
mv "$work/tools" "$work/elsewhere"
expect 77 'SKIPPED: .* is absent' vst3 "$vst3_pass" 0

[ "$failures" -eq 0 ] && echo "every case judged as it should be"
[ "$failures" -eq 0 ]
