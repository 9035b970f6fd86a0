// The key list (700) and the passphrase dialogs (400, 2100, 2200) in this process,
// with the pgp companion listing a two-key ring through the real runner.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "driver.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
#include "resource.h"
#include "windows/output_windows.h"

namespace {

// Upper bound, in milliseconds, that every wait in these tests passes: for a dialog to appear, a
// window to go, a condition to hold or the companion process to exit.
const DWORD kBoundMs = 30000;
// Folder of the fixture rings and keys, taken from a build-time macro; Fixture puts "Z:" in front
// of it.
const char *const Fixtures = KEYS_WIN_FIXTURES;

// Counts key listings so tests can tell a listing run from one served by the recip.tab cache;
// atomic because the actor thread and the opening thread both run while it changes.
std::atomic<int> g_listings{0};
// Installed as g_keyListingRun in SetUp: it counts the call, then hands everything unchanged to
// the real RunPgp and returns its result.
int CountingRun(const char *argumentText, const char *passphrase, HWND owner, RunType runType)
{
    ++g_listings;
    return RunPgp(argumentText, passphrase, owner, runType);
}

void SetVariable(const std::string &name, const std::string &value)
{
    // Changes this process's environment, which the PGP runs started from here are expected to
    // see.
    _putenv_s(name.c_str(), value.c_str());
}

std::string Fixture(const char *name)
{
    return std::string("Z:") + Fixtures + name;
}

// Search state for EnumThreadWindows: the thread to look in, the test a window must pass, and the
// first window that passed.
struct DialogOfThread {
    DWORD thread;
    std::function<bool(HWND)> wanted;
    HWND found = nullptr;
};

// Enumeration callback: only visible windows of the standard dialog class "#32770" that pass
// `wanted` count, and returning FALSE stops the enumeration at the first match.
BOOL CALLBACK FindDialog(HWND window, LPARAM data)
{
    DialogOfThread *search = (DialogOfThread *)data;
    if (IsWindowVisible(window) && driver::ClassName(window) == "#32770" && search->wanted(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Polls the thread's top-level windows until one matches or the bound runs out. `found` is cleared
// on every pass, so the result reflects only the last pass and is nullptr after a timeout.
HWND WaitForDialog(DWORD thread, const std::function<bool(HWND)> &wanted, DWORD timeoutMs = kBoundMs)
{
    DialogOfThread search{thread, wanted};
    driver::WaitUntil(
        [&] {
            search.found = nullptr;
            EnumThreadWindows(thread, FindDialog, (LPARAM)&search);
            return search.found != nullptr;
        },
        timeoutMs);
    return search.found;
}

HWND WaitForCaption(DWORD thread, const std::string &caption)
{
    return WaitForDialog(thread, [&](HWND w) { return driver::WindowText(w) == caption; });
}

// A message box: the dialog whose static text is `text`.
HWND WaitForBox(DWORD thread, const std::string &text)
{
    // 0xFFFF is the control id of a message box's static text, so this matches on the message
    // rather than on the caption.
    return WaitForDialog(thread, [&](HWND w) { return driver::WindowText(GetDlgItem(w, 0xFFFF)) == text; });
}

// Posted rather than sent: the handler may open a modal box, and a SendMessage would block the
// actor thread until that box closed, while that same thread is the one meant to close it.
void Click(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

std::vector<std::string> Items(HWND list)
{
    std::vector<std::string> items;
    // Reads every line's text in list order. Each line is read into a fixed 300-byte buffer, which
    // the expected lines fit.
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        char text[300] = "";
        SendMessageA(list, LB_GETTEXT, i, (LPARAM)text);
        items.push_back(text);
    }
    return items;
}

// Indices of selected lines in ascending order; LB_GETSEL gives a positive value only for a
// selected line.
std::vector<int> Selected(HWND list)
{
    std::vector<int> lines;
    int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++)
        if (SendMessageA(list, LB_GETSEL, i, 0) > 0)
            lines.push_back(i);
    return lines;
}

bool Shown(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

// Runs `open` here while `act` handles its dialogs on a thread of its own.
template <class Open>
auto WhileActing(std::function<void(DWORD)> act, Open open)
{
    // The dialogs are modal on the thread that calls `open`, so `act` gets this thread's id and
    // looks for windows there.
    DWORD me = GetCurrentThreadId();
    std::thread actor([&] { act(me); });
    // `open` blocks here until `act` has closed its dialog; join follows so the lambdas'
    // references to this frame stay valid until the actor ends.
    auto result = open();
    actor.join();
    return result;
}

// Expected list lines: the user ID, a tab, then the key id. PGP lists Bob before Alice, so the
// list's order comes from sorting, not from the ring.
const std::string Alice = "Alice Example <alice@example.org>\t8AA6F731";
const std::string Bob = "Bob Builder <bob@example.org>\t1BA158FD";
const std::string Carol = "Carol Third <carol@example.net>\t30D47813";

class Keys : public ::testing::Test {
protected:
    // A fresh work folder per test, holding the rings, the PGP copy, TEMP and the settings file.
    driver::WorkFolder work;
    std::string ringFolder, pgpFolder;

    // Resets every global the key list and passphrase code read, so no test inherits another's
    // state, then points PGP at copies of the fixture rings.
    void SetUp() override
    {
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.DebugMode = false;
        g_app.menuBar = nullptr;
        ringFolder = work.File("ring");
        pgpFolder = work.File("pgp");
        CreateDirectoryA(ringFolder.c_str(), nullptr);
        CreateDirectoryA(pgpFolder.c_str(), nullptr);
        // recip.tab lies beside the PGP program, so each test has a program of its own.
        ASSERT_TRUE(CopyFileA((driver::ProgramFolder() + "\\pgp.exe").c_str(), (pgpFolder + "\\pgp.exe").c_str(), FALSE));
        // Both rings are copies, so tests that add a key, delete the secret ring or touch its time
        // leave the fixtures unchanged.
        for (const char *ring : {"pubring.pgp", "secring.pgp"})
            ASSERT_TRUE(CopyFileA(Fixture(ring).c_str(), (ringFolder + "\\" + ring).c_str(), FALSE)) << ring;
        g_settings.SettingsPath = work.IniPath();
        g_pgpSettings.ExecPath = pgpFolder + "\\pgp.exe";
        g_pgpSettings.DistList.clear();
        g_passphraseSettings.DefKey.clear();
        g_passphraseSettings.AskPass = "FALSE";
        g_passphraseSettings.ShowPassword = 0;
        g_keys = KeysState();
        g_replySender = ReplySenderState();
        // TEMP, COMSPEC and PGPPATH are set for the runs PGP makes from this process; PGPPATH
        // makes it use the copied rings.
        SetVariable("TEMP", work.TempDir());
        SetVariable("COMSPEC", driver::SystemCommandInterpreter());
        SetVariable("PGPPATH", ringFolder);
        g_keyListingRun = CountingRun;
        // The work folder's paths make long command lines; the question is the runner's.
        g_askLongCommandLine = [](HWND) { return IDYES; };
        // Cleared after the runner is installed so each test counts only its own listings.
        g_listings = 0;
        OperationCancelled = false;
        ClearCachedPassphrase();
    }

    // Runs `open`, finds its dialog by a control only it has and hands it to `act`,
    // which must close it.
    template <class Open>
    static int WithDialog(int control, const char *what, const std::function<void(HWND)> &act, Open open)
    {
        return WhileActing(
            [&](DWORD thread) {
                // The control given is one that only the wanted dialog has, so a message box on
                // the same thread is not mistaken for it.
                HWND dialog = WaitForDialog(thread, [control](HWND w) { return GetDlgItem(w, control) != nullptr; });
                ASSERT_NE(nullptr, dialog) << "no " << what;
                act(dialog);
                // Waits until the dialog is gone so the next step cannot find the closing window
                // again.
                driver::WaitForWindowGone(dialog, kBoundMs);
            },
            open);
    }

    // Opens the list in a mode.
    int OpenList(int mode, const std::function<void(HWND)> &act)
    {
        // IDC_KEYLIST_SEARCH marks the key list dialog.
        return WithDialog(IDC_KEYLIST_SEARCH, "key list", act, [&] { return ShowKeyList(nullptr, mode); });
    }

    // Opens dialog 400 in a form.
    int Ask(int form, const std::function<void(HWND)> &act)
    {
        // IDC_PASS_FRAME marks dialog 400; FillSecretKeyList fills its key combo from the secret
        // ring.
        return WithDialog(IDC_PASS_FRAME, "passphrase dialog", act, [&] { return (int)AskPassphrase(nullptr, form, FillSecretKeyList); });
    }

    // Opens the list, reads its lines and cancels; the opening still builds or reads the cache as
    // usual.
    std::vector<std::string> ListedAndClosed(int mode = ShowKeys)
    {
        std::vector<std::string> items;
        OpenList(mode, [&](HWND dialog) {
            items = Items(GetDlgItem(dialog, IDC_KEYLIST_LIST));
            Click(dialog, IDCANCEL);
        });
        return items;
    }
};

TEST_F(Keys, ListSortedByUserIdAndServedFromTheCacheUntilTheRingChanges)
{
    // The first opening runs one listing and writes recip.tab; the temporary keylist.tab and
    // recip.tab.new must not be left behind.
    EXPECT_EQ((std::vector<std::string>{Alice, Bob}), ListedAndClosed());
    EXPECT_EQ(1, g_listings);
    std::string cache = driver::ReadFileBytes(pgpFolder + "\\recip.tab");
    EXPECT_EQ(Bob + "\r\n" + Alice + "\r\n", cache) << "the cache keeps PGP's order";
    EXPECT_FALSE(driver::FileExists(work.File("keylist.tab")));
    EXPECT_FALSE(driver::FileExists(pgpFolder + "\\recip.tab.new"));

    EXPECT_EQ((std::vector<std::string>{Alice, Bob}), ListedAndClosed());
    EXPECT_EQ(1, g_listings) << "a valid cache runs no PGP";

    // A key added with the companion changes the ring: the next opening lists again.
    driver::StartOptions add;
    add.program = pgpFolder + "\\pgp.exe";
    add.arguments = "+batchmode -ka \"" + Fixture("carol.pgp") + "\"";
    add.environment = work.Env();
    add.environment.Set("PGPPATH", ringFolder);
    driver::Process adding;
    ASSERT_TRUE(adding.Start(add)) << adding.Error();
    DWORD exitCode = 1;
    ASSERT_TRUE(adding.WaitForExit(kBoundMs, &exitCode));
    ASSERT_EQ(0u, exitCode);
    // The changed ring makes the cache stale, so this opening runs a second listing and shows all
    // three keys sorted.
    EXPECT_EQ((std::vector<std::string>{Alice, Bob, Carol}), ListedAndClosed());
    EXPECT_EQ(2, g_listings);
}

TEST_F(Keys, RecipientModeCountsPreselectsTheReplySenderAndSearches)
{
    // Upper case in the address: Bob is still preselected, so the match ignores case.
    g_replySender.ReplySenderAddress = "BOB@example.org";
    std::string opened, afterSearch, afterClick;
    std::vector<int> preselected, searched;
    int result = OpenList(SelectRecipients, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_KEYLIST_LIST);
        EXPECT_EQ("Select one or more keys", driver::WindowText(dialog));
        preselected = Selected(list);
        opened = driver::WindowText(GetDlgItem(dialog, IDC_KEYLIST_COUNT));
        // Typing replaces every earlier selection.
        SendMessageA(GetDlgItem(dialog, IDC_KEYLIST_SEARCH), WM_SETTEXT, 0, (LPARAM) "aLi");
        searched = Selected(list);
        afterSearch = driver::WindowText(GetDlgItem(dialog, IDC_KEYLIST_COUNT));
        SendMessageA(list, LB_SETSEL, TRUE, 1);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_KEYLIST_LIST, LBN_SELCHANGE), (LPARAM)list);
        afterClick = driver::WindowText(GetDlgItem(dialog, IDC_KEYLIST_COUNT));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(std::vector<int>{1}, preselected);
    EXPECT_EQ("Available:2    Selected: 1", opened);
    EXPECT_EQ(std::vector<int>{0}, searched);
    EXPECT_EQ("Available: 2    Selected: 2", afterClick);
    // The selection text is each chosen key id with "0x" and a trailing space, in list order.
    EXPECT_EQ("0x8AA6F731 0x1BA158FD ", SelectionText());
}

TEST_F(Keys, KeyForWindowWantsExactlyOneChoice)
{
    std::string box;
    int result = OpenList(SelectKeyForWindow, [&](HWND dialog) {
        // The list in this mode allows neither multiple nor extended selection, so at most one
        // line can be chosen.
        EXPECT_EQ(0, GetWindowLongA(GetDlgItem(dialog, IDC_KEYLIST_LIST), GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
        // OK with no line chosen opens the refusal box, found by its text on the dialog's own
        // thread.
        Click(dialog, IDOK);
        HWND refusal = WaitForBox(GetWindowThreadProcessId(dialog, nullptr), "Exactly one choice please");
        ASSERT_NE(nullptr, refusal);
        box = driver::WindowText(refusal);
        Click(refusal, IDOK);
        ASSERT_TRUE(driver::WaitForWindowGone(refusal, kBoundMs));
        EXPECT_TRUE(IsWindowVisible(dialog)) << "the list stays open";
        SendMessageA(GetDlgItem(dialog, IDC_KEYLIST_LIST), LB_SETCURSEL, 1, 0);
        // A double click chooses, as OK does.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_KEYLIST_LIST, LBN_DBLCLK),
                     (LPARAM)GetDlgItem(dialog, IDC_KEYLIST_LIST));
    });
    EXPECT_EQ(1, result);
    // The refusal box has an empty caption.
    EXPECT_EQ("", box);
    EXPECT_EQ("0x1BA158FD ", SelectionText());
}

TEST_F(Keys, DefaultRecipientsStartFromDistListAndReplaceIt)
{
    g_pgpSettings.DistList = "0x1BA158FD";
    g_keys.SelectionText = "kept";
    std::vector<int> preselected;
    OpenList(SelectDefaultRecipients, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_KEYLIST_LIST);
        preselected = Selected(list);
        SendMessageA(list, LB_SETSEL, TRUE, 0);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(std::vector<int>{1}, preselected);
    EXPECT_EQ("0x8AA6F731 0x1BA158FD ", g_pgpSettings.DistList);

    // Cancel raises the flag and leaves the selection as it was.
    g_keys.SelectionText = "kept";
    // The key list returns 0 on Cancel.
    EXPECT_EQ(0, OpenList(SelectDefaultRecipients, [&](HWND dialog) { Click(dialog, IDCANCEL); }));
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ("kept", SelectionText());
}

TEST_F(Keys, MoreRecipientsThanOneRunCarriesAreRefusedNotDropped)
{
    // A TEMP path long enough that two keys no longer fit one PGP command.
    std::string deep = work.TempDir() + "\\" + std::string(180, 'd');
    ASSERT_TRUE(CreateDirectoryA(deep.c_str(), nullptr));
    // The cache is built first, under the usual TEMP, so the deep TEMP only affects the run the
    // selection would need.
    ListedAndClosed();    // the cache is made with the usual TEMP
    SetVariable("TEMP", deep);
    std::string refusal;
    g_keys.SelectionText = "kept";
    OpenList(SelectRecipients, [&](HWND dialog) {
        HWND list = GetDlgItem(dialog, IDC_KEYLIST_LIST);
        // Index -1 makes LB_SETSEL select every line.
        SendMessageA(list, LB_SETSEL, TRUE, -1);
        Click(dialog, IDOK);
        // The box is the window with static text and no key list control, which tells it apart
        // from the list dialog itself.
        HWND box = WaitForDialog(GetWindowThreadProcessId(dialog, nullptr),
                                 [](HWND w) { return GetDlgItem(w, 0xFFFF) && !GetDlgItem(w, IDC_KEYLIST_LIST); });
        ASSERT_NE(nullptr, box);
        refusal = driver::WindowText(GetDlgItem(box, 0xFFFF));
        Click(box, IDOK);
        driver::WaitForWindowGone(box, kBoundMs);
        Click(dialog, IDCANCEL);
    });
    EXPECT_NE(std::string::npos, refusal.find("Too many keys")) << refusal;
    // A refused selection leaves the earlier selection text as it was.
    EXPECT_EQ("kept", SelectionText());
}

TEST_F(Keys, DebugModeKeepsThePublicListingOnlyForInspection)
{
    // The runner's own debug behaviour (a box, a DOS box that pauses) is not the question.
    g_keyListingRun = [](const char *argumentText, const char *passphrase, HWND owner, RunType runType) {
        // Debug mode is off only while the runner runs and is back on for the code around it, so
        // the key list still acts in debug mode.
        g_app.DebugMode = false;
        int result = CountingRun(argumentText, passphrase, owner, runType);
        g_app.DebugMode = true;
        return result;
    };
    g_app.DebugMode = true;
    EXPECT_EQ((std::vector<std::string>{Alice, Bob}), ListedAndClosed());
    // In debug mode the public listing stays in keylist.tab with both key ids in it.
    std::string listing = driver::ReadFileBytes(work.File("keylist.tab"));
    EXPECT_NE(std::string::npos, listing.find("/1BA158FD ")) << listing;
    EXPECT_NE(std::string::npos, listing.find("/8AA6F731 ")) << listing;
    // The secret ring's listing goes all the same.
    EXPECT_EQ(1, Ask(PassphraseOnly, [](HWND dialog) { Click(dialog, IDOK); }));
    // Unlike the public listing, the secret ring's listing file pgpout is removed even in debug
    // mode.
    EXPECT_FALSE(driver::FileExists(work.File("pgpout")));
}

TEST_F(Keys, AFailedRebuildShowsTheSystemsReasonAndTheNextOpeningListsAgain)
{
    // A directory named recip.tab.new stands where the new cache would be written, so writing the
    // cache fails.
    const std::string listingPath = work.File("keylist.tab"), blocker = pgpFolder + "\\recip.tab.new";
    const struct {
        const char *what;
        bool pgpLists;            // false: PGP leaves no listing behind
        std::string text, caption;
    } cases[] = {
        {"no listing", false, "No such file or directory", listingPath},
        {"cache not writable", true, "Permission denied", pgpFolder + "\\recip.tab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the cache makes each case rebuild it.
        DeleteFileA((pgpFolder + "\\recip.tab").c_str());
        if (c.pgpLists) {
            ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
        } else {
            // A listing kept from an earlier run must not pass for one PGP did not make.
            ASSERT_TRUE(driver::WriteFileBytes(listingPath, "pub  1024/0BADF00D 1994/01/01 Stale <old@example.org>\r\n"));
            // This runner reports 1 without running PGP, so any listing present is only the stale
            // one written above.
            g_keyListingRun = [](const char *, const char *, HWND, RunType) { return 1; };
        }
        std::string text, caption;
        int result = WhileActing(
            [&](DWORD thread) {
                // Waits for either a message box or the list, so a list that opens by mistake is
                // reported and cancelled instead of the test waiting out the bound.
                HWND box = WaitForDialog(thread, [](HWND w) {
                    return GetDlgItem(w, 0xFFFF) != nullptr || GetDlgItem(w, IDC_KEYLIST_LIST) != nullptr;
                });
                ASSERT_NE(nullptr, box);
                if (GetDlgItem(box, IDC_KEYLIST_LIST)) {
                    ADD_FAILURE() << "the list opened";
                    Click(box, IDCANCEL);
                    return;
                }
                text = driver::WindowText(GetDlgItem(box, 0xFFFF));
                // The box's caption names the file that failed and its text gives the system's
                // reason.
                caption = driver::WindowText(box);
                Click(box, IDOK);
            },
            [&] { return ShowKeyList(nullptr, ShowKeys); });
        EXPECT_EQ(0, result);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(c.caption, caption);
        // After a failure neither the listing nor a partial cache is left behind.
        EXPECT_FALSE(driver::FileExists(listingPath));
        EXPECT_FALSE(driver::FileExists(pgpFolder + "\\recip.tab"));

        // With the blocker gone and the real runner back, the next opening lists again and shows
        // both keys.
        RemoveDirectoryA(blocker.c_str());
        g_keyListingRun = CountingRun;
        EXPECT_EQ((std::vector<std::string>{Alice, Bob}), ListedAndClosed());
    }
}

class PassphraseDialogs : public Keys {};

TEST_F(PassphraseDialogs, ThreeFormsOfTheDialog)
{
    struct Seen {
        bool edit, noSig, keys, label, clear;
        std::vector<std::string> entries;
        int selected;
        std::string frame;
    };
    // Opens dialog 400 in a form and records which controls show, the key combo's entries and
    // selection and the frame text, then types a passphrase and presses OK. `seen` is zeroed
    // first, so a dialog that never came leaves everything false and empty.
    auto look = [&](int form) {
        Seen seen{};
        int result = WhileActing(
            [&](DWORD thread) {
                HWND dialog = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, IDC_PASS_FRAME) != nullptr; });
                ASSERT_NE(nullptr, dialog);
                seen = Seen{Shown(dialog, IDC_PASS_EDIT), Shown(dialog, IDC_PASS_NOSIG), Shown(dialog, IDC_PASS_KEYS),
                            Shown(dialog, IDC_PASS_KEYLABEL), Shown(dialog, IDC_PASS_CLEAR)};
                HWND combo = GetDlgItem(dialog, IDC_PASS_KEYS);
                int count = (int)SendMessageA(combo, CB_GETCOUNT, 0, 0);
                for (int i = 0; i < count; i++) {
                    char text[200] = "";
                    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
                    seen.entries.push_back(text);
                }
                seen.selected = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
                seen.frame = driver::WindowText(GetDlgItem(dialog, IDC_PASS_FRAME));
                // The passphrase edit masks with '*' when ShowPassword is 0, as SetUp sets it.
                EXPECT_EQ('*', (char)SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), EM_GETPASSWORDCHAR, 0, 0));
                SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM) "secret words");
                Click(dialog, IDOK);
                driver::WaitForWindowGone(dialog, kBoundMs);
            },
            [&] { return (int)AskPassphrase(nullptr, form, FillSecretKeyList); });
        EXPECT_EQ(1, result);
        return seen;
    };
    Seen only = look(PassphraseOnly);
    EXPECT_TRUE(only.edit);
    EXPECT_FALSE(only.noSig || only.keys || only.label || only.clear);
    EXPECT_EQ("Please enter your passphrase", only.frame);
    EXPECT_EQ("secret words", CachedPassphrase());
    const std::vector<std::string> secret = {"Bob Builder <bob@example.org> 0x1BA158FD",
                                             "Alice Example <alice@example.org> 0x8AA6F731"};
    // The combo keeps the secret ring's order, Bob first, and it is filled in every form.
    EXPECT_EQ(secret, only.entries) << "filled in every form, in PGP's order";

    // The ring is stamped now; a remembered key is selected while it stays as it is.
    work.WriteIni("zolt", "DefKey", "alice example");
    Seen withNoSig = look(PassphraseKeyAndNoSig);
    EXPECT_TRUE(withNoSig.edit && withNoSig.noSig && withNoSig.keys && withNoSig.label);
    EXPECT_FALSE(withNoSig.clear);
    EXPECT_EQ(1, withNoSig.selected) << "the remembered key";
    EXPECT_EQ(secret[1], work.ReadIni("zolt", "DefKey"));

    // AskPass keeps the passphrase: the dialog says so and OK keeps it.
    g_passphraseSettings.AskPass = "TRUE";
    Seen stored = look(PassphraseAndKey);
    // With AskPass "TRUE" and a passphrase already cached, the edit and no-signature controls are
    // hidden and the clear button shows.
    EXPECT_FALSE(stored.edit || stored.noSig);
    EXPECT_TRUE(stored.keys && stored.clear);
    EXPECT_EQ("Passphrase is stored", stored.frame);
    EXPECT_EQ("secret words", CachedPassphrase());

    // A changed secret ring forgets the remembered key; with two keys none is chosen.
    g_passphraseSettings.AskPass = "FALSE";
    // Write-attributes access is all SetFileTime needs; the last write time is set to a fixed past
    // time so the secret ring no longer matches its stamp.
    HANDLE ring = CreateFileA((ringFolder + "\\secring.pgp").c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME past = {0x10000000, 0x01D00000};
    SetFileTime(ring, nullptr, nullptr, &past);
    CloseHandle(ring);
    Seen changed = look(PassphraseKeyAndNoSig);
    // With the stamp changed the remembered key is dropped, so with two keys no entry is selected
    // and DefKey is emptied.
    EXPECT_EQ(-1, changed.selected);
    EXPECT_EQ("", work.ReadIni("zolt", "DefKey"));
}

TEST_F(PassphraseDialogs, TooLongForTheRunnerIsRefusedAtTheDialog)
{
    std::string box;
    int result = WhileActing(
        [&](DWORD thread) {
            HWND dialog = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, IDC_PASS_FRAME) != nullptr; });
            ASSERT_NE(nullptr, dialog);
            // 80 characters are refused at the dialog, and the box mentions 79, one less than
            // that.
            std::string eighty(80, 'p');
            SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM)eighty.c_str());
            Click(dialog, IDOK);
            HWND refusal = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, 0xFFFF) != nullptr; });
            ASSERT_NE(nullptr, refusal);
            box = driver::WindowText(GetDlgItem(refusal, 0xFFFF));
            Click(refusal, IDOK);
            driver::WaitForWindowGone(refusal, kBoundMs);
            // After the refusal the dialog stays open, so it is cancelled here; the result is
            // Cancelled and nothing is cached.
            Click(dialog, IDCANCEL);
            driver::WaitForWindowGone(dialog, kBoundMs);
        },
        [&] { return (int)AskPassphrase(nullptr, PassphraseOnly, FillSecretKeyList); });
    EXPECT_EQ((int)PassphraseAnswer::Cancelled, result);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_NE(std::string::npos, box.find("79")) << box;
    EXPECT_EQ("", CachedPassphrase());
}

TEST_F(PassphraseDialogs, MissingSecretRingCountsAsCancelledAndTheProgramGoesOn)
{
    ASSERT_TRUE(DeleteFileA((ringFolder + "\\secring.pgp").c_str()));
    std::string box;
    int result = WhileActing(
        [&](DWORD thread) {
            // No dialog 400 appears; only this box, and after it AskPassphrase returns Cancelled
            // and raises OperationCancelled.
            HWND refusal = WaitForBox(thread, "Couldn't find secret keyring");
            ASSERT_NE(nullptr, refusal);
            box = driver::WindowText(GetDlgItem(refusal, 0xFFFF));
            Click(refusal, IDOK);
        },
        [&] { return (int)AskPassphrase(nullptr, PassphraseKeyAndNoSig, FillSecretKeyList); });
    EXPECT_EQ((int)PassphraseAnswer::Cancelled, result);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ("Couldn't find secret keyring", box);
}

TEST_F(PassphraseDialogs, ConventionalMismatchRetryAndCancel)
{
    // Sets the passphrase and confirmation fields of the conventional encryption dialog.
    auto fill = [](HWND dialog, const char *pass, const char *confirm) {
        SendMessageA(GetDlgItem(dialog, IDC_CONV_PASS), WM_SETTEXT, 0, (LPARAM)pass);
        SendMessageA(GetDlgItem(dialog, IDC_CONV_CONFIRM), WM_SETTEXT, 0, (LPARAM)confirm);
    };
    // Retry keeps both fields as typed; a match then ends the dialog.
    std::string keptPass, keptConfirm;
    int result = WhileActing(
        [&](DWORD thread) {
            HWND dialog = WaitForCaption(thread, "Conventional Encryption Passphrase Entry");
            ASSERT_NE(nullptr, dialog);
            fill(dialog, "one", "two");
            Click(dialog, IDOK);
            HWND box = WaitForBox(thread, "Password and confirmation don't match");
            ASSERT_NE(nullptr, box);
            // Retry returns to the dialog with both fields still holding the mismatched text.
            Click(box, IDRETRY);
            driver::WaitForWindowGone(box, kBoundMs);
            keptPass = driver::WindowText(GetDlgItem(dialog, IDC_CONV_PASS));
            keptConfirm = driver::WindowText(GetDlgItem(dialog, IDC_CONV_CONFIRM));
            fill(dialog, "same pass", "same pass");
            Click(dialog, IDOK);
        },
        [&] { return AskConvEncryptPassphrase(nullptr); });
    EXPECT_EQ(1, result);
    EXPECT_EQ("one", keptPass);
    EXPECT_EQ("two", keptConfirm);
    EXPECT_EQ("same pass", ConventionalPassphrase());
    EXPECT_FALSE(OperationCancelled);

    // Cancel in the mismatch box abandons it; the earlier passphrase stays.
    result = WhileActing(
        [&](DWORD thread) {
            HWND dialog = WaitForCaption(thread, "Conventional Encryption Passphrase Entry");
            ASSERT_NE(nullptr, dialog);
            fill(dialog, "three", "four");
            Click(dialog, IDOK);
            HWND box = WaitForBox(thread, "Password and confirmation don't match");
            ASSERT_NE(nullptr, box);
            // Cancel in the mismatch box ends the whole dialog, so nothing is clicked in the
            // dialog itself; it returns 0.
            Click(box, IDCANCEL);
        },
        [&] { return AskConvEncryptPassphrase(nullptr); });
    EXPECT_EQ(0, result);
    EXPECT_TRUE(OperationCancelled);
    EXPECT_EQ("same pass", ConventionalPassphrase());

    // Cleared because the cancel above raised it and SetUp runs only once per test.
    OperationCancelled = false;
    result = WhileActing(
        [&](DWORD thread) {
            // The decryption dialog has a single field and no confirmation.
            HWND dialog = WaitForCaption(thread, "Conventional Decryption Passphrase Entry");
            ASSERT_NE(nullptr, dialog);
            SendMessageA(GetDlgItem(dialog, IDC_CONV_PASS), WM_SETTEXT, 0, (LPARAM) "other");
            Click(dialog, IDOK);
        },
        [&] { return AskConvDecryptPassphrase(nullptr); });
    EXPECT_EQ(1, result);
    EXPECT_EQ("other", ConventionalPassphrase());
}

TEST_F(PassphraseDialogs, IdleTimeOutForgetsTheCachedPassphrase)
{
    // PWTimeout switches the idle time-out on; it is reset at the end because SetUp does not reset
    // it.
    g_passphraseSettings.PWTimeout = 1;
    g_passphraseSettings.PWTimeValue = "10";
    WhileActing(
        [&](DWORD thread) {
            HWND dialog = WaitForDialog(thread, [](HWND w) { return GetDlgItem(w, IDC_PASS_FRAME) != nullptr; });
            ASSERT_NE(nullptr, dialog);
            SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM) "kept a while");
            Click(dialog, IDOK);
        },
        [&] { return (int)AskPassphrase(nullptr, PassphraseOnly, FillSecretKeyList); });
    // 590 seconds idle keeps the passphrase and 602 forgets it: the two sit on either side of 600,
    // ten times sixty.
    g_app.LastActivityTime = time(nullptr) - 590;
    CheckPassphraseTimeout();
    EXPECT_EQ("kept a while", CachedPassphrase());
    g_app.LastActivityTime = time(nullptr) - 602;
    CheckPassphraseTimeout();
    EXPECT_EQ("", CachedPassphrase());
    g_passphraseSettings.PWTimeout = 0;
}


TEST_F(PassphraseDialogs, ClearPassForgetsTheStoredPassphraseAndGraysTheCommand)
{
    // The menu is loaded from the program's resources and installed as the menu bar so the clear
    // command's state can be read.
    HMENU menu = LoadMenuA(g_app.instance, "zolt");
    ASSERT_NE(nullptr, menu);
    g_app.menuBar = menu;
    auto grayed = [&] { return (GetMenuState(menu, IDM_CLEARPASS, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    auto type = [](const char *passphrase) {
        return [passphrase](HWND dialog) {
            SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM)passphrase);
            Click(dialog, IDOK);
        };
    };
    // Enabled first so that a grayed state afterwards comes from the ask itself.
    EnableMenuItem(menu, IDM_CLEARPASS, MF_BYCOMMAND | MF_ENABLED);
    EXPECT_EQ(1, Ask(PassphraseAndKey, type("only this once")));
    EXPECT_TRUE(grayed()) << "without AskPass nothing is kept to clear";

    g_passphraseSettings.AskPass = "TRUE";
    ClearCachedPassphrase();
    EXPECT_EQ(1, Ask(PassphraseAndKey, type("kept words")));
    EXPECT_EQ("kept words", CachedPassphrase());
    EXPECT_FALSE(grayed());

    // Each value starts as the opposite of what is expected, so a dialog that never ran fails
    // every check.
    bool clearShown = false, editShown = true, cleared = false, grayedAtOnce = false, clearHidden = false;
    std::string frame = "unread";
    int result = Ask(PassphraseAndKey, [&](HWND dialog) {
        clearShown = Shown(dialog, IDC_PASS_CLEAR);
        editShown = Shown(dialog, IDC_PASS_EDIT);
        Click(dialog, IDC_PASS_CLEAR);
        // The click is posted, so the returning edit is waited for rather than read at once.
        cleared = driver::WaitUntil([&] { return Shown(dialog, IDC_PASS_EDIT); }, kBoundMs);
        clearHidden = !Shown(dialog, IDC_PASS_CLEAR);
        frame = driver::WindowText(GetDlgItem(dialog, IDC_PASS_FRAME));
        // The command is grayed while the dialog is still open, not only once it closes.
        grayedAtOnce = grayed();
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ((int)PassphraseAnswer::Cancelled, result);
    EXPECT_TRUE(clearShown);
    EXPECT_FALSE(editShown);
    EXPECT_TRUE(cleared) << "the edit comes back";
    EXPECT_TRUE(clearHidden);
    EXPECT_EQ("", frame);
    EXPECT_TRUE(grayedAtOnce);
    EXPECT_EQ("", CachedPassphrase());
    EXPECT_TRUE(grayed());

    // The next operation asks again.
    bool asks = false;
    EXPECT_EQ(1, Ask(PassphraseAndKey, [&](HWND dialog) {
        asks = Shown(dialog, IDC_PASS_EDIT) && !Shown(dialog, IDC_PASS_CLEAR);
        type("new words")(dialog);
    }));
    EXPECT_TRUE(asks);
    EXPECT_EQ("new words", CachedPassphrase());
    EXPECT_FALSE(grayed());

    // Detached before being destroyed so no code keeps a destroyed menu as the menu bar.
    g_app.menuBar = nullptr;
    DestroyMenu(menu);
}

TEST_F(PassphraseDialogs, ShowPasswordSettingUnmasksTheFields)
{
    const struct {
        const char *setting;    // nullptr: not in the settings
        bool shown;
    } cases[] = {{nullptr, false}, {"1", true}, {"0", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        work.WriteIni("zolt", "ShowPassword", c.setting);
        // Reloads the setting just written, for both the dialog 400 and the conventional dialog.
        ReadPassphraseSettings();
        // The ES_PASSWORD style and the '*' mask must agree for each field; the style is what the
        // case checks.
        auto masked = [](HWND dialog, int id) {
            HWND edit = GetDlgItem(dialog, id);
            bool styled = (GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD) != 0;
            char character = (char)SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0);
            EXPECT_EQ(styled, character == '*') << id;
            return styled;
        };
        bool passMasked = !c.shown;
        EXPECT_EQ(1, Ask(PassphraseOnly, [&](HWND dialog) {
            passMasked = masked(dialog, IDC_PASS_EDIT);
            SendMessageA(GetDlgItem(dialog, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM) "visible?");
            Click(dialog, IDOK);
        }));
        EXPECT_EQ(!c.shown, passMasked);

        bool convMasked[2] = {!c.shown, !c.shown};
        WhileActing(
            [&](DWORD thread) {
                HWND dialog = WaitForCaption(thread, "Conventional Encryption Passphrase Entry");
                ASSERT_NE(nullptr, dialog);
                convMasked[0] = masked(dialog, IDC_CONV_PASS);
                convMasked[1] = masked(dialog, IDC_CONV_CONFIRM);
                Click(dialog, IDCANCEL);
            },
            [&] { return AskConvEncryptPassphrase(nullptr); });
        EXPECT_EQ(!c.shown, convMasked[0]);
        EXPECT_EQ(!c.shown, convMasked[1]);
    }
}

}  // namespace
