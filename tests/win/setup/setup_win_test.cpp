// Dialog 200 and the disk search (dialog 1600), run by the code itself and driven
// from a second thread as a user would drive them.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs.h"
#include "harness.h"

#include "core/core.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "setup/setup.h"

using namespace driver;

namespace {

// Window captions that WaitForOwnDialog matches to find the setup dialog and the search dialog
// among this process's windows.
const char kSetupTitle[] = "Setup for ZOLT";
const char kSearchTitle[] = "Searching for Executable";

// Fixture that runs dialog 200 against the test folder's zolt.ini and reads back what the dialog
// wrote there.
class SetupDialog : public MainWindowTest {
protected:
    void TearDown() override
    {
        // The hook goes back to null first, so no later test searches the roots left in g_roots by
        // this one.
        g_searchRootsHook = nullptr;
        MainWindowTest::TearDown();
        // The test tree is removed only after the base teardown has run.
        RemoveTree(folder);
    }
    std::string Ini() const { return folder + "\\zolt.ini"; }
    // "<missing>" is the fallback, so an absent key can be told apart from one written empty;
    // DistList must really be present with "" to pass.
    std::string Value(const char *key) const { return ReadIni(Ini(), "zolt", key, "<missing>"); }
};

// Folders that stand for drives in the search, each a tree under the test folder.
std::vector<std::string> g_roots;
// Returns a copy of g_roots as the list of search roots; installed as g_searchRootsHook so the
// search walks only these folders.
std::vector<std::string> TestRoots() { return g_roots; }

// Creates a small file at the path; the tests that use it depend only on the file's name and
// place, not on what it holds.
void Touch(const std::string &path) { WriteFileBytes(path, "MZ"); }

// Waits for the search dialog to finish: its OK button comes back on.
HWND WaitForFinishedSearch()
{
    HWND search = WaitForOwnDialog(kSearchTitle);
    if (!search)
        return nullptr;
    // OK stays disabled while the search runs (checked in the abort test), so its coming back on
    // marks the end; a null return after 30 s lets callers cancel instead of hanging.
    bool done = WaitUntil([&]() { return IsWindowEnabled(GetDlgItem(search, IDOK)) != FALSE; }, 30000);
    return done ? search : nullptr;
}

// Reads every string of the list box in index order; each is read into a MAX_PATH buffer.
std::vector<std::string> ListItems(HWND dialog, int id)
{
    std::vector<std::string> items;
    HWND list = GetDlgItem(dialog, id);
    // If the message fails it returns LB_ERR (-1), and the loop then runs zero times.
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        char text[MAX_PATH] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        items.push_back(text);
    }
    return items;
}

} // namespace

TEST_F(SetupDialog, OkWritesEveryKeyAndTheProgramFollows)
{
    // Snapshot of the file, so the end of the test can prove OK rewrote it.
    std::string before = ReadFileBytes(Ini());
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        // Values the dialog shows when it opens, read from the settings it was given.
        EXPECT_EQ("C:\\BIN\\PGP.EXE", ControlText(d, IDC_SETUP_EXECPATH));
        EXPECT_EQ("69", ControlText(d, IDC_SETUP_COLS));
        EXPECT_EQ("10", ControlText(d, IDC_SETUP_PWTIMEVALUE));
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, IDC_SETUP_DEWRAP));   // the dialog's own default
        SetControlText(d, IDC_SETUP_EXECPATH, "C:\\PGP263\\PGP.EXE");
        // The trailing space is stripped on save: the table below expects "0x1234ABCD".
        SetControlText(d, IDC_SETUP_ME, "0x1234ABCD ");
        SetControlText(d, IDC_SETUP_COLS, "72");
        SetControlText(d, IDC_SETUP_PWTIMEVALUE, "");
        // Only digits get into the minutes.
        for (char c : std::string("1x5 -"))
            SendMessageA(GetDlgItem(d, IDC_SETUP_PWTIMEVALUE), WM_CHAR, (WPARAM)c, 0);
        EXPECT_EQ("15", ControlText(d, IDC_SETUP_PWTIMEVALUE));
        SetCheck(d, IDC_SETUP_ONTOP, false);
        SetCheck(d, IDC_SETUP_SIGN, false);
        SetCheck(d, IDC_SETUP_ASKPASS, true);
        SetCheck(d, IDC_SETUP_SHOWPASS, true);
        SetCheck(d, IDC_SETUP_DEWRAP, true);
        SetCheck(d, IDC_SETUP_PWTIMEOUT, true);
        PressButton(d, IDOK);
    });
    // ShowSetup runs modally on this thread while the Operator thread drives it; 1 means the
    // dialog ended with OK.
    EXPECT_EQ(1, ShowSetup(window));

    // Every key the dialog owns, including DistFile and DistList, which are not touched here yet
    // must still be written; PWTimeout and ShowPassword are stored as "1" while the other flags
    // are stored as "TRUE"/"FALSE".
    const struct {
        const char *key, *value;
    } expected[] = {
        {"ExecPath", "C:\\PGP263\\PGP.EXE"}, {"Me", "0x1234ABCD"}, {"PWTimeout", "1"},
        {"PWTimeValue", "15"}, {"ShowPassword", "1"}, {"OnTop", "FALSE"}, {"Sign", "FALSE"},
        {"AskDist", "TRUE"}, {"AskPass", "TRUE"}, {"Dewrap", "TRUE"}, {"Cols", "72"},
        {"DistFile", "wlist.txt"}, {"DistList", ""},
    };
    for (const auto &e : expected)
        EXPECT_EQ(e.value, Value(e.key)) << e.key;
    // The owners of these keys have them too.
    EXPECT_EQ("C:\\PGP263\\PGP.EXE", g_pgpSettings.ExecPath);
    EXPECT_EQ("FALSE", g_pgpSettings.Sign);
    EXPECT_EQ("72", g_pgpSettings.Cols);
    EXPECT_EQ("TRUE", g_passphraseSettings.AskPass);
    EXPECT_EQ("15", g_passphraseSettings.PWTimeValue);
    EXPECT_EQ(1, g_passphraseSettings.ShowPassword);
    // OnTop was unchecked, so OK must also take WS_EX_TOPMOST off the main window at once.
    EXPECT_EQ(0, GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_NE(before, ReadFileBytes(Ini()));
}

TEST_F(SetupDialog, CancelLeavesTheFileAsItWas)
{
    std::string before = ReadFileBytes(Ini());
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        SetControlText(d, IDC_SETUP_EXECPATH, "C:\\ELSEWHERE\\PGP.EXE");
        SetCheck(d, IDC_SETUP_ASKPASS, true);
        SetCheck(d, IDC_SETUP_PWTIMEOUT, true);
        PressButton(d, IDCANCEL);
    });
    // 0 is Cancel; the file must be byte-identical and the in-memory settings must keep their old
    // values despite the edits.
    EXPECT_EQ(0, ShowSetup(window));
    EXPECT_EQ(before, ReadFileBytes(Ini()));
    EXPECT_EQ("C:\\BIN\\PGP.EXE", g_pgpSettings.ExecPath);
    EXPECT_EQ("FALSE", g_passphraseSettings.AskPass);
}

TEST_F(SetupDialog, BrowseCancelledLeavesTheField)
{
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        SetControlText(d, IDC_SETUP_EXECPATH, "C:\\MINE\\PGP.EXE");
        PressButton(d, IDC_SETUP_BROWSE);
        HWND open = WaitForOwnDialog("Locate PGP Program");
        EXPECT_TRUE(open);
        if (open) {
            // The cancel is posted to the open-file dialog, then the test waits for the dialog to
            // close before it reads the field.
            PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            EXPECT_TRUE(WaitForWindowGone(open, 5000));
        }
        // A cancelled browse must keep the path typed before it.
        EXPECT_EQ("C:\\MINE\\PGP.EXE", ControlText(d, IDC_SETUP_EXECPATH));
        PressButton(d, IDCANCEL);
    });
    ShowSetup(window);
}

TEST_F(SetupDialog, SearchListsEveryHitAndOkTakesExactlyOne)
{
    // Two "drives": one with PGP.EXE in two folders, one with an unreadable name
    // clash (a folder called PGP.EXE) and a look-alike.
    std::string d1 = folder + "\\d1\\", d2 = folder + "\\d2\\";
    // d2's "PGP.EXE" is a folder and "PGP.EXE.OLD" only looks alike, so neither may be listed;
    // d1's hits are one and two levels deep.
    for (const std::string &dir : {d1, d1 + "a", d1 + "b", d1 + "b\\deep", d2, d2 + "PGP.EXE"})
        CreateDirectoryA(dir.c_str(), nullptr);
    // A lower-case name still counts as a hit.
    Touch(d1 + "a\\pgp.exe");
    Touch(d1 + "b\\deep\\PGP.EXE");
    Touch(d2 + "PGP.EXE.OLD");
    g_roots = {d1, d2};
    g_searchRootsHook = TestRoots;
    // The list shows paths in upper case, so the expected hits are converted the same way.
    std::string hitA = CharUpperString(d1 + "a\\pgp.exe"), hitB = CharUpperString(d1 + "b\\deep\\PGP.EXE");

    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        PressButton(d, IDC_SETUP_SEARCH);
        HWND search = WaitForFinishedSearch();
        EXPECT_TRUE(search);
        if (!search)
            return CancelOwnDialogs();
        std::vector<std::string> hits = ListItems(search, IDC_SEARCH_LIST);
        // Sorted because the order in which the search found the hits is not part of what is
        // checked.
        std::sort(hits.begin(), hits.end());
        EXPECT_EQ((std::vector<std::string>{hitA, hitB}), hits);
        // The status line is empty once the search has finished.
        EXPECT_EQ("", ControlText(search, IDC_SEARCH_STATUS));

        // Two hits, none selected: the box, and the dialog stays.
        BoxWatcher box(IDOK);
        PressButton(search, IDOK);
        BoxInfo info = box.Result();
        EXPECT_EQ("Please select exactly one item", info.text);
        EXPECT_EQ(SystemIcon(IDI_HAND), info.icon);
        // After the box the search dialog must still be open, so the user can pick one.
        EXPECT_TRUE(IsWindow(search));

        HWND list = GetDlgItem(search, IDC_SEARCH_LIST);
        // -1 starts the search before the first item, so the whole list is searched; the match is
        // then selected before OK.
        int index = (int)SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)hitB.c_str());
        SendMessageA(list, LB_SETCURSEL, index, 0);
        PressButton(search, IDOK);
        EXPECT_TRUE(WaitForWindowGone(search, 5000));
        EXPECT_EQ(hitB, ControlText(d, IDC_SETUP_EXECPATH));
        PressButton(d, IDOK);
    });
    EXPECT_EQ(1, ShowSetup(window));
    // The picked path reaches the file only through the setup dialog's own OK.
    EXPECT_EQ(hitB, Value("ExecPath"));
}

TEST_F(SetupDialog, ASearchThatFindsNothingSaysSo)
{
    std::string d1 = folder + "\\d1\\";
    CreateDirectoryA(d1.c_str(), nullptr);
    CreateDirectoryA((d1 + "tools").c_str(), nullptr);
    g_roots = {d1};
    g_searchRootsHook = TestRoots;
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        // The "nothing found" box comes up as a result of pressing Search, so the watcher must
        // exist before the press.
        BoxWatcher box(IDOK);
        PressButton(d, IDC_SETUP_SEARCH);
        BoxInfo info = box.Result();
        EXPECT_EQ("No PGP.EXE found", info.text);
        // The search dialog may still be open behind the box; it is cancelled only if it shows up
        // finished.
        HWND search = WaitForFinishedSearch();
        if (search)
            PressButton(search, IDCANCEL);
        PressButton(d, IDCANCEL);
    });
    ShowSetup(window);
}

TEST_F(SetupDialog, SearchWithOneHitTakesItWithoutASelection)
{
    std::string d1 = folder + "\\d1\\";
    CreateDirectoryA(d1.c_str(), nullptr);
    CreateDirectoryA((d1 + "bin").c_str(), nullptr);
    Touch(d1 + "bin\\PGP.EXE");
    g_roots = {d1};
    g_searchRootsHook = TestRoots;
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        PressButton(d, IDC_SETUP_SEARCH);
        HWND search = WaitForFinishedSearch();
        if (!search)
            return CancelOwnDialogs();
        // With exactly one hit, OK takes it with nothing selected, unlike the two-hit case.
        PressButton(search, IDOK);
        EXPECT_TRUE(WaitForWindowGone(search, 5000));
        EXPECT_EQ(CharUpperString(d1 + "bin\\PGP.EXE"), ControlText(d, IDC_SETUP_EXECPATH));
        PressButton(d, IDCANCEL);
    });
    ShowSetup(window);
}

TEST_F(SetupDialog, AbortedSearchSaysSoAndKeepsItsHits)
{
    // The first "drive" gives one hit at once; the second is a maze of empty
    // folders the abort lands in; the third, never reached, has another hit.
    std::string d1 = folder + "\\d1\\", d2 = folder + "\\d2\\", d3 = folder + "\\d3\\";
    for (const std::string &dir : {d1, d2, d3})
        CreateDirectoryA(dir.c_str(), nullptr);
    Touch(d1 + "PGP.EXE");
    Touch(d3 + "PGP.EXE");
    // 3000 empty folders keep the search busy in d2 long enough for the abort to land there, so
    // d3's hit is never reached.
    for (int i = 0; i < 3000; ++i)
        CreateDirectoryA((d2 + "f" + std::to_string(i)).c_str(), nullptr);
    g_roots = {d1, d2, d3};
    g_searchRootsHook = TestRoots;
    Operator user([&]() {
        HWND d = WaitForOwnDialog(kSetupTitle);
        if (!d)
            return CancelOwnDialogs();
        PressButton(d, IDC_SETUP_SEARCH);
        HWND search = WaitForOwnDialog(kSearchTitle);
        if (!search)
            return CancelOwnDialogs();
        // Waits for d1's hit, which shows the search is already past d1.
        EXPECT_TRUE(WaitUntil([&]() { return ListItems(search, IDC_SEARCH_LIST).size() == 1; }, 10000));
        // OK is off while the search is still running.
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(search, IDOK)));
        BoxWatcher box(IDOK);
        PressButton(search, IDC_SEARCH_ABORT);
        BoxInfo info = box.Result();
        EXPECT_EQ("Search was terminated prematurely", info.text);
        // The abort box has no caption and the information icon.
        EXPECT_EQ("", info.caption);
        EXPECT_EQ(SystemIcon(IDI_ASTERISK), info.icon);
        // After an abort OK comes back on, as it does after a search that finishes.
        EXPECT_TRUE(WaitUntil([&]() { return IsWindowEnabled(GetDlgItem(search, IDOK)) != FALSE; }, 5000));
        // Only d1's hit remains: the hits found before the abort are kept, and d3 was never
        // searched.
        EXPECT_EQ((std::vector<std::string>{CharUpperString(d1 + "PGP.EXE")}), ListItems(search, IDC_SEARCH_LIST));
        PressButton(search, IDCANCEL);
        EXPECT_TRUE(WaitForWindowGone(search, 5000));
        PressButton(d, IDCANCEL);
    });
    ShowSetup(window);
}
