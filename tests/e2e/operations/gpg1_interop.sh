#!/usr/bin/env bash
# gpg1 and ZOLT on one letter, both ways: gpg1's PGP 2 message for Bob decrypts
# through ZOLT in notepad to the letter, and what ZOLT encrypts there for Bob
# gpg1 decrypts to the letter.   gpg1_interop.sh <folder of the Windows programs>
set -eu
bin=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
run=$root/scripts/wine-run
command -v gpg1 >/dev/null || { echo "gpg1 is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-gpg1.XXXXXX")
trap 'rm -rf "$work"' EXIT
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
mkdir -p "$work/ring" "$work/gnupg"
chmod 700 "$work/gnupg"

# The demo keys, made by the companion as run.sh makes them.
for key in "Alice Demo <alice@example.org>|alice demo" "Bob Demo <bob@example.org>|bob demo"; do
    PGPPATH=$(windows "$work/ring") "$run" "$bin/pgp.exe" +batchmode -kg 1024 -u "${key%%|*}" -z "${key#*|}" >/dev/null
done
gpg() {
    gpg1 --batch --no-tty --homedir "$work/gnupg" --allow-weak-digest-algos --allow-non-selfsigned-uid \
        --always-trust "$@"
}
gpg --import "$work/ring/pubring.pgp" "$work/ring/secring.pgp" 2>/dev/null
printf 'Dear Bob,\r\n\r\nmeet me at the old mill at 10 o'"'"'clock.\r\nBring the "blue" folder & 100%% of the figures.\r\n\r\nAlice\r\n' \
    >"$work/letter.txt"
gpg --pgp2 -ea -r bob -o "$work/gpg.asc" "$work/letter.txt" 2>/dev/null

ZOLT_GPG1_DIR=$(windows "$work") "$run" "$bin/zolt_e2e_gpg1_interop.exe"

gpg --passphrase 'bob demo' -o "$work/zolt.out" --decrypt "$work/zolt.asc" 2>"$work/gpg.log" ||
    { cat "$work/gpg.log"; exit 1; }
# A text-mode message comes out with this system's line ends.
tr -d '\r' <"$work/letter.txt" >"$work/letter.lf"
if ! cmp "$work/letter.lf" "$work/zolt.out"; then
    echo "gpg1 read from ZOLT's message:"; cat "$work/zolt.out"; exit 1
fi
echo "gpg1 decrypted ZOLT's message to the letter"
