#!/usr/bin/env bash
# Configures and builds one configuration: build.sh windows|native
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
config=$1
# ZOLT_BUILD_ROOT lets several people build side by side in one checkout.
dir=${ZOLT_BUILD_ROOT:-$root/build}/$config
jobs=$(nproc)
args=(-S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOLT_WERROR=ON)
if [ "$config" = windows ]; then
    args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake")
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake "${args[@]}" >/dev/null
else
    cmake "$dir" >/dev/null
fi
cmake --build "$dir" -j "$jobs"
