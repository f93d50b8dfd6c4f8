# bash completion for sarvik-cli: its commands, each command's options and their values, project files
# (*.sarvik), the output files of csv, xlsx, pdf and resave, and import's rows (*.csv) and output.

# Adds the values that begin with the word being completed, escaped as the word is quoted.
_sarvik_cli_values() {
    local value word=$cur quoted=0
    if [[ $word == [\"\']* ]]; then
        quoted=1
        word=${word:1}
    fi
    for value in "$@"; do
        if [[ $value == "$word"* ]]; then
            if ((quoted)); then
                COMPREPLY+=("$value")
            else
                COMPREPLY+=("$(printf '%q' "$value")")
            fi
        fi
    done
}

# Adds the folders and the files ending in .$1, in any letter case.
_sarvik_cli_files() {
    local pattern="" i c
    for ((i = 0; i < ${#1}; i++)); do
        c=${1:i:1}
        pattern+="[${c,}${c^}]"
    done
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$cur") $(compgen -f -X "!*.$pattern" -- "$cur"))
}

_sarvik_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} option=""
    local commands="table csv xlsx pdf import totals check resave explain materials compare bid"
    COMPREPLY=()

    # The value of an option: "--name VALUE", or "--name=VALUE", which arrives as three words.
    if [[ $cur == = ]]; then
        option=$prev
        cur=""
    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    else
        option=$prev
    fi
    case $option in
        --pressure) _sarvik_cli_values "Low Pressure" "Medium Pressure" "High Pressure"; return ;;
        --unit) _sarvik_cli_values mm Inch; return ;;
        --sheet) _sarvik_cli_values 1220x2440 1250x2500; return ;;
        --format)
            if [[ " ${COMP_WORDS[*]} " == *" bid "* ]]; then
                _sarvik_cli_values text csv json
            else
                _sarvik_cli_values text json
            fi
            return
            ;;
        --rates) _sarvik_cli_files sarvik-rates; return ;;
        --wastage) return ;;
    esac

    # The command and how many operands follow it, options and their values left out.
    local i word command="" operands=0 ended=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((!ended)) && [[ $word == -- ]]; then
            ended=1
        elif ((!ended)) && [[ $word == -?* ]]; then
            case $word in
                --pressure | --unit | --sheet | --format | --wastage | --rates)
                    if [[ ${COMP_WORDS[i + 1]} == = ]]; then
                        ((i += 2))
                    else
                        ((i += 1))
                    fi
                    ;;
            esac
        elif [[ -z $command ]]; then
            command=$word
        else
            ((operands += 1))
        fi
    done

    if ((!ended)) && [[ $cur == -?* ]]; then
        local options="--help --version"
        case $command in
            table | csv | xlsx | pdf) options+=" --pressure --unit --wastage" ;;
            totals) options+=" --pressure --unit --wastage --format" ;;
            explain) options+=" --pressure --wastage --format" ;;
            materials) options+=" --sheet --pressure --wastage --format" ;;
            compare) options+=" --wastage --format" ;;
            bid) options+=" --rates --pressure --wastage --format" ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        "") COMPREPLY=($(compgen -W "$commands help" -- "$cur")) ;;
        help) ((operands == 0)) && COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        table | totals | check | explain | materials | compare | bid) ((operands == 0)) && _sarvik_cli_files sarvik ;;
        csv | xlsx | pdf | resave)
            if ((operands == 0)); then
                _sarvik_cli_files sarvik
            elif ((operands == 1)); then
                case $command in
                    csv) _sarvik_cli_files csv ;;
                    xlsx) _sarvik_cli_files xlsx ;;
                    pdf) _sarvik_cli_files pdf ;;
                    resave) _sarvik_cli_files sarvik ;;
                esac
            fi
            ;;
        import)
            case $operands in
                0 | 2) _sarvik_cli_files sarvik ;;
                1) _sarvik_cli_files csv ;;
            esac
            ;;
    esac
    return 0
}

complete -F _sarvik_cli sarvik-cli
