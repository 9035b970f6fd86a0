// The PGP runner: one call runs PGP through a generated batch file and bridge.exe
// (or drives the windowed MAVEQW build), keeps the message loop alive meanwhile and
// looks at what PGP printed.
#pragma once
#include <windows.h>

#include <string>

// The runner's program-wide state. The output-file and flag-file paths stay valid
// after a run; other parts read the output file afterwards.
struct RunnerState {
    std::string outputFilePath;
    std::string flagFilePath;
    std::string batchFilePath;
    std::string argumentFilePath;
    std::string escapedPassphrase;
    HANDLE windowedProcess = nullptr;   // the MAVEQW program while it runs
    HANDLE folderWatch = nullptr;       // changes in the flag file's folder, while waiting
};
extern RunnerState g_runner;

// Run types with a meaning of their own in the runner.
enum {
    RunListing = 6,   // the caller redirects the output itself
};

// 1: PGP ran and its output needs nothing further; 0: refused, failed, cut short,
// or PGP reported an error.
int RunPgp(const char *argumentText, const char *passphrase, HWND owner, int runType);

// WinExec with a message box on failure: the instance (above 31) or the error code.
UINT StartProgram(const char *commandLine, int showMode);

// Dispatches one waiting message, or yields briefly when none waits. 0 when the
// wait should stop (WM_CANCELWAIT or WM_QUIT), else nonzero.
int PumpOneMessage();

// A work file beside TEMP's last component: TEMP = C:\TEMP gives C:\name.
std::string WorkFilePath(const char *name, const char *extension);

// Benchmark hook: called as the wait for the batch's end begins and ends.
extern void (*g_flagWaitHook)(bool begins);

// Test hook: asks whether a command line over 125 characters may run (IDYES/IDNO).
extern int (*g_askLongCommandLine)(HWND owner);
