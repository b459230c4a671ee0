#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time. Exits non-zero
# when a target finds a crash, a leak, undefined behaviour or a timeout.
#   FUZZ_SECONDS  run time per target (default 15)
#   ZEV_JOBS      targets that run at once (default: the number of cores)
#
# The plug-ins' state restore is fuzzed without compiling JUCE and the
# plug-ins with clang (many minutes on CI's two cores): one small harness,
# fuzz/plugin_state.cpp, loads the bundles the Release build made in build/
# (scripts/test.sh builds them first) with dlopen, as a host does, and
# restores each input through the plug-in's VST3 bundle (setState, then one
# processed block) and its LV2 bundle (the state interface's restore). The
# harness is instrumented; the bundles are not, so inputs are not steered by
# the bundles' coverage: the seeds are the plug-ins' own saved states (each
# target writes its instances' states into its corpus as it starts), and
# libFuzzer's mutations of them are the damaged projects. A crash, a hang or
# a leak in the bundles still ends the run. One target per plug-in:
# plugin_state_<name>.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-15}"
jobs="${ZEV_JOBS:-$(nproc)}"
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
rm -f "$out"/*.failed
status=0

# Runs one built target for the bounded time over its corpus; extra
# arguments are environment settings for it.
run_target() {
  local name=$1 binary=$2
  shift 2
  local corpus="$out/corpus_$name"
  mkdir -p "$corpus"
  # Inputs that once found a fault (fuzz/regressions/<target family>) run first.
  local regressions="$root/fuzz/regressions/${name%%_[A-Z]*}"
  [ -d "$regressions" ] || regressions=""
  echo "== fuzz: started $name for ${seconds}s"
  if ! (cd "$out" && env "$@" UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ZEV_FUZZ_SEEDS="$corpus" \
        "$binary" "$corpus" ${regressions:+"$regressions"} -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/${name}_" \
        >"$out/$name.log" 2>&1); then
    { echo "fuzz: $name FOUND A PROBLEM (log: $out/$name.log)"; tail -n 60 "$out/$name.log"; } >&2
    touch "$out/$name.failed"
  else
    echo "== fuzz: $name: $(grep -E '^Done ' "$out/$name.log" || echo 'no summary')"
  fi
}

# Runs a target in the background once fewer than $jobs run: each still
# gets its whole time, on a core of its own.
start_target() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  run_target "$@" &
}

for name in "${!sources[@]}"; do
  srcs=()
  for s in ${sources[$name]}; do srcs+=("$root/$s"); done
  echo "== fuzz: building $name"
  "$cxx" -std=c++17 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I "$root" "$root/fuzz/$name.cpp" "${srcs[@]}" ${libraries[$name]:-} -o "$out/fuzz_$name"
  start_target "$name" "$out/fuzz_$name"
done

# The plug-ins' state restore, through the Release build's bundles.
sdk=/usr/share/juce/modules/juce_audio_processors/format_types
echo "== fuzz: building plugin_state"
"$cxx" -std=c++17 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$sdk/VST3_SDK" -I "$sdk/LV2_SDK/lv2" "$root/fuzz/plugin_state.cpp" \
  "$sdk/VST3_SDK/pluginterfaces/base/funknown.cpp" -ldl -o "$out/fuzz_plugin_state"
for plugin in Pannora Mixlume Duolume Helmix Formshift; do
  vst3=$(find "$root/build" -path "*/VST3/$plugin.vst3/Contents/*/$plugin.so" -print -quit 2>/dev/null)
  lv2=$(find "$root/build" -path "*/LV2/$plugin.lv2/lib$plugin.so" -print -quit 2>/dev/null)
  if [ -z "$vst3" ] || [ -z "$lv2" ]; then
    echo "fuzz: no built $plugin bundles in $root/build (the Release build makes them)" >&2
    status=1
    continue
  fi
  # A scratch HOME of its own: the plug-ins make their user folders there.
  mkdir -p "$out/home_$plugin"
  start_target "plugin_state_$plugin" "$out/fuzz_plugin_state" HOME="$out/home_$plugin" ZEV_FUZZ_VST3="$vst3" ZEV_FUZZ_LV2="$lv2"
done
wait
if compgen -G "$out/*.failed" >/dev/null; then
  status=1
fi
exit $status
