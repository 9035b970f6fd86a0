#!/usr/bin/env bash
# Builds the zevinf benchmark (optimised, no sanitizers), makes its inputs once and
# prints the table. Inputs, made deterministically from files on this machine:
#   text:  the headers under /usr/include, in name order, repeated up to 100 MB
#   mixed: the shared libraries and programs under /usr/lib/x86_64-linux-gnu and
#          /usr/bin, in name order, repeated up to 100 MB
# each compressed with gzip -6 and gzip -9.
#   scripts/bench-zevinf.sh [rounds]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZOLT_BUILD_ROOT:-$root/build}/bench-native
data=${ZOLT_BUILD_ROOT:-$root/build}/bench-data
rounds=${1:-5}
size=$((100 * 1000 * 1000))

"$root/scripts/deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOLT_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target zevinf_bench -j "$(nproc)" >/dev/null

mkdir -p "$data"
make_corpus() {  # name, then a command listing files NUL-separated
    local name=$1; shift
    [ -f "$data/$name.bin" ] && return 0
    "$@" | sort -z > "$data/$name.list"
    : > "$data/$name.tmp"
    while [ "$(stat -c %s "$data/$name.tmp")" -lt "$size" ]; do
        xargs -0 cat < "$data/$name.list" >> "$data/$name.tmp" 2>/dev/null || true
    done
    head -c "$size" "$data/$name.tmp" > "$data/$name.bin"
    rm -f "$data/$name.tmp" "$data/$name.list"
}
make_corpus text find /usr/include -type f -name '*.h' -print0
make_corpus mixed find /usr/lib/x86_64-linux-gnu /usr/bin -maxdepth 1 -type f -size -20M -print0
args=()
for name in text mixed; do
    for level in 6 9; do
        gz=$data/$name-$level.gz
        [ -f "$gz" ] || gzip -"$level" -n -c "$data/$name.bin" > "$gz"
        args+=("$name-gzip$level($(($(stat -c %s "$gz") / 1000000))MB)=$gz")
    done
done

echo "zevinf benchmark: output MB/s over $rounds rounds (1-byte reads: $(( rounds / 2 > 3 ? rounds / 2 : 3 ))), decoders taking turns;"
echo "inputs of 100 MB each: text = headers under /usr/include, mixed = binaries under"
echo "/usr/lib/x86_64-linux-gnu and /usr/bin; gzipN = gzip -N, compressed size in brackets."
echo "x zlib, x igzip, x libdfl: a row's median over zlib's at the same read size and over"
echo "igzip's and libdeflate's on the whole buffer in memory; x igzipF, x libdflF: over theirs"
echo "when reading the compressed file into memory is timed too, as zevinf and zlib read it."
echo "Load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "CPU: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
"$build/bin/zevinf_bench" --rounds "$rounds" "${args[@]}"
"$build/bin/zevinf_bench" --memory "$data/text-6.gz"
echo "Load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
