#!/usr/bin/env bash
# Runs an LV2 bundle in jalv, the console LV2 host, on a private JACK server
# with the dummy backend (no sound card): the plug-in must come up with its
# audio ports, run for a few seconds and stop cleanly on SIGINT.
#   jalv_run.sh <folder holding the .lv2 bundle> <plug-in URI> <inputs> <outputs>
# Every process is bounded by timeout and stopped on exit.
set -euo pipefail
lv2_folder="$1"
uri="$2"
want_ports=$(( $3 + $4 ))

work="$(mktemp -d)"
server="zev_jalv_$$"
client="zev_plugin_$$"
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

# Only this server, never one that a client would start by itself; the
# plug-in's user folders go to a scratch HOME.
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1 JACK_NO_AUDIO_RESERVATION=1
export HOME="$work/home"
mkdir -p "$HOME"

timeout -k 5 90 jackd --no-realtime --name "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
timeout 15 jack_wait --wait >/dev/null 2>&1 || fail "JACK server did not start"

# jalv leaves its console (and deactivates) at the end of its input: give it
# an input that stays open.
mkfifo "$work/console"
exec 3<>"$work/console"
LV2_PATH="$lv2_folder" timeout -k 5 -s INT --preserve-status 60 \
  jalv -x -n "$client" "$uri" <&3 >"$work/jalv.log" 2>&1 &
jalv_pid=$!

ports=0
for _ in $(seq 1 150); do
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended early"
  ports=$(timeout 5 jack_lsp 2>/dev/null | grep -c "^$client:" || true)
  [ "$ports" -ge "$want_ports" ] && break
  sleep 0.1
done
[ "$ports" -eq "$want_ports" ] || fail "jalv shows $ports audio ports of $client, expected $want_ports"

# Let it run a couple of seconds, then stop it as a user does (Ctrl-C).
sleep 2
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while running"
kill -INT "$jalv_pid"
status=0
wait "$jalv_pid" || status=$?
jalv_pid=""
[ "$status" -eq 0 ] || fail "jalv exit status $status after SIGINT"
echo "jalv ran $uri with $ports ports and stopped cleanly"
