#!/usr/bin/env bash
# Every ECMA-48 key string of every terminal description in the machine's
# terminfo database is read whole as one key: an oracle written by the
# terminals' own maintainers, not here.
#   terminfo_keys_test.sh CHECKER [EMULATOR...]
set -euo pipefail
checker=$1
run=("${@:2}")  # what starts a program of this build: nothing, or an emulator

fail() { echo "terminfo keys test: $*" >&2; exit 1; }
command -v infocmp >/dev/null || fail "needs infocmp, which is not installed (apt-get install ncurses-bin)"
# putty's description is one that only the full database has: without it,
# only the few dozen descriptions of ncurses-base would be checked.
infocmp putty >/dev/null 2>&1 ||
  fail "needs the full terminfo database, which is not installed (apt-get install ncurses-term)"

# One name for each description (its other names are links to the same file).
names=$(find /etc/terminfo /lib/terminfo /usr/share/terminfo -type f -printf '%f\n' 2>/dev/null | sort -u)
# shellcheck disable=SC2016 # expanded by the inner shell
printf '%s\n' "$names" | xargs -d '\n' -n 200 -P 4 sh -c 'for name; do infocmp -1 -x "$name" 2>/dev/null; done' sh |
  "${run[@]}" "$checker"
