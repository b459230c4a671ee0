#!/usr/bin/env bash
# Runs a built LV2 plug-in in jalv on a private JACK server with the dummy
# backend for a few seconds: it must start, process and leave cleanly.
# Arguments: bundle folder, plug-in URI.
set -euo pipefail
bundle="$1" uri="$2"
export JACK_DEFAULT_SERVER="zev_jalv_$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
jackd_pid=$!
trap 'kill "$jackd_pid" 2>/dev/null || true; wait "$jackd_pid" 2>/dev/null || true' EXIT
jack_wait -w -t 10 >/dev/null 2>&1
# jalv reads commands from standard input and leaves at its end: the pipe
# keeps it running, processing blocks, for three seconds.
set +e
out="$( (sleep 3) | LV2_PATH="$(dirname "$bundle")" timeout 30 jalv "$uri" 2>&1)"
status=$?
set -e
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "jalv exited with $status"; exit 1; }
grep -q "^Plugin: *$uri" <<<"$out"
