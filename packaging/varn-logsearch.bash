# bash completion for varn-logsearch: its options, its formats, and directories for DIR.
_varn_logsearch() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --nick | --types | --codepage | --item | --from | --to)
            return  # free text
            ;;
        --format)
            COMPREPLY=($(compgen -W "text tsv jsonl" -- "$cur"))
            return
            ;;
    esac
    $split && return  # --option=value: the value is free text

    if [[ $cur == -* ]]; then
        local opts="--nick --types --no-drop-get --no-deleted-deposit --no-buy-sell
                    --no-trade-store --no-related --no-get-adena --item --from --to
                    --format --codepage --progress --no-progress -r --recursive -f --follow
                    -h --help --version"
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
        return
    fi
    _filedir -d
} && complete -F _varn_logsearch varn-logsearch
