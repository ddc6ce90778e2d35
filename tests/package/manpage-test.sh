#!/usr/bin/env bash
# manpage-test.sh FOLDER TOOL: the manual pages in FOLDER render without a warning from man, and
# the tool's page names every command its --help names.
set -euo pipefail
folder=$1
tool=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
for page in "$folder"/kx480-tool.1.gz "$folder"/kx480-viewer.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
text=$(MANWIDTH=200 man -l "$folder/kx480-tool.1.gz" 2>/dev/null | col -b)
commands=$("$tool" --help | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort -u)
[ -n "$commands" ] || fail "no commands in the tool's --help"
for command in $commands; do
  grep -qE "^ {7}$command( |,|$)" <<<"$text" || fail "the manual page lacks the command $command"
done
grep -q -- "--print-events" <<<"$text" || fail "the manual page lacks the options of gen"
echo ok
