#!/usr/bin/env bash
# Runs a command against an avahi-daemon:
#
#   tests/support/with_private_avahi.sh <command...>
#
# When a system avahi-daemon runs (every desktop Debian has one), the
# command uses it: ZEV_AVAHI=system. The tests then name their services and
# hosts uniquely per run, so parallel runs and other machines' services do
# not disturb them.
#
# Otherwise, as root, a private dbus-daemon (system-type configuration with
# the system.d policy includes, so avahi may own its bus name) listens on a
# unix socket in a temporary folder; DBUS_SYSTEM_BUS_ADDRESS points the
# command, avahi's client library and avahi's tools at it. avahi-daemon runs
# with its own configuration (loopback only, IPv4 only, no wide-area):
# ZEV_AVAHI=private. Both are stopped when the command ends, however it
# ends; the command's exit status is the script's.
#
# Only with no avahi-daemon running and no way to start one (not root) does
# the command run without one, with ZEV_AVAHI_SKIP set to the reason; DNS-SD
# tests then skip with that reason.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 <command...>" >&2
  exit 2
fi
export AVAHI_COMPAT_NOWARN=1

run_without_daemon() { # reason, command...
  local reason="$1"
  shift
  echo "with_private_avahi: $reason: DNS-SD tests are skipped" >&2
  export ZEV_AVAHI_SKIP="$reason"
  exec "$@"
}

# Inside a command that already runs beside one (scripts/test.sh runs every
# stage so): that daemon, as it was described.
if [ -n "${ZEV_AVAHI:-}" ] && avahi-daemon --check 2>/dev/null; then
  exec "$@"
fi
if ! command -v avahi-daemon >/dev/null; then
  run_without_daemon "avahi-daemon is not installed (scripts/setup.sh installs it)" "$@"
fi
if avahi-daemon --check 2>/dev/null; then
  echo "with_private_avahi: DNS-SD tests use the running system avahi-daemon" >&2
  export ZEV_AVAHI=system
  exec "$@"
fi
if [ "$(id -u)" -ne 0 ]; then
  # avahi-daemon keeps its pid file and socket under /run/avahi-daemon.
  run_without_daemon "no avahi-daemon runs and a private one needs root" "$@"
fi
if ! command -v dbus-daemon >/dev/null; then
  run_without_daemon "no avahi-daemon runs and dbus-daemon, which a private one needs, is not installed" "$@"
fi

# avahi-daemon makes its runtime folder; leave none behind that was not there.
runtime_dir=/run/avahi-daemon
runtime_dir_existed=no
[ -e "$runtime_dir" ] && runtime_dir_existed=yes
dir="$(mktemp -d /tmp/zev-avahi.XXXXXX)"
# The avahi user, to which the daemon drops, must reach the bus socket.
chmod 755 "$dir"
dbus_pid=""
avahi_pid=""
child_pid=""

stop() { # pid
  local pid="$1" i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  # A second signal (timeout(1) signals the child and then its whole
  # process group) must not cut the clean-up short.
  trap '' TERM INT HUP
  stop "$child_pid"
  stop "$avahi_pid"
  stop "$dbus_pid"
  rm -rf "$dir"
  if [ "$runtime_dir_existed" = no ]; then rmdir "$runtime_dir" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

fail() {
  echo "with_private_avahi: $1" >&2
  for log in "$dir"/*.log; do
    [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

wait_for() { # description, seconds, test command...
  local what="$1" tenths=$(( $2 * 10 )) i
  shift 2
  for i in $(seq "$tenths"); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  fail "$what did not come up within $(( tenths / 10 )) s"
}

cat >"$dir/dbus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$dir/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <!-- Each avahi tool a test runs holds a connection. -->
  <limit name="max_connections_per_user">4096</limit>
  <limit name="max_completed_connections">4096</limit>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus.Properties"/>
    <deny send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"
          send_member="UpdateActivationEnvironment"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
</busconfig>
EOF

dbus-daemon --config-file="$dir/dbus.conf" --nofork --nopidfile --nosyslog >"$dir/dbus.log" 2>&1 &
dbus_pid=$!
bus_up() { kill -0 "$dbus_pid" 2>/dev/null || fail "dbus-daemon ended"; [ -S "$dir/system_bus_socket" ]; }
wait_for "the private dbus-daemon" 10 bus_up
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/system_bus_socket"

cat >"$dir/avahi-daemon.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
EOF

avahi_args=(--no-chroot --no-rlimits --no-proc-title -f "$dir/avahi-daemon.conf")
if ! getent passwd avahi >/dev/null; then avahi_args+=(--no-drop-root); fi
avahi-daemon "${avahi_args[@]}" >"$dir/avahi.log" 2>&1 &
avahi_pid=$!
# Ready once its host name is established: then registrations go through.
avahi_up() {
  kill -0 "$avahi_pid" 2>/dev/null || fail "avahi-daemon ended"
  grep -q "Server startup complete" "$dir/avahi.log"
}
wait_for "the private avahi-daemon" 20 avahi_up

export ZEV_AVAHI=private
set +e
"$@" &
child_pid=$!
wait "$child_pid"
status=$?
child_pid=""
set -e
exit "$status"
