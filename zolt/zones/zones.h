// Drop zones as the other subsystems see them: the four zone definitions (sections
// "Zone0" to "Zone3"), their dialog and the runs on dropped files.
#pragma once
#include <windows.h>
#include <shellapi.h>

// Not landed yet (placeholders.cpp).
void LoadZones();
int EditZone(HWND mainWindow, int zone);
void RunZone(HWND mainWindow, HDROP drop, int zone);
