#!/usr/bin/env bash
# Cross-builds common/ and autostart for Windows with MinGW-w64 into the given folder.
# usage: cross-build.sh <source root> <build folder>
set -euo pipefail
source_root=$1
build=$2
if ! command -v x86_64-w64-mingw32-g++ >/dev/null; then
    echo "x86_64-w64-mingw32-g++ is missing: scripts/setup installs g++-mingw-w64-x86-64" >&2
    exit 1
fi
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
timeout 300 cmake -S "$source_root/tests/windows/cross" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
timeout 600 cmake --build "$build"
