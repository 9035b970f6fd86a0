#!/usr/bin/env bash
# Compares the library in the working tree with the one at a git revision: both are
# compiled alike (optimised, no sanitizers) and take turns in one process on each
# input of scripts/bench-zevinf.sh, which must have been run once to make them.
#   scripts/bench-zevinf-ab.sh [revision] [rounds] [read size]
# (defaults HEAD, 16 rounds, 65536-byte reads)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLT_BUILD_ROOT:-$root/build}/bench-native
data=${ZOLT_BUILD_ROOT:-$root/build}/bench-data
rev=${1:-HEAD}
rounds=${2:-16}
piece=${3:-65536}

if [ ! -f "$data/text-6.gz" ]; then
    echo "no inputs in $data: run scripts/bench-zevinf.sh first" >&2
    exit 2
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLT_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target zevinf_ab -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/a"
git -C "$root" archive "$rev" zevinf | tar -x -C "$work/a"
compile() {  # source folder, library
    local src=$1
    "${CXX:-c++}" -std=c++17 -O3 -DNDEBUG -DZEVINF_BUILDING -fPIC -shared -fvisibility=hidden \
        -Wl,-Bsymbolic -I"$src" -o "$2" "$src"/crc32.cpp "$src"/inftrees.cpp "$src"/inflate.cpp \
        "$src"/inffast.cpp "$src"/zevinf.cpp
}
compile "$work/a/zevinf" "$work/a.so"
compile "$root/zevinf" "$work/b.so"

echo "A = zevinf at $(git -C "$root" rev-parse --short "$rev"), B = the working tree; thread CPU time"
for name in text-6 text-9 mixed-6 mixed-9; do
    printf '%-8s ' "$name"
    "$build/bin/zevinf_ab" "$work/a.so" "$work/b.so" "$data/$name.gz" "$rounds" "$piece"
done
