// PGP as the other subsystems see it: the runner, the armor repair, and the PGP
// keys of section "zolt".
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "pgp/runner_rules.h"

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
// ExecPath, or PGP's usual place when none is set.
std::string PgpProgramPath();
// False after a box when the path cannot go whole into a batch file or a command
// line (PathQuotesSafely): Windows names never hold what it refuses.
bool PathFitsCommands(HWND owner, const std::string &path);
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

// A run's end: 1 when PGP ran and its output needs nothing further; 0 when the
// run was refused, failed or was cut short, or PGP reported an error. `report`
// says that PGP's output (in g_runner.outputFilePath) is for the user to read:
// the caller shows the report window (keys' RunPgp does).
struct PgpRunEnd {
    int result = 0;
    bool report = false;
};
PgpRunEnd RunPgpProgram(const char *argumentText, const char *passphrase, HWND owner, RunType runType,
                        const char *conventionalPassphrase = nullptr);
// The passphrase as the DOS side takes it on a command line; envrun and bridge.exe
// undo it.
std::string EscapedPassphrase(const std::string &passphrase);

// ---- Batch files of our own ----
// A batch file, the flag file it removes as its last step (none: the run ends
// with the program), and what starts it.
struct BatchJob {
    std::string batchPath, batchText;
    std::string flagPath;
    std::string commandLine;       // the interpreter (or envrun) with the batch
    std::string shownCommandLine;  // the same with the passphrases masked, for any box
    std::string folder;            // where it starts; "" for ours
    int showMode = SW_SHOWMINNOACTIVE;
    HWND capture = nullptr;        // holds the capture while it runs (the right button cancels)
    bool busyPointer = false;      // the hourglass while it runs, the capture released after
    // The box when it cannot start: this text (and caption) instead of the
    // system's, for callers whose command line is not to be shown at all.
    std::string cannotStart, cannotStartCaption;
    DWORD creationFlags = 0;       // CREATE_NEW_CONSOLE for a run the user answers
    // Nobody reads or answers the run: no console window at all, not even a
    // minimized one that flashes (debug mode shows it all the same).
    bool unseen = false;
    // Called once the program runs (to put its console in front, say).
    std::function<void(HANDLE process)> started;
};
enum class BatchEnd {
    Finished,    // the batch ran to its end
    NotStarted,  // a file could not be written (after its box) or the start failed (after its box)
    CutShort,    // a cancel (the right button, a quit) cut the wait short
    NotRun,      // the program ended without running the batch to its end
};
// Writes the batch and the flag file, checking every write, starts the command
// line and waits (the message loop alive) until the flag file is gone.
BatchEnd RunBatchJob(HWND owner, const BatchJob &job);
// The same in two steps, for callers that ask the user in between (the files
// then stay when the user declines, until the next run rewrites them).
// WriteBatchJob: false after the box about the file that could not be written.
bool WriteBatchJob(HWND owner, const BatchJob &job);
BatchEnd StartBatchJob(HWND owner, const BatchJob &job);
// COMSPEC (quoted when it holds a blank) with the tail: for a batch started in
// its folder by its bare name, since the interpreter expands %NAME% on its own
// command line and a TEMP folder may be called so.
std::string InterpreterLine(const char *tail);
// Asks whether a command line over 125 characters may run: IDYES or IDNO.
int AskLongCommandLine(HWND owner);

// Benchmark hook: called as the wait for the batch's end begins and ends.
extern void (*g_flagWaitHook)(bool begins);
// Test hook: bridge.exe's path; empty means beside the program.
extern std::string g_bridgeProgram;
// Test hook: asks whether a command line over 125 characters may run (IDYES/IDNO).
extern int (*g_askLongCommandLine)(HWND owner);

// ---- Armor repair of a saved block file before PGP reads it ----
// 1 when the block file now holds the repaired text; 0 on failure, the block file
// then as it was (also when it holds no armor to repair).
int RepairArmor(HWND owner, const char *blockPath);
