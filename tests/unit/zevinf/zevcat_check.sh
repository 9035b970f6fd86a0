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

# Archives made by today's writers: deflated entries, entries written to a pipe (data
# descriptors; Zip64 ones from zip and Python), jars (flag bit 11 and descriptors),
# UTF-8 names, and a stored entry, which is refused.
cd "$work"
mkdir src
find /usr/include -maxdepth 1 -name '*.h' -type f | sort | head -40 | xargs cat > src/headers.txt
head -c 300000 /dev/urandom > src/random.bin
yes 'a short line' | head -20 > src/short.txt
archives=0
check_zip() {  # archive entry-or-empty-for-all expected-exit-status
    archives=$((archives + 1))
    "$zevcat" "$1" > actual 2> err
    rc=$?
    unzip -p "$1" ${2:+"$2"} > expected
    if [ "$rc" != "$3" ] || { [ "$3" = 0 ] && ! cmp -s expected actual; }; then
        echo "differs: $1 ($2): exit status $rc, $(cat err)"
        failed=$((failed + 1))
    fi
}
(cd src && zip -q -9 ../one.zip headers.txt) && check_zip one.zip headers.txt 0
(cd src && zip -q ../many.zip headers.txt random.bin short.txt) && check_zip many.zip headers.txt 0
(cd src && zip -q -1 ../short.zip short.txt headers.txt) && check_zip short.zip short.txt 0
(cd src && zip -q -fz- - - < headers.txt | cat > ../piped.zip) && check_zip piped.zip - 0
(cd src && cat headers.txt | zip -q - - | cat > ../piped64.zip) && check_zip piped64.zip - 0
(cd src && zip -q - headers.txt random.bin | cat > ../piped-files.zip) && check_zip piped-files.zip headers.txt 0
(cd src && zip -q -0 ../stored.zip random.bin) && check_zip stored.zip random.bin 1
# jar puts an empty META-INF/ first unless told not to write a manifest.
(cd src && jar cf ../with-manifest.jar headers.txt short.txt) && check_zip with-manifest.jar META-INF/ 0
(cd src && jar cfM ../plain.jar headers.txt short.txt) && check_zip plain.jar headers.txt 0
python3 - src/headers.txt utf8-name.zip <<'PY' && check_zip utf8-name.zip "" 0
import sys, zipfile
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as z:
    z.write(sys.argv[1], "\u00fcbersicht \u2014 \u65e5\u672c.txt")
PY
python3 - src/headers.txt <<'PY' | cat > utf8-piped64.zip && check_zip utf8-piped64.zip "" 0
import sys, zipfile
with zipfile.ZipFile(sys.stdout.buffer, "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("\u00e9t\u00e9.txt", "w", force_zip64=True) as f:
        f.write(open(sys.argv[1], "rb").read())
PY
echo "zip: $archives archives checked"

# What zevcat says: usage on -h, the system's reason for a file it cannot open, and a
# note on the gzip members it does not write.
expect() {  # what, then a test command
    if ! eval "$2"; then
        echo "zevcat: $1"
        failed=$((failed + 1))
    fi
}
expect "-h prints usage and succeeds" '"$zevcat" -h > out 2> err && grep -q "^usage: zevcat" out'
expect "a missing file gives the system's reason" \
    '! "$zevcat" no-such-file.gz > out 2> err && grep -q "no-such-file.gz: No such file or directory" err'
gzip -c src/short.txt > members.gz
gzip -c src/headers.txt >> members.gz
expect "further gzip members are mentioned, the first is written" \
    '"$zevcat" members.gz > out 2> err && cmp -s out src/short.txt && grep -q "further gzip members" err'
expect "a single member says nothing more" \
    'gzip -c src/short.txt > single.gz && "$zevcat" single.gz > out 2> err && cmp -s out src/short.txt && [ ! -s err ]'
exit $((failed > 0))
