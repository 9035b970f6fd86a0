#!/usr/bin/env bash
# GnuPG for Windows under Wine beside Debian's gpg: an Ed25519/Cv25519 key and an
# RSA key made by the Windows gpg; encrypted and signed messages, clear-signed
# texts and passphrase-only messages both ways; and the agent forgetting a
# passphrase when told to, or keeping none.   gnupg_interop.sh <folder of gpg.exe>
# Passphrases go through a pipe only; results are read from the status lines.
set -eu
bin=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
[ -f "$bin/gpg.exe" ] || { echo "no $bin/gpg.exe: scripts/build.sh gnupg builds it" >&2; exit 1; }
command -v gpg >/dev/null || { echo "Debian's gpg is not installed" >&2; exit 1; }
. "$root/scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-gnupg.XXXXXX")
own_session=
if [ -z "${ZOLT_WINE_SESSION:-}" ]; then
    zolt_wine_session_start
    own_session=1
fi
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
mkdir -m 700 "$work/win" "$work/nat"
W=$(windows "$work/win")
agent() { "$ZOLT_WINE" "$bin/$1" --homedir "$W" "${@:2}" </dev/null >"$work/agent.out" 2>&1; }
finish() {
    set +e
    agent gpgconf.exe --kill gpg-agent
    gpgconf --homedir "$work/nat" --kill gpg-agent 2>/dev/null
    [ -n "$own_session" ] && zolt_wine_session_stop
    rm -rf "$work"
}
trap finish EXIT
# Started by gpg itself, the agent would keep gpg's standard error open after gpg
# ends, and whoever reads it through a pipe would wait for ever.
agent gpgconf.exe --launch gpg-agent

fail() { echo "FAILED: $*" >&2; exit 1; }
# run NAME win|nat PASSPHRASE|- ARGS...: one gpg run; its status lines land in
# NAME.status, its messages in NAME.err, its exit code in $rc.
run() {
    local name=$1 side=$2 pass=$3
    shift 3
    local common=(--batch --no-tty --yes --status-fd 1)
    [ "$pass" = - ] || common+=(--pinentry-mode loopback --passphrase-fd 0)
    local feed=(printf '')
    [ "$pass" = - ] || feed=(printf '%s\n' "$pass")
    set +e
    if [ "$side" = win ]; then
        local attempt
        for attempt in 1 2; do
            "${feed[@]}" | timeout -s KILL 90 "$ZOLT_WINE" "$bin/gpg.exe" --homedir "$W" "${common[@]}" "$@" \
                >"$work/$name.status" 2>"$work/$name.err"
            rc=$?
            [ "$rc" = 137 ] || break
            restart_agent "$name"
        done
    else
        "${feed[@]}" | gpg --homedir "$work/nat" "${common[@]}" "$@" >"$work/$name.status" 2>"$work/$name.err"
        rc=$?
    fi
    set -e
}
# Under Wine, gpg and its agent now and then wait for each other for ever (seen
# only while many other Wine programs were starting): a run that has not ended
# after 90 s is ended with its agent, and made once more.
restart_agent() {
    echo "$1: gpg had not ended after 90 s; its agent is restarted and gpg run again" >&2
    timeout -s KILL 30 "$ZOLT_WINE" "$bin/gpgconf.exe" --homedir "$W" --kill gpg-agent </dev/null >/dev/null 2>&1
    local pid
    for pid in $(pgrep -f 'gpg-agent.exe --homedir' || true); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "--homedir $W " && kill -KILL "$pid" 2>/dev/null
    done
    agent gpgconf.exe --launch gpg-agent
}
# expect NAME PATTERN...: each pattern matches a status line (after "[GNUPG:] ").
expect() {
    local name=$1 pattern
    shift
    for pattern in "$@"; do
        grep -Eq "^\[GNUPG:\] $pattern" "$work/$name.status" ||
            { cat "$work/$name.status" "$work/$name.err" >&2; fail "$name: no status line '$pattern'"; }
    done
}
expect_rc() { [ "$rc" = "$2" ] || { cat "$work/$1.status" "$work/$1.err" >&2; fail "$1: exit code $rc, not $2"; }; }
# The letter, wherever it went, with either system's line ends.
same_letter() { cmp -s <(tr -d '\r' <"$work/letter.txt") <(tr -d '\r' <"$1") || fail "$1 is not the letter"; }
# A colon listing's fingerprint of the first key, or the keygrip of its last subkey.
fingerprint() { awk -F: '$1 == "fpr" { print $10; exit }' "$work/$1.status"; }
subkey_grip() { awk -F: '$1 == "grp" { g = $10 } END { print g }' "$work/$1.status"; }

ed_pass='ed "pass" & more'
rsa_pass='rsa %pass% ^!'
nat_pass='native pass'
printf 'Dear Nat,\r\n\r\nthe "blue" folder & 100%% of the figures.\r\n\r\nEd\r\n' >"$work/letter.txt"
letter=$(windows "$work/letter.txt")

# Keys: Ed25519 with a Cv25519 subkey in one go; RSA signs only until it gets an
# encryption subkey.
run gen-ed win "$ed_pass" --quick-gen-key 'Ed Win <ed@win.example>' future-default default never
expect gen-ed 'KEY_CREATED B [0-9A-F]{40}'
run gen-rsa win "$rsa_pass" --quick-gen-key 'Rita Rsa <rita@win.example>' rsa2048 default never
expect gen-rsa 'KEY_CREATED P [0-9A-F]{40}'
rita=$(sed -nE 's/^\[GNUPG:\] KEY_CREATED P ([0-9A-F]{40}).*/\1/p' "$work/gen-rsa.status")
run sub-rsa win "$rsa_pass" --quick-add-key "$rita" rsa2048 encr never
expect sub-rsa 'KEY_CREATED S [0-9A-F]{40}'
run gen-nat nat "$nat_pass" --quick-gen-key 'Nat Native <nat@native.example>' future-default default never
expect gen-nat 'KEY_CREATED B'
echo "keys made: Ed25519 and RSA by the Windows gpg"

run export-win win - --armor --export --output "$(windows "$work/win.asc")"
run import-nat nat - --import "$work/win.asc"
expect import-nat 'IMPORT_RES 2 0 2 '
run export-nat nat - --armor --export --output "$work/nat.asc" nat@native.example
run import-win win - --import "$(windows "$work/nat.asc")"
expect import-win 'IMPORT_RES 1 0 1 '
run list-nat nat - --with-colons --with-fingerprint --list-keys nat@native.example
nat=$(fingerprint list-nat)

# Encrypted and signed, both ways, with each Windows key.
for who in ed rita; do
    pass=$ed_pass; [ $who = rita ] && pass=$rsa_pass
    run list-$who win - --with-colons --with-fingerprint --list-keys "$who@win.example"
    key=$(fingerprint list-$who)
    run enc-$who win "$pass" --trust-model always --armor --textmode --encrypt --sign --local-user "$key" \
        --recipient "$nat" --output "$(windows "$work/to-nat-$who.asc")" -- "$letter"
    expect_rc enc-$who 0
    expect enc-$who "SIG_CREATED S .* $key" 'END_ENCRYPTION'
    run dec-nat-$who nat "$nat_pass" --output "$work/from-$who.txt" --decrypt "$work/to-nat-$who.asc"
    expect_rc dec-nat-$who 0
    expect dec-nat-$who 'DECRYPTION_OKAY' "GOODSIG ${key:24} .*<$who@win.example>" "VALIDSIG $key "
    same_letter "$work/from-$who.txt"

    run enc-nat-$who nat "$nat_pass" --trust-model always --armor --textmode --encrypt --sign \
        --recipient "$key" --output "$work/to-$who.asc" -- "$work/letter.txt"
    expect_rc enc-nat-$who 0
    run dec-$who win "$pass" --output "$(windows "$work/from-nat-$who.txt")" --decrypt "$(windows "$work/to-$who.asc")"
    expect_rc dec-$who 0
    expect dec-$who 'DECRYPTION_OKAY' "GOODSIG ${nat:24} Nat Native" 'GOODMDC'
    same_letter "$work/from-nat-$who.txt"
done
echo "encrypted and signed both ways with either key"

# Clear-signed, both ways; a changed word makes a bad signature (exit code 1).
run clear-win win "$ed_pass" --local-user ed@win.example --clearsign --output "$(windows "$work/win.clr")" -- "$letter"
expect clear-win 'SIG_CREATED C '
run verify-nat nat - --verify "$work/win.clr"
expect verify-nat 'GOODSIG [0-9A-F]{16} Ed Win <ed@win.example>'
run clear-nat nat "$nat_pass" --clearsign --output "$work/nat.clr" -- "$work/letter.txt"
run verify-win win - --verify "$(windows "$work/nat.clr")"
expect_rc verify-win 0
expect verify-win "GOODSIG ${nat:24} Nat Native"
sed 's/blue/green/' "$work/nat.clr" >"$work/changed.clr"
run verify-changed win - --verify "$(windows "$work/changed.clr")"
expect_rc verify-changed 1
expect verify-changed "BADSIG ${nat:24} Nat Native"
echo "clear-signed both ways; a changed text is a bad signature"

# Passphrase only, both ways; a wrong one is refused.
sym_pass='sym "quoted" & %PATH%'
run sym-win win "$sym_pass" --armor --symmetric --output "$(windows "$work/win.sym")" -- "$letter"
expect sym-win 'END_ENCRYPTION'
run sym-dec-nat nat "$sym_pass" --output "$work/win.sym.txt" --decrypt "$work/win.sym"
expect sym-dec-nat 'NEED_PASSPHRASE_SYM' 'DECRYPTION_OKAY'
same_letter "$work/win.sym.txt"
run sym-nat nat "$sym_pass" --armor --symmetric --output "$work/nat.sym" -- "$work/letter.txt"
run sym-dec-win win "$sym_pass" --output "$(windows "$work/nat.sym.txt")" --decrypt "$(windows "$work/nat.sym")"
expect sym-dec-win 'DECRYPTION_OKAY'
same_letter "$work/nat.sym.txt"
run sym-wrong win "${sym_pass}x" --output "$(windows "$work/nat.sym.bad")" --decrypt "$(windows "$work/nat.sym")"
expect_rc sym-wrong 2
expect sym-wrong 'ERROR [^ ]+ 11_BAD_PASSPHRASE' 'DECRYPTION_FAILED'
echo "passphrase-only messages both ways; a wrong passphrase is refused"

# The agent keeps a key's passphrase: a second decryption with a wrong one still
# works. It also tries the passphrase it last used for another key (a primary key
# and its subkeys mostly share one), so clearing one keygrip's entry forgets only
# while no other entry fits; reloading the agent forgets them all, and a cache
# time of 0 keeps none.
decrypt_rita() { run "$1" win "$2" --output "$(windows "$work/$1.txt")" --decrypt "$(windows "$work/to-rita.asc")"; }
kept() { expect_rc "$1" 0; expect "$1" 'DECRYPTION_OKAY'; }
refused() { expect_rc "$1" 2; expect "$1" 'ERROR pkdecrypt_failed [0-9]+' 'DECRYPTION_FAILED'; }
sign_rita() { run "$1" win "$rsa_pass" --local-user rita@win.example --clearsign --output "$(windows "$work/$1.clr")" -- "$letter"; }
run grips win - --with-colons --with-keygrip --list-secret-keys rita@win.example
grip=$(subkey_grip grips)
agent gpg-connect-agent.exe reloadagent /bye
decrypt_rita first "$rsa_pass"; kept first
decrypt_rita cached "wrong"; kept cached
agent gpg-connect-agent.exe "clear_passphrase --mode=normal $grip" /bye
decrypt_rita cleared "wrong"; refused cleared
sign_rita signed
agent gpg-connect-agent.exe "clear_passphrase --mode=normal $grip" /bye
decrypt_rita primary-fits "wrong"; kept primary-fits
agent gpg-connect-agent.exe reloadagent /bye
decrypt_rita reloaded "wrong"; refused reloaded
printf 'default-cache-ttl 0\nmax-cache-ttl 0\n' >"$work/win/gpg-agent.conf"
agent gpg-connect-agent.exe reloadagent /bye
decrypt_rita uncached "$rsa_pass"; kept uncached
sign_rita signed-uncached
decrypt_rita nothing-kept "wrong"; refused nothing-kept
echo "the agent forgets a keygrip's entry on clear_passphrase unless another entry fits, all on reloadagent, and keeps nothing with a cache time of 0"
echo "GnuPG for Windows and Debian's gpg agree"
