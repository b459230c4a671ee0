#!/usr/bin/env bash
# Helmix's transport clock in a real host: the LV2 bundle in jalv on a
# private JACK server with the dummy backend, restored with Send Timecode
# on. jack_transport locates to 480000 and plays; a python3-liblo subscriber
# finds the clock's port through avahi-browse and renews its subscription
# for a while. Run under tests/support/with_private_avahi.sh.
# Arguments: bundle folder, plug-in URI.
set -euo pipefail
bundle="$1" uri="$2"
here="$(cd "$(dirname "$0")" && pwd)"
support="$here/../support"
if [ -n "${ZEV_AVAHI_SKIP:-}" ]; then
  echo "jalv_clock: DNS-SD tests are skipped: $ZEV_AVAHI_SKIP"
  exit 0
fi
export AVAHI_COMPAT_NOWARN=1
export JACK_DEFAULT_SERVER="zev_clock_$$"
export JACK_NO_AUDIO_RESERVATION=1
work="$(mktemp -d /tmp/zev-jalv-clock.XXXXXX)"
jackd_pid="" jalv_pid=""
cleanup() {
  exec 3>&- 2>/dev/null || true
  for pid in $jalv_pid $jackd_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -w -t 10 >/dev/null

/usr/bin/python3 "$here/helmix_lv2_state.py" "$work/state" "$uri" SendTimecode=1
# jalv reads commands from standard input and leaves at its end: a fifo
# held open here keeps it running.
mkfifo "$work/commands"
LV2_PATH="$(dirname "$bundle")" timeout 90 jalv -l "$work/state" <"$work/commands" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/commands"

# The clock's registration: "=;<interface>;IPv4;<name>;_osc._udp;local;<host>;<address>;<port>;...".
# The daemon may also hold clocks of other Helmix instances (other tests, a
# desktop's own session): this jalv's is the one on a port it holds.
port="" advertised="" held=""
found_by=$((SECONDS + 45))
while [ "$SECONDS" -lt "$found_by" ]; do
  kill -0 "$jalv_pid" 2>/dev/null || { cat "$work/jalv.log"; echo "jalv ended"; exit 1; }
  browse="$(timeout 10 avahi-browse -rpt _orvanix-clock._sub._osc._udp 2>/dev/null || true)"
  advertised="$(awk -F';' '$1 == "=" && $4 ~ /^Helmix/ { print $9 }' <<<"$browse" | sort -u)"
  held="$(/usr/bin/python3 "$support/udp_ports_of.py" "$jalv_pid" | sort -u)"
  port="$(comm -12 <(echo "$advertised") <(echo "$held") | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/jalv.log"; echo "no clock of this jalv's Helmix found by avahi-browse within 45 s (advertised: ${advertised:-none}; held: ${held:-none})"; exit 1; }
echo "clock on port $port"

printf 'locate 480000\nplay\n' | jack_transport >/dev/null 2>&1 || true
/usr/bin/python3 "$support/clock_subscriber.py" "$port" --renew 4 --listen 6 --period 4000 >"$work/received.txt"
/usr/bin/python3 "$here/check_clock_run.py" <"$work/received.txt"
