// PGP operations as the other subsystems see them: the runner, the armor repair,
// and the PGP keys of section "zolt".
#pragma once
#include <windows.h>

#include <string>

// ---- Settings: the PGP program and the operations' keys of section "zolt" ----
struct PgpSettings {
    std::string ExecPath;
    std::string Me;
    std::string DistList;
    std::string Sign, AskDist, Dewrap;
    std::string Cols;
};
extern PgpSettings g_pgpSettings;
// ExecPath reads as "EMPTY": nothing is set up yet.
bool PgpProgramUnset();
void ReadPgpSettings();
// The default recipients chosen in the key list; the setup dialog saves them.
void SetDistList(const std::string &keys);

// ---- The runner ----
// The runner's program-wide state. The output-file and flag-file paths stay valid
// after a run; other parts read the output file afterwards.
struct RunnerState {
    std::string outputFilePath;
    std::string flagFilePath;
    std::string batchFilePath;
    std::string argumentFilePath;
    std::string escapedPassphrase;
    HANDLE windowedProcess = nullptr;   // the MAVEQW program while it runs
};
extern RunnerState g_runner;

// Run types with a meaning of their own in the runner.
enum {
    RunListing = 6,   // the caller redirects the output itself
};

// 1: PGP ran and its output needs nothing further; 0: refused, failed, cut short,
// or PGP reported an error.
int RunPgp(const char *argumentText, const char *passphrase, HWND owner, int runType);

// Benchmark hook: called as the wait for the batch's end begins and ends.
extern void (*g_flagWaitHook)(bool begins);
// Test hook: bridge.exe's path; empty means beside the program.
extern std::string g_bridgeProgram;
// Test hook: asks whether a command line over 125 characters may run (IDYES/IDNO).
extern int (*g_askLongCommandLine)(HWND owner);

// ---- Operations on the target window (not landed yet: placeholders.cpp) ----
// Each takes the main window and the target: 1 when it did its work, else 0.
int EncryptText(HWND mainWindow, HWND target);
int DecryptText(HWND mainWindow, HWND target);
int SignText(HWND mainWindow, HWND target);
int GetKey(HWND mainWindow, HWND target);

// ---- Armor repair of a saved block file before PGP reads it ----
// 1 when the block file now holds the repaired text; 0 on failure, the block file
// then as it was (also when it holds no armor to repair).
int RepairArmor(HWND owner, const char *blockPath);
