#!/usr/bin/env bash
# Runs a command, the Windows suite's CTest say, with wine made ready for it:
# a fresh prefix in a temporary folder, no debug output, no offer to install
# Mono or Gecko and no menu entries, and a wineserver started first and
# stopped at the end, so that no test waits for the server's idle timeout
# and nothing is left running.
#   cmake/wine-session.sh COMMAND...
set -euo pipefail

for tool in wine wineserver wineboot; do
  command -v "$tool" >/dev/null ||
    { echo "needs $tool, which is not installed (apt-get install wine wine64)" >&2; exit 1; }
done

# Debian's wine has no preloader to reserve its fixed addresses before the
# C library's heap is placed; with the heap's start randomized, one start in
# a few thousand finds it over the shared user data at 0x7ffe0000, and wine
# fails that start ("failed to map the shared user data": CreateProcess then
# says error 1359). Without address randomization, which every process of
# the session inherits, the heap starts right after wine's loader, far below.
fixed_addresses=(setarch "$(uname -m)" -R)
if ! "${fixed_addresses[@]}" true 2>/dev/null; then
  echo "wine session: cannot turn address randomization off here; a start may fail by chance" >&2
  fixed_addresses=()
fi

folder=$(mktemp -d)
export WINEPREFIX=$folder/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stop() {
  wineserver -k 2>/dev/null || true
  rm -rf "$folder"
}
trap stop EXIT
mkdir "$WINEPREFIX"
"${fixed_addresses[@]}" wineserver -p
"${fixed_addresses[@]}" wineboot --init </dev/null >/dev/null 2>&1
"${fixed_addresses[@]}" "$@" </dev/null
