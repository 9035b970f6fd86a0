// zolt-setup.exe installs silently into a fresh folder; ZOLT starts from there and
// the uninstaller takes away what was installed and nothing else.
#include <gtest/gtest.h>

#include <shlobj.h>

#include "driver.h"

using namespace driver;

namespace {

const DWORD kRunTimeout = 60000;

std::string StartMenuFolder()
{
    char programs[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs);
    return std::string(programs) + "\\ZOLT";
}

// Runs a program of the installer with its arguments and waits for it to end.
DWORD RunToEnd(const std::string &program, const std::string &arguments, const WorkFolder &work)
{
    Process process;
    StartOptions options;
    options.program = program;
    options.arguments = arguments;
    options.environment = work.Env();
    options.workDir = work.Path();
    if (!process.Start(options)) {
        ADD_FAILURE() << program << ": " << process.Error();
        return 99;
    }
    DWORD code = 99;
    EXPECT_TRUE(process.WaitForExit(kRunTimeout, &code)) << DescribeWindows(process.Id());
    return code;
}

const char *const kProgramFiles[] = {"zolt.exe", "envrun.exe",   "bridge.exe", "pgp.exe",      "bwcc.dll",
                                     "Winctl.dll", "sendkeys.dll", "zolt.chm",   "uninstall.exe"};

class Installer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ("", ZoltWindowLeftOpen());
        ASSERT_TRUE(FileExists(setup)) << setup;
    }

    // Installs, then uninstalls in place (_? keeps the uninstaller where it is and
    // makes the call wait for it).
    void Install(const std::string &options)
    {
        ASSERT_EQ(0u, RunToEnd(setup, options + "/S /D=" + folder, work));
    }
    void Uninstall()
    {
        ASSERT_EQ(0u, RunToEnd(folder + "\\uninstall.exe", "/S _?=" + folder, work));
    }

    WorkFolder work;
    const std::string setup = ProgramFolder() + "\\zolt-setup.exe";
    const std::string folder = work.File("Programs\\ZOLT");
};

} // namespace

TEST_F(Installer, SilentInstallStartsZoltAndUninstallRemovesIt)
{
    Install("/ZEVINF ");
    for (const char *name : kProgramFiles)
        EXPECT_TRUE(FileExists(folder + "\\" + name)) << name;
    EXPECT_TRUE(FileExists(folder + "\\zevinf.dll"));
    EXPECT_TRUE(FileExists(folder + "\\include\\zevinf.h"));
    EXPECT_EQ(FileExists(ProgramFolder() + "\\memorize.ini"), FileExists(folder + "\\memorize.ini"));
    EXPECT_TRUE(FileExists(StartMenuFolder() + "\\ZOLT.lnk"));
    EXPECT_TRUE(FileExists(StartMenuFolder() + "\\ZOLT Help.lnk"));

    // ZOLT from the installed folder: its libraries load from there, without a box.
    work.WriteIni("zolt", "ExecPath", (folder + "\\pgp.exe").c_str());
    {
        Process zolt;
        StartOptions options;
        options.program = folder + "\\zolt.exe";
        options.environment = work.Env();
        options.workDir = work.Path();
        ASSERT_TRUE(zolt.Start(options)) << zolt.Error();
        HWND main = WaitForWindow(zolt, "zolt", kRunTimeout);
        ASSERT_TRUE(main) << DescribeWindows(zolt.Id());
        // Read once the file is quiet: the window writes its place as it shows.
        EXPECT_TRUE(WaitUntil([&]() { return work.ReadIni("ZOLT", "Version") == "1.6.1.6"; }, 5000));
        // F1 finds the installed help file. Without a window manager the keys go
        // to the window under the pointer.
        RECT r = WindowRect(main);
        ASSERT_TRUE(MouseMove((r.left + r.right) / 2, r.bottom - 8) && FocusWindow(main) && RealKeys("F1"));
        EXPECT_NE(WaitForWindow(zolt, "HH Parent", kRunTimeout,
                                [](HWND w) { return WindowText(w) == "ZOLT Help - ZOLT at a glance"; }),
                  nullptr)
            << DescribeWindows(zolt.Id());
        zolt.Close();
    }

    // The user's own file in the folder stays; everything installed goes.
    ASSERT_TRUE(WriteFileBytes(folder + "\\KEYSERV.INI", "[KeyServ]\r\n"));
    Uninstall();
    for (const char *name : kProgramFiles) {
        if (std::string(name) == "uninstall.exe")   // in place it cannot remove itself
            continue;
        EXPECT_FALSE(FileExists(folder + "\\" + name)) << name;
    }
    EXPECT_FALSE(FileExists(folder + "\\zevinf.dll"));
    EXPECT_FALSE(FileExists(folder + "\\include"));
    EXPECT_TRUE(FileExists(folder + "\\KEYSERV.INI"));
    EXPECT_FALSE(FileExists(StartMenuFolder() + "\\ZOLT.lnk"));
    EXPECT_FALSE(FileExists(StartMenuFolder() + "\\ZOLT Help.lnk"));
}

TEST_F(Installer, LibraryIsAComponentOfItsOwn)
{
    Install("");
    EXPECT_TRUE(FileExists(folder + "\\zolt.exe"));
    EXPECT_FALSE(FileExists(folder + "\\zevinf.dll"));
    EXPECT_FALSE(FileExists(folder + "\\include\\zevinf.h"));
    Uninstall();
    EXPECT_FALSE(FileExists(folder + "\\zolt.exe"));
}
