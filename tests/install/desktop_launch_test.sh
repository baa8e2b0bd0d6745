#!/usr/bin/env bash
# The installed menu entry launched as a desktop launches it (gtk-launch),
# in an X server of its own, with xterm as the system's terminal: a window
# opens that runs the program, the six values typed into it as X key events
# show the result, and a key closes the window. What the window shows is read
# from xterm's own log of it.
#   desktop_launch_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1

fail() { echo "desktop launch test: $*" >&2; exit 1; }
for tool_and_package in Xvfb:xvfb gtk-launch:libgtk-3-bin xterm:xterm xdotool:xdotool; do
  tool=${tool_and_package%%:*}
  command -v "$tool" >/dev/null ||
    fail "needs $tool, which is not installed (apt-get install ${tool_and_package#*:})"
done

prefix=$(mktemp -d)
server=
trap 'pkill -f -- "-lf $prefix/" 2>/dev/null || true; [[ -z $server ]] || kill "$server" 2>/dev/null || true
      rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix/usr" >/dev/null

# The X server picks a display that no other server has, and says which once
# it takes connections: two tests started at once never share one. It does
# not reset when its last client goes, as gtk-launch goes before xterm comes.
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$prefix/display" 2>/dev/null &
server=$!
for _ in $(seq 600); do
  [[ -s $prefix/display ]] && break
  kill -0 "$server" 2>/dev/null || fail "the X server did not start"
  sleep 0.05
done
[[ -s $prefix/display ]] || fail "the X server never took connections"
export DISPLAY=":$(tr -d '\n' < "$prefix/display")"

# The system's terminal is xterm, logging its screen. GLib takes the first of
# the terminals it knows by name that PATH holds (2.74, Debian 12's:
# gnome-terminal, mate-terminal, xfce4-terminal, tilix, konsole, nxterm,
# color-xterm, rxvt, dtterm, xterm; never x-terminal-emulator, which later
# versions try first): the launch's PATH holds only the wrapper, under both
# names, and the installed program, so that GLib can find no other terminal,
# whatever the machine has installed.
mkdir "$prefix/bin" "$prefix/data-home"
screen=$prefix/screen.log
printf '#!/bin/sh\nexec %s -l -lf %s "$@"\n' "$(command -v xterm)" "$screen" > "$prefix/bin/xterm"
chmod +x "$prefix/bin/xterm"
ln -s xterm "$prefix/bin/x-terminal-emulator"

shows() {  # waits until the window has shown $1
  for _ in $(seq 600); do
    [[ -f $screen ]] && grep -qF -- "$1" "$screen" && return 0
    sleep 0.05
  done
  fail "the window never showed \"$1\"; it showed: $(cat "$screen" 2>/dev/null)"
}

PATH="$prefix/bin:$prefix/usr/bin" XDG_DATA_DIRS="$prefix/usr/share" XDG_DATA_HOME="$prefix/data-home" \
  "$(command -v gtk-launch)" somma-frazioni
shows "Fornisci 3 frazioni da sommare (num  den):"
window=$(xdotool search --sync --onlyvisible --class xterm | head -n 1)
xdotool windowfocus --sync "$window"
xdotool type --delay 20 '1 2 1 3 1 6'
xdotool key Return
shows "La frazione risultante e':  6 / 6"
xdotool key a
for _ in $(seq 600); do
  xdotool search --onlyvisible --class xterm >/dev/null 2>&1 || { echo "launched, ran and closed by a key"; exit 0; }
  sleep 0.05
done
fail "the window stayed open after the key"
