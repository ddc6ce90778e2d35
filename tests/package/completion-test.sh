#!/usr/bin/env bash
# completion-test.sh COMPLETION_FILE: the completions bash offers for kx480-tool command lines.
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
failures=0

# complete_line LINE: what is offered for the last word of "kx480-tool LINE" (a LINE ending in a
# space completes a new, empty word).
complete_line() {
  local words
  read -ra words <<<"$1"
  [[ -z $1 || $1 == *" " ]] && words+=("")
  COMP_WORDS=(kx480-tool "${words[@]}")
  COMP_CWORD=${#words[@]}
  COMP_LINE="kx480-tool $1"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _kx480_tool kx480-tool "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  echo "${COMPREPLY[*]}"
}

# expect "WORDS" "OFFERED" : the offered words, sorted, are exactly OFFERED.
expect() {
  local got
  got=$(complete_line "$1" | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
  if [ "$got" != "$2" ]; then
    echo "FAIL: kx480-tool $1| offered \"$got\", expected \"$2\""
    failures=$((failures + 1))
  fi
}

expect "ca" "card"
expect "c" "card clock"
expect "card " "cp format ls"
expect "setup w" "write"
expect "gen x.avi --au" "--audio"
expect "gen x.avi --audio " "aac none pcm"
expect "gen x.avi --kind E" "EVT"
expect "telemetry x.avi --format " "csv gpx json"
expect "frame x.avi --channel " "0 1"
expect "frame x.avi --b" "--brightness"
expect "lookup x.avi --m" "--miles"
expect "card format x.img --" "--label --program-folder"
expect "trips --" "--card --gap"

# Every command the tool's help names is offered after the program name.
all=$(complete_line "")
for command in gen info frame report telemetry lookup repair gen-card card list events trips setup clock; do
  [[ " $all " == *" $command "* ]] || { echo "FAIL: $command is not offered"; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo ok
exit $failures
