#!/usr/bin/env bash
# Times each gpg operation ZOLT will run: the Windows gpg under Wine (as
# scripts/build.sh gnupg leaves it) beside Debian's gpg, one small letter, the
# median of N runs in milliseconds.   Usage: bench-gnupg.sh [runs, default 5]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
bin=${ZOLT_BUILD_ROOT:-$root/build}/gnupg/current/bin
[ -f "$bin/gpg.exe" ] || { echo "no $bin/gpg.exe: scripts/build.sh gnupg builds it" >&2; exit 1; }
. "$root/scripts/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/zolt-gnupg-bench.XXXXXX")
zolt_wine_session_start
finish() {
    set +e
    "$ZOLT_WINE" "$bin/gpgconf.exe" --homedir "$(windows "$work/win")" --kill gpg-agent </dev/null >/dev/null 2>&1
    gpgconf --homedir "$work/nat" --kill gpg-agent 2>/dev/null
    zolt_wine_session_stop
    rm -rf "$work"
}
trap finish EXIT
windows() { local p=${1//\//\\}; printf 'Z:%s' "$p"; }
mkdir -m 700 "$work/win" "$work/nat"
printf 'Dear Bob,\r\nmeet me at the old mill.\r\n' >"$work/letter.txt"
pass='bench pass'

# gpg SIDE ARGS...: one run with the passphrase on a pipe; the side's paths.
gpg_on() {
    local side=$1
    shift
    if [ "$side" = win ]; then
        printf '%s\n' "$pass" | "$ZOLT_WINE" "$bin/gpg.exe" --homedir "$(windows "$work/win")" --batch --yes \
            --pinentry-mode loopback --passphrase-fd 0 --trust-model always "$@" >/dev/null 2>&1
    else
        printf '%s\n' "$pass" | gpg --homedir "$work/nat" --batch --yes \
            --pinentry-mode loopback --passphrase-fd 0 --trust-model always "$@" >/dev/null 2>&1
    fi
}
path_on() { if [ "$1" = win ]; then windows "$2"; else printf '%s' "$2"; fi; }
median_ms() {
    local side=$1 i start times=()
    shift
    for i in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" || true
        times+=($(( ($(date +%s%N) - start) / 1000000 )))
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

"$ZOLT_WINE" "$bin/gpgconf.exe" --homedir "$(windows "$work/win")" --launch gpg-agent </dev/null >/dev/null 2>&1
for side in win nat; do
    gpg_on $side --quick-gen-key 'Bench <bench@example.org>' future-default default never
    l=$(path_on $side "$work/letter.txt")
    gpg_on $side --armor --export --output "$(path_on $side "$work/$side.key")" bench@example.org
    gpg_on $side --armor --encrypt -r bench@example.org --output "$(path_on $side "$work/$side.asc")" -- "$l"
    gpg_on $side --armor --symmetric --output "$(path_on $side "$work/$side.sym")" -- "$l"
    gpg_on $side --clearsign --output "$(path_on $side "$work/$side.clr")" -- "$l"
done
# The agent keeps nothing, as ZOLT will want it: every secret-key run asks.
printf 'default-cache-ttl 0\nmax-cache-ttl 0\n' | tee "$work/win/gpg-agent.conf" >"$work/nat/gpg-agent.conf"
"$ZOLT_WINE" "$bin/gpg-connect-agent.exe" --homedir "$(windows "$work/win")" reloadagent /bye </dev/null >/dev/null 2>&1
gpgconf --homedir "$work/nat" --reload gpg-agent

printf '%-28s %10s %10s\n' operation "wine ms" "native ms"
row() {
    local name=$1
    shift
    local w n
    w=$(median_ms win "$@" win)
    n=$(median_ms nat "$@" nat)
    printf '%-28s %10s %10s\n' "$name" "$w" "$n"
}
op_version() { gpg_on "$1" --version; }
op_list() { gpg_on "$1" --with-colons --list-keys; }
op_encrypt() { gpg_on "$1" --armor --textmode --encrypt -r bench@example.org --output "$(path_on "$1" "$work/o.asc")" -- "$(path_on "$1" "$work/letter.txt")"; }
op_encrypt_sign() { gpg_on "$1" --armor --textmode --encrypt --sign -r bench@example.org --output "$(path_on "$1" "$work/o.asc")" -- "$(path_on "$1" "$work/letter.txt")"; }
op_decrypt() { gpg_on "$1" --output "$(path_on "$1" "$work/o.txt")" --decrypt "$(path_on "$1" "$work/$1.asc")"; }
op_clearsign() { gpg_on "$1" --clearsign --output "$(path_on "$1" "$work/o.clr")" -- "$(path_on "$1" "$work/letter.txt")"; }
op_verify() { gpg_on "$1" --verify "$(path_on "$1" "$work/$1.clr")"; }
op_symmetric() { gpg_on "$1" --armor --symmetric --output "$(path_on "$1" "$work/o.sym")" -- "$(path_on "$1" "$work/letter.txt")"; }
op_symmetric_decrypt() { gpg_on "$1" --output "$(path_on "$1" "$work/o.txt")" --decrypt "$(path_on "$1" "$work/$1.sym")"; }
op_import() { gpg_on "$1" --import "$(path_on "$1" "$work/$1.key")"; }
op_agent() {
    if [ "$1" = win ]; then
        "$ZOLT_WINE" "$bin/gpg-connect-agent.exe" --homedir "$(windows "$work/win")" reloadagent /bye </dev/null >/dev/null 2>&1
    else
        gpg-connect-agent --homedir "$work/nat" reloadagent /bye >/dev/null 2>&1
    fi
}
for op in version list encrypt encrypt_sign decrypt clearsign verify symmetric symmetric_decrypt import agent; do
    row "$op" "op_$op"
done
