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

folder=$(mktemp -d)
export WINEPREFIX=$folder/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
stop() {
  wineserver -k 2>/dev/null || true
  rm -rf "$folder"
}
trap stop EXIT
mkdir "$WINEPREFIX"
wineserver -p
wineboot --init </dev/null >/dev/null 2>&1
"$@" </dev/null
