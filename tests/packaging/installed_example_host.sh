#!/bin/sh
# installed_example_host.sh CMAKE CTEST CXX FLAGS BUILD_DIR EXAMPLE_DIR WORK_DIR
set -eu
cmake=$1 ctest=$2 cxx=$3 flags=$4 build=$5 example=$6 work=$7
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

echo "== examples/host through find_package(kelcore)"
"$cmake" -S "$example" -B "$work/example" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/configure.log"
"$cmake" --build "$work/example" -j 2 >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$ctest" --test-dir "$work/example" --output-on-failure

echo "== a program through pkg-config kelcore"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name kelcore.pc)")
export PKG_CONFIG_PATH
libs=$(pkg-config --libs kelcore)
cflags=$(pkg-config --cflags kelcore)
echo "pkg-config --cflags --libs kelcore: $cflags $libs"
cat >"$work/pc_host.cpp" <<'END'
#include "kelcore/journal_state.h"
#include "kelcore/module.h"
int main() {
    KELCORE_init_zyytun();
    return KEL_is_recording() ? 1 : 0;
}
END
# shellcheck disable=SC2086
"$cxx" -std=c++17 $flags $cflags "$work/pc_host.cpp" -o "$work/pc_host" $libs \
    -Wl,-rpath,"$(pkg-config --variable=libdir kelcore)"
"$work/pc_host"
echo "pc_host ran"
