#!/usr/bin/env bash
# Makes a small demo key ring with the pgp companion: two keys, each with a pass
# phrase that is printed, so that a newcomer can try Encrypt, Decrypt and Sign
# at once.   scripts/make-demo-ring.sh <folder> [pgp program]
# The folder becomes PGPPATH, with pubring.pgp and secring.pgp.
# An existing ring there is left alone.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
folder=${1:?usage: make-demo-ring.sh <folder> [pgp program]}
pgp=${2:-$root/build/native/bin/pgp}
[ -x "$pgp" ] || { echo "make-demo-ring: no pgp companion at $pgp (scripts/build.sh native)" >&2; exit 1; }
mkdir -p "$folder"
export PGPPATH=$(cd "$folder" && pwd)
unset PGPPASS
if [ -s "$PGPPATH/secring.pgp" ]; then
    echo "demo ring: $PGPPATH already has a ring, left as it is"
    exit 0
fi
make_key() {
    "$pgp" +batchmode -kg 1024 -u "$1" -z "$2" >/dev/null 2>&1 || { echo "make-demo-ring: key for $1 failed" >&2; exit 1; }
}
make_key "Alice Demo <alice@example.org>" "alice demo"
make_key "Bob Demo <bob@example.org>" "bob demo"
echo "demo ring in $PGPPATH:"
echo "  Alice Demo <alice@example.org>   pass phrase: alice demo"
echo "  Bob Demo <bob@example.org>       pass phrase: bob demo"
