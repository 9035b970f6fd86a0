// The application core as the other subsystems see it: the start-up values, the
// main window's state, the settings file, the waits that keep the message loop
// alive, and the way every dialog is opened. Other subsystems read the state
// here and change it only through the functions beside it (see zolt/README.md).
#pragma once
#include <windows.h>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/dospath.h"
#include "core/mainwnd_rules.h"

struct View;

// ---- Start-up values (written by the start-up only) ----
struct AppState {
    HINSTANCE instance = nullptr;
    const char *ModuleName = "zolt";
    HACCEL accelerators = nullptr;
    HMODULE bwccLibrary = nullptr;
    HMODULE winctlLibrary = nullptr;
    HMODULE sendkeysLibrary = nullptr;
    bool DebugMode = false;
    HWND mainWindow = nullptr;
    HMENU systemMenu = nullptr;
    HMENU menuBar = nullptr;       // also while the bar is hidden, when GetMenu gives nothing
    time_t LastActivityTime = 0;
    // Ending at once on a bad environment; tests that create the main window in
    // their own process replace it so that they survive.
    void (*terminate)(UINT code) = nullptr;
};
extern AppState g_app;

// The user did something: the passphrase time-out counts from now.
void NoteUserActivity();

// ---- The main window's state ----
struct MainWindowState {
    int OperationMode = ModeIdle;
    bool OperationBusy = false;
    HWND TargetWindow = nullptr;
    char PointedClassName[79] = "";
    char StatusText[200] = "";
    int StatusNumber = 0;  // the string shown; 0 for a text of the operation's own
    int HelpContext = 0;
    HCURSOR ModeCursor = nullptr;
    HBITMAP statusPicture = nullptr;
    HWND nextViewer = nullptr;
    bool inClipboardChain = false;
    ZoneRect zoneRects[4] = {};
};
extern MainWindowState g_main;

// The status line by string number; it only displays (see BeginLooking and
// EnterIdleState for what a status brings with it).
void SetStatus(HWND window, int stringNumber);
// The start of looking for a target: the cover, then the capture (whoever sees
// the capture may click at once), the menus locked, status "Looking".
void BeginLooking(HWND mainWindow);
// The one way to idle: cover gone, capture released, menus unlocked, the busy
// state ended, status "Idle".
void EnterIdleState(HWND mainWindow);
// The status line with a text of the operation's own ("Reply mode", "Saving").
void SetStatusText(HWND window, const char *text);
void SetOperationMode(int mode);
void SetHelpContext(int context);
void SetTargetWindow(HWND target);
void SetOperationBusy(bool busy);

// ---- The cover (cover.cpp) ----
// From the mode command to the choice, a window of ZOLT's own over every other
// one, so that the capture gets the clicks over other programs and they get none.
// Esc, held as a hot key of the main window's (kCancelPointingHotKey) while it
// shows, cancels like the right button.
constexpr int kCancelPointingHotKey = 0x7F00;
void ShowPointingCover(HWND mainWindow);
void HidePointingCover();
bool PointingCoverShown();
// The window at the screen point as if the cover were not there.
HWND WindowBeneathCover(POINT screen);
// Decrypt and Test Sig run once more when the report window raised it (a missing
// key has just been fetched); they lower it before they run.
extern bool RepeatOperation;
void RaiseRepeatOperation();

// ---- The settings file ----
// Its paths, worked out once at start-up (read-only afterwards).
struct SettingsFiles {
    std::string SettingsPath;
    std::string KeyServerPath;
    std::string CertificationPath;
};
extern SettingsFiles g_settings;

// Reads and writes in the settings file (or in another initialization file).
// Each subsystem reads and writes its own keys through these.
std::string ReadSetting(const char *section, const char *key, const char *fallback, size_t room,
                        const std::string &file = std::string());
int ReadSettingInt(const char *section, const char *key, int fallback,
                   const std::string &file = std::string());
void WriteSetting(const char *section, const char *key, const char *value,
                  const std::string &file = std::string());
void WriteSettingInt(const char *section, const char *key, int value,
                     const std::string &file = std::string());
// A key name list of a section, cut to the room, as the names themselves.
std::vector<std::string> ReadSettingKeys(const char *section, size_t room,
                                         const std::string &file = std::string());

// The main window's key `OnTop`, as the setup dialog sets it: written, and the
// main window made topmost or not (its size and place kept).
void SetAlwaysOnTop(bool onTop);

// ---- Waits that keep the message loop alive ----
// Dispatches one waiting message and returns at once, also when none waits. 0
// when the wait under way should stop (WM_CANCELWAIT or WM_QUIT), else nonzero.
int PumpOneMessage();

enum class WaitEnd { Done, CutShort, TimedOut };
// Dispatches messages while `holds` says so, sleeping between looks without
// spending CPU. Ends Done once it no longer holds, CutShort on a cancel or quit,
// TimedOut after limitMs (INFINITE: no limit). A change notification given as
// `watch` wakes the wait at once and is re-armed each time.
WaitEnd WaitWhile(const std::function<bool()> &holds, DWORD limitMs, HANDLE watch = nullptr);

// Measuring only, for the operations benchmark. Besides the waits that ran to
// their limit, an operation's time holds others' time: PGP's chain (interpreter,
// bridge, PGP), the target program at work on what ZOLT asked of it, and a report
// window up for its reader. `since` is a PreciseMs() reading.
enum class OthersTime { Chain, Target, Reading };
double PreciseMs();
void CountOthersTime(OthersTime whose, double since);
// With ZOLTWAITSTATS naming a file, each call appends what was counted since the
// last call: "fixed <ms> <waits>", then "chain", "target" and "reading" with
// their milliseconds. Nothing is written without the name.
void ReportWaitStats();

// Makes the window's top-level window the foreground window and gives the window
// the focus (another program's too), then waits (bounded) until the switch has
// happened. Done when it has, CutShort on a cancel, TimedOut otherwise.
WaitEnd BringToForeground(HWND window, DWORD limitMs = 1000);

// The folder zolt.exe lies in, with its closing backslash ("" when unknown).
std::string OwnFolder();
// The system's own words for an error code ("There is not enough space on the
// disk."), without the line end; the number when it has none.
std::string SystemErrorText(DWORD error);
// An environment variable's value; "" when it is not set.
std::string EnvironmentValue(const char *name);
// Something (file or folder) is there under the path.
bool FileExists(const std::string &path);

// Starts a program as WinExec does, with a box on failure: the instance (above
// 31) or the error code. With `process`, the caller gets the started program's
// handle to wait on and closes it. The box shows `shown` instead of the command
// line when given, so a line that carries a passphrase can be shown masked.
// `creationFlags` go to CreateProcess as they are.
UINT StartProgram(const char *commandLine, int showMode, HANDLE *process = nullptr,
                  const char *folder = nullptr, const char *shown = nullptr, DWORD creationFlags = 0);
// The same without the box: its callers say themselves what failed.
UINT LaunchProgram(const char *commandLine, int showMode, HANDLE *process, const char *folder,
                   DWORD creationFlags = 0);
// StartProgram's box for a start that failed with `code`.
void ShowStartFailure(UINT code, const char *shown);

// A work file beside TEMP's last component: TEMP = C:\TEMP gives C:\name.
std::string WorkFilePath(const char *name, const char *extension);

// ---- Dialogs ----
// Every request for help goes through here (dialogs' Help buttons included),
// with the platform's HELP_ numbers: the help window shows the context's page,
// and a box says why when it cannot (help.cpp).
void RequestHelp(HWND window, UINT command, ULONG_PTR data);
// Test hook: takes each help request instead of the help window.
extern void (*g_helpRequestHook)(UINT command, ULONG_PTR data);
// Modal run: the dialog's result; 0 without a view. A run that fails says
// "Unable to display view" and gives 0.
INT_PTR OpenDialogView(View *view);
// Modeless run: 1 once the view's window exists, else 0 (with the same box when
// the view could not be shown).
int OpenModelessDialogView(View *view);
// The box that a failed run shows; openers that run views their own way use it.
void ShowViewFailure();

// ---- Shared routines ----
// Overwrites the file four times (zeros, ones, two pseudo-random passes), then
// deletes it. Silent when the file does not exist.
void WipeFile(const char *path);
// Test hook: called after each of WipeFile's passes with the pass number (1 to 4).
extern void (*g_wipePassHook)(const char *path, int pass);

// A message box with a string-table text; a null caption gives the system's "Error".
int ShowStringMessage(HWND owner, int stringNumber, const char *caption, UINT style);

void CentreOnScreen(HWND window);

// The first top-level window, from the top of the Z order down, whose title
// (its first 99 characters) contains the text.
HWND FindWindowByTitle(const char *text);

// Disables every top-level item of the main window's menu bar whose text does
// not contain "Help"; the bar remembered at creation, also while it is hidden.
void LockMenus(HWND window);
void UnlockMenus(HWND window);

// The window belongs to this program (same module file).
bool IsOwnProgramWindow(HWND window);

// Reads a file whole, whatever its length. On failure it tells the user (the C
// library's text captioned with the path, in a box owned by owner; or string 6
// captioned memoryCaption, without owner) and returns false.
bool ReadWholeFile(HWND owner, const std::string &path, const char *memoryCaption, std::string &text);
