#!/usr/bin/env bash
# Benchmarks the pgp companion against gpg1: a release build without sanitizers in
# its own folder, then one run of bench/pgp's program.
# Usage: bench-pgp.sh [runs, 0 for the large file alone] [large file in MiB, 0 for none]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${ZOLT_BUILD_ROOT:-$root/build}/bench-native
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZOLT_SANITIZE=OFF >/dev/null
cmake --build "$dir" --target pgp pgp_bench -j "$(nproc)" >/dev/null
"$dir/bin/pgp_bench" "$dir/bin/pgp" "${1:-7}" "${2:-2048}"
