#!/usr/bin/env bash
# The floors of zolt/ (zolt/README.md): a file includes its own subsystem's headers
# and, of the others, only public headers of the floors below it; every include
# names its folder; no chain of includes among the headers comes back to its start.
set -u
zolt=$1
floors="resources views core exchange passphrase pgp keys operations windows zones setup shell"
public="core/core.h core/settings.h core/dospath.h core/mainwnd_rules.h core/startup_rules.h exchange/exchange.h pgp/pgp.h
pgp/runner_rules.h keys/keys.h operations/operations.h passphrase/passphrase.h windows/output_windows.h
zones/zones.h setup/setup.h views/views.h resources/resource.h"
status=0
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }
floor() {
    local n=0 f
    for f in $floors; do
        [ "$f" = "$1" ] && { echo $n; return; }
        n=$((n + 1))
    done
    echo -1
}

for file in "$zolt"/*/*.h "$zolt"/*/*.cpp; do
    own=$(basename "$(dirname "$file")")
    ownFloor=$(floor "$own")
    if [ "$ownFloor" -lt 0 ]; then
        echo "${file#$zolt/} is in $own, which has no floor"; status=1; continue
    fi
    for header in $(includes "$file"); do
        case $header in
            */*) ;;
            *) echo "${file#$zolt/} includes \"$header\" without its folder"; status=1; continue ;;
        esac
        sub=${header%%/*}
        [ "$sub" = "$own" ] && continue
        subFloor=$(floor "$sub")
        if [ "$subFloor" -lt 0 ] || [ "$subFloor" -gt "$ownFloor" ]; then
            echo "${file#$zolt/} includes $header, a floor above $own"; status=1
        fi
        case " $(echo $public) " in
            *" $header "*) ;;
            *) echo "${file#$zolt/} includes $header, which is not $sub's public header"; status=1 ;;
        esac
    done
done

# Depth-first over the headers: a header met again on the current path is a cycle.
declare -A state
visit() {
    local header=$1 next
    state[$header]=open
    for next in $(includes "$zolt/$header"); do
        [ -f "$zolt/$next" ] || continue
        if [ "${state[$next]:-}" = open ]; then
            echo "include cycle through $header and $next"; status=1
        elif [ -z "${state[$next]:-}" ]; then
            visit "$next"
        fi
    done
    state[$header]=done
}
for file in "$zolt"/*/*.h; do
    header=${file#$zolt/}
    [ -z "${state[$header]:-}" ] && visit "$header"
done
exit $status
