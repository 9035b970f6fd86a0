#!/usr/bin/env bash
# Makes the colon-listing fixtures with Debian's gpg:   make_listings.sh
# One home with: an Ed25519 key with a Cv25519 subkey, a sign-only RSA key, an
# expired key, a revoked key, a disabled key, a key whose first user ID is revoked
# and whose second holds ":", "\", quotes and a tab, and a public key whose secret
# is elsewhere.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'gpgconf --homedir "$work/home" --kill gpg-agent 2>/dev/null; rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/other"
export TZ=UTC
g() { gpg --homedir "$work/home" --batch --no-tty --pinentry-mode loopback --passphrase '' "$@" 2>/dev/null; }
fpr() { g --with-colons --list-keys "$1" | awk -F: '$1 == "fpr" { print $10; exit }'; }

g --quick-gen-key 'Ed Current <ed@example.org>' future-default default never
g --quick-gen-key 'Rita Signonly <rita@example.org>' rsa2048 default never
g --faked-system-time 20200101T000000 --quick-gen-key 'Old Expired <old@example.org>' future-default default 1d
g --quick-gen-key 'Rex Revoked <rex@example.org>' future-default default never
g --quick-gen-key 'Dis Abled <dis@example.org>' future-default default never
g --quick-gen-key 'Former Name <former@example.org>' future-default default never
g --quick-add-uid former@example.org $'Tom & "Jerry": 100% \\back\tslash <tj@example.org>'
g --quick-revoke-uid former@example.org 'Former Name <former@example.org>'
rex=$(fpr rex@example.org)
# A revocation certificate is made with every key; importing it revokes the key.
sed 's/^:-----/-----/' "$work/home/openpgp-revocs.d/$rex.rev" > "$work/rex-rev.asc"
g --import "$work/rex-rev.asc"
g --edit-key "$(fpr dis@example.org)" disable quit
gpg --homedir "$work/other" --batch --pinentry-mode loopback --passphrase '' \
    --quick-gen-key 'Fay Elsewhere <fay@example.net>' future-default default never 2>/dev/null
gpg --homedir "$work/other" --armor --export fay@example.net 2>/dev/null | g --import

g --with-colons --fixed-list-mode --with-fingerprint --with-keygrip --list-keys > "$here/public.colons"
g --with-colons --fixed-list-mode --with-fingerprint --with-keygrip --list-secret-keys > "$here/secret.colons"
