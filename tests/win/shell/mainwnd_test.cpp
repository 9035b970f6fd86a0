// The main window in this process: modes, commands, status, shutdown query,
// drops, help requests and the clipboard-viewer chain.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <ctime>
#include <thread>
#include <utility>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "exchange/exchange.h"
#include "passphrase/passphrase.h"
#include "harness.h"
#include "resources/resource.h"

namespace {

// One mode command with the pointer (cursor name), mode and help context it must set.
struct ModeCase {
    int command;
    int mode;
    const char *pointer;
    int helpContext;  // -1: unchanged
};

const ModeCase kModeCases[] = {
    {IDM_DECRYPT, ModeDecrypt, "eyesd", 10},
    {IDM_ENCRYPT, ModeEncrypt, "eyese", 9},
    {IDM_SIGN, ModeSign, "signing", 11},
    {IDM_READREPLY, ModeReadReply, "eyesrr", 7},
    {IDM_NEWMESSAGE, ModeNewMessage, "eyesnew", 13},
    {IDM_BROWSE, ModeBrowse, "eyesb", 19},
    {IDM_GETKEY, ModeGetKey, "key", 14},
    {IDM_TESTSIG, ModeTestSignature, "eyestc", 4},
    {IDM_EOENCRYPT, ModeEyesOnlyEncrypt, "eyese", -1},
    {IDM_EODECRYPT, ModeEyesOnlyDecrypt, "eyesd", -1},
};

// Top-level menu items by text: true when enabled.
std::vector<std::pair<std::string, bool>> MenuBarStates(HMENU menu)
{
    std::vector<std::pair<std::string, bool>> states;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char text[80] = "";
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        UINT state = GetMenuState(menu, i, MF_BYPOSITION);
        states.emplace_back(text, !(state & (MF_GRAYED | MF_DISABLED)));
    }
    return states;
}

// Filled by RecordHelp through g_helpRequestHook; for HELP_COMMAND the data is a string pointer,
// as the help test reads it.
std::vector<std::pair<UINT, ULONG_PTR>> g_helpRequests;
void RecordHelp(UINT command, ULONG_PTR data) { g_helpRequests.emplace_back(command, data); }

}  // namespace

TEST_F(MainWindowTest, EveryModeCommandArmsItsPointerStatusCaptureAndHelp)
{
    for (const ModeCase &c : kModeCases) {
        SCOPED_TRACE(c.command);
        // Preset to 77 so a mode that leaves the help context alone (-1 in the table) can be told
        // from one that sets it.
        g_main.HelpContext = 77;
        Command(c.command);
        HCURSOR expected = PointerNamed(c.pointer);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(g_main.OperationMode, c.mode);
        EXPECT_EQ(g_main.ModeCursor, expected);
        EXPECT_EQ(GetCursor(), expected);
        EXPECT_STREQ(g_main.StatusText, "Looking for Text");
        // The main window captures the mouse so the next click picks the target window.
        EXPECT_EQ(GetCapture(), window);
        EXPECT_EQ(g_main.HelpContext, c.helpContext < 0 ? 77 : c.helpContext);
        // Pointing: everything but Help is locked.
        for (const auto &item : MenuBarStates(GetMenu(window)))
            EXPECT_EQ(item.second, item.first.find("Help") != std::string::npos) << item.first;
    }
}

TEST_F(MainWindowTest, ModeCommandWhilePointingReplacesModeAndPointerAtOnce)
{
    Command(IDM_ENCRYPT);
    ASSERT_EQ(g_main.OperationMode, ModeEncrypt);
    // A second mode command while pointing switches mode and cursor at once, with no return to
    // idle in between.
    Command(IDM_SIGN);
    EXPECT_EQ(g_main.OperationMode, ModeSign);
    EXPECT_EQ(GetCursor(), PointerNamed("signing"));
    EXPECT_STREQ(g_main.StatusText, "Looking for Text");
    EXPECT_EQ(GetCapture(), window);
}

TEST_F(MainWindowTest, GetKeyLowersTheCancelFlag)
{
    OperationCancelled = true;
    Command(IDM_GETKEY);
    EXPECT_FALSE(OperationCancelled);
    EXPECT_EQ(g_main.OperationMode, ModeGetKey);
}

TEST_F(MainWindowTest, CommandsFromAControlWindowAreIgnored)
{
    // Commands whose lParam names a child control are control notifications and must not start a
    // mode.
    HWND child = CreateWindowA("BUTTON", "x", WS_CHILD, 0, 0, 10, 10, window, (HMENU)1002, g_app.instance, nullptr);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_ENCRYPT, BN_CLICKED), (LPARAM)child);
    EXPECT_EQ(g_main.OperationMode, ModeIdle);
    EXPECT_STREQ(g_main.StatusText, "Idle");
    EXPECT_EQ(GetCapture(), nullptr);
}

// The editor window's accelerators reach the main window and must change nothing.
TEST_F(MainWindowTest, EditorAcceleratorsDoNothing)
{
    ASSERT_NE(g_app.accelerators = LoadAcceleratorsA(g_app.instance, "zolt"), nullptr);
    // Ctrl+S and the like are virtual-key accelerators once compiled.
    struct KeyCase {
        WPARAM key;
        BYTE modifier;
    } keys[] = {{'I', VK_MENU},    {'S', VK_CONTROL}, {'P', VK_CONTROL}, {'Z', VK_CONTROL}, {'X', VK_CONTROL},
                {'C', VK_CONTROL}, {'V', VK_CONTROL}, {'F', VK_CONTROL}, {'A', VK_CONTROL}};
    for (const KeyCase &k : keys) {
        SCOPED_TRACE(k.key);
        // Only the modifier's key-down bit (0x80) is set, so TranslateAccelerator sees exactly
        // Ctrl or Alt held.
        BYTE state[256] = {};
        state[k.modifier] = 0x80;
        SetKeyboardState(state);
        bool alt = k.modifier == VK_MENU;
        // Alt combinations arrive as WM_SYSKEYDOWN with the context bit (bit 29) set; both
        // messages use a repeat count of 1.
        MSG msg = {window, alt ? (UINT)WM_SYSKEYDOWN : (UINT)WM_KEYDOWN, k.key, alt ? (1 << 29) | 1 : 1};
        EXPECT_TRUE(TranslateAcceleratorA(window, g_app.accelerators, &msg));
    }
    BYTE none[256] = {};
    SetKeyboardState(none);
    for (int command = 2001; command <= 2018; ++command)
        Command(command, 1);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(g_main.OperationMode, ModeIdle);
    EXPECT_STREQ(g_main.StatusText, "Idle");
    // HelpContext is checked against 0, so these commands must not set it.
    EXPECT_EQ(g_main.HelpContext, 0);
    for (const auto &item : MenuBarStates(GetMenu(window)))
        EXPECT_TRUE(item.second) << item.first;
}

TEST_F(MainWindowTest, HelpOnUsesContextZeroFirstAndTwoAfterAnOperation)
{
    g_helpRequests.clear();
    g_helpRequestHook = RecordHelp;
    Command(IDM_HELPON);
    Command(IDM_ENCRYPT);
    ReturnToIdle(window);
    Command(IDM_HELPON);
    using R = std::pair<UINT, ULONG_PTR>;
    // Help On uses context 0 before any operation and 2 once ReturnToIdle has run (the value
    // checked in ReturnToIdleEndsTheOperation).
    EXPECT_EQ(g_helpRequests, (std::vector<R>{{HELP_CONTEXT, 0}, {HELP_CONTEXT, 2}}));
}

TEST_F(MainWindowTest, HelpCommandsAskTheHelpEngine)
{
    g_helpRequests.clear();
    g_helpRequestHook = RecordHelp;
    Command(IDM_HELPCONTENTS);
    Command(IDM_HELPSEARCH);
    Command(IDM_HELPONHELP);
    Command(IDM_ED_HELPONHELP);
    // Four commands yield five requests, so one of them makes two calls; only the resulting
    // sequence is checked.
    ASSERT_EQ(g_helpRequests.size(), 5u);
    EXPECT_EQ(g_helpRequests[0].first, (UINT)HELP_CONTENTS);
    EXPECT_EQ(g_helpRequests[1].first, (UINT)HELP_CONTENTS);
    EXPECT_EQ(g_helpRequests[2].first, (UINT)HELP_COMMAND);
    EXPECT_STREQ((const char *)g_helpRequests[2].second, "Search()");
    EXPECT_EQ(g_helpRequests[3].first, (UINT)HELP_HELPONHELP);
    EXPECT_EQ(g_helpRequests[4].first, (UINT)HELP_HELPONHELP);
}

TEST_F(MainWindowTest, ClearPassphraseForgetsItGraysItsItemAndSaysSo)
{
    ASSERT_TRUE(TakeCachedPassphrase("open sesame"));
    EnableMenuItem(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND | MF_ENABLED);
    BoxWatcher watcher(IDOK);
    Command(IDM_CLEARPASS);
    BoxInfo box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_EQ(box.text, "Passphrase has been cleared");
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.icon, SystemIcon(IDI_EXCLAMATION));
    EXPECT_TRUE(GetMenuState(g_app.menuBar, IDM_CLEARPASS, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ("", CachedPassphrase());
}

TEST_F(MainWindowTest, ShutdownQueryAsksOnlyWhileAReplyOrNewMessageIsPending)
{
    const char *question = "You have an outstanding message in ZOLT\nDo you really want to shut down Windows?";
    for (int mode : {ModeReadReply, ModeNewMessage}) {
        for (int answer : {IDNO, IDYES}) {
            // mode*10 + answer keeps each trace distinct, since both answers are below 10.
            SCOPED_TRACE(mode * 10 + answer);
            g_main.OperationMode = mode;
            BoxWatcher watcher(answer);
            LRESULT result = SendMessageA(window, WM_QUERYENDSESSION, 0, 0);
            BoxInfo box = watcher.Result();
            ASSERT_TRUE(box.found);
            EXPECT_EQ(box.text, question);
            EXPECT_EQ(box.caption, "OOPS!");
            EXPECT_EQ(box.icon, nullptr);
            EXPECT_EQ(box.defaultButton, IDNO);
            // Only YES returns nonzero, which lets the session end; the box defaults to NO.
            EXPECT_EQ(result != 0, answer == IDYES);
        }
    }
    for (int mode : {ModeIdle, ModeEncrypt, ModeBrowse}) {
        g_main.OperationMode = mode;
        BoxWatcher watcher(IDNO);
        EXPECT_NE(SendMessageA(window, WM_QUERYENDSESSION, 0, 0), 0);
        // Stopped before reading, since no box is expected and waiting for one would only run out
        // the timeout.
        watcher.Stop();
        EXPECT_FALSE(watcher.Result().found) << mode;
    }
}

TEST_F(MainWindowTest, LookingAndIdleBringTheirStates)
{
    ShowWindow(window, SW_SHOWNOACTIVATE);  // a hidden window has nothing to repaint
    BeginLooking(window);
    EXPECT_EQ(GetCapture(), window);
    g_main.OperationBusy = true;
    EnterIdleState(window);
    EXPECT_STREQ(g_main.StatusText, "Idle");
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(g_main.OperationBusy);
    for (const auto &item : MenuBarStates(GetMenu(window)))
        EXPECT_TRUE(item.second) << item.first;

    // Any other status only displays: the help context and the mode stay.
    struct {
        int number;
        const char *text;
    } cases[] = {{IDS_REPLYING, "Replying to a Message"},
                 {IDS_BROWSING, "Decrypting for Browse"},
                 {IDS_NEWMESSAGE, "Creating a new message (CAPTURE MODE)"},
                 {IDS_ENCRYPTING, "Encrypting"},
                 {IDS_NOSIGNATURE, "No signature was found"}};
    for (const auto &c : cases) {
        g_main.OperationMode = ModeEncrypt;
        g_main.HelpContext = 13;
        // The update region is emptied first, so GetUpdateRect below proves SetStatus itself asked
        // for a repaint.
        ValidateRect(window, nullptr);
        SetStatus(window, c.number);
        EXPECT_STREQ(g_main.StatusText, c.text);
        EXPECT_EQ(g_main.HelpContext, 13) << c.number;
        EXPECT_EQ(g_main.OperationMode, ModeEncrypt);
        EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE)) << "repaint asked for " << c.number;
    }
}

TEST_F(MainWindowTest, ReturnToIdleEndsTheOperation)
{
    HWND other = CreateWindowA("EDIT", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                               g_app.instance, nullptr);
    Command(IDM_ENCRYPT);
    g_main.OperationBusy = true;
    // A visible window of our own, so the focus check can see ReturnToIdle give focus back to the
    // target.
    g_main.TargetWindow = other;
    // Zeroed so the check below proves the activity time was refreshed; the 5 s slack covers clock
    // ticks during the test.
    g_app.LastActivityTime = 0;
    ReturnToIdle(window);
    EXPECT_EQ(g_main.OperationMode, ModeIdle);
    EXPECT_FALSE(g_main.OperationBusy);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_STREQ(g_main.StatusText, "Idle");
    EXPECT_EQ(g_main.HelpContext, 2);
    EXPECT_GE(g_app.LastActivityTime, time(nullptr) - 5);
    EXPECT_EQ(GetFocus(), other);
    for (const auto &item : MenuBarStates(GetMenu(window)))
        EXPECT_TRUE(item.second) << item.first;
    DestroyWindow(other);
}

// Builds a DROPFILES block with one ANSI path; pFiles is the offset of the list right after the
// header.
static HDROP MakeDrop(POINT point)
{
    // The explicit \0 plus the literal's own terminator gives the double null that ends the file
    // list.
    const char files[] = "C:\\nowhere\\a.txt\0";
    // GHND zero-fills, so fWide is 0 (ANSI) and the extra byte is zero too.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + sizeof files + 1);
    DROPFILES *drop = (DROPFILES *)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    std::memcpy(drop + 1, files, sizeof files);
    GlobalUnlock(memory);
    return (HDROP)memory;
}

// What a zone does with a drop is the zones' own; the main window releases the
// drop data and notes the activity wherever the files land.
TEST_F(MainWindowTest, DropsAreReleasedAndNoted)
{
    HDROP drop = MakeDrop(POINT{300, 300});
    g_app.LastActivityTime = 0;
    SendMessageA(window, WM_DROPFILES, (WPARAM)drop, 0);
    // GlobalSize returns 0 once the handle has been freed, showing the window finished the drop.
    EXPECT_EQ(GlobalSize(drop), 0u) << "drop data released";
    EXPECT_GE(g_app.LastActivityTime, time(nullptr) - 5);
}

TEST_F(MainWindowTest, MoveAndSizeAreWrittenUnlessMinimized)
{
    MoveWindow(window, 12, 34, 300, 90, TRUE);
    EXPECT_EQ(IniValue("Left"), "12");
    EXPECT_EQ(IniValue("Top"), "34");
    EXPECT_EQ(IniValue("Width"), "300");
    EXPECT_EQ(IniValue("Height"), "90");
    // Minimizing moves the window, but the saved position and size must keep the values from the
    // last normal move.
    ShowWindow(window, SW_MINIMIZE);
    EXPECT_EQ(IniValue("Left"), "12");
    EXPECT_EQ(IniValue("Width"), "300");
}

TEST_F(MainWindowTest, DestroyQuitsLeavesTheChainAndClosesHelp)
{
    g_helpRequests.clear();
    g_helpRequestHook = RecordHelp;
    EXPECT_EQ(GetClipboardViewer(), window);
    DestroyWindow(window);
    // After destruction the main window is no longer first in the clipboard-viewer chain.
    EXPECT_NE(GetClipboardViewer(), window);
    ASSERT_EQ(g_helpRequests.size(), 1u);
    EXPECT_EQ(g_helpRequests[0].first, (UINT)HELP_QUIT);
    MSG msg;
    // The quit message is posted, so it waits in this thread's queue with exit code 0.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

// A clipboard viewer of the test's own: counts changes and passes them on.
namespace {
// next is the window each change is passed on to, as every chain member must do.
struct Viewer {
    HWND window = nullptr;
    HWND next = nullptr;
    int changes = 0;
};
// Two viewers, each finding its slot through the index stored in GWLP_USERDATA.
Viewer g_viewers[2];

LRESULT CALLBACK ViewerProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    Viewer &v = g_viewers[GetWindowLongPtrA(w, GWLP_USERDATA)];
    switch (message) {
    case WM_DRAWCLIPBOARD:
        ++v.changes;
        if (v.next)
            SendMessageA(v.next, message, wParam, lParam);
        return 0;
    case WM_CHANGECBCHAIN:
        // When the leaving window is our successor, its successor becomes ours; otherwise the
        // notice goes on down the chain.
        if ((HWND)wParam == v.next)
            v.next = (HWND)lParam;
        else if (v.next)
            SendMessageA(v.next, message, wParam, lParam);
        return 0;
    }
    return DefWindowProcA(w, message, wParam, lParam);
}

void MakeViewer(int index)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ViewerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MainWndTestViewer";
    RegisterClassA(&wc);
    Viewer &v = g_viewers[index];
    // Reset so counts and links from an earlier test do not carry over.
    v = Viewer();
    v.window = CreateWindowA("MainWndTestViewer", "", 0, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(v.window, GWLP_USERDATA, index);
}

void JoinViewer(int index)
{
    MakeViewer(index);
    // SetClipboardViewer returns the previous first viewer, which becomes this viewer's successor.
    g_viewers[index].next = SetClipboardViewer(g_viewers[index].window);
}

void ChangeClipboard(const char *text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::strcpy((char *)GlobalLock(memory), text);
    GlobalUnlock(memory);
    // After SetClipboardData the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}
}  // namespace

TEST_F(MainWindowTest, ClipboardViewersBeforeAndAfterKeepSeeingChanges)
{
    // The window of the fixture joined first; start again with a viewer before it.
    DestroyWindow(window);
    JoinViewer(0);
    window = CreateMainWindow(g_app.instance);
    ASSERT_EQ(g_main.nextViewer, g_viewers[0].window);
    JoinViewer(1);
    // The chain now runs viewer 1, then the main window, then viewer 0.
    ASSERT_EQ(g_viewers[1].next, window);
    Pump();

    int before0 = g_viewers[0].changes, before1 = g_viewers[1].changes;
    ChangeClipboard("one");
    EXPECT_TRUE(WaitFor([&] { return g_viewers[0].changes > before0 && g_viewers[1].changes > before1; }));

    DestroyWindow(window);
    // The main window's leaving must reach viewer 1, which then links straight to viewer 0.
    EXPECT_EQ(g_viewers[1].next, g_viewers[0].window) << "the chain closed over the main window";
    before0 = g_viewers[0].changes, before1 = g_viewers[1].changes;
    ChangeClipboard("two");
    EXPECT_TRUE(WaitFor([&] { return g_viewers[0].changes > before0 && g_viewers[1].changes > before1; }));

    // Viewers are removed head first, each handing over its current successor.
    ChangeClipboardChain(g_viewers[1].window, g_viewers[1].next);
    ChangeClipboardChain(g_viewers[0].window, g_viewers[0].next);
    DestroyWindow(g_viewers[1].window);
    DestroyWindow(g_viewers[0].window);
}

TEST_F(MainWindowTest, ChainChangesAreFollowedOrPassedOn)
{
    MakeViewer(0);
    // An arbitrary handle value; in the steps traced below it is never sent a message.
    HWND stranger = (HWND)(ULONG_PTR)0x4321;
    g_main.nextViewer = g_viewers[0].window;
    g_viewers[0].next = stranger;
    // Not about our next viewer: passed on unchanged, and our next stays.
    SendMessageA(window, WM_CHANGECBCHAIN, (WPARAM)stranger, (LPARAM)nullptr);
    // The main window passed the notice to viewer 0, whose next equals the leaving window, so it
    // took lParam (null) as its successor.
    EXPECT_EQ(g_viewers[0].next, nullptr);
    EXPECT_EQ(g_main.nextViewer, g_viewers[0].window);
    // Our next viewer leaves: we follow to its successor.
    SendMessageA(window, WM_CHANGECBCHAIN, (WPARAM)g_viewers[0].window, (LPARAM)stranger);
    EXPECT_EQ(g_main.nextViewer, stranger);
    g_main.nextViewer = nullptr;
    DestroyWindow(g_viewers[0].window);
}

// The picture sits in the bottom-right corner while a target is looked for, and
// only then.
TEST_F(MainWindowTest, StatusPictureShowsWhileLookingForText)
{
    // Topmost and sized so nothing covers the corner that GetPixel reads.
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 400, 120, SWP_SHOWWINDOW);
    RECT client;
    GetClientRect(window, &client);
    const COLORREF pictureFace = RGB(0, 128, 128);  // the picture's background, away from the eyes
    // Forces a paint, then reads one pixel just inside the area that starts 40 pixels left and 16
    // up from the client's bottom-right corner.
    auto cornerPixel = [&] {
        UpdateWindow(window);
        HDC dc = GetDC(window);
        COLORREF pixel = GetPixel(dc, client.right - 40 + 1, client.bottom - 16 + 1);
        ReleaseDC(window, dc);
        return pixel;
    };
    EXPECT_NE(cornerPixel(), pictureFace);
    Command(IDM_ENCRYPT);
    EXPECT_EQ(cornerPixel(), pictureFace);
    ReturnToIdle(window);
    EXPECT_NE(cornerPixel(), pictureFace);
}

// Presses a button of the dialog with this caption once it shows (bounded).
static std::thread PressInDialog(const char *caption, int button)
{
    return std::thread([caption, button] {
        HWND dialog = nullptr;
        WaitFor([&] { return (dialog = FindWindowA("#32770", caption)) != nullptr && IsWindowVisible(dialog); });
        if (dialog)
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, button));
    });
}

// The conventional commands ask for their passphrase first: OK (two empty fields
// agree) enters the mode, Cancel leaves the main window idle.
TEST_F(MainWindowTest, ConventionalModesEnterAfterTheirPassphraseDialog)
{
    struct {
        int command, mode;
        const char *pointer, *caption;
    } cases[] = {{IDM_CONVENCRYPT, ModeConvEncrypt, "eyese", "Conventional Encryption Passphrase Entry"},
                 {IDM_CONVDECRYPT, ModeConvDecrypt, "eyesd", "Conventional Decryption Passphrase Entry"}};
    for (const auto &c : cases) {
        // The thread is started before the command, because Command blocks in the passphrase
        // dialog until it is pressed.
        std::thread cancel = PressInDialog(c.caption, IDCANCEL);
        Command(c.command);
        cancel.join();
        EXPECT_TRUE(OperationCancelled);
        EXPECT_EQ(g_main.OperationMode, ModeIdle);
        EXPECT_NE(GetCapture(), window);

        // Set to 55 to show that entering a conventional mode leaves the help context as it was.
        g_main.HelpContext = 55;
        std::thread ok = PressInDialog(c.caption, IDOK);
        Command(c.command);
        ok.join();
        EXPECT_FALSE(OperationCancelled);
        EXPECT_EQ(g_main.OperationMode, c.mode);
        EXPECT_EQ(GetCursor(), PointerNamed(c.pointer));
        EXPECT_EQ(g_main.HelpContext, 55);
        EXPECT_EQ(GetCapture(), window);
        ReturnToIdle(window);
    }
}

// Running the creation steps again keeps one place in the chain.
TEST_F(MainWindowTest, ReinitializingKeepsOnePlaceInTheClipboardChain)
{
    HWND before = g_main.nextViewer;
    // WM_REINITIALIZE reruns the creation steps and returns 1; the main window must stay first in
    // the chain and must not link to itself.
    EXPECT_EQ(SendMessageA(window, WM_REINITIALIZE, 0, 0), 1);
    EXPECT_EQ(g_main.nextViewer, before);
    EXPECT_NE(g_main.nextViewer, window);
    EXPECT_EQ(GetClipboardViewer(), window);
}
