# Prints, one a line, the completions zsh offers for the command line $2 with the completion functions of
# folder $1: an interactive zsh on a pseudo-terminal is given the line and Tab, and every match handed to
# compadd is printed between markers built so that the echoed input never holds them.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; PROMPT="
zpty -w z 'compadd () { local -a hits; builtin compadd -O hits "$@"; local h; for h in $hits; do print -r -- "<""<$h>"">"; done; builtin compadd "$@" }'
zpty -w z 'zstyle ":completion:*" menu no; bindkey "^I" complete-word'
zpty -w z 'finish () { print -r -- "<""<END>"">"; zle kill-whole-line; }; zle -N finish; bindkey "^X" finish'
zpty -n -w z "$2"$'\t\x18'
local line
while zpty -r z line; do
    [[ $line == *'<<END>>'* ]] && break
    [[ $line == *'<<'*'>>'* ]] && { line=${line#*<<}; print -r -- ${line%%>>*}; }
done
zpty -d z
