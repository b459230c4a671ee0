#!/usr/bin/env bash
# check_install.sh <build dir> <work dir> <plug-in URI> <product name>
# What command (1) installs of a plug-in, installed into <work dir>/prefix
# instead of /usr/local: the LV2 bundle with its TTL, the VST3 bundle and
# the Standalone program, none of them tied to the build tree; lilv finds the
# installed LV2 bundle and jalv runs it against the installed libCorehall.so.
set -euo pipefail
build="$1" work="$2" uri="$3" product="$4"
here="$(cd "$(dirname "$0")" && pwd)"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
files=(
  "lib/lv2/$product.lv2/manifest.ttl"
  "lib/lv2/$product.lv2/dsp.ttl"
  "lib/lv2/$product.lv2/lib$product.so"
  "lib/vst3/$product.vst3/Contents/x86_64-linux/$product.so"
  "bin/$product"
)
for file in "${files[@]}"; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
for file in "${files[@]}"; do
  case "$file" in *.ttl) continue ;; esac
  if readelf -d "$prefix/$file" | grep -E "RUNPATH|RPATH" | grep "$build" >/dev/null; then
    echo "$file still looks for libraries in the build tree"
    exit 1
  fi
done
[ -x "$prefix/bin/$product" ] || { echo "bin/$product is not executable"; exit 1; }

LV2_PATH="$prefix/lib/lv2" lv2ls | grep -x "$uri" >/dev/null || { echo "lilv does not find $uri under $prefix/lib/lv2"; exit 1; }

# /usr/local/lib is on the loader's path after command (1); here the prefix is.
LD_LIBRARY_PATH="$prefix/lib" /bin/bash "$here/jalv_run.sh" "$prefix/lib/lv2" "$uri" 16 16
