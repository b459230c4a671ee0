#!/usr/bin/env bash
# Counts the audio input and output ports lv2info reports for a built LV2
# bundle. Arguments: bundle folder, plug-in URI, audio inputs, audio outputs.
set -euo pipefail
bundle="$1" uri="$2" want_in="$3" want_out="$4"
info="$(LV2_PATH="$(dirname "$bundle")" lv2info "$uri")"
# Each port's "Type:" block lists its classes on consecutive lines.
counts="$(printf '%s\n' "$info" | awk '
  /^\tPort [0-9]+:/ { audio = 0; dir = "" }
  /lv2core#AudioPort/ { audio = 1 }
  /lv2core#InputPort/ { dir = "in" }
  /lv2core#OutputPort/ { dir = "out" }
  /^\t\tSymbol:/ { if (audio && dir == "in") ins++; if (audio && dir == "out") outs++ }
  END { printf "%d %d\n", ins, outs }')"
read -r ins outs <<<"$counts"
echo "lv2info: $ins audio inputs, $outs audio outputs (want $want_in, $want_out)"
[ "$ins" -eq "$want_in" ] && [ "$outs" -eq "$want_out" ]
