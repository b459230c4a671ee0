#!/usr/bin/env bash
# Command (2): set up a fresh machine, build and run the whole test suite:
# the Release build, then the engine and the UI server and client under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the shell under
# ThreadSanitizer, then the fuzz targets for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="${ZEV_JOBS:-$(nproc)}"
# Sanitizer builds: -O1 compiles faster and keeps the reports readable.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")
export GTEST_COLOR=no

echo "== Release build and tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEV_BUILD_BENCH=OFF
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --no-tests=error --output-on-failure -j "$jobs" --timeout 600

echo "== Engine and UI server/client under ASan + UBSan"
cmake -S "$root" -B "$root/build-asan" "${sanitizer_flags[@]}" \
  -DZEV_BUILD_BENCH=OFF -DZEV_SANITIZE=address,undefined
cmake --build "$root/build-asan" -j "$jobs" --target tests_engine test_ui_server test_ui_client
ctest --test-dir "$root/build-asan" --no-tests=error --output-on-failure -j "$jobs" --timeout 900 -L "^(engine-|shell-ui_server|shell-ui_client)"

echo "== Shell under TSan"
cmake -S "$root" -B "$root/build-tsan" "${sanitizer_flags[@]}" \
  -DZEV_BUILD_BENCH=OFF -DZEV_SANITIZE=thread
cmake --build "$root/build-tsan" -j "$jobs" --target tests_shell
ctest --test-dir "$root/build-tsan" --no-tests=error --output-on-failure -j "$jobs" --timeout 900 -L "^shell-"

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== Fuzz targets (bounded time)"
  "$root/scripts/fuzz.sh"
fi
