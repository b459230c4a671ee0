#!/usr/bin/env bash
# Opens an LV2 plug-in's editor in jalv.gtk3 on the X display in DISPLAY
# (run under xvfb-run: no window manager, so none of its atoms) with a
# private JACK server on the dummy backend: the editor's window must come
# up, the host keep running for a few seconds and stop cleanly on SIGINT.
#   jalv_editor_run.sh <folder holding the .lv2 bundle> <plug-in URI> <window name>
set -euo pipefail
lv2_folder="$1"
uri="$2"
window="$3"
server="zev_jalv_ui_$$"
source "$(dirname "$0")/jalv_common.sh"

[ -n "${DISPLAY:-}" ] || fail "no X display (run under xvfb-run)"
start_jackd
start_jalv "$lv2_folder" jalv.gtk3 "$uri"

shown=0
for _ in $(seq 1 300); do
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended before the editor showed"
  if xwininfo -root -tree 2>/dev/null | grep -q "\"$window\": (\"jalv.gtk3\""; then
    shown=1
    break
  fi
  sleep 0.1
done
[ "$shown" -eq 1 ] || fail "no window \"$window\" within 30 s"

# A fixed time: shows that the host does not end while the editor is open.
sleep 3
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while the editor was open"
stop_jalv
echo "jalv.gtk3 showed the editor \"$window\" of $uri and stopped cleanly"
