#!/usr/bin/env bash
# Runs an LV2 bundle in jalv, the console LV2 host, on a private JACK server
# with the dummy backend (no sound card): the plug-in must come up with its
# audio ports, run for a few seconds and stop cleanly on SIGINT.
#   jalv_run.sh <folder holding the .lv2 bundle> <plug-in URI> <inputs> <outputs>
set -euo pipefail
lv2_folder="$1"
uri="$2"
want_ports=$(( $3 + $4 ))
server="zev_jalv_$$"
client="zev_plugin_$$"
source "$(dirname "$0")/jalv_common.sh"

start_jackd
start_jalv "$lv2_folder" jalv -x -n "$client" "$uri"

ports=0
for _ in $(seq 1 150); do
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended early"
  ports=$(timeout 5 jack_lsp 2>/dev/null | grep -c "^$client:" || true)
  [ "$ports" -ge "$want_ports" ] && break
  sleep 0.1
done
[ "$ports" -eq "$want_ports" ] || fail "jalv shows $ports audio ports of $client, expected $want_ports"

# A fixed time: shows that the host does not end while the plug-in runs.
sleep 2
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv ended while running"
stop_jalv
echo "jalv ran $uri with $ports ports and stopped cleanly"
