#!/usr/bin/env bash
# Instructions per candidate of the program's trial-division loops and of the
# plain ones, on one architecture, counted by qemu, which logs every
# instruction it executes as a line of its own (-singlestep, -d nochain,exec).
# Each loop runs at two bounds; the difference of the counts over the
# difference of the candidates leaves start-up and the first, divided
# candidates out. Counts, not times: the same on any machine, loaded or not.
#   bench/instructions_per_candidate.sh TARGET
# TARGET is amd64 (this machine's own build, with AVX2) or an architecture of
# make cross, whose build it uses.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: instructions_per_candidate.sh amd64|arm64|i386|armhf|s390x|riscv64}

if [[ $target == amd64 ]]; then
  build=build/release
  run=(qemu-x86_64-static -cpu max)  # max: with AVX2, which the program chooses where it is
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
else
  build=build/cross-$target
  toolchain=cmake/toolchains/$target.cmake
  [[ -f $toolchain ]] || { echo "no architecture $target" >&2; exit 1; }
  triplet=$(sed -n 's/^set(somma_triplet \(.*\))$/\1/p' "$toolchain")
  qemu=$(sed -n 's/^set(somma_qemu \(.*\))$/\1/p' "$toolchain")
  run=("qemu-$qemu-static" -L "/usr/$triplet")
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DSOMMA_BENCHMARKS=ON >/dev/null
fi
command -v "${run[0]}" >/dev/null || { echo "needs ${run[0]} (apt-get install qemu-user-static)" >&2; exit 1; }
cmake --build "$build" --target loop_driver >/dev/null

# Two primes: P/P is reduced only at P itself, and the fold over P, P and 1
# tries every candidate up to P twice.
low=50021 high=100003
count() {
  "${run[@]}" -singlestep -d nochain,exec -D /dev/stderr "$build/bench/loop_driver" "$@" 2>&1 >/dev/null |
    wc -l
}
for loop in reduction fold; do
  scans=1
  [[ $loop == fold ]] && scans=2
  for form in straightforward program; do
    difference=$(( $(count "$form" "$loop" "$high") - $(count "$form" "$loop" "$low") ))
    awk -v target="$target" -v loop="$loop" -v form="$form" -v d="$difference" \
      -v c=$(( scans * (high - low) )) \
      'BEGIN { printf "%-8s %-9s %-15s %6.2f instructions per candidate\n", target, loop, form, d / c }'
  done
done
