#!/usr/bin/env bash
# Configures and builds one configuration: build.sh windows|native [target...] | gnupg
# With targets, only those and what they need are built (run.sh builds what it runs).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
config=$1
shift
# GnuPG for Windows is no CMake configuration: its own script builds it, or takes it
# from its cache.
if [ "$config" = gnupg ]; then
    exec "$root/scripts/build-gnupg.sh"
fi
targets=("$@")
# ZOLT_BUILD_ROOT lets several people build side by side in one checkout.
dir=${ZOLT_BUILD_ROOT:-$root/build}/$config
jobs=${ZOLT_BUILD_JOBS:-$(nproc)}
args=(-S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_WERROR=ON)
if [ "$config" = windows ]; then
    args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake "${args[@]}" >/dev/null
else
    cmake "$dir" >/dev/null
fi
if [ ${#targets[@]} -gt 0 ]; then
    cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
else
    cmake --build "$dir" -j "$jobs"
fi
