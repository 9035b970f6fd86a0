// Help: every window's requests answered by the HTML Help viewer with zolt.chm,
// which lies beside zolt.exe. The viewer is loaded when help is first asked for,
// never linked: a system without it still runs ZOLT, and says so when asked.
#include <windows.h>

#include <htmlhelp.h>

#include <string>

#include "core/core.h"
#include "core/help_rules.h"

void (*g_helpRequestHook)(UINT command, ULONG_PTR data) = nullptr;

namespace {

const char kViewerLibrary[] = "hhctrl.ocx";

using HtmlHelpFunction = HWND(WINAPI *)(HWND, LPCSTR, UINT, DWORD_PTR);

struct HelpViewer {
    HMODULE library = nullptr;
    HtmlHelpFunction htmlHelp = nullptr;
} g_viewer;

bool LoadViewer()
{
    if (g_viewer.htmlHelp)
        return true;
    if (!g_viewer.library)
        g_viewer.library = LoadLibraryA(kViewerLibrary);
    if (g_viewer.library)
        g_viewer.htmlHelp = (HtmlHelpFunction)(void *)GetProcAddress(g_viewer.library, "HtmlHelpA");
    return g_viewer.htmlHelp != nullptr;
}

void ShowHelpProblem(HWND window, const std::string &text)
{
    MessageBoxA(window, text.c_str(), g_app.ModuleName, MB_OK | MB_ICONEXCLAMATION);
}

// zolt.chm beside zolt.exe, where the build and the installer put it, else in
// the system's help folder; empty when in neither.
std::string FindHelpFile()
{
    std::string beside = OwnFolder() + "zolt.chm";
    if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
        return beside;
    char windows[MAX_PATH] = "";
    UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    if (length && length < sizeof windows) {
        std::string shared = std::string(windows) + "\\help\\zolt.chm";
        if (GetFileAttributesA(shared.c_str()) != INVALID_FILE_ATTRIBUTES)
            return shared;
    }
    return std::string();
}

UINT ViewerCommand(HelpAction action)
{
    switch (action) {
    case HelpAction::ShowContents: return HH_DISPLAY_TOC;
    case HelpAction::ShowIndex: return HH_DISPLAY_INDEX;
    default: return HH_DISPLAY_TOPIC;
    }
}

void ShowPage(HWND window, HelpAction action, const HelpPage &page)
{
    std::string file = FindHelpFile();
    if (file.empty()) {
        ShowHelpProblem(window, HelpFileMissingText(OwnFolder()));
        return;
    }
    if (!LoadViewer()) {
        ShowHelpProblem(window, HelpViewerMissingText(kViewerLibrary));
        return;
    }
    // The main window owns the help window: a dialog that asked may close while
    // the page is read, and the viewer keeps its window for the next request.
    HWND owner = g_app.mainWindow && IsWindow(g_app.mainWindow) ? g_app.mainWindow : window;
    std::string address = HelpViewerAddress(file, page);
    HWND shown = g_viewer.htmlHelp(owner, address.c_str(), ViewerCommand(action), 0);
    if (!shown || !IsWindow(shown)) {
        ShowHelpProblem(window, HelpWindowFailedText(page, file));
        return;
    }
    SetWindowTextA(shown, HelpWindowCaption(page).c_str());
    if (IsIconic(shown))
        ShowWindow(shown, SW_RESTORE);
    SetForegroundWindow(shown);
}

}  // namespace

void RequestHelp(HWND window, UINT command, ULONG_PTR data)
{
    if (g_helpRequestHook) {
        g_helpRequestHook(command, data);
        return;
    }
    const char *macro = command == HELP_COMMAND ? (const char *)data : nullptr;
    HelpPlan plan = PlanHelpRequest(command, data, macro);
    switch (plan.action) {
    case HelpAction::Nothing:
        return;
    case HelpAction::CloseAll:
        // Only a viewer already loaded can have windows to close.
        if (g_viewer.htmlHelp)
            g_viewer.htmlHelp(nullptr, nullptr, HH_CLOSE_ALL, 0);
        return;
    case HelpAction::NoPage:
        ShowHelpProblem(window, HelpNoPageText(plan.context));
        plan = PlanHelpRequest(HELP_CONTENTS, 0, nullptr);
        break;
    default:
        break;
    }
    ShowPage(window, plan.action, *plan.page);
}
