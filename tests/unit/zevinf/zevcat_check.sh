#!/usr/bin/env bash
# zevcat gives what gzip -dc gives for every .gz file under /usr/share/doc (and for a
# few made here), and what unzip -p gives for the first entry of archives made by zip.
set -u
zevcat=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Compared in batches, to spare a start-up per file; a batch that differs is
# compared file by file to name the culprit.
find /usr/share/doc -name '*.gz' -type f -print0 | sort -z > "$work/list"
# Machines without documentation still get gzip's own files of every level.
mkdir "$work/made"
for level in 1 3 6 9; do
    find /usr/include -maxdepth 1 -name '*.h' -type f | sort | head -60 | xargs cat |
        gzip -"$level" > "$work/made/headers-$level.gz"
    head -c 200000 /dev/urandom | gzip -"$level" > "$work/made/random-$level.gz"
done
find "$work/made" -name '*.gz' -print0 | sort -z >> "$work/list"
count=$(tr -cd '\0' < "$work/list" | wc -c)
compare_one() {
    gzip -dc "$1" > "$work/expected" 2>/dev/null || return 0
    if ! "$zevcat" "$1" > "$work/actual" 2> "$work/err" || ! cmp -s "$work/expected" "$work/actual"; then
        echo "differs: $1: $(cat "$work/err")"
        failed=$((failed + 1))
    fi
}
compare_batch() {
    [ $# -gt 0 ] || return 0
    if ! cmp -s <(gzip -dc "$@" 2>/dev/null) <("$zevcat" "$@" 2>/dev/null); then
        for f in "$@"; do compare_one "$f"; done
    fi
}
batch=()
while IFS= read -r -d '' line; do
    batch+=("$line")
    if [ ${#batch[@]} -ge 200 ]; then
        compare_batch "${batch[@]}"
        batch=()
    fi
done < "$work/list"
compare_batch "${batch[@]}"
echo "gzip: $count files compared"

# Archives made by zip: deflated entries, an entry zip wrote to a pipe (with a data
# descriptor), and a stored entry, which is refused.
cd "$work"
mkdir src
find /usr/include -maxdepth 1 -name '*.h' -type f | sort | head -40 | xargs cat > src/headers.txt
head -c 300000 /dev/urandom > src/random.bin
yes 'a short line' | head -20 > src/short.txt
check_zip() {  # archive entry expected-exit-status
    "$zevcat" "$1" > actual 2> err
    rc=$?
    unzip -p "$1" "$2" > expected
    if [ "$rc" != "$3" ] || { [ "$3" = 0 ] && ! cmp -s expected actual; }; then
        echo "differs: $1 ($2): exit status $rc, $(cat err)"
        failed=$((failed + 1))
    fi
}
(cd src && zip -q -9 ../one.zip headers.txt) && check_zip one.zip headers.txt 0
(cd src && zip -q ../many.zip headers.txt random.bin short.txt) && check_zip many.zip headers.txt 0
(cd src && zip -q -1 ../short.zip short.txt headers.txt) && check_zip short.zip short.txt 0
(cd src && zip -q -fz- - - < headers.txt | cat > ../piped.zip) && check_zip piped.zip - 0
(cd src && zip -q -0 ../stored.zip random.bin) && check_zip stored.zip random.bin 1
echo "zip: 5 archives checked"
exit $((failed > 0))
