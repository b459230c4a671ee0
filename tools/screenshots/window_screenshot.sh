#!/usr/bin/env bash
# window_screenshot.sh <program> <window title> <out.png> [seconds to settle]
# Runs a program with a scratch HOME on the current X display (run it under
# xvfb-run), waits for its window, grabs the whole screen with ImageMagick's
# `import` and ends the program. Exits non-zero when no window appears.
set -euo pipefail
program="$1" title="$2" out="$3" settle="${4:-3}"
scratch=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
HOME="$scratch" "$program" >"$scratch/output.log" 2>&1 &
pid=$!
for _ in $(seq 1 60); do
  if xwininfo -root -tree 2>/dev/null | grep -F "\"$title\"" >/dev/null; then
    sleep "$settle"
    mkdir -p "$(dirname "$out")"
    import -window root "$out"
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || { echo "$program ended before showing \"$title\""; cat "$scratch/output.log"; exit 1; }
  sleep 0.5
done
echo "no window \"$title\" after 30 s"
exit 1
