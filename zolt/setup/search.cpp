// Dialog 1600: the search of every hard disk for PGP.EXE, with an abort button,
// and the choice among its hits.
#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "setup/search_rules.h"
#include "setup/setup.h"
#include "views/views.h"

std::vector<std::string> (*g_searchRootsHook)() = nullptr;

namespace {

const UINT WM_STARTSEARCH = WM_APP + 1;

struct SearchState {
    HWND setupDialog = nullptr;
    bool abort = false;
    bool searching = false;
    int taken = 0;
} g_search;

bool ListFolder(const std::string &folder, std::vector<FolderEntry> &entries)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileExA((folder + "*.*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        FolderEntry entry;
        entry.name = found.cFileName;
        entry.directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        entries.push_back(entry);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return true;
}

// Volume and file number: Wine shows a Unix symbolic link as a plain folder, so a
// link back up the tree is only known by what it leads to.
std::string FolderIdentity(const std::string &folder)
{
    HANDLE handle = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::string();
    BY_HANDLE_FILE_INFORMATION info = {};
    bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (!known)
        return std::string();
    char id[40];
    std::snprintf(id, sizeof id, "%08lx:%08lx%08lx", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow);
    return id;
}

// Under Wine one drive (Z: as a rule) is the whole host file system, with its
// process tables and every other Wine prefix: it is no disk of the user's.
bool IsHostRoot(const std::string &root)
{
    typedef char *(__cdecl * UnixName)(const wchar_t *);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    UnixName unixName = kernel ? (UnixName)(void *)GetProcAddress(kernel, "wine_get_unix_file_name") : nullptr;
    if (!unixName)
        return false;
    std::wstring wide(root.begin(), root.end());
    char *name = unixName(wide.c_str());
    bool host = name && std::string(name) == "/";
    if (name)
        HeapFree(GetProcessHeap(), 0, name);
    return host;
}

std::vector<std::string> Roots()
{
    if (g_searchRootsHook)
        return g_searchRootsHook();
    std::vector<std::string> roots;
    std::string own = OwnFolder();
    bool ownCovered = false;
    for (const std::string &root : SearchDriveRoots()) {
        UINT type = GetDriveTypeA(root.c_str());
        if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK) && !IsHostRoot(root)) {
            roots.push_back(root);
            ownCovered = ownCovered || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, root.c_str(), 3,
                                                      own.c_str(), std::min<int>(3, (int)own.size())) == CSTR_EQUAL;
        }
    }
    // ZOLT's own folder on a drive passed over (the host's, under Wine): the PGP
    // installed with it is found all the same.
    if (!ownCovered && !own.empty())
        roots.push_back(own);
    return roots;
}

void RunSearch(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SEARCH_LIST);
    HWND status = GetDlgItem(dialog, IDC_SEARCH_STATUS);
    FolderWalk walk;
    walk.list = ListFolder;
    walk.identity = FolderIdentity;
    walk.enterFolder = [&](const std::string &folder) {
        SetWindowTextA(status, folder.c_str());
        if (g_search.abort)
            return false;
        UpdateWindow(status);
        return PumpOneMessage() != 0 && !g_search.abort;
    };
    walk.hit = [&](const std::string &path) {
        ListBox_AddString(list, path.c_str());
        UpdateWindow(dialog);
        return PumpOneMessage() != 0;
    };

    g_search.searching = true;
    // No box asking for a disk in an empty drive.
    UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    for (const std::string &root : Roots())
        if (!WalkFolderTree(root, "PGP.EXE", walk))
            break;
    SetErrorMode(errorMode);
    SetWindowTextA(status, "");
    if (g_search.abort)
        MessageBoxA(dialog, "Search was terminated prematurely", "", MB_OK | MB_ICONINFORMATION);
    else if (ListBox_GetCount(list) == 0)  // an empty list alone says nothing
        MessageBoxA(dialog, "No PGP.EXE found", "", MB_OK | MB_ICONINFORMATION);
    g_search.searching = false;
    EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), TRUE);
}

void TakeHit(HWND dialog)
{
    HWND list = GetDlgItem(dialog, IDC_SEARCH_LIST);
    int chosen = ChooseSearchHit(ListBox_GetCount(list), ListBox_GetCurSel(list));
    if (chosen < 0) {
        MessageBoxA(dialog, "Please select exactly one item", nullptr, MB_OK | MB_ICONSTOP);
        return;
    }
    char path[MAX_PATH] = "";
    if (ListBox_GetTextLen(list, chosen) < (int)sizeof path)
        ListBox_GetText(list, chosen, path);
    SetDlgItemTextA(g_search.setupDialog, IDC_SETUP_EXECPATH, path);
    g_search.taken = 1;
    EndDialog(dialog, 1);
}

BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    CentreOnScreen(dialog);
    EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
    EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
    SetWindowTextA(dialog, "Searching for Executable");
    g_search.abort = false;
    ShowWindow(dialog, SW_SHOW);
    // The search runs once the dialog stands on the screen.
    PostMessageA(dialog, WM_STARTSEARCH, 0, 0);
    return TRUE;
}

void OnCommand(HWND dialog, int id, HWND, UINT notify)
{
    switch (id) {
    case IDC_SEARCH_ABORT:
        g_search.abort = true;
        break;
    case IDC_SEARCH_LIST:
        if (notify == LBN_DBLCLK && !g_search.searching)
            TakeHit(dialog);
        break;
    case IDOK:
        if (!g_search.searching)
            TakeHit(dialog);
        break;
    case IDCANCEL:
        // Only "&A" works while the search runs.
        if (!g_search.searching)
            EndDialog(dialog, 0);
        break;
    }
}

} // namespace

INT_PTR CALLBACK FNSEARCHINGWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnCommand);
        return TRUE;
    case WM_STARTSEARCH:
        RunSearch(dialog);
        return TRUE;
    }
    return FALSE;
}

int SearchForPgp(HWND setupDialog)
{
    g_search.setupDialog = setupDialog;
    g_search.taken = 0;
    // Modal over the setup dialog, so that a second search cannot start meanwhile.
    OpenDialogView(CreateView(setupDialog, IDD_SEARCHING, FNSEARCHINGWNDPROC, g_app.instance));
    return g_search.taken;
}
