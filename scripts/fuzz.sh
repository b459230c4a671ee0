#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time. Exits non-zero
# when a target finds a crash, a leak, undefined behaviour or a timeout.
#   FUZZ_SECONDS  run time per target (default 15)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-15}"
cxx="${FUZZ_CXX:-clang++}"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz: $cxx not found (run scripts/setup.sh)" >&2
  exit 1
fi

# Each target with the library sources it needs, and the system libraries.
declare -A sources=(
  [frame_parser]="shell/FrameParser.cpp"
  [osc_datagram]="shell/OscDatagramCheck.cpp"
  [ebml_recorder]="shell/Project.cpp shell/EbmlElement.cpp"
  [ui_server_connection]="shell/ServerConnectionState.cpp shell/ServerProtocol.cpp shell/StateManager.cpp
    shell/FrameParser.cpp shell/WebSocketHandshake.cpp shell/UIRegistration.cpp shell/HttpRequest.cpp
    shell/PathParser.cpp shell/ResourceManager.cpp shell/PagePlaceholders.cpp shell/SuiteVersion.cpp
    shell/UIConsole.cpp shell/FileAnswer.cpp"
)
declare -A libraries=(
  [ui_server_connection]="-lh2o"
  [osc_datagram]="-loscpack"
)

mkdir -p "$out"
status=0
for name in "${!sources[@]}"; do
  srcs=()
  for s in ${sources[$name]}; do srcs+=("$root/$s"); done
  echo "== fuzz: building $name"
  "$cxx" -std=c++17 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root" "$root/fuzz/$name.cpp" "${srcs[@]}" ${libraries[$name]:-} -o "$out/fuzz_$name"

  corpus="$out/corpus_$name"
  mkdir -p "$corpus"
  echo "== fuzz: running $name for ${seconds}s"
  if ! (cd "$out" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$out/fuzz_$name" "$corpus" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/${name}_" \
        >"$out/$name.log" 2>&1); then
    echo "fuzz: $name FOUND A PROBLEM (log: $out/$name.log)" >&2
    tail -n 60 "$out/$name.log" >&2
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done )' "$out/$name.log" || true
  fi
done
exit $status
