# Sourced by the jalv scripts: a scratch folder and HOME, a private JACK
# server on the dummy backend, jalv started with a console that stays open,
# and a clean stop on SIGINT. Every process is bounded by timeout and
# stopped on exit. The caller sets `server` before sourcing.
work="$(mktemp -d)"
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

start_jackd() {
  timeout -k 5 90 jackd --no-realtime --name "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
  jackd_pid=$!
  timeout 15 jack_wait --wait >/dev/null 2>&1 || fail "JACK server did not start"
}

# start_jalv <lv2 folder> <host command...>: jalv leaves its console (and
# deactivates) at the end of its input, so it gets an input that stays open.
start_jalv() {
  local lv2_folder="$1"
  shift
  mkfifo "$work/console"
  exec 3<>"$work/console"
  LV2_PATH="$lv2_folder" timeout -k 5 -s INT --preserve-status 60 "$@" <&3 >"$work/jalv.log" 2>&1 &
  jalv_pid=$!
}

# Stops jalv as a user does (Ctrl-C); it must exit with status 0.
stop_jalv() {
  kill -INT "$jalv_pid"
  local status=0
  wait "$jalv_pid" || status=$?
  jalv_pid=""
  [ "$status" -eq 0 ] || fail "jalv exit status $status after SIGINT"
}
