# Sourced by run.sh, test.sh and scripts/wine-run: one project-local Wine prefix,
# an Xvfb display when there is none, and a persistent wineserver.
ZOLT_ROOT=${ZOLT_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
export WINEPREFIX=${WINEPREFIX:-$ZOLT_ROOT/.wine}
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The Debian wrapper complains about wine32 unless WINEDEBUG says -all, which it does.
ZOLT_WINE=${ZOLT_WINE:-wine}

ZOLT_STARTED_XVFB=
ZOLT_XVFB_PID=

zolt_start_display() {
    if [ -n "${DISPLAY:-}" ]; then return 0; fi
    local n
    for n in $(seq 90 140); do
        [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
        Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        ZOLT_XVFB_PID=$!
        local i
        for i in $(seq 1 100); do
            [ -e /tmp/.X11-unix/X$n ] && break
            kill -0 "$ZOLT_XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        if [ -e /tmp/.X11-unix/X$n ]; then
            export DISPLAY=:$n
            ZOLT_STARTED_XVFB=1
            return 0
        fi
    done
    echo "wine-env: could not start Xvfb" >&2
    return 1
}

zolt_stop_display() {
    if [ -n "$ZOLT_STARTED_XVFB" ] && [ -n "$ZOLT_XVFB_PID" ]; then
        kill "$ZOLT_XVFB_PID" 2>/dev/null
        wait "$ZOLT_XVFB_PID" 2>/dev/null
        unset DISPLAY
        ZOLT_STARTED_XVFB=
    fi
}

# Creating a prefix takes a while; it happens once and is reused.
zolt_prepare_prefix() {
    if [ ! -f "$WINEPREFIX/.zolt-ready" ]; then
        mkdir -p "$WINEPREFIX"
        "$ZOLT_WINE" wineboot -i </dev/null >/dev/null 2>&1
        wineserver -w
        touch "$WINEPREFIX/.zolt-ready"
    fi
    # Caption buttons are Marlett glyphs; Wine reads fonts-wine's copy only from the
    # prefix's own font folder, and without it draws the letters "0 1 r".
    local fonts="$WINEPREFIX/drive_c/windows/Fonts"
    if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$fonts/marlett.ttf" ]; then
        mkdir -p "$fonts" && cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
    fi
}

# A persistent server makes each Wine start cost milliseconds instead of seconds.
# Wine ends its system processes (services.exe and the services it starts) once no
# program of ours runs, and the next program to start them passes them its own
# standard handles: a test's output pipe then stays open until they exit, and ctest
# waits for it. A keeper program that lives for the whole session prevents that; it
# waits on a pipe that is closed when the session stops.
ZOLT_KEEPER_FD=
zolt_start_wineserver() {
    # ZOLT_WINESERVER_LINGER=N: the server ends N seconds after the last program
    # instead of staying for good (run.sh waits for the user's programs so).
    wineserver -p${ZOLT_WINESERVER_LINGER:-} </dev/null >/dev/null 2>&1
    local fifo
    fifo=$(mktemp -u "${TMPDIR:-/tmp}/zolt-keeper.XXXXXX")
    if mkfifo "$fifo"; then
        "$ZOLT_WINE" cmd /c pause <"$fifo" >/dev/null 2>&1 &
        exec {ZOLT_KEEPER_FD}>"$fifo"
        rm -f "$fifo"
    fi
    "$ZOLT_WINE" cmd /c exit </dev/null >/dev/null 2>&1
}

zolt_close_keeper() {
    if [ -n "$ZOLT_KEEPER_FD" ]; then
        exec {ZOLT_KEEPER_FD}>&-
        ZOLT_KEEPER_FD=
    fi
}

zolt_stop_wineserver() {
    zolt_close_keeper
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1 || true
}

# Xvfb has no window manager, and Wine waits two seconds for one after every
# window it hides or destroys; on our own display windows stay unmanaged.
zolt_set_window_management() {
    local managed=Y
    [ -n "$ZOLT_STARTED_XVFB" ] && [ -z "$ZOLT_WM_PID" ] && managed=N
    "$ZOLT_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d $managed /f </dev/null >/dev/null 2>&1
}

# Tests point and click through the X server, as a hand on a mouse does: they ask
# this small server, which runs xdotool (XTest) on the display, over loopback.
ZOLT_XINPUT_PID=
zolt_start_xinput() {
    [ -n "${ZOLT_XINPUT_PORT:-}" ] && return 0
    command -v xdotool >/dev/null && command -v python3 >/dev/null || return 0
    local portfile i
    portfile=$(mktemp -u "${TMPDIR:-/tmp}/zolt-xinput.XXXXXX")
    python3 "$ZOLT_ROOT/scripts/xinput-server.py" "$portfile" </dev/null >/dev/null 2>&1 &
    ZOLT_XINPUT_PID=$!
    for i in $(seq 1 100); do
        [ -s "$portfile" ] && break
        sleep 0.05
    done
    if [ -s "$portfile" ]; then
        export ZOLT_XINPUT_PORT=$(cat "$portfile")
    fi
    rm -f "$portfile"
}

zolt_stop_xinput() {
    if [ -n "$ZOLT_XINPUT_PID" ]; then
        kill "$ZOLT_XINPUT_PID" 2>/dev/null
        wait "$ZOLT_XINPUT_PID" 2>/dev/null
        ZOLT_XINPUT_PID=
        unset ZOLT_XINPUT_PORT
    fi
}

# ZOLT_TEST_WM=openbox runs the tests under a window manager on our own display.
ZOLT_WM_PID=
zolt_start_window_manager() {
    [ "${ZOLT_TEST_WM:-}" = openbox ] && [ -n "$ZOLT_STARTED_XVFB" ] || return 0
    openbox --sm-disable </dev/null >/dev/null 2>&1 &
    ZOLT_WM_PID=$!
    local i
    for i in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
}

zolt_stop_window_manager() {
    if [ -n "$ZOLT_WM_PID" ]; then
        kill "$ZOLT_WM_PID" 2>/dev/null
        wait "$ZOLT_WM_PID" 2>/dev/null
        ZOLT_WM_PID=
    fi
}

zolt_wine_session_start() {
    zolt_start_display || return 1
    zolt_start_window_manager
    zolt_start_xinput
    zolt_prepare_prefix
    zolt_start_wineserver
    zolt_set_window_management
}

zolt_wine_session_stop() {
    zolt_stop_wineserver
    zolt_stop_xinput
    zolt_stop_window_manager
    zolt_stop_display
}
