#!/usr/bin/env zsh
# Prints what zsh's completion system offers for each LINE (TAB pressed at its end), one line
# each: the matches, sorted, separated by spaces. One interactive zsh on a pseudo-terminal
# (completion runs only inside the line editor) answers them all, with no configuration but
# its completion functions from FOLDER first and every match it adds recorded.
# Usage: zsh_complete.zsh FOLDER LINE...
emulate -L zsh
zmodload zsh/zpty || exit 77
folder=$1
shift
home=$(mktemp -d) || exit 1
trap 'zpty -d complete 2>/dev/null; rm -rf -- $home' EXIT
# What is added, not what a function only asks about (-O, -A and -D keep the matches); the
# completer marks the end of each completion.
cat >$home/.zshrc <<EOF
bindkey -e
unset zle_bracketed_paste
fpath=(${(q)folder} \$fpath)
autoload -Uz compinit
compinit -u -D
compadd() {
  if [[ \${@[(I)-[OAD]]} -eq 0 ]]; then
    local -a m
    builtin compadd -O m "\$@"
    print -rl -- \$m >>$home/matches
  fi
  builtin compadd "\$@"
}
_qv_complete() {
  _complete
  local ret=\$?
  : >$home/done
  return ret
}
zstyle ':completion:*' completer _qv_complete
PS1='qv-ready> '
EOF
# -d: no system-wide start-up files either.
export ZDOTDIR=$home TERM=xterm
zpty complete zsh -d -i
wait_for() { # CONDITION: up to 5 s, reading the terminal as it goes
  local i chunk
  for ((i = 0; i < 100; i++)); do
    while zpty -rt complete chunk 2>/dev/null; do output+=$chunk; done
    eval "$1" && return 0
    sleep 0.05
  done
  print -ru2 -- "zsh_complete: no $1 within 5 s: $output"
  return 1
}
output=''
wait_for '[[ $output == *qv-ready\>* ]]' || exit 1
for line; do
  rm -f -- $home/matches $home/done
  zpty -wn complete "$line"$'\t'
  wait_for '[[ -e $home/done ]]' || exit 1
  print -r -- ${(j: :)${(fou)"$(cat $home/matches 2>/dev/null)"}}
  # The line emptied for the next one (kill-whole-line).
  zpty -wn complete $'\C-u'
done
