// The start-up values and the main window's state, with the functions that change
// them for the other subsystems.
#include <ctime>

#include "core/core.h"

AppState g_app;
MainWindowState g_main;

void NoteUserActivity() { g_app.LastActivityTime = time(nullptr); }
void SetOperationMode(int mode) { g_main.OperationMode = mode; }
void SetHelpContext(int context) { g_main.HelpContext = context; }
void SetTargetWindow(HWND target) { g_main.TargetWindow = target; }
void SetOperationBusy(bool busy) { g_main.OperationBusy = busy; }
