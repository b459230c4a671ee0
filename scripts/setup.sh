#!/usr/bin/env bash
# Installs every Debian package the build and the tests need.
# Idempotent and non-interactive; package lists live in scripts/packages/*.txt.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

mapfile -t wanted < <(cat "$here"/packages/*.txt | sed -e 's/#.*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u)

missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep "install ok installed" >/dev/null; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#wanted[@]} packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
# A fresh machine may be running its daily apt jobs: wait for their locks
# rather than fail (apt-get update does not wait for its own, so it is
# tried again for up to ten minutes).
apt_wait=(-o DPkg::Lock::Timeout=600)
for try in $(seq 60); do
  if "${sudo_cmd[@]}" apt-get "${apt_wait[@]}" update -q; then break; fi
  if [ "$try" -eq 60 ]; then echo "setup: apt-get update kept failing" >&2; exit 1; fi
  sleep 10
done

# Packages start nothing while they install (avahi-daemon, dbus: the tests
# run private ones): a policy-rc.d answering 101 forbids every service
# start. One already in place is kept and put back afterwards.
policy=/usr/sbin/policy-rc.d
saved_policy=""
if [ -e "$policy" ]; then
  saved_policy="$(mktemp)"
  "${sudo_cmd[@]}" cp -p "$policy" "$saved_policy"
fi
restore_policy() {
  if [ -n "$saved_policy" ]; then
    "${sudo_cmd[@]}" mv "$saved_policy" "$policy"
  else
    "${sudo_cmd[@]}" rm -f "$policy"
  fi
}
trap restore_policy EXIT
printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
"${sudo_cmd[@]}" chmod 755 "$policy"
"${sudo_cmd[@]}" apt-get "${apt_wait[@]}" install -y -q --no-install-recommends "${missing[@]}"
