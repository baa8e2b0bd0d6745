#!/usr/bin/env bash
# A suite run round after round on two processors that two busy loops keep
# busy as well, so that a suite that passes this does not fail by chance on a
# small or loaded machine.
#   tests/stress.sh ROUNDS COMMAND [ARGUMENT...]
# e.g. tests/stress.sh 10 ctest --test-dir build/release -j 12 --output-on-failure
set -euo pipefail
rounds=$1
shift

command -v taskset >/dev/null || { echo "stress: needs taskset (apt-get install util-linux)" >&2; exit 1; }

# The first two processors this process may run on (a container may be given
# others than 0 and 1), or the only one.
processors=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ last = $2 == "" ? $1 : $2; for (i = $1; i <= last; i++) print i }' |
  head -n 2 | paste -sd, -)

busy=()
stop_busy() { [[ ${#busy[@]} -eq 0 ]] || kill "${busy[@]}" 2>/dev/null || true; }
trap stop_busy EXIT
for _ in 1 2; do
  taskset -c "$processors" sh -c 'while :; do :; done' &
  busy+=($!)
done

log=$(mktemp)
trap 'stop_busy; rm -f "$log"' EXIT
failed=0
for round in $(seq 1 "$rounds"); do
  if taskset -c "$processors" "$@" >"$log" 2>&1; then
    # ctest's summary line, or node's counts for each browser
    summary=$(grep -E 'tests passed|^# (pass|fail) ' "$log" | paste -sd ' ' -)
    echo "round $round of $rounds on processors $processors: ${summary:-passed}"
  else
    echo "round $round of $rounds on processors $processors: FAILED"
    grep -E -A 40 '(Failed|\*\*\*|^not ok)' "$log" || cat "$log"
    failed=1
  fi
done
exit "$failed"
