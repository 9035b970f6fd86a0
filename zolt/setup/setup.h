// Setup and programs as the other subsystems see them: the setup dialog, the
// Programs menu with section "Apps", and the setup's own key `DistFile`.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct SetupSettings {
    std::string DistFile;
    // Section "Apps": program names and their values, in file order.
    std::vector<std::string> AppNames;
    std::vector<std::string> AppValues;
};
extern SetupSettings g_setupSettings;
void ReadSetupSettings();      // DistFile, with the program's section
void ReadProgramsSection();    // section "Apps"

// Not landed yet (placeholders.cpp).
// Setup dialog 200.
int OpenSetupDialog(HWND owner);
// Programs menu, rebuilt from section "Apps"; its dialog and its entries.
void RebuildProgramsMenu(HWND mainWindow);
int ShowProgramsDialog(HWND mainWindow);
void RunProgramEntry(int index);
