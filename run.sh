#!/usr/bin/env bash
# Builds what is missing and starts zolt.exe under Wine in the project's own prefix.
# Without a DISPLAY it runs on an Xvfb display, writes a screenshot of the screen
# to run/screen.png (the idle window) and run/looking.png (the window after the
# Encrypt command, looking for a target) and stops the program (set
# ZOLT_KEEP_RUNNING=1 to keep it running, idle, after the first picture).
set -u
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
"$root/scripts/deps.sh" || exit 1
# Only what runs here: the tests, benchmarks and the installer are test.sh's.
"$root/scripts/build.sh" windows zolt bwcc winctl sendkeys bridge envrun pgp mailer zoltcmd \
    > "$root/build-windows.log" 2>&1 || { tail -n 40 "$root/build-windows.log"; exit 1; }

headless=
[ -z "${DISPLAY:-}" ] && headless=1
# On the user's own display the programs started there may outlive ZOLT: the
# server then ends a little after the last of them, not with ZOLT.
[ -z "$headless" ] && [ -z "${WINESERVER_RUNNING:-}" ] && export ZOLT_WINESERVER_LINGER=3
. "$root/scripts/wine-env.sh"
zolt_wine_session_start || exit 1
trap 'zolt_wine_session_stop' EXIT

# The work directory (TEMP) lies inside the prefix, as C:\zolt\work. Wine takes
# TEMP and TMP from the prefix's registry, never from here: ZOLT gets them through
# the command interpreter that starts it (start_zolt).
work="$WINEPREFIX/drive_c/zolt/work"
mkdir -p "$work" "$root/run"
export COMSPEC='C:\windows\system32\cmd.exe'
bin="${ZOLT_BUILD_ROOT:-$root/build}/windows/bin"
exe="$bin/zolt.exe"

# A demo that works at once: a two-key ring made by the companion, a settings
# file of its own that names the companion as PGP, and the test mail editor.
demo="$WINEPREFIX/drive_c/zolt/demo"
mkdir -p "$demo"
export PGPPATH='C:\zolt\demo'
unset PGPPASS
[ -f "$demo/config.txt" ] || : > "$demo/config.txt"
if [ ! -s "$demo/secring.pgp" ]; then
    for who in "Alice Demo <alice@example.org>:alice demo" "Bob Demo <bob@example.org>:bob demo"; do
        "$ZOLT_WINE" "$bin/pgp.exe" +batchmode -kg 1024 -u "${who%%:*}" -z "${who#*:}" </dev/null >/dev/null 2>&1 \
            || { echo "run.sh: the demo key for ${who%%:*} could not be made"; exit 1; }
    done
fi
export ZOLTINIFILE='C:\zolt\zolt.ini'
start_zolt() {
    # From its own folder, by its bare name: a quote would reach the interpreter
    # escaped, as Wine hands it over.
    (cd "$(dirname "$exe")" && "$ZOLT_WINE" cmd /c "set TEMP=C:\\zolt\\work&& set TMP=C:\\zolt\\work&& zolt.exe $*")
}
ini="$WINEPREFIX/drive_c/zolt/zolt.ini"
if ! grep -qi '^ExecPath=' "$ini" 2>/dev/null; then
    winbin=$("$ZOLT_WINE" winepath -w "$bin" 2>/dev/null | tr -d '\r')
    printf '[zolt]\r\nExecPath=%s\\pgp.exe\r\n' "$winbin" > "$ini"
fi
echo "demo ring: Alice Demo (pass phrase: alice demo), Bob Demo (pass phrase: bob demo)"
# Below ZOLT's first window, which lies at the top left and stays on top.
"$ZOLT_WINE" "$bin/mailer.exe" /at:120,240 </dev/null >/dev/null 2>&1 &

if [ -z "$headless" ]; then
    start_zolt "$@"
    status=$?
    # Never end what the user still has open (the mail editor, a notepad with
    # unsaved text): wait for it to be closed.
    echo "run.sh: ZOLT has ended. Programs started under Wine (the mail editor, a notepad) stay open;"
    echo "run.sh: the demo ends when the last of them is closed."
    zolt_close_keeper
    wineserver -w </dev/null >/dev/null 2>&1
    exit "$status"
fi

start_zolt "$@" </dev/null >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 200); do
    xwininfo -root -tree 2>/dev/null | grep -q '"ZOLT"' && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
status=0
xwininfo -root -tree 2>/dev/null | grep -q '"ZOLT"' || { echo "zolt.exe showed no window"; status=1; }
sleep 1  # let the window finish painting before the picture is taken
shot="$root/run/screen.png"
import -window root "$shot" && echo "screenshot: $shot" || status=1
if [ -n "${ZOLT_KEEP_RUNNING:-}" ]; then
    wait "$pid"
    exit $?
else
    # The same window looking for a target, entered as from the menu.
    if "$ZOLT_WINE" "$bin/zoltcmd.exe" 1002 </dev/null >/dev/null 2>&1; then
        sleep 1
        looking="$root/run/looking.png"
        import -window root "$looking" && echo "screenshot: $looking" || status=1
    else
        status=1
    fi
    # Ending the server ends zolt.exe too: its exit status is ours to ignore.
    wineserver -k >/dev/null 2>&1
    wait "$pid" 2>/dev/null || true
fi
exit "$status"
