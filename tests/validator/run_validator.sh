#!/usr/bin/env bash
# Runs one of the plug-in formats' own validators on a plug-in and judges it
# by the validator's own summary.
#   run_validator.sh [--wine LOADER] [--log FILE] KIND PLUGIN
#     KIND      vst3      the Linux VST3 validator, extensive mode (-e)
#               vst3-x64  the Windows x64 one under Wine, extensive mode
#               vst3-x86  the Windows x86 one under Wine, extensive mode
#               clap      clap-validator validate
#     PLUGIN    the .vst3 bundle or the .clap file, any path
#     --wine    the Wine loader for the Windows validators (default: wine);
#               the caller sets WINEPREFIX (and starts its server) for a
#               prefix of the validator's architecture
#     --log     where the validator's whole output goes (default: a file
#               under /tmp, named in the report)
# The validators are not part of the project: they are prebuilt beside it,
# in ../shared/tools from the project's root, or in VORLIX_VALIDATOR_TOOLS.
#
# It prints the validator's summary line, every failed test with what the
# validator said about it, and the notices the validator gave without
# failing a test. Exit status: 0 when the summary counts tests and no
# failure, 1 otherwise (no summary, a failure, or natively an error exit),
# 2 for a wrong command line, 77 when the validators are absent (CTest's
# skip).
#
# The VST3 validators are judged by their "Result:" line alone: under 32-bit
# Wine a run that crashed may still exit 0, and a run without the line has
# not finished. clap-validator must also exit 0.
set -uo pipefail

usage() {
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

wine=wine
log=""
while [ $# -gt 0 ]; do
  case "$1" in
    --wine) [ $# -ge 2 ] || usage; wine=$2; shift 2 ;;
    --log) [ $# -ge 2 ] || usage; log=$2; shift 2 ;;
    --) shift; break ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -eq 2 ] || usage
kind=$1 plugin=$2

root=$(cd "$(dirname "$0")/../.." && pwd)
tools=${VORLIX_VALIDATOR_TOOLS:-$(dirname "$root")/shared/tools}

case "$kind" in
  vst3) validator=(vst3-validator -e) ;;
  vst3-x64) validator=(vst3-validator-x64.exe -e) ;;
  vst3-x86) validator=(vst3-validator-x86.exe -e) ;;
  clap) validator=(clap-validator validate) ;;
  *) echo "run_validator.sh: unknown kind '$kind' (vst3, vst3-x64, vst3-x86, clap)" >&2; exit 2 ;;
esac
program="$tools/${validator[0]}"
if [ ! -d "$tools" ]; then
  echo "SKIPPED: the formats' validators are not here ($tools is absent; they are not part of the project)"
  exit 77
fi
if [ ! -f "$program" ]; then
  echo "SKIPPED: $program is absent"
  exit 77
fi
if [ ! -e "$plugin" ]; then
  echo "FAILED: no plug-in at $plugin"
  exit 1
fi

if [ -z "$log" ]; then
  log=$(mktemp "/tmp/validator-$kind.XXXXXX.log")
fi
mkdir -p "$(dirname "$log")"
command=("$program" "${validator[@]:1}" "$plugin")
case "$kind" in vst3-x*) command=("$wine" "${command[@]}") ;; esac

echo "== ${command[*]}"
"${command[@]}" </dev/null >"$log" 2>&1
status=$?
echo "   exit status $status; the whole output is in $log"

verdict=0
case "$kind" in
  vst3*)
    summary=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" | tail -n 1)
    # Each test is "[Name]", its "Info:" lines, then "[Succeeded]" or "[Failed]".
    awk '/^\[/ && !/^\[(Succeeded|Failed)\]$/ { name = $0; block = $0 "\n"; next }
         /^\[Failed\]$/ { printf "FAILED TEST %s", block; next }
         name != "" { block = block $0 "\n" }' "$log"
    notices=$(grep -E 'Warning|wrong|[Ee]rror' "$log" | sed 's/^Info: *//' | sort | uniq -c | sort -rn |
      sed -E 's/^ *([0-9]+) /\1x  /')
    if [ -z "$summary" ]; then
      echo "FAILED: no \"Result:\" line: the validator did not finish"
      verdict=1
    else
      read -r passed failed <<<"$(sed -E 's/^Result: ([0-9]+) tests passed, ([0-9]+) tests failed.*/\1 \2/' <<<"$summary")"
      if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then verdict=1; fi
      if [ "$kind" = vst3 ] && [ "$status" -ne 0 ]; then verdict=1; fi
    fi
    ;;
  clap)
    summary=$(grep -E '^[0-9]+ tests run, [0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
    # Each test is a box: "│ ┌─ name", its text, "│ └── STATUS ─ time"; the
    # plug-in's id is the line after "┌─ Plugin".
    awk '/^┌─ / { getline subject; sub(/^│ /, "", subject); next }
         /^│ ┌─ / { name = $0; sub(/^│ ┌─ /, "", name); block = ""; next }
         /^│ └── (FAILED|WARNING|CRASHED)/ { status = $3; printf "%s %s (%s)\n%s", (status == "WARNING" ? "NOTICE" : status " TEST"), name, subject, block; next }
         /^│ │ │ / { line = $0; sub(/^│ │ │ /, "", line); block = block "    " line "\n" }' "$log"
    notices=""
    if [ -z "$summary" ]; then
      echo "FAILED: no summary line: the validator did not finish"
      verdict=1
    else
      read -r run failed <<<"$(sed -E 's/^([0-9]+) tests run, [0-9]+ passed, ([0-9]+) failed.*/\1 \2/' <<<"$summary")"
      if [ "$failed" -ne 0 ] || [ "$run" -eq 0 ] || [ "$status" -ne 0 ]; then verdict=1; fi
    fi
    ;;
esac

if [ -n "$notices" ]; then
  echo "notices (how often, what):"
  sed 's/^/  /' <<<"$notices"
fi
if [ -n "$summary" ]; then echo "$summary"; fi
if [ "$verdict" -eq 0 ]; then
  echo "PASSED: ${validator[0]} on $plugin"
else
  echo "FAILED: ${validator[0]} on $plugin"
fi
exit "$verdict"
