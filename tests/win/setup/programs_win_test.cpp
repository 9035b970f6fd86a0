// The Programs menu and dialog 500: the rules of Add, Modify and Remove, a
// dropped file's proposed name, the menu's items, and an entry started in its
// own folder.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "dialogs.h"
#include "harness.h"

#include "shell/app.h"
#include "core/core.h"
#include "resources/resource.h"
#include "setup/setup.h"

using namespace driver;

namespace {

// WaitForOwnDialog matches this title exactly.
const char kTitle[] = "Tool Maintainance - Enter or drag from file manager";

// Each test's zolt.ini sits in folder, which is removed after the base fixture's teardown. The
// Apps values take the form "command,parameters,directory,autoexec", as the expected
// "NOTES2.EXE,,C:\N,1" shows.
class ProgramsMenu : public MainWindowTest {
protected:
    void TearDown() override
    {
        MainWindowTest::TearDown();
        RemoveTree(folder);
    }
    std::string Ini() const { return folder + "\\zolt.ini"; }
    void AddApp(const char *name, const std::string &value) { WriteIni(Ini(), "Apps", name, value.c_str()); }
    // The "<missing>" default tells an absent key apart from an empty value.
    std::string App(const char *name) const { return ReadIni(Ini(), "Apps", name, "<missing>"); }

    // The items are read from popup 1 of the menu bar, and each item's ID must equal IDM_TOOL1
    // plus its position, so the tool IDs run on without gaps.
    std::vector<std::string> MenuItems() const
    {
        std::vector<std::string> items;
        HMENU popup = GetSubMenu(g_app.menuBar, 1);
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            char text[80] = "";
            GetMenuStringA(popup, i, text, sizeof text, MF_BYPOSITION);
            EXPECT_EQ((UINT)(IDM_TOOL1 + i), GetMenuItemID(popup, i));
            items.push_back(text);
        }
        return items;
    }
};

// All five fields are set every time, so no value from an earlier Fill carries over; left out,
// they are empty and unchecked.
void Fill(HWND d, const char *name, const char *command, const char *parameters = "", const char *directory = "",
          bool autoExec = false)
{
    SetControlText(d, IDC_TOOL_NAME, name);
    SetControlText(d, IDC_TOOL_COMMAND, command);
    SetControlText(d, IDC_TOOL_PARAMETERS, parameters);
    SetControlText(d, IDC_TOOL_DIRECTORY, directory);
    SetCheck(d, IDC_TOOL_AUTOEXEC, autoExec);
}

// Presses a button whose work may show a message box: "caption|text" of the box
// (answered with OK), or "" when none showed. The press returns only once the
// work is done, box and all.
std::string PressExpectingBox(HWND d, int id)
{
    // The watcher starts before SendMessage, because the box appears inside the handler, which is
    // synchronous. A box with no caption gives "|text".
    BoxWatcher box(IDOK);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(d, id));
    box.Stop();
    BoxInfo info = box.Result();
    return info.found ? info.caption + "|" + info.text : "";
}

// A file dropped from a file manager: the DROPFILES block the shell would send.
void DropFile(HWND d, const std::string &path)
{
    // The path follows the DROPFILES header, and the list ends in two NULs. GMEM_ZEROINIT supplies
    // both NULs, plus a zero fWide, which means ANSI names. A 20-character path takes
    // sizeof(DROPFILES) + 22 bytes.
    size_t bytes = sizeof(DROPFILES) + path.size() + 2;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    DROPFILES *drop = (DROPFILES *)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    memcpy((char *)drop + sizeof(DROPFILES), path.c_str(), path.size());
    GlobalUnlock(memory);
    SendMessageA(d, WM_DROPFILES, (WPARAM)memory, 0);
}

} // namespace

TEST_F(ProgramsMenu, AddModifyRemoveFollowTheirRules)
{
    std::vector<std::string> boxes;
    // The user acts while ShowProgramsDialog runs modally. If the dialog never appears, the user
    // cancels every dialog instead.
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kTitle);
        if (!d)
            return CancelOwnDialogs();
        Fill(d, "&Notepad", "NOTEPAD.EXE", "a.txt", "C:\\WORK", true);
        boxes.push_back(PressExpectingBox(d, IDC_TOOL_ADD));
        Fill(d, "&Note", "OTHER.EXE");
        boxes.push_back(PressExpectingBox(d, IDC_TOOL_ADD));      // an existing name begins with it
        Fill(d, "&Notes", "NOTES.EXE");
        boxes.push_back(PressExpectingBox(d, IDC_TOOL_ADD));
        Fill(d, "&Mail", "MAIL.EXE");
        boxes.push_back(PressExpectingBox(d, IDC_TOOL_MODIFY));   // no such entry
        // "&notes" modifies the existing "&Notes", so names match regardless of case, and the ini
        // keeps "&Notes".
        Fill(d, "&notes", "NOTES2.EXE", "", "C:\\N", true);
        boxes.push_back(PressExpectingBox(d, IDC_TOOL_MODIFY));
        EXPECT_EQ(2, SendDlgItemMessageA(d, IDC_TOOL_LIST, LB_GETCOUNT, 0, 0));

        // Selecting shows the entry; the check box changes it in memory only.
        SendDlgItemMessageA(d, IDC_TOOL_LIST, LB_SETCURSEL, 0, 0);
        // LB_SETCURSEL does not notify the dialog, so the selection change is sent by hand.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_TOOL_LIST, LBN_SELCHANGE), 0);
        EXPECT_EQ("NOTEPAD.EXE", ControlText(d, IDC_TOOL_COMMAND));
        EXPECT_EQ("a.txt", ControlText(d, IDC_TOOL_PARAMETERS));
        EXPECT_EQ("C:\\WORK", ControlText(d, IDC_TOOL_DIRECTORY));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_TOOL_AUTOEXEC));

        // Remove the selected entry.
        PressExpectingBox(d, IDC_TOOL_REMOVE);
        EXPECT_EQ(1, SendDlgItemMessageA(d, IDC_TOOL_LIST, LB_GETCOUNT, 0, 0));
        PressButton(d, IDOK);
    });
    // The dialog returns 1 after IDOK.
    EXPECT_EQ(1, ShowProgramsDialog(window));
    EXPECT_EQ((std::vector<std::string>{"", "|That would be a duplicate entry", "",
                                        "&Mail|That field cannot be changed\nPlease remove the entry and add it back",
                                        ""}),
              boxes);
    EXPECT_EQ("<missing>", App("&Notepad"));
    EXPECT_EQ("NOTES2.EXE,,C:\\N,1", App("&Notes"));
    EXPECT_EQ((std::vector<std::string>{"&Notes"}), MenuItems());
}

TEST_F(ProgramsMenu, NinthEntryIsRefusedAndLongNamesKeepTheirPlace)
{
    // Eight names of 58 characters: all of them are read back.
    for (char c = 'A'; c < 'A' + 8; ++c) {
        // The names are 58 characters: "&" plus 57 letters. The commands are 304 characters, and
        // the last one must come back whole.
        std::string name = "&" + std::string(57, c);
        AddApp(name.c_str(), std::string(300, c) + ".EXE,,,0");
    }
    LoadProgramList(nullptr);
    ASSERT_EQ(8u, g_programs.entries.size());
    EXPECT_EQ(std::string(300, 'H') + ".EXE", g_programs.entries[7].commandLine);

    std::string box;
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kTitle);
        if (!d)
            return CancelOwnDialogs();
        Fill(d, "&Ninth", "NINTH.EXE");
        box = PressExpectingBox(d, IDC_TOOL_ADD);
        PressButton(d, IDOK);
    });
    ShowProgramsDialog(window);
    EXPECT_EQ("|There is no more room for programs on this menu", box);
    EXPECT_EQ("<missing>", App("&Ninth"));
    EXPECT_EQ(8u, MenuItems().size());
}

TEST_F(ProgramsMenu, DroppedFileGetsANameWithAFreeMnemonic)
{
    AddApp("&Notepad", "NOTEPAD.EXE,,,0");
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kTitle);
        if (!d)
            return CancelOwnDialogs();
        DropFile(d, "C:\\APPS\\NOTEPAD.EXE");
        EXPECT_EQ("C:\\APPS\\NOTEPAD.EXE", ControlText(d, IDC_TOOL_COMMAND));
        EXPECT_EQ("N&OTEPAD", ControlText(d, IDC_TOOL_NAME));
        PressButton(d, IDOK);
    });
    ShowProgramsDialog(window);
}

TEST_F(ProgramsMenu, RemovingTheOnlyEntryEmptiesTheMenu)
{
    AddApp("&Only", "ONLY.EXE,,,0");
    LoadProgramList(nullptr);
    // The menu is built from the ini first, so the test can see it go from one item to none.
    RebuildProgramsMenu(window);
    EXPECT_EQ((std::vector<std::string>{"&Only"}), MenuItems());
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kTitle);
        if (!d)
            return CancelOwnDialogs();
        SendDlgItemMessageA(d, IDC_TOOL_LIST, LB_SETCURSEL, 0, 0);
        PressButton(d, IDC_TOOL_REMOVE);
        PressButton(d, IDOK);
    });
    ShowProgramsDialog(window);
    EXPECT_TRUE(MenuItems().empty());
}

TEST_F(ProgramsMenu, EntryStartsInItsFolderAndOursStays)
{
    std::string work = folder + "\\work", record = folder + "\\started.txt";
    CreateDirectoryA(work.c_str(), nullptr);
    std::string recorder = ProgramFolder() + "\\startrecorder.exe";
    // The values are the recorder as command, "<record> here" as parameters, work as the folder,
    // and autoexec 0.
    AddApp("&Here", recorder + "," + record + " here," + work + ",0");
    // A folder that cannot be entered (and names no drive) leaves the current one.
    AddApp("&Nowhere", recorder + "," + record + " nowhere,\\no\\such\\folder,0");
    LoadProgramList(nullptr);
    char before[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof before, before);

    for (int entry : {0, 1}) {
        // After each run, this process's current folder must be unchanged.
        RunProgramEntry(entry);
        char now[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof now, now);
        EXPECT_STREQ(before, now);
    }
    // Each started program adds a line of its label, the folder it started in, and "hidden". The
    // "nowhere" line expects the folder that was current before. The programs write the file on
    // their own, hence the polling.
    std::string expected = "here|" + work + "|hidden\nnowhere|" + std::string(before) + "|hidden\n";
    EXPECT_TRUE(WaitUntil([&]() { return ReadFileBytes(record) == expected; }, 10000)) << ReadFileBytes(record);
}
