// A new user's first start (the setup dialog, the search for PGP.EXE, the
// settings written) and programs that start with ZOLT, driven from outside.
#include <gtest/gtest.h>

#include "driver.h"
#include "zolt_session.h"

using namespace driver;

namespace {

const DWORD kTimeout = 30000;

// Control numbers of the dialogs, as a user's tools would see them.
const int kExecPath = 101, kSearchButton = 103, kHitList = 101;
const int kToolName = 102, kToolCommand = 103, kToolParameters = 104, kToolDirectory = 105;
const int kToolAutoExec = 112, kToolAdd = 108;
const int kDefinePrograms = 1024;
const int kMe = 104, kLookup = 105, kKeyList = 101, kKeySearch = 102;

class SetupEndToEnd : public ZoltTest {
protected:
    bool Start() { return zolt.Start(Options(folder)); }

    HWND Dialog(const char *title)
    {
        return WaitForWindow(zolt, "#32770", kTimeout, [&](HWND w) { return WindowText(w) == title; });
    }
};

std::string Text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
void SetText(HWND dialog, int id, const std::string &text)
{
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, (LPARAM)text.c_str());
}

// Across processes the list hands its lines over in UTF-16.
std::vector<std::string> ListItems(HWND list)
{
    std::vector<std::string> items;
    int count = (int)SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i) {
        wchar_t text[MAX_PATH] = L"";
        SendMessageW(list, LB_GETTEXT, i, (LPARAM)text);
        char narrow[MAX_PATH * 2] = "";
        WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
        items.push_back(narrow);
    }
    return items;
}

std::string Upper(std::string text)
{
    CharUpperA(&text[0]);
    return text;
}

} // namespace

TEST_F(SetupEndToEnd, FirstStartFindsPgpAndSavesTheSetup)
{
    ASSERT_FALSE(FileExists(folder.IniPath()));
    for (const char *dir : {"tools", "tools\\pgp26", "old"})
        ASSERT_TRUE(CreateDirectoryA(folder.File(dir).c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(folder.File("tools\\pgp26\\PGP.EXE"), "MZ"));
    ASSERT_TRUE(WriteFileBytes(folder.File("old\\pgp.exe"), "MZ"));
    std::string chosen = Upper(folder.File("tools\\pgp26\\PGP.EXE"));

    ASSERT_TRUE(Start()) << zolt.Error();
    HWND setup = Dialog("Setup for ZOLT");
    ASSERT_TRUE(setup) << DescribeWindows(zolt.Id());
    EXPECT_EQ(nullptr, WaitForWindow(zolt, "zolt", 0)) << "the main window waits for the setup";
    // The companion lies beside zolt.exe, as the installer puts PGP there.
    std::string beside = ProgramFolder() + "\\PGP.EXE";
    EXPECT_EQ(beside, Text(setup, kExecPath));
    ASSERT_TRUE(PressButton(setup, kSearchButton));

    HWND search = Dialog("Searching for Executable");
    ASSERT_TRUE(search);
    ASSERT_TRUE(WaitUntil([&]() { return IsWindowEnabled(GetDlgItem(search, IDOK)) != FALSE; }, 120000))
        << "the search did not end";
    HWND list = GetDlgItem(search, kHitList);
    std::vector<std::string> hits = ListItems(list);
    // The folder ZOLT lives in is searched too, also where its drive is not.
    for (const std::string &mine : {chosen, Upper(folder.File("old\\pgp.exe")), Upper(beside)})
        EXPECT_NE(hits.end(), std::find(hits.begin(), hits.end(), mine)) << mine;

    // More than one hit and none chosen: the user is asked to choose.
    ASSERT_TRUE(PressButton(search, IDOK));
    HWND box = WaitForMessageBox(zolt, 5000);
    ASSERT_TRUE(box);
    EXPECT_EQ("Please select exactly one item", ReadMessageBox(box).text);
    PressButton(box, IDOK);
    ASSERT_TRUE(WaitForWindowGone(box, 5000));

    auto at = std::find(hits.begin(), hits.end(), chosen);
    ASSERT_NE(hits.end(), at);
    SendMessageA(list, LB_SETCURSEL, at - hits.begin(), 0);
    ASSERT_TRUE(PressButton(search, IDOK));
    ASSERT_TRUE(WaitForWindowGone(search, 5000));
    EXPECT_EQ(chosen, Text(setup, kExecPath));
    ASSERT_TRUE(PressButton(setup, IDOK));

    ASSERT_TRUE(WaitForWindow(zolt, "zolt", kTimeout));
    const struct {
        const char *key, *value;
    } saved[] = {
        {"ExecPath", chosen.c_str()}, {"Me", ""}, {"PWTimeout", "0"}, {"PWTimeValue", "10"},
        {"ShowPassword", "0"}, {"OnTop", "TRUE"}, {"Sign", "TRUE"}, {"AskDist", "TRUE"},
        {"AskPass", "FALSE"}, {"Dewrap", "FALSE"}, {"Cols", "69"}, {"DistFile", "wlist.txt"},
    };
    // The main window writes its place as it shows: read once the file is quiet.
    auto allSaved = [&]() {
        for (const auto &s : saved)
            if (folder.ReadIni("zolt", s.key, "<missing>") != s.value)
                return false;
        return true;
    };
    EXPECT_TRUE(WaitUntil(allSaved, 5000)) << ReadFileBytes(folder.IniPath());
    EXPECT_EQ("1.6.1.6", folder.ReadIni("ZOLT", "Version"));
}

TEST_F(SetupEndToEnd, ProgramsMarkedAutoExecStartInMenuOrderBeforeTheMainWindow)
{
    folder.WriteIni("zolt", "ExecPath", "C:\\BIN\\PGP.EXE");
    std::string record = folder.File("started.txt");
    for (const char *dir : {"A", "B"})
        ASSERT_TRUE(CreateDirectoryA(folder.File(dir).c_str(), nullptr));

    ASSERT_TRUE(Start()) << zolt.Error();
    HWND main = WaitForWindow(zolt, "zolt", kTimeout);
    ASSERT_TRUE(main);
    PostMessageA(main, WM_COMMAND, kDefinePrograms, 0);
    HWND programs = Dialog("Tool Maintainance - Enter or drag from file manager");
    ASSERT_TRUE(programs);
    const struct {
        const char *name, *folder;
    } entries[] = {{"&Zeta", "A"}, {"&Alpha", "B"}};
    for (const auto &e : entries) {
        SetText(programs, kToolName, e.name);
        SetText(programs, kToolCommand, ProgramFolder() + "\\startrecorder.exe");
        SetText(programs, kToolParameters, record + " " + e.name);
        SetText(programs, kToolDirectory, folder.File(e.folder));
        SendMessageA(GetDlgItem(programs, kToolAutoExec), BM_SETCHECK, BST_CHECKED, 0);
        ASSERT_TRUE(PressButton(programs, kToolAdd));
        ASSERT_TRUE(WaitUntil([&]() { return folder.ReadIni("Apps", e.name) != ""; }, 5000)) << e.name;
    }
    ASSERT_TRUE(PressButton(programs, IDOK));
    ASSERT_TRUE(WaitForWindowGone(programs, 5000));
    zolt.Close();
    EXPECT_FALSE(FileExists(record)) << "nothing starts while they are defined";

    // The next start runs both, in the menu's order, each in its folder, while
    // the main window is still hidden.
    ASSERT_TRUE(Start()) << zolt.Error();
    ASSERT_TRUE(WaitForWindow(zolt, "zolt", kTimeout));
    std::string expected = "&Zeta|" + folder.File("A") + "|hidden\n&Alpha|" + folder.File("B") + "|hidden\n";
    EXPECT_TRUE(WaitUntil([&]() { return ReadFileBytes(record) == expected; }, 10000)) << ReadFileBytes(record);
}

// A new user with a key ring of their own: the program named in the setup (as
// Browse or Search leave it, before OK) lists that ring for "Your Key".
TEST_F(SetupEndToEnd, LookupListsTheRingOfTheProgramJustChosen)
{
    std::string ring = folder.File("ring"), pgp = folder.File("pgp26\\PGP.EXE");
    ASSERT_TRUE(CreateDirectoryA(ring.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(folder.File("pgp26").c_str(), nullptr));
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\pgp.exe").c_str(), pgp.c_str(), FALSE));
    for (const char *who : {"Alice Demo <alice@example.org>", "Bob Demo <bob@example.org>"}) {
        StartOptions make;
        make.program = pgp;
        make.arguments = std::string("+batchmode -kg 1024 -u \"") + who + "\"";
        make.workDir = ring;
        make.environment.Set("PGPPATH", ring);
        make.environment.Set("PGPPASS", "demo");
        Process companion;
        DWORD code = 999;
        ASSERT_TRUE(companion.Start(make));
        ASSERT_TRUE(companion.WaitForExit(120000, &code));
        ASSERT_EQ(0u, code) << who;
    }

    StartOptions options;
    options.environment = folder.Env();
    options.environment.Set("PGPPATH", ring);
    options.workDir = folder.Path();
    ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
    HWND setup = Dialog("Setup for ZOLT");
    ASSERT_TRUE(setup) << DescribeWindows(zolt.Id());
    SetText(setup, kExecPath, pgp);
    PostMessageA(setup, WM_COMMAND, MAKEWPARAM(kLookup, BN_CLICKED), (LPARAM)GetDlgItem(setup, kLookup));

    HWND keys = WaitForWindow(zolt, "#32770", 60000, [&](HWND w) {
        HWND list = GetDlgItem(w, kKeyList);
        return w != setup && list && _stricmp(ClassName(list).c_str(), "ListBox") == 0;
    });
    ASSERT_TRUE(keys) << DescribeWindows(zolt.Id());
    std::vector<std::string> listed = ListItems(GetDlgItem(keys, kKeyList));
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ(0u, listed[0].find("Alice Demo <alice@example.org>\t")) << listed[0];
    EXPECT_EQ(0u, listed[1].find("Bob Demo <bob@example.org>\t")) << listed[1];
    std::string aliceId = listed[0].substr(listed[0].find('\t') + 1);
    EXPECT_EQ(8u, aliceId.size());

    // As a user does: the search field selects the entry it begins.
    SetText(keys, kKeySearch, "Alice");
    ASSERT_TRUE(PressButton(keys, IDOK));
    ASSERT_TRUE(WaitForWindowGone(keys, 5000));
    EXPECT_EQ("0x" + aliceId + " ", Text(setup, kMe));
    ASSERT_TRUE(PressButton(setup, IDOK));
    ASSERT_TRUE(WaitForWindow(zolt, "zolt", kTimeout));
    // OK writes one key after the other, and the main window its size as it shows.
    EXPECT_TRUE(WaitUntil([&]() { return folder.ReadIni("zolt", "ExecPath") == pgp; }, 5000));
    EXPECT_TRUE(WaitUntil([&]() { return folder.ReadIni("zolt", "Me") == "0x" + aliceId; }, 5000))
        << folder.ReadIni("zolt", "Me");
}
