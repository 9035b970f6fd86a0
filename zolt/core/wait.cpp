// Every wait of the program: one message at a time, so that the main window (and
// a right-click cancel) stays alive while PGP, a batch or another program works.
#include "core/core.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/resource.h"
#include "views/views.h"

// How long an idle wait sleeps before it looks at its condition again: short enough
// that the end of a run is seen at once, long enough that waiting costs no CPU.
// With a folder watch a change wakes the wait at once, and the slice is only the
// fallback for a file system that reports none.
static const DWORD IdleSliceMs = 5;
static const DWORD WatchedSliceMs = 15;

int PumpOneMessage()
{
    MSG msg;
    // Nothing waiting: back at once. Sleeping belongs to the waiting loops, which
    // know what they wait for (WaitWhile); a loop that pumps once per step of its
    // own work, as the disk search does, must not pay for it.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        return 1;
    if (msg.message == WM_CANCELWAIT)
        return 0;
    if (msg.message == WM_QUIT) {
        PostQuitMessage(0);
        return 0;
    }
    // No accelerators here: a wait must not start a second operation.
    if (!OfferToModelessViews(&msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 1;
}

namespace {

// What the benchmark sets apart from the program's own work: waits that ran to
// their limit (fixed by design) and others' time.
struct WaitStats {
    double fixedMs = 0;
    int fixedCount = 0;
    double othersMs[3] = {};
} g_waitStats;

WaitEnd WaitUntilDone(const std::function<bool()> &holds, DWORD limitMs, HANDLE watch);

} // namespace

double PreciseMs()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return (double)f.QuadPart;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart * 1000.0 / frequency;
}

void CountOthersTime(OthersTime whose, double since) { g_waitStats.othersMs[(int)whose] += PreciseMs() - since; }

void ReportWaitStats()
{
    const char *path = getenv("ZOLTWAITSTATS");
    WaitStats counted = g_waitStats;
    g_waitStats = WaitStats();
    if (!path || !*path)
        return;
    if (FILE *file = fopen(path, "a")) {
        fprintf(file, "fixed %.1f %d\nchain %.1f\ntarget %.1f\nreading %.1f\n", counted.fixedMs, counted.fixedCount,
                counted.othersMs[(int)OthersTime::Chain], counted.othersMs[(int)OthersTime::Target],
                counted.othersMs[(int)OthersTime::Reading]);
        fclose(file);
    }
}

WaitEnd WaitWhile(const std::function<bool()> &holds, DWORD limitMs, HANDLE watch)
{
    double start = PreciseMs();
    WaitEnd end = WaitUntilDone(holds, limitMs, watch);
    if (end == WaitEnd::TimedOut) {
        g_waitStats.fixedMs += PreciseMs() - start;
        ++g_waitStats.fixedCount;
    }
    return end;
}

namespace {

WaitEnd WaitUntilDone(const std::function<bool()> &holds, DWORD limitMs, HANDLE watch)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (!holds())
            return WaitEnd::Done;
        DWORD spent = GetTickCount() - start;
        if (limitMs != INFINITE && spent >= limitMs)
            return WaitEnd::TimedOut;
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!PumpOneMessage())
                return WaitEnd::CutShort;
            continue;
        }
        DWORD slice = watch ? WatchedSliceMs : IdleSliceMs;
        if (limitMs != INFINITE && limitMs - spent < slice)
            slice = limitMs - spent;
        DWORD woke = MsgWaitForMultipleObjectsEx(watch ? 1 : 0, watch ? &watch : nullptr, slice, QS_ALLINPUT,
                                                 MWMO_INPUTAVAILABLE);
        if (watch && woke == WAIT_OBJECT_0)
            FindNextChangeNotification(watch);
    }
}

} // namespace

WaitEnd BringToForeground(HWND window, DWORD limitMs)
{
    if (!IsWindow(window))
        return WaitEnd::TimedOut;
    HWND top = GetAncestor(window, GA_ROOT);
    if (!top)
        top = window;
    DWORD theirs = GetWindowThreadProcessId(window, nullptr);
    DWORD ours = GetCurrentThreadId();
    // Focus is kept per input queue: to focus another program's window we share
    // its queue for the moment it takes.
    bool attached = theirs != ours && AttachThreadInput(ours, theirs, TRUE);
    SetForegroundWindow(top);
    SetFocus(window);
    if (attached)
        AttachThreadInput(ours, theirs, FALSE);
    // The switch happens asynchronously; keys typed before it arrives go astray.
    return WaitWhile([top] { return GetForegroundWindow() != top; }, limitMs);
}

std::string OwnFolder()
{
    char path[MAX_PATH] = "";
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    if (!length || length >= sizeof path)
        return std::string();
    std::string folder(path, length);
    size_t slash = folder.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

UINT LaunchProgram(const char *commandLine, int showMode, HANDLE *process, const char *folder, DWORD creationFlags)
{
    if (process)
        *process = nullptr;
    if (!process && !folder && !creationFlags)
        return WinExec(commandLine, (UINT)showMode);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = (WORD)showMode;
    PROCESS_INFORMATION started = {};
    std::string writable = commandLine;
    if (!CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, creationFlags, nullptr, folder, &startup,
                        &started)) {
        // WinExec's codes below 32 are the system's error numbers.
        DWORD error = GetLastError();
        return error && error < 32 ? (UINT)error : ERROR_FILE_NOT_FOUND;
    }
    CloseHandle(started.hThread);
    if (process)
        *process = started.hProcess;
    else
        CloseHandle(started.hProcess);
    return 33;
}

void ShowStartFailure(UINT code, const char *shown)
{
    char caption[200];
    snprintf(caption, sizeof caption, "WinExec failed rc: %u, %s", code, strerror(errno));
    MessageBoxA(nullptr, shown, caption, MB_OK);
}

UINT StartProgram(const char *commandLine, int showMode, HANDLE *process, const char *folder, const char *shown,
                  DWORD creationFlags)
{
    UINT result = LaunchProgram(commandLine, showMode, process, folder, creationFlags);
    if (result < 32)
        ShowStartFailure(result, shown ? shown : commandLine);
    return result;
}

std::string SystemErrorText(DWORD error)
{
    char text[512] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                  sizeof text, nullptr);
    while (length && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' '))
        text[--length] = '\0';
    if (!length)
        return "System error " + std::to_string(error);
    return text;
}

std::string EnvironmentValue(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string WorkFilePath(const char *name, const char *extension)
{
    const char *temp = getenv("TEMP");
    return WorkFilePathFrom(temp ? temp : "", name, extension);
}
