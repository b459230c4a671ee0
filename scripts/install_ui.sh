#!/usr/bin/env bash
# Copies the web pages of ui/ into the UI folder of the user who runs it,
# "$HOME/Library/Application Support/Orvane Ambiora/UI", where the UI server
# serves them. Run as that user, never through sudo.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${HOME:-}" ]; then
  echo "install_ui: HOME is not set; the pages are not installed" >&2
  exit 1
fi
dest="$HOME/Library/Application Support/Orvane Ambiora/UI"
mkdir -p "$dest"
cp -R "$root/ui/." "$dest/"
echo "install_ui: pages copied to $dest"
