#!/usr/bin/env bash
# The whole suite, ten rounds, every test at once (ctest -j 12) on two
# processors that two busy loops keep busy as well. A suite that passes this
# does not fail by chance on a small or loaded machine.
#   tests/stress.sh BUILD_DIR [ROUNDS]
set -euo pipefail
build_dir=$1
rounds=${2:-10}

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
  if taskset -c "$processors" ctest --test-dir "$build_dir" -j 12 --output-on-failure >"$log" 2>&1; then
    echo "round $round of $rounds on processors $processors: $(grep 'tests passed' "$log")"
  else
    echo "round $round of $rounds on processors $processors: FAILED"
    grep -E -A 40 '(Failed|\*\*\*)' "$log" || cat "$log"
    failed=1
  fi
done
exit "$failed"
