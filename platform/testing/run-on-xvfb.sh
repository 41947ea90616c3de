#!/bin/sh
# Runs a command on a private X server: Xvfb picks a free display number itself
# (-displayfd), so that parallel runs never meet; the Qt platform is xcb, and no
# desktop bus of the caller's is reached.
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is missing (tools/setup.sh installs it)" >&2
  exit 1
fi
dir=$(mktemp -d) || exit 1
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/log" &
server=$!
if ! read -r number <"$dir/display" || [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
DISPLAY=":$number" QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: "$@"
status=$?
exit "$status"
