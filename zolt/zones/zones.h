// Drop zones as the other subsystems see them: the four zone definitions (sections
// "Zone0" to "Zone3"), their dialog and the runs on dropped files.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <string>

// One zone as its section defines it (the rectangle is the main window's).
struct DropZone {
    std::string description;
    int type = 0;
    int wipe = 0;
    int armor = 0;
    std::string outputDirectory;
};
struct ZonesState {
    DropZone zones[4];
};
extern ZonesState g_zones;

// Reads zone 0 to 3 from its section, with the defaults for what is missing.
void LoadZone(int zone);
void LoadZones();
// Dialog 2400 for the zone; writes the zone's section when it closes and
// repaints the main window. 0 when the dialog could not be shown.
int EditZone(HWND mainWindow, int zone);
INT_PTR CALLBACK FNZDEFWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Runs PGP on every file of the drop as the zone defines.
void RunZone(HWND mainWindow, HDROP drop, int zone);

// The main window's idle status area: the four zones, laid out into its zone
// rectangles (g_main.zoneRects) and drawn.
void PaintIdleStatus(HWND mainWindow, HDC dc);
