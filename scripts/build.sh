#!/usr/bin/env bash
# Command (1): set up a fresh machine, build everything (library, plug-ins,
# tests, benchmarks) and install under /usr/local: libCorehall, the LV2 and
# VST3 bundles (lib/lv2, lib/vst3), the Standalone programs (bin) and the
# media-server stand-in (lib); then copy the web pages into the invoking
# user's UI folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="${ZEV_JOBS:-$(nproc)}"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j "$jobs"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" cmake --install "$root/build" --prefix /usr/local
"${sudo_cmd[@]}" ldconfig || true
# The pages belong to the user who runs this command: copied as that user.
"$root/scripts/install_ui.sh"
