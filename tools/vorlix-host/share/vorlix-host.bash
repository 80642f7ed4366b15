# Bash completion for vorlix-host: its commands, each command's options and
# the values some of them take. The commands and options come from the
# program's own help texts, so they are never out of step with it.

_vorlix_host_commands() {
    "$1" --help 2>/dev/null | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p'
}

_vorlix_host_options() {
    "$1" help "$2" 2>/dev/null | sed -n 's/^  \(--[a-z][a-z-]*\).*/\1/p'
}

_vorlix_host() {
    local program=${COMP_WORDS[0]} current=${COMP_WORDS[COMP_CWORD]} previous=""
    [ "$COMP_CWORD" -gt 0 ] && previous=${COMP_WORDS[COMP_CWORD-1]}
    COMPREPLY=()
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$(_vorlix_host_commands "$program") --help --version" -- "$current"))
        return
    fi
    local command=${COMP_WORDS[1]}
    if [ "$command" = help ]; then
        [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$(_vorlix_host_commands "$program")" -- "$current"))
        return
    fi
    case $previous in
        --lib|--thresh-file)
            COMPREPLY=($(compgen -f -- "$current"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W "wav flac ogg opus aiff au caf w64 rf64 raw wav:float wav:pcm24 flac:pcm24 au:float" -- "$current"))
            return ;;
        --quality)
            COMPREPLY=($(compgen -W "exact 2x 4x 8x" -- "$current"))
            return ;;
        --only)
            COMPREPLY=($(compgen -W "$("$program" validate --list 2>/dev/null | sed 's/ .*//')" -- "$current"))
            return ;;
        --thresh|--block|--random-blocks|--rate|--drive|--output|--mix|--points|--range|--seed|--timeout|--seconds|--silence|--freq|--peak|--start|--buckets)
            return ;;  # a number
    esac
    if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$(_vorlix_host_options "$program" "$command")" -- "$current"))
    else
        COMPREPLY=($(compgen -f -- "$current"))
    fi
}

complete -o filenames -F _vorlix_host vorlix-host
