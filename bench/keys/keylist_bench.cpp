// Opening the key list (dialog 700) from a valid recip.tab, and after a ring change
// (PGP lists the ring through the runner), beside the companion's own -kv.
// Run: scripts/wine-run build/windows/bin/keylist_bench.exe [rounds] [keys...]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/core.h"
#include "keys/keys.h"
#include "pgp/pgp.h"
#include "resource.h"
#include "ringmaker.h"
#include "../timing.h"

namespace {

// Milliseconds on the performance counter. The frequency is asked for once, on the first call, and
// kept in the static. Only the difference between two calls means anything.
double Now()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER count;
    QueryPerformanceCounter(&count);
    return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

// The running program's folder is the module path cut before its last backslash; for example,
// C:\b\keylist_bench.exe gives C:\b.
std::string ProgramFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text = path;
    return text.substr(0, text.find_last_of('\\'));
}

// Handles every message already queued, without waiting for more, so whatever a destroyed dialog
// leaves behind is dealt with before the next opening is timed.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// One opening as the menu command makes it, without waiting for a user: from the
// call until the dialog stands filled and painted (its initialisation fills the
// list). Taking it down again is not counted. The number of keys listed, or -1.
int OpenList(double &took, double *refill = nullptr)
{
    // Set before the dialog exists. Its initialisation, which fills the list, runs inside
    // CreateDialogParamA and so inside the timing.
    g_keys.KeyListMode = ShowKeys;
    double start = Now();
    HWND dialog = CreateDialogParamA(g_app.instance, MAKEINTRESOURCEA(IDD_KEYLIST), nullptr, FNKEYLISTWNDPROC, 0);
    if (!dialog)
        return -1;
    // UpdateWindow paints at once rather than when the queue reaches the paint message, so the
    // painting falls inside the measured time.
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    took = Now() - start;
    if (refill) {
        // The list alone, read again from the cache into the standing dialog.
        start = Now();
        FillPublicKeyList(dialog);
        *refill = Now() - start;
    }
    // Counted after any refill, so the check in main also covers the list the refill left.
    int count = (int)SendDlgItemMessageA(dialog, IDC_KEYLIST_LIST, LB_GETCOUNT, 0, 0);
    DestroyWindow(dialog);
    Pump();
    return count;
}

// A new modification time for the ring, in the past, so that the cache made
// afterwards is never older than the ring.
void Retouch(const std::string &path, int seconds)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LARGE_INTEGER moved;
    moved.LowPart = now.dwLowDateTime;
    moved.HighPart = (LONG)now.dwHighDateTime;
    // FILETIME counts 100-nanosecond steps, 10,000,000 to the second. The two halves go through
    // one 64-bit value so the carry between them is kept. With 7 rounds, round 0 sets the ring 17
    // seconds back and round 6 sets it 11 seconds back, so each round gives a later time than the
    // round before while staying in the past.
    moved.QuadPart += (LONGLONG)seconds * 10000000LL;
    now.dwLowDateTime = moved.LowPart;
    now.dwHighDateTime = (DWORD)moved.HighPart;
    SetFileTime(file, nullptr, nullptr, &now);
    CloseHandle(file);
}

// The companion listing the ring on its own, into a file.
double CompanionListing(const std::string &pgp, const std::string &ring, const std::string &out)
{
    // Both handles are inheritable and CreateProcessA is told to pass them on. The child therefore
    // writes its listing to the file and reads from and reports to NUL.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(out.c_str(), GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = output;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    // CreateProcessA may write into its command line, so it gets the string's own buffer rather
    // than a constant.
    std::string commandLine = "\"" + pgp + "\" -kv \"" + ring + "\"";
    // The time runs from before the process is created until it has ended, so start-up is
    // included.
    double start = Now();
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    double took = Now() - start;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(output);
    CloseHandle(nul);
    return took;
}

// True only when every byte was written and the file closed. fclose is called even after a short
// write.
bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv)
{
    // Rounds default to 7 and sizes to 200 and 1000 keys; every later argument is a key count.
    int rounds = argc > 1 ? atoi(argv[1]) : 7;
    std::vector<int> sizes;
    for (int i = 2; i < argc; i++)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {200, 1000};

    char tempRoot[MAX_PATH] = "";
    GetTempPathA(sizeof tempRoot, tempRoot);
    // The folder name carries the process ID, so two benchmarks running at once never share a
    // ring. GetTempPathA ends its path in a backslash, hence no separator here.
    std::string folder = std::string(tempRoot) + "zolt-keybench-" + std::to_string(GetCurrentProcessId());
    std::string ringFolder = folder + "\\ring", pgpFolder = folder + "\\pgp", temp = folder + "\\temp\\";
    // Made in this order because the first folder is the parent of the others; a folder that
    // already exists is left as it is.
    for (const std::string &made : {folder, ringFolder, pgpFolder, temp})
        CreateDirectoryA(made.c_str(), nullptr);
    std::string pgp = pgpFolder + "\\pgp.exe";
    if (!CopyFileA((ProgramFolder() + "\\pgp.exe").c_str(), pgp.c_str(), FALSE)) {
        fprintf(stderr, "pgp.exe is not beside the benchmark\n");
        return 1;
    }
    char system[MAX_PATH] = "";
    GetSystemDirectoryA(system, sizeof system);
    // Set in this process's environment, which the started PGP inherits. PGPPATH points it at the
    // ring folder, where pubring.pgp is written below.
    _putenv_s("COMSPEC", (std::string(system) + "\\cmd.exe").c_str());
    _putenv_s("TEMP", temp.c_str());
    _putenv_s("PGPPATH", ringFolder.c_str());
    g_app.instance = GetModuleHandleA(nullptr);
    g_settings.SettingsPath = folder + "\\zolt.ini";
    g_pgpSettings.ExecPath = pgp;
    // Any question about a long command line is answered yes without a dialog, so nothing waits
    // for a user.
    g_askLongCommandLine = [](HWND) { return IDYES; };
    std::string ring = ringFolder + "\\pubring.pgp";

    printf("key list opening, median of %d rounds (ms)\n", rounds);
    printf("%6s  %12s  %14s  %14s  %14s\n", "keys", "from cache", "(list alone)", "after change", "pgp -kv alone");
    for (int keys : sizes) {
        // The seed is 1 each time, so a given key count always gives the same ring.
        if (!WriteBytes(ring, ringmaker::MakeRing(keys))) {
            fprintf(stderr, "cannot write %s\n", ring.c_str());
            return 1;
        }
        std::vector<double> cached, filled, rebuilt, listing;
        for (int round = 0; round < rounds; round++) {
            // Each round moves the ring's time, so the first opening sees a changed ring and
            // rebuilds. The second opening, made right after, reads from the cache the first one
            // left.
            Retouch(ring, round - rounds - 10);
            double took = 0;
            int listed = OpenList(took);
            rebuilt.push_back(took);
            if (listed != keys) {
                fprintf(stderr, "listed %d of %d keys\n", listed, keys);
                return 1;
            }
            double refill = 0;
            listed = OpenList(took, &refill);
            cached.push_back(took);
            filled.push_back(refill);
            if (listed != keys) {
                fprintf(stderr, "listed %d of %d keys from the cache\n", listed, keys);
                return 1;
            }
            // A failed start gives -1, which goes into the median with the other times.
            listing.push_back(CompanionListing(pgp, ring, folder + "\\kv.txt"));
        }
        printf("%6d  %12.1f  %14.1f  %14.1f  %14.1f\n", keys, Median(cached), Median(filled), Median(rebuilt),
               Median(listing));
    }
    return 0;
}
