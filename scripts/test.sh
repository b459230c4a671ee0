#!/usr/bin/env bash
# Command (2): set up a fresh machine, build and run the whole test suite:
# the Release build, then the test areas that declare an ASan check under
# AddressSanitizer and UndefinedBehaviorSanitizer, then those that declare a
# TSan check under ThreadSanitizer, then the fuzz targets for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="${ZEV_JOBS:-$(nproc)}"
# The three build trees take about 7 GB; a full disk shows here first.
echo "== $(df -h --output=avail "$root" | tail -1 | tr -d ' ') free on the build's disk, ${jobs} jobs"
# Sanitizer builds: -O1 compiles faster and keeps the reports readable.
sanitizer_flags=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG")
export GTEST_COLOR=no
# Each stage writes CTest's JUnit file (with every test's whole output) and
# fails on any skip that is not declared a hardware one: a skip is no pass.
# The tests run beside a DNS-SD daemon, as on every desktop: the machine's
# own, or else a private one for the stage's length.
run_ctest() {
  local dir="$1"; shift
  "$root/tests/support/with_private_avahi.sh" \
    ctest --test-dir "$dir" --no-tests=error --output-on-failure -j "$jobs" \
    --output-junit "$dir/ctest-junit.xml" --test-output-size-passed 8388608 "$@"
  /usr/bin/python3 "$root/tests/support/skip_check.py" "$dir/ctest-junit.xml"
}

echo "== Release build and tests (${SECONDS} s)"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DZEV_BUILD_BENCH=OFF
cmake --build "$root/build" -j "$jobs"
run_ctest "$root/build" --timeout 600

echo "== Areas checked under ASan + UBSan (${SECONDS} s)"
cmake -S "$root" -B "$root/build-asan" "${sanitizer_flags[@]}" \
  -DZEV_BUILD_BENCH=OFF -DZEV_SANITIZE=address,undefined
cmake --build "$root/build-asan" -j "$jobs" --target tests_check-asan
run_ctest "$root/build-asan" --timeout 900 -L "^check-asan$"

echo "== Areas checked under TSan (${SECONDS} s)"
cmake -S "$root" -B "$root/build-tsan" "${sanitizer_flags[@]}" \
  -DZEV_BUILD_BENCH=OFF -DZEV_SANITIZE=thread
cmake --build "$root/build-tsan" -j "$jobs" --target tests_check-tsan
run_ctest "$root/build-tsan" --timeout 900 -L "^check-tsan$"

if [ -x "$root/scripts/fuzz.sh" ]; then
  echo "== Fuzz targets (bounded time) (${SECONDS} s)"
  "$root/scripts/fuzz.sh"
fi
echo "== Done (${SECONDS} s)"
