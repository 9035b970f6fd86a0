// How fast RunPgp notices the end of a batch, and what waiting costs. Runs a
// trivial PGP command (probe.exe in PGP's place) through cmd.exe and bridge.exe
// many times and prints medians:
//   notice  - from the flag file's removal by the batch to RunPgp's return
//   cpu     - CPU time of the thread while it waits for the batch's end, as a
//             share of one core over that wait
// Goal: notice under 20 ms, cpu under 5%.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shell/app.h"
#include "core/settings.h"
#include "keys/keys.h"
#include "pgp/pgp.h"
#include "../timing.h"

namespace {

double Seconds(LONGLONG ticks)
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    return (double)ticks / (double)frequency.QuadPart;
}

double ThreadCpuSeconds(HANDLE thread)
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(thread, &created, &exited, &kernel, &user);
    auto value = [](FILETIME f) { return ((ULONGLONG)f.dwHighDateTime << 32 | f.dwLowDateTime) * 1e-7; };
    return value(kernel) + value(user);
}

// Watches the work folder and notes the moment the flag file is gone.
struct Watch {
    std::string folder, flag;
    HANDLE stop = nullptr;
    volatile LONGLONG removedAt = 0;
};

DWORD WINAPI WatchFlagFile(LPVOID p)
{
    Watch *w = (Watch *)p;
    HANDLE change = FindFirstChangeNotificationA(w->folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    for (;;) {
        if (GetFileAttributesA(w->flag.c_str()) == INVALID_FILE_ATTRIBUTES) {
            w->removedAt = Now();
            break;
        }
        HANDLE handles[2] = {change, w->stop};
        DWORD got = WaitForMultipleObjects(change != INVALID_HANDLE_VALUE ? 2 : 1,
                                           change != INVALID_HANDLE_VALUE ? handles : &w->stop, FALSE, 1);
        if (got == WAIT_OBJECT_0 + (change != INVALID_HANDLE_VALUE ? 1 : 0))
            break;
        if (change != INVALID_HANDLE_VALUE && got == WAIT_OBJECT_0)
            FindNextChangeNotification(change);
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    return 0;
}

struct WaitSpan {
    HANDLE thread = nullptr;
    double cpuBegin = 0, cpuEnd = 0;
    LONGLONG begin = 0, end = 0;
} g_span;

void NoteWait(bool begins)
{
    if (begins) {
        g_span.begin = Now();
        g_span.cpuBegin = ThreadCpuSeconds(g_span.thread);
    } else {
        g_span.cpuEnd = ThreadCpuSeconds(g_span.thread);
        g_span.end = Now();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 30;
    g_app.instance = GetModuleHandleA(nullptr);
    g_askLongCommandLine = [](HWND) { return IDYES; };

    char module[MAX_PATH];
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string bin = module;
    bin = bin.substr(0, bin.find_last_of('\\'));
    g_pgpSettings.ExecPath = bin + "\\probe.exe";

    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "zrbench" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    _putenv_s("TEMP", (folder + "\\").c_str());
    _putenv_s("ZOLT_PROBE_RECORD", (folder + "\\record.txt").c_str());
    char comspec[MAX_PATH];
    GetSystemDirectoryA(comspec, MAX_PATH);
    _putenv_s("COMSPEC", (std::string(comspec) + "\\cmd.exe").c_str());

    HANDLE self;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    g_span.thread = self;
    g_flagWaitHook = NoteWait;
    std::vector<double> notice, cpu, total;
    for (int i = 0; i < runs; ++i) {
        Watch watch;
        watch.folder = folder;
        watch.flag = folder + "\\flagfile";
        watch.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The flag file exists before the watcher starts, as RunPgp creates it first.
        CloseHandle(CreateFileA(watch.flag.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        HANDLE watcher = CreateThread(nullptr, 0, WatchFlagFile, &watch, 0, nullptr);

        LONGLONG start = Now();
        int result = RunPgp(" -kv", "-", nullptr, RunType::OutputChecked);
        LONGLONG end = Now();

        SetEvent(watch.stop);
        WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
        CloseHandle(watch.stop);
        if (result != 1 || !watch.removedAt) {
            fprintf(stderr, "run %d: result %d, flag removal %s\n", i, result, watch.removedAt ? "seen" : "not seen");
            continue;
        }
        notice.push_back(Seconds(end - watch.removedAt) * 1000.0);
        cpu.push_back((g_span.cpuEnd - g_span.cpuBegin) / Seconds(g_span.end - g_span.begin) * 100.0);
        total.push_back(Seconds(end - start) * 1000.0);
    }
    printf("runner benchmark: %zu of %d runs\n", notice.size(), runs);
    printf("  flag removed -> RunPgp returns   median %8.2f ms (goal < 20 ms)\n", Median(notice));
    printf("  CPU while waiting for the batch  median %8.2f %% of one core (goal < 5 %%)\n", Median(cpu));
    printf("  whole RunPgp call                median %8.2f ms\n", Median(total));
    std::string cleanup = "cmd.exe /c rmdir /s /q \"" + folder + "\"";
    WinExec(cleanup.c_str(), SW_HIDE);
    return 0;
}
