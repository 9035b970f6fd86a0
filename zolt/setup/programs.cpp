// The Programs menu: section "Apps", the menu's items and dialog 500.
#include <windows.h>
#include <windowsx.h>
#include <commdlg.h>
#include <shellapi.h>

#include <string>

#include "core/core.h"
#include "exchange/exchange.h"
#include "resources/resource.h"
#include "setup/setup.h"
#include "views/views.h"

// entries holds at most kMaxProgramEntries parsed values in the order ReadSettingKeys returns the
// keys; dialog is set by OnInitDialog and cleared on WM_NCDESTROY.
ProgramsState g_programs;

static const char kSection[] = "Apps";

// Values are read whole: the dialog writes up to 400 characters in one.
static std::string ReadWholeValue(const char *key)
{
    // room goes 512, 1024 and so on; a result at least room minus one long is read again with
    // twice the room, and at 65536 it is returned as it stands.
    for (size_t room = 512;; room *= 2) {
        std::string value = ReadSetting(kSection, key, "DEFAULT.EXE", room);
        if (value.size() + 1 < room || room >= 65536)
            return value;
    }
}

void LoadProgramList(HWND window)
{
    std::vector<std::string> names = ReadSettingKeys(kSection, kProgramKeyListRoom);
    // entries is emptied before reading, so a section without keys leaves no entries at all.
    g_programs.entries.clear();
    // The list box is filled only when window is the programs dialog now open; ReadProgramsSection
    // passes null and fills entries alone.
    HWND list = window && window == g_programs.dialog ? GetDlgItem(window, IDC_TOOL_LIST) : nullptr;
    if (list)
        ListBox_ResetContent(list);
    // The menu has eight commands; keys beyond them (written by hand) stay in the
    // file but get no place.
    for (const std::string &name : names) {
        if ((int)g_programs.entries.size() == kMaxProgramEntries)
            break;
        // List box rows and entries are added together, so a row's index is its entry's index,
        // which SelectedEntry relies on.
        g_programs.entries.push_back(ParseProgramValue(name, ReadWholeValue(name.c_str())));
        if (list)
            ListBox_AddString(list, name.c_str());
    }
}

void RebuildProgramsMenu(HWND mainWindow)
{
    // The second popup of the menu bar (index 1) holds the programs; without it nothing changes.
    HMENU popup = GetSubMenu(g_app.menuBar, 1);
    if (!popup)
        return;
    // Items are deleted at position 0 until none remain; entry i then gets command IDM_TOOL1 + i,
    // so a command maps back to the index RunProgramEntry takes.
    while (GetMenuItemCount(popup) > 0)
        DeleteMenu(popup, 0, MF_BYPOSITION);
    for (size_t i = 0; i < g_programs.entries.size(); ++i)
        AppendMenuA(popup, MF_STRING, IDM_TOOL1 + i, g_programs.entries[i].name.c_str());
    DrawMenuBar(mainWindow);
}

void RunProgramEntry(int index)
{
    if (index < 0 || index >= (int)g_programs.entries.size())
        return;
    const ProgramEntry &entry = g_programs.entries[index];
    // The working directory is saved here and restored after the start, so the entry's directory
    // does not stay current for ZOLT.
    char previous[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof previous, previous);
    // Changing to "D:" makes D: current in the folder the system remembers for it,
    // so a relative directory is taken there; a folder that cannot be entered
    // leaves the current one.
    std::string drive = DirectoryDrive(entry.directory);
    if (!drive.empty())
        SetCurrentDirectoryA(drive.c_str());
    if (!entry.directory.empty())
        SetCurrentDirectoryA(entry.directory.c_str());
    // The command line is command and parameters joined by one space, even when parameters is
    // empty.
    StartProgram(ProgramCommandLine(entry).c_str(), SW_SHOWNORMAL);
    SetCurrentDirectoryA(previous);
}

void StartAutoExecPrograms()
{
    // Entries with the flag but an empty command line are skipped; each one is started through
    // RunProgramEntry, so its directory applies.
    for (size_t i = 0; i < g_programs.entries.size(); ++i)
        if (g_programs.entries[i].autoExec && !g_programs.entries[i].commandLine.empty())
            RunProgramEntry((int)i);
}

// ---------------------------------------------------------------- dialog 500

static std::string FieldText(HWND dialog, int control, size_t room)
{
    // GetDlgItemTextA copies at most room characters plus the NUL; the largest room,
    // kProgramCommandRoom at 198, fits in 256.
    char text[256] = "";
    GetDlgItemTextA(dialog, control, text, (int)room + 1);
    return text;
}

static std::vector<std::string> EntryNames()
{
    std::vector<std::string> names;
    for (const ProgramEntry &e : g_programs.entries)
        names.push_back(e.name);
    return names;
}

static int SelectedEntry(HWND dialog)
{
    // With no selection this is -1, so every caller checks the index against entries.
    return ListBox_GetCurSel(GetDlgItem(dialog, IDC_TOOL_LIST));
}

// Entries are read again from the file after each change, so the list, entries and menu show what
// was written.
static void Reload(HWND dialog)
{
    LoadProgramList(dialog);
    RebuildProgramsMenu(g_app.mainWindow);
}

static void ShowEntry(HWND dialog, int index)
{
    // An index out of range, such as -1 with no selection, leaves the fields as they are.
    if (index < 0 || index >= (int)g_programs.entries.size())
        return;
    const ProgramEntry &e = g_programs.entries[index];
    SetDlgItemTextA(dialog, IDC_TOOL_NAME, e.name.c_str());
    SetDlgItemTextA(dialog, IDC_TOOL_COMMAND, e.commandLine.c_str());
    SetDlgItemTextA(dialog, IDC_TOOL_PARAMETERS, e.parameters.c_str());
    SetDlgItemTextA(dialog, IDC_TOOL_DIRECTORY, e.directory.c_str());
    CheckDlgButton(dialog, IDC_TOOL_AUTOEXEC, e.autoExec ? BST_CHECKED : BST_UNCHECKED);
}

// The entry as the fields show it, under the typed name.
static ProgramEntry EntryFromFields(HWND dialog, const std::string &name)
{
    ProgramEntry e;
    e.name = name;
    e.commandLine = FieldText(dialog, IDC_TOOL_COMMAND, kProgramCommandRoom);
    e.parameters = FieldText(dialog, IDC_TOOL_PARAMETERS, kProgramParametersRoom);
    e.directory = FieldText(dialog, IDC_TOOL_DIRECTORY, kProgramDirectoryRoom);
    e.autoExec = IsDlgButtonChecked(dialog, IDC_TOOL_AUTOEXEC) == BST_CHECKED;
    return e;
}

static void WriteEntry(HWND dialog, const ProgramEntry &entry)
{
    // The entry's name is the key and FormatProgramValue's text its value; Reload then shows the
    // file's state.
    WriteSetting(kSection, entry.name.c_str(), FormatProgramValue(entry).c_str());
    Reload(dialog);
}

static void OnAdd(HWND dialog)
{
    // Add is refused at eight entries with IDS_NOMOREROOM before the name is looked at; an empty
    // name is ignored without a message.
    if ((int)g_programs.entries.size() >= kMaxProgramEntries) {
        ShowStringMessage(dialog, IDS_NOMOREROOM, "", MB_OK | MB_ICONSTOP);
        return;
    }
    std::string name = FieldText(dialog, IDC_TOOL_NAME, kProgramNameRoom);
    if (name.empty())
        return;
    // The duplicate rule is a prefix match: with "&Notepad" listed, "&Note" is refused but
    // "&Notes" is accepted.
    if (IsDuplicateProgramName(EntryNames(), name)) {
        ShowStringMessage(dialog, IDS_DUPLICATE, "", MB_OK);
        return;
    }
    WriteEntry(dialog, EntryFromFields(dialog, name));
}

static void OnModify(HWND dialog)
{
    std::string name = FieldText(dialog, IDC_TOOL_NAME, kProgramNameRoom);
    if (name.empty())
        return;
    // Modify needs an entry whose name begins with the typed one; the value is then written under
    // the typed name itself.
    if (FindProgramByPrefix(EntryNames(), name) < 0) {
        ShowStringMessage(dialog, IDS_CANNOTCHANGE, name.c_str(), MB_OK);
        return;
    }
    WriteEntry(dialog, EntryFromFields(dialog, name));
}

static void OnRemove(HWND dialog)
{
    int index = SelectedEntry(dialog);
    if (index < 0 || index >= (int)g_programs.entries.size())
        return;
    // Remove acts on the list selection, not on the name field; a null value is passed for the
    // entry's key, then everything is reloaded.
    WriteSetting(kSection, g_programs.entries[index].name.c_str(), nullptr);
    Reload(dialog);
}

static void ProposeName(HWND dialog, const std::string &path)
{
    // The path goes into the command field unchanged; the proposed name is cut to kProgramNameRoom
    // characters, the name field's limit.
    SetDlgItemTextA(dialog, IDC_TOOL_COMMAND, path.c_str());
    std::string name = ProposeProgramName(EntryNames(), path);
    SetDlgItemTextA(dialog, IDC_TOOL_NAME, name.substr(0, kProgramNameRoom).c_str());
}

static void OnBrowse(HWND dialog)
{
    char file[MAX_PATH] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = "Program files\0*.EXE\0All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrTitle = "Locate the program to be added";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // On cancel or failure file is emptied, so both the command and name fields are cleared, since
    // ProposeProgramName of "" is "".
    if (!GetOpenFileNameA(&ofn))
        file[0] = '\0';
    ProposeName(dialog, file);
}

static void OnDropFiles(HWND dialog, HDROP drop)
{
    char file[MAX_PATH] = "";
    // Only the first dropped file is used; DragFinish releases the drop handle whether or not a
    // name was read.
    if (DragQueryFileA(drop, 0, file, sizeof file))
        ProposeName(dialog, file);
    DragFinish(drop);
}

static BOOL OnInitDialog(HWND dialog, HWND, LPARAM)
{
    g_programs.dialog = dialog;
    CentreOnScreen(dialog);
    // The limits equal the rooms FieldText reads with, so typed text is never cut when it is read
    // back.
    SendDlgItemMessageA(dialog, IDC_TOOL_NAME, EM_LIMITTEXT, kProgramNameRoom, 0);
    SendDlgItemMessageA(dialog, IDC_TOOL_COMMAND, EM_LIMITTEXT, kProgramCommandRoom, 0);
    SendDlgItemMessageA(dialog, IDC_TOOL_PARAMETERS, EM_LIMITTEXT, kProgramParametersRoom, 0);
    SendDlgItemMessageA(dialog, IDC_TOOL_DIRECTORY, EM_LIMITTEXT, kProgramDirectoryRoom, 0);
    LoadProgramList(dialog);
    // Without this call the dialog receives no WM_DROPFILES.
    DragAcceptFiles(dialog, TRUE);
    return TRUE;
}

static void OnCommand(HWND dialog, int id, HWND control, UINT notify)
{
    switch (id) {
    case IDC_TOOL_LIST:
        if (notify == LBN_SELCHANGE)
            ShowEntry(dialog, SelectedEntry(dialog));
        break;
    case IDC_TOOL_AUTOEXEC: {
        // In memory only: it reaches the file with the entry's next Add or Modify.
        int index = SelectedEntry(dialog);
        if (index >= 0 && index < (int)g_programs.entries.size())
            g_programs.entries[index].autoExec = IsDlgButtonChecked(dialog, id) == BST_CHECKED;
        break;
    }
    case IDC_TOOL_ADD:
        OnAdd(dialog);
        break;
    case IDC_TOOL_MODIFY:
        OnModify(dialog);
        break;
    case IDC_TOOL_REMOVE:
        OnRemove(dialog);
        break;
    case IDC_TOOL_BROWSE:
        OnBrowse(dialog);
        break;
    case IDOK:
        // Cancel does not rebuild the menu, but Add, Modify and Remove have already done so
        // through Reload; OK ends with 1 and Cancel with 0.
        RebuildProgramsMenu(g_app.mainWindow);
        EndDialog(dialog, 1);
        break;
    case IDCANCEL:
        EndDialog(dialog, 0);
        break;
    case IDC_HELPBUTTON:
        RequestHelp(dialog, HELP_CONTEXT, 15);
        break;
    }
}

INT_PTR CALLBACK FNTOOLMAINTWNDPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        return HANDLE_WM_INITDIALOG(dialog, wParam, lParam, OnInitDialog);
    case WM_COMMAND:
        HANDLE_WM_COMMAND(dialog, wParam, lParam, OnCommand);
        return TRUE;
    case WM_DROPFILES:
        OnDropFiles(dialog, (HDROP)wParam);
        return TRUE;
    case WM_NCDESTROY:
        // Cleared so that a later LoadProgramList leaves the destroyed list alone; FALSE lets
        // default processing go on.
        g_programs.dialog = nullptr;
        return FALSE;
    }
    return FALSE;
}

int ShowProgramsDialog(HWND mainWindow)
{
    View *view = CreateView(mainWindow, IDD_TOOLMAINT, FNTOOLMAINTWNDPROC, g_app.instance);
    return (int)OpenDialogView(view);
}
