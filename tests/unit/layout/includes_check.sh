#!/usr/bin/env bash
# Every file under zolt/ includes, of another subsystem, only its public header,
# and no chain of includes among the program's headers comes back to its start.
set -u
zolt=$1
public="core/core.h core/dospath.h core/mainwnd_rules.h exchange/exchange.h pgp/pgp.h keys/keys.h
passphrase/passphrase.h windows/output_windows.h zones/zones.h setup/setup.h views/views.h"
status=0
includes() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\/[^"]*\)".*/\1/p' "$1"; }

for file in "$zolt"/*/*.h "$zolt"/*/*.cpp; do
    own=$(basename "$(dirname "$file")")
    for header in $(includes "$file"); do
        sub=${header%%/*}
        [ "$sub" = "$own" ] || [ "$sub" = resources ] && continue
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
