// The start-up and the settings file as a user meets them: the real zolt.exe,
// started with its own environment, folder and settings file.
#include <gtest/gtest.h>

#include <cstring>

#include "driver.h"
#include "zolt_session.h"

using namespace driver;

namespace {

// Starting can take a while; once a box is answered, the program is expected to end within the
// shorter exit timeout.
const DWORD kStartTimeout = 20000;
const DWORD kExitTimeout = 10000;

// Both texts are compared whole against the boxes' text, so a single changed character fails the
// test.
const char kNoTemp[] = "You must define your work directory through the TEMP environment variable";
const char kBadComspec[] = "Your COMSPEC environment variable seems to be incorrect, please check it";

// A FILETIME is split into two 32-bit halves, so both must match; an unchanged time shows the file
// was not rewritten, even by a write of identical bytes.
bool SameTime(const FILETIME &a, const FILETIME &b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The fixture keeps boxesSeen and dialogsSeen over all its waits; tests check that boxesSeen
// stayed empty to prove that no unexpected box appeared.
class StartupEndToEnd : public ZoltTest {
protected:
    // Starts zolt.exe and waits for its main window. Message boxes on the way are
    // read, answered with their first button and noted; a dialog that stays (the
    // first-run setup) is cancelled and noted by its title.
    HWND StartAndWaitForMainWindow(Process &process, const StartOptions &options)
    {
        // A failed start is recorded as a non-fatal failure and nullptr is returned, so the
        // caller's ASSERT on the window stops the test.
        if (!process.Start(options)) {
            ADD_FAILURE() << process.Error();
            return nullptr;
        }
        return WaitForMainWindow(process);
    }

    // Polls every 50 ms for up to kStartTimeout until a window of class "zolt" appears, answering
    // boxes and dialogs along the way; it returns nullptr if the process ends first or time runs
    // out.
    HWND WaitForMainWindow(Process &process)
    {
        HWND main = nullptr;
        HWND lingering = nullptr;
        // Only one lingering dialog is tracked at a time; a different dialog restarts the count.
        // Unsigned tick subtraction still gives the right difference when GetTickCount wraps
        // around.
        DWORD lingeringSince = 0;
        WaitUntil(
            [&]() {
                for (HWND window : TopLevelWindows(process.Id())) {
                    std::string cls = ClassName(window);
                    if (cls == "zolt") {
                        main = window;
                        return true;
                    }
                    // Message boxes and dialogs both have class "#32770", so any other class is
                    // ignored here.
                    if (cls != "#32770")
                        continue;
                    if (IsMessageBox(window)) {
                        MessageBoxInfo box = ReadMessageBox(window, 500);
                        boxesSeen.push_back(box.caption + ": " + box.text);
                        // OK is tried first; the || stops there when OK exists, and Cancel is
                        // pressed only in a box without OK.
                        PressButton(window, IDOK) || PressButton(window, IDCANCEL);
                        // Waiting for the box to close keeps the next poll from reading and noting
                        // the same box twice.
                        WaitForWindowGone(window, 5000);
                    } else if (window != lingering) {
                        lingering = window;
                        lingeringSince = GetTickCount();
                    } else if (GetTickCount() - lingeringSince > 3000) {
                        dialogsSeen.push_back(WindowText(window));
                        // A dialog without a Cancel button still gets IDCANCEL, posted as a
                        // command.
                        PressButton(window, IDCANCEL) ||
                            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
                        WaitForWindowGone(window, 5000);
                    }
                }
                // If the process ends, the wait stops early with main still nullptr instead of
                // running until the timeout.
                return !process.Running();
            },
            kStartTimeout, 50);
        EXPECT_TRUE(main) << "no main window; boxes seen: " << boxesSeen.size();
        return main;
    }

    // The main window writes its place as it shows, rewriting the file: a read at
    // that moment finds nothing, so the version is read once the file is quiet.
    bool VersionWritten(const WorkFolder &folder)
    {
        return WaitUntil([&]() { return folder.ReadIni("ZOLT", "Version") == "1.6.1.6"; }, 5000);
    }

    // Each entry reads "caption: text". The tests stream front() only after EXPECT_TRUE(empty),
    // and gtest evaluates that stream only on failure, when the vector is not empty.
    std::vector<std::string> boxesSeen;
    std::vector<std::string> dialogsSeen;
};

// ---------------------------------------------------------------- environment checks

TEST_F(StartupEndToEnd, MissingOrEmptyTempStopsWithString20)
{
    // The unset and the empty TEMP must both lead to the same box and an immediate end.
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "TEMP empty" : "TEMP unset");
        WorkFolder folder;
        SeedSettings(folder);
        // The settings bytes are captured before the start; if they are equal after the exit,
        // nothing was written.
        std::string before = ReadFileBytes(folder.IniPath());
        StartOptions options = Options(folder);
        // TEMP is removed first; for the empty case it is then added back with no value.
        options.environment.Unset("TEMP");
        if (empty)
            options.environment.Set("TEMP", "");
        Process process;
        ASSERT_TRUE(process.Start(options)) << process.Error();
        HWND box = WaitForMessageBox(process, kStartTimeout);
        ASSERT_TRUE(box) << DescribeWindows(process.Id());
        MessageBoxInfo info = ReadMessageBox(box);
        EXPECT_EQ(kNoTemp, info.text);
        EXPECT_EQ("Error", info.caption);  // no caption of its own: the system's default
        EXPECT_STREQ("stop", IconName(info.icon));
        EXPECT_EQ(std::vector<std::string>{"OK"}, info.buttons);
        // A zero timeout checks only the present moment: while the box is up, no main window
        // exists yet.
        EXPECT_EQ(nullptr, WaitForWindow(process, "zolt", 0));

        ASSERT_TRUE(PressButton(box, IDOK));
        EXPECT_TRUE(process.WaitForExit(kExitTimeout)) << "the program should end at once";
        EXPECT_TRUE(TopLevelWindows(process.Id()).empty());
        // It ended before it read or wrote a setting.
        EXPECT_EQ(before, ReadFileBytes(folder.IniPath()));
    }
}

TEST_F(StartupEndToEnd, BadComspecStopsWithString21)
{
    // COMSPEC either names a file that does not exist in the work folder or is removed from the
    // environment.
    const char *cases[] = {"missing file", "unset"};
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        WorkFolder folder;
        SeedSettings(folder);
        std::string before = ReadFileBytes(folder.IniPath());
        StartOptions options = Options(folder);
        if (std::strcmp(c, "unset") == 0)
            options.environment.Unset("COMSPEC");
        else
            options.environment.Set("COMSPEC", folder.File("no-such-shell.exe"));
        Process process;
        ASSERT_TRUE(process.Start(options)) << process.Error();
        HWND box = WaitForMessageBox(process, kStartTimeout);
        ASSERT_TRUE(box) << DescribeWindows(process.Id());
        MessageBoxInfo info = ReadMessageBox(box);
        EXPECT_EQ(kBadComspec, info.text);
        EXPECT_EQ("Error", info.caption);
        EXPECT_STREQ("stop", IconName(info.icon));

        ASSERT_TRUE(PressButton(box, IDOK));
        EXPECT_TRUE(process.WaitForExit(kExitTimeout));
        EXPECT_EQ(before, ReadFileBytes(folder.IniPath()));
    }
}

TEST_F(StartupEndToEnd, MissingLibrariesAreReportedAndTheStartGoesOn)
{
    // zolt.exe alone in a folder: none of the three libraries can be found.
    std::string alone = folder.File("alone");
    // Only zolt.exe is copied into the new folder, so no library is found beside it.
    ASSERT_TRUE(CreateDirectoryA(alone.c_str(), nullptr));
    ASSERT_TRUE(CopyFileA(ZoltPath().c_str(), (alone + "\\zolt.exe").c_str(), FALSE));
    SeedSettings(folder);
    StartOptions options = Options(folder);
    options.program = alone + "\\zolt.exe";
    ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
    // The three boxes must come in this order; each pass waits for the next box only after the
    // previous one has closed.
    for (const char *text : {"Unable to load Borland Controls", "Unable to load WinControl Library",
                             "Unable to load sendkeys.dll"}) {
        HWND box = WaitForMessageBox(zolt, kStartTimeout);
        ASSERT_TRUE(box) << text << "\n" << DescribeWindows(zolt.Id());
        MessageBoxInfo info = ReadMessageBox(box);
        EXPECT_EQ(text, info.text);
        EXPECT_EQ("System Error", info.caption);
        EXPECT_STREQ("stop", IconName(info.icon));
        // The box has no owner because it comes up before any main window exists.
        EXPECT_EQ(nullptr, GetWindow(box, GW_OWNER));
        ASSERT_TRUE(PressButton(box, IDOK));
        ASSERT_TRUE(WaitForWindowGone(box, 5000));
    }
    EXPECT_TRUE(WaitForMainWindow(zolt));
    // The three expected boxes were answered above; any further box would have been noted by
    // WaitForMainWindow.
    EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
    EXPECT_TRUE(VersionWritten(folder)) << ReadFileBytes(folder.IniPath());
}

// ---------------------------------------------------------------- single copy

TEST_F(StartupEndToEnd, SecondStartRaisesTheFirstAndTouchesNothing)
{
    SeedSettings(folder);
    HWND first = StartAndWaitForMainWindow(zolt, Options(folder));
    ASSERT_TRUE(first);

    // Another program takes the foreground, as the user's mailer would.
    Process other;
    StartOptions otherOptions;
    otherOptions.program = ProgramFolder() + "\\driver_probe.exe";
    otherOptions.arguments = "window";
    ASSERT_TRUE(other.Start(otherOptions)) << other.Error();
    HWND otherWindow = WaitForWindow(other, "DriverProbe", kStartTimeout);
    ASSERT_TRUE(otherWindow);
    ASSERT_TRUE(FocusWindow(otherWindow));

    // keytrace.txt is created only now, after the first copy has started, so it survives unless
    // the second copy acts on -S.
    WriteFileBytes(folder.File("keytrace.txt"), "trace");
    std::string iniBefore = ReadFileBytes(folder.IniPath());
    FILETIME timeBefore = FileWriteTime(folder.IniPath());
    ASSERT_FALSE(iniBefore.empty());

    Process second;
    ASSERT_TRUE(second.Start(Options(folder, "-S"))) << second.Error();
    DWORD exitCode = 99;
    // exitCode starts at 99 so that a value left unfilled cannot pass as 0.
    ASSERT_TRUE(second.WaitForExit(kExitTimeout, &exitCode)) << DescribeWindows(second.Id());
    EXPECT_EQ(0u, exitCode);
    // The second copy brings the first one to the foreground, away from the probe window.
    EXPECT_TRUE(WaitUntil([&]() { return GetForegroundWindow() == first; }, 5000))
        << "foreground is " << ClassName(GetForegroundWindow());
    EXPECT_TRUE(zolt.Running());

    EXPECT_EQ(iniBefore, ReadFileBytes(folder.IniPath()));
    EXPECT_TRUE(SameTime(timeBefore, FileWriteTime(folder.IniPath())));
    EXPECT_TRUE(FileExists(folder.File("keytrace.txt"))) << "the second copy must not act on -S";
    EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
}

// ---------------------------------------------------------------- command line

TEST_F(StartupEndToEnd, DashSDeletesKeytraceAndNothingElseDoes)
{
    // From the cases, the file is deleted exactly when the command line begins with "-S": "-Sxyz"
    // counts, while lowercase "-s" and a leading blank do not.
    const struct {
        const char *arguments;
        bool deletes;
    } cases[] = {
        {"-S", true}, {"-Sxyz", true}, {"-S -D", true}, {"-D", false}, {"", false}, {"-s", false}, {" -S", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("command line \"") + c.arguments + "\"");
        WorkFolder folder;
        SeedSettings(folder);
        ASSERT_TRUE(WriteFileBytes(folder.File("keytrace.txt"), "recorded keys"));
        Process process;
        HWND main = StartAndWaitForMainWindow(process, Options(folder, c.arguments));
        ASSERT_TRUE(main);
        // A file that should be deleted must be gone, and otherwise it must still be there.
        EXPECT_EQ(!c.deletes, FileExists(folder.File("keytrace.txt")));
        // Each case closes its copy before the next one starts, so each case meets no earlier
        // copy.
        process.Close();
        EXPECT_FALSE(process.Running());
    }
}

TEST_F(StartupEndToEnd, DashSWithoutKeytraceIsNoError)
{
    SeedSettings(folder);
    ASSERT_TRUE(StartAndWaitForMainWindow(zolt, Options(folder, "-S")));
    EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
}

// ---------------------------------------------------------------- ZOLTDEBUG

TEST_F(StartupEndToEnd, ZoltDebugOnlyShowsItsNotice)
{
    // The same start twice, with and without the variable: only the notice differs.
    struct Run {
        // Everything a user could see or find on disk is recorded for each run and then compared.
        std::string ini;
        LONG style = 0, exStyle = 0;
        RECT rect = {};
        std::string title;
    } runs[2];
    // Index 0 is the run without the variable and index 1 the run with ZOLTDEBUG=1.
    for (int withDebug = 0; withDebug < 2; ++withDebug) {
        SCOPED_TRACE(withDebug ? "ZOLTDEBUG=1" : "no ZOLTDEBUG");
        WorkFolder folder;
        SeedSettings(folder);
        StartOptions options = Options(folder);
        if (withDebug)
            options.environment.Set("ZOLTDEBUG", "1");
        Process process;
        ASSERT_TRUE(process.Start(options)) << process.Error();
        if (withDebug) {
            HWND box = WaitForMessageBox(process, kStartTimeout);
            ASSERT_TRUE(box) << DescribeWindows(process.Id());
            MessageBoxInfo info = ReadMessageBox(box);
            EXPECT_EQ("ZOLT Debugging is active", info.text);
            EXPECT_EQ("Debugging", info.caption);
            EXPECT_STREQ("none", IconName(info.icon));
            EXPECT_EQ(std::vector<std::string>{"OK"}, info.buttons);
            ASSERT_TRUE(PressButton(box, IDOK));
            ASSERT_TRUE(WaitForWindowGone(box, 5000));
        }
        HWND main = WaitForMainWindow(process);
        ASSERT_TRUE(main);
        EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
        runs[withDebug].style = Style(main);
        runs[withDebug].exStyle = ExStyle(main);
        runs[withDebug].rect = WindowRect(main);
        runs[withDebug].title = WindowText(main);
        runs[withDebug].ini = ReadFileBytes(folder.IniPath());
        process.Close();
    }
    EXPECT_EQ(runs[0].ini, runs[1].ini);
    EXPECT_EQ(runs[0].style, runs[1].style);
    EXPECT_EQ(runs[0].exStyle, runs[1].exStyle);
    EXPECT_EQ(runs[0].title, runs[1].title);
    EXPECT_TRUE(EqualRect(&runs[0].rect, &runs[1].rect));
}

// An empty value counts as unset: no notice, and no other box either.
TEST_F(StartupEndToEnd, EmptyZoltDebugShowsNoNotice)
{
    SeedSettings(folder);
    StartOptions options = Options(folder);
    options.environment.Set("ZOLTDEBUG", "");
    ASSERT_TRUE(StartAndWaitForMainWindow(zolt, options));
    EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
}

// ---------------------------------------------------------------- settings file

TEST_F(StartupEndToEnd, FirstStartWritesTheVersion)
{
    // Nothing seeds the settings here, so this start finds no file at all.
    ASSERT_FALSE(FileExists(folder.IniPath()));
    ASSERT_TRUE(StartAndWaitForMainWindow(zolt, Options(folder)));
    EXPECT_TRUE(VersionWritten(folder)) << ReadFileBytes(folder.IniPath());
    std::string bytes = ReadFileBytes(folder.IniPath());
    // The raw bytes show the section header written in capitals and the exact key line, beyond
    // what ReadIni reports.
    EXPECT_NE(std::string::npos, bytes.find("[ZOLT]")) << bytes;
    EXPECT_NE(std::string::npos, bytes.find("Version=1.6.1.6")) << bytes;
}

TEST_F(StartupEndToEnd, InstalledInADeepFolderStillReadsItsVersion)
{
    // The program's own path is no user-visible path: it may be longer than 79.
    std::string deep = folder.File("a folder with a rather long name, deeper than eighty characters");
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    // The three libraries are copied too, so no missing-library box interrupts the start.
    for (const char *file : {"zolt.exe", "bwcc.dll", "Winctl.dll", "sendkeys.dll"})
        ASSERT_TRUE(CopyFileA((ProgramFolder() + "\\" + file).c_str(), (deep + "\\" + file).c_str(), FALSE))
            << file;
    // The 9 counts the backslash and "zolt.exe" (1 + 8), so the full program path exceeds 80
    // characters.
    ASSERT_GT(deep.size() + 9, 80u);
    SeedSettings(folder);
    StartOptions options = Options(folder);
    options.program = deep + "\\zolt.exe";
    ASSERT_TRUE(StartAndWaitForMainWindow(zolt, options));
    EXPECT_TRUE(boxesSeen.empty()) << boxesSeen.front();
    EXPECT_TRUE(VersionWritten(folder)) << ReadFileBytes(folder.IniPath());
    zolt.Close();
}

TEST_F(StartupEndToEnd, OnTopMustReadTrueInCapitals)
{
    const struct {
        const char *value;   // nullptr: no key, the default
        bool topmost;
    } cases[] = {{"TRUE", true}, {"true", false}, {"True", false}, {"FALSE", false}, {nullptr, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("OnTop=") + (c.value ? c.value : "(missing)"));
        WorkFolder folder;
        SeedSettings(folder);
        if (c.value)
            folder.WriteIni("zolt", "OnTop", c.value);
        Process process;
        HWND main = StartAndWaitForMainWindow(process, Options(folder));
        ASSERT_TRUE(main);
        // WS_EX_TOPMOST in the extended style shows whether the window was made topmost.
        EXPECT_EQ(c.topmost, (ExStyle(main) & WS_EX_TOPMOST) != 0);
        process.Close();
    }
}

TEST_F(StartupEndToEnd, NegativeLeftSurvivesAMove)
{
    SeedSettings(folder);
    folder.WriteIni("zolt", "Left", "-4");
    folder.WriteIni("zolt", "Top", "10");
    HWND main = StartAndWaitForMainWindow(zolt, Options(folder));
    ASSERT_TRUE(main);
    RECT rect = WindowRect(main);
    EXPECT_EQ(-4, rect.left);
    EXPECT_EQ(10, rect.top);

    // Moved down only: the position is written back, the negative Left with it.
    ASSERT_TRUE(SetWindowPos(main, nullptr, -4, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    // The position is written only once the move is handled, so the new Top is polled for.
    EXPECT_TRUE(WaitUntil([&]() { return folder.ReadIni("zolt", "Top") == "60"; }, 5000))
        << folder.ReadIni("zolt", "Top");
    // The negative Left is written back as it is, and not reset or clipped to zero.
    EXPECT_EQ("-4", folder.ReadIni("zolt", "Left"));
    EXPECT_EQ(-4, WindowRect(main).left);
}

// The Windows directory of the prefix; a test that writes there removes it again.
class WindowsDirectoryIni {
public:
    // zolt.INI is deleted on construction and again on destruction, so the test neither sees nor
    // leaves that file.
    WindowsDirectoryIni()
    {
        char dir[MAX_PATH] = "";
        // The buffer holds MAX_PATH characters; if the call fails, dir stays empty and the path
        // becomes just "\zolt.INI".
        GetWindowsDirectoryA(dir, sizeof dir);
        path = std::string(dir) + "\\zolt.INI";
        DeleteFileA(path.c_str());
    }
    ~WindowsDirectoryIni() { DeleteFileA(path.c_str()); }
    std::string path;
};

TEST_F(StartupEndToEnd, ZoltIniFileKeepsTheWindowsDirectoryUntouched)
{
    WindowsDirectoryIni windowsIni;
    SeedSettings(folder);
    HWND main = StartAndWaitForMainWindow(zolt, Options(folder));
    ASSERT_TRUE(main);
    ASSERT_TRUE(SetWindowPos(main, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_TRUE(WaitUntil([&]() { return folder.ReadIni("zolt", "Top") == "30"; }, 5000));
    zolt.Close();
    // The version is read from the work folder's settings file after the program has closed.
    EXPECT_EQ("1.6.1.6", folder.ReadIni("ZOLT", "Version"));
    EXPECT_FALSE(FileExists(windowsIni.path));

    // Without the variable the same start does use the Windows directory.
    WriteIni(windowsIni.path, "zolt", "ExecPath", "C:\\BIN\\PGP.EXE");
    StartOptions options = Options(folder);
    // Options sets ZOLTINIFILE, as the first half of this test shows; removing it sends the
    // settings to the Windows directory.
    options.environment.Unset("ZOLTINIFILE");
    Process plain;
    ASSERT_TRUE(StartAndWaitForMainWindow(plain, options));
    EXPECT_TRUE(WaitUntil([&]() { return FileExists(windowsIni.path); }, 5000));
    // The version written there proves that this start used the Windows-directory file.
    EXPECT_EQ("1.6.1.6", ReadIni(windowsIni.path, "ZOLT", "Version"));
    plain.Close();
}

} // namespace
