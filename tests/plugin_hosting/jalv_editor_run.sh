#!/usr/bin/env bash
# Opens an LV2 plug-in's editor in jalv.gtk3 on the X display in DISPLAY
# (run under xvfb-run: no window manager, so none of its atoms) with a
# private JACK server on the dummy backend: the editor's window must come
# up, the host keep running for a few seconds and stop cleanly on SIGINT.
#   jalv_editor_run.sh <folder holding the .lv2 bundle> <plug-in URI> <window name>
# Every process is bounded by timeout and stopped on exit.
set -euo pipefail
lv2_folder="$1"
uri="$2"
window="$3"

work="$(mktemp -d)"
server="zev_jalv_ui_$$"
jackd_pid=""
jalv_pid=""
cleanup() {
  for pid in $jalv_pid $jackd_pid; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in $jalv_pid $jackd_pid; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

show_logs() {
  echo "--- jackd"; cat "$work/jackd.log" || true
  echo "--- jalv"; cat "$work/jalv.log" || true
}
fail() { echo "FAIL: $*"; show_logs; exit 1; }

[ -n "${DISPLAY:-}" ] || fail "no X display (run under xvfb-run)"
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export HOME="$work/home"
mkdir -p "$HOME"

timeout -k 5 90 jackd --no-realtime --name "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
timeout 15 jack_wait --wait >/dev/null 2>&1 || fail "JACK server did not start"

mkfifo "$work/console"
exec 3<>"$work/console"
LV2_PATH="$lv2_folder" timeout -k 5 -s INT --preserve-status 60 \
  jalv.gtk3 "$uri" <&3 >"$work/jalv.log" 2>&1 &
jalv_pid=$!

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
kill -INT "$jalv_pid"
status=0
wait "$jalv_pid" || status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "jalv exit status $status after SIGINT"
echo "jalv.gtk3 showed the editor \"$window\" of $uri and stopped cleanly"
