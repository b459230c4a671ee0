#!/usr/bin/env bash
# check_installed.sh <build dir> <consumer project> <work dir> <c++ compiler>
# Installs the built library into <work dir>/prefix and uses it the way a
# plug-in author would; see area.cmake.
set -euo pipefail
build="$1" consumer="$2" work="$3" cxx="$4"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"

echo "== every function a public header declares is exported"
/usr/bin/python3 "$(dirname "$0")/hidden_symbols.py" "$build" "$build/corehall-include"

echo "== install into $prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix/include/Corehall" && find . -name '*.h' | sort)
staged=$(cd "$build/corehall-include" && find . -name '*.h' | sort)
if [ "$installed" != "$staged" ]; then
  echo "installed headers differ from the public list"
  diff <(echo "$staged") <(echo "$installed") || true
  exit 1
fi
echo "$(echo "$installed" | wc -l) public headers installed"

echo "== every public header compiles alone"
export CXX_FOR_HEADERS="$cxx" INCLUDE_DIR="$prefix/include/Corehall"
echo "$installed" | sed 's|^\./||' | xargs -P 4 -I{} /bin/bash -c \
  'echo "#include \"{}\"" | "$CXX_FOR_HEADERS" -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I"$INCLUDE_DIR" -x c++ - \
     || { echo "does not compile alone: {}"; exit 255; }'

echo "== find_package(Corehall)"
if ! { cmake -S "$consumer" -B "$work/consumer-cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_COMPILER="$cxx" \
       && cmake --build "$work/consumer-cmake"; } >"$work/consumer-cmake.log" 2>&1; then
  cat "$work/consumer-cmake.log"
  exit 1
fi
ldd "$work/consumer-cmake/consumer" | grep "$prefix/lib/libCorehall.so" >/dev/null
(cd "$work" && HOME="$work" "$work/consumer-cmake/consumer")

echo "== pkg-config corehall"
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs corehall)
"$cxx" -std=c++17 "$consumer/main.cpp" $flags -Wl,-rpath,"$prefix/lib" -o "$work/consumer-pc"
ldd "$work/consumer-pc" | grep "$prefix/lib/libCorehall.so" >/dev/null
(cd "$work" && HOME="$work" "$work/consumer-pc")
echo "installed library: all checks passed"
