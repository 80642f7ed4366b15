#!/usr/bin/env bash
# The bash completion against the program itself: what each line of words
# completes to. Arguments: the program and the completion script.
set -u
program=$1
# shellcheck source=/dev/null
source "$2"
failures=0

completes() {
    local expected=$1
    shift
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vorlix_host
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$expected" ]; then
        echo "FAIL: vorlix-host $* completes to \"$got\", not \"$expected\""
        failures=$((failures + 1))
    fi
}

completes "info curve render validate synth samples help --help --version" ""
completes "validate" "val"
completes "render" help "r"
completes "--thresh --thresh-file --block --random-blocks --rate --quality --drive --output --mix --format --quiet --lib --help" render --
completes "exact 2x 4x 8x" render in.wav out.wav --quality ""
completes "4x" render in.wav out.wav --quality 4
completes "" render in.wav out.wav --drive ""
completes "--seed --json --only --timeout --list --lib --help" validate --
completes "--seconds --silence --rate --freq --peak --start --format --help" synth --
completes "--timeout" validate --t
completes "vorlix.kernel.worked vorlix.kernel.edges vorlix.kernel.random" validate --only vorlix.kernel
completes "flac flac:pcm24" render in.wav out.flac --format fl
completes "" curve --thresh ""
[ "$failures" -eq 0 ] && echo "every completion as expected"
exit "$failures"
