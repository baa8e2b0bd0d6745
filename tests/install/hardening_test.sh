#!/usr/bin/env bash
# The program is built hardened: a position-independent executable, relocations
# made read-only after start-up and bound at once (full RELRO), the strong
# stack protector, and the fortified forms of the C library's calls.
#   hardening_test.sh PROGRAM COMPILER_ID
set -euo pipefail
program=$1
compiler=${2:-GNU}

fail() { echo "hardening test: $*" >&2; exit 1; }
command -v readelf >/dev/null || fail "needs readelf, which is not installed (apt-get install binutils)"

readelf -hW "$program" | grep -Eq 'Type: +DYN' || fail "not a position-independent executable"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no read-only segment for relocations (RELRO)"
readelf -dW "$program" | grep -Eq 'BIND_NOW|FLAGS_1.* NOW' || fail "symbols are not bound at once (BIND_NOW)"
symbols=$(readelf --dyn-syms -W "$program")
[[ $symbols == *__stack_chk_fail* ]] || fail "no stack protector"
# The program's fortifiable calls are printf's, which the C library fortifies
# in C++ with GCC only (its fortified printf needs GCC's __va_arg_pack).
if [[ $compiler == GNU ]]; then
  [[ $symbols =~ __[a-z]+_chk@ ]] || fail "no fortified calls"
fi
echo "hardened"
