// The driver's own checks, against the probe program.
#include <gtest/gtest.h>

#include "driver.h"

using namespace driver;

namespace {

std::string ProbePath() { return ProgramFolder() + "\\driver_probe.exe"; }

StartOptions ProbeOptions(const std::string &arguments)
{
    StartOptions options;
    options.program = ProbePath();
    options.arguments = arguments;
    return options;
}

} // namespace

TEST(Driver, ReadsMessageBoxesAndRecognisesTheirIcons)
{
    const struct {
        const char *name;
        Icon icon;
    } cases[] = {{"stop", Icon::Stop}, {"exclamation", Icon::Exclamation},
                 {"information", Icon::Information}, {"question", Icon::Question}, {"none", Icon::None}};
    for (const auto &c : cases) {
        Process probe;
        ASSERT_TRUE(probe.Start(ProbeOptions(std::string("box ") + c.name + " \"A & B\" \"Tom said \\\"hi\\\"\"")))
            << probe.Error();
        HWND box = WaitForMessageBox(probe, 10000);
        ASSERT_TRUE(box) << c.name << "\n" << DescribeWindows(probe.Id());
        MessageBoxInfo info = ReadMessageBox(box);
        EXPECT_EQ("A & B", info.caption) << c.name;
        EXPECT_EQ("Tom said \"hi\"", info.text) << c.name;
        EXPECT_STREQ(IconName(c.icon), IconName(info.icon)) << c.name;
        EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), info.buttons) << c.name;

        ASSERT_TRUE(PressButton(box, c.icon == Icon::None ? std::string("Cancel") : std::string("OK")));
        DWORD code = 0;
        ASSERT_TRUE(probe.WaitForExit(10000, &code)) << c.name;
        EXPECT_EQ(c.icon == Icon::None ? (DWORD)IDCANCEL : (DWORD)IDOK, code) << c.name;
    }
}

TEST(Driver, PressingAMissingButtonFails)
{
    Process probe;
    ASSERT_TRUE(probe.Start(ProbeOptions("box none caption text"))) << probe.Error();
    HWND box = WaitForMessageBox(probe, 10000);
    ASSERT_TRUE(box);
    EXPECT_FALSE(PressButton(box, IDYES));
    EXPECT_FALSE(PressButton(box, std::string("Retry")));
    EXPECT_TRUE(probe.Running());
}

TEST(Driver, TypesClicksAndReadsWindows)
{
    Process probe;
    ASSERT_TRUE(probe.Start(ProbeOptions("window"))) << probe.Error();
    HWND window = WaitForWindow(probe, "DriverProbe", 10000);
    ASSERT_TRUE(window) << DescribeWindows(probe.Id());
    EXPECT_EQ("probe", WindowText(window));
    EXPECT_TRUE(Style(window) & WS_CAPTION);
    RECT rect = WindowRect(window);
    EXPECT_EQ(400, rect.right - rect.left);
    EXPECT_EQ(300, rect.bottom - rect.top);

    HWND edit = GetDlgItem(window, 100);
    ASSERT_TRUE(edit);
    ASSERT_TRUE(TypeTextInto(edit, "Hello, \"World\" & more"));
    EXPECT_TRUE(WaitUntil([&]() { return WindowText(edit) == "Hello, \"World\" & more"; }, 5000))
        << WindowText(edit);

    ASSERT_TRUE(PressKeyIn(window, VK_F5, {VK_CONTROL}));
    EXPECT_TRUE(WaitUntil([&]() { return WindowText(window) == "key 116 ctrl"; }, 5000)) << WindowText(window);

    POINT client = {250, 150};
    ClientToScreen(window, &client);
    ASSERT_TRUE(MouseClick(client.x, client.y));
    EXPECT_TRUE(WaitUntil([&]() { return WindowText(window) == "left 250,150"; }, 5000)) << WindowText(window);

    probe.Close();
    EXPECT_FALSE(probe.Running());
}

TEST(Driver, MovesClicksAndNamesThePointerOfAProgramHoldingTheCapture)
{
    Process probe;
    ASSERT_TRUE(probe.Start(ProbeOptions("capture"))) << probe.Error();
    HWND window = WaitForWindow(probe, "DriverProbe", 10000);
    ASSERT_TRUE(window) << DescribeWindows(probe.Id());
    const std::vector<std::string> pointers = {"#32512", "#32514", "#32515"};   // arrow, hourglass, cross

    const struct {
        int x;
        const char *pointer;
    } moves[] = {{200, "#32515"}, {900, "#32514"}, {220, "#32515"}};
    for (const auto &m : moves) {
        ASSERT_TRUE(MouseMove(m.x, 300));
        std::string moved = "move " + std::to_string(m.x) + ",300";
        ASSERT_TRUE(WaitUntil([&]() { return WindowText(window) == moved; }, 5000)) << WindowText(window);
        EXPECT_EQ(m.pointer, PointerName(window, pointers)) << m.x;
    }
    EXPECT_EQ("", PointerName(window, {"#32512"}));

    for (Button button : {Button::Right, Button::Left}) {
        POINT at = {700, 320};
        ASSERT_TRUE(MouseClick(at.x, at.y, button));
        ScreenToClient(window, &at);
        std::string released = std::string(button == Button::Left ? "left " : "right ") + std::to_string(at.x) +
                               "," + std::to_string(at.y);
        EXPECT_TRUE(WaitUntil([&]() { return WindowText(window) == released; }, 5000)) << WindowText(window);
    }
}

TEST(Driver, EnvironmentBlockAndWorkFolder)
{
    Environment env = Environment::Empty();
    env.Set("b", "2");
    env.Set("A", "1");
    env.Set("B", "3");  // names ignore case: the later spelling wins
    env.Set("EMPTY", "");
    EXPECT_EQ(std::string("A=1\0B=3\0EMPTY=\0\0", 16), env.Block());
    EXPECT_EQ(std::string("\0\0", 2), Environment::Empty().Block());

    std::string path;
    {
        WorkFolder work;
        path = work.Path();
        EXPECT_TRUE(FileExists(work.TempDir()));
        EXPECT_LT(work.IniPath().size(), 80u);
        work.WriteIni("ZOLT", "Version", "x");
        EXPECT_EQ("x", work.ReadIni("zolt", "version"));
        Environment child = work.Env();
        EXPECT_EQ(work.IniPath(), child.Get("zoltinifile"));
        EXPECT_EQ(work.TempDir(), child.Get("TEMP"));
        EXPECT_TRUE(FileExists(child.Get("COMSPEC")));
        EXPECT_FALSE(child.Has("ZOLTDEBUG"));
    }
    EXPECT_FALSE(FileExists(path));
}
