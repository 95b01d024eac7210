#!/usr/bin/env bash
# Prints what a bash completion script offers for each command line given, one line each
# (words sorted, space separated), completing in the folder given.
# Usage: complete-words.sh COMPLETION_SCRIPT FOLDER COMMAND_LINE...
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
cd "$2" || exit 1
shift 2
for line in "$@"; do
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -ra COMP_WORDS <<< "$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  func=$(complete -p "${COMP_WORDS[0]}" | sed -n 's/.*-F \([^ ]*\).*/\1/p')
  "$func" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' - || echo
done
