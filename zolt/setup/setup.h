// Setup and programs as the other subsystems see them: the setup dialog with its
// disk search for PGP.EXE, the Programs menu with section "Apps", and the setup's
// own key `DistFile`.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "setup/programs_rules.h"

struct SetupSettings {
    std::string DistFile;
};
extern SetupSettings g_setupSettings;
void ReadSetupSettings();      // DistFile, with the program's section
void ReadProgramsSection();    // section "Apps" into the Programs list

// ---- Setup dialog 200 ----
// Result 1 after OK (every field saved; each owner re-reads its keys), 0 after
// Cancel (the settings file as it was) or when the dialog could not be shown.
int ShowSetup(HWND owner);

// Dialog 1600 over the setup dialog: searches every hard disk for PGP.EXE and puts
// the path the user takes into the setup dialog's control 101. 1 when one was taken.
int SearchForPgp(HWND setupDialog);
// Test hook: the roots the search walks instead of the drives.
extern std::vector<std::string> (*g_searchRootsHook)();

// ---- Programs menu ----
struct ProgramsState {
    std::vector<ProgramEntry> entries;   // at most eight, in the section's order
    HWND dialog = nullptr;               // dialog 500 while it is open
};
extern ProgramsState g_programs;

// Reads section "Apps" into the list; when `window` is the programs dialog, its
// list (control 101) gets the names as well.
void LoadProgramList(HWND window);
// The "&Programs" popup of the main menu: one item per entry, commands 1016 on.
void RebuildProgramsMenu(HWND mainWindow);
// Commands 1016 to 1023: starts entry 0 to 7 in its own folder; ours stays.
void RunProgramEntry(int index);
// Starts, in menu order, every entry with a command line that is marked AutoExec.
void StartAutoExecPrograms();
// Dialog 500.
int ShowProgramsDialog(HWND mainWindow);
