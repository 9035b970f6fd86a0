// The toolbar, the switches and the drop zones on a main window in this process;
// the zone runs go through the real envrun, cmd.exe and pgp.exe.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "core/core.h"
#include "harness.h"
#include "resources/resource.h"
#include "views/views.h"
#include "zones/zones.h"

namespace {

std::string ReadAll(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteAll(const std::string &path, const std::string &data)
{
    std::ofstream f(path, std::ios::binary);
    f << data;
}

bool Exists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string BinFolder()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string s = path;
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string Listing(const std::string &folder)
{
    std::string names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names += std::string(found.cFileName) + "\n";
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A real drop: DROPFILES in global memory with the names after it.
HDROP MakeDrop(POINT point, const std::vector<std::string> &files)
{
    std::string names;
    for (const std::string &f : files)
        names += f + '\0';
    names += '\0';
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + names.size());
    DROPFILES *drop = (DROPFILES *)GlobalLock(memory);
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = point;
    std::memcpy(drop + 1, names.data(), names.size());
    GlobalUnlock(memory);
    return (HDROP)memory;
}

// Answers the dialogs the run shows on the test's thread: the passphrase dialog
// gets a passphrase and OK, everything else OK; the captions are noted.
class Answerer {
public:
    explicit Answerer(std::string pass = "zone pass")
        : passphrase(std::move(pass)), thread_(GetCurrentThreadId()), worker_([this] { Watch(); })
    {
    }
    ~Answerer()
    {
        stop_ = true;
        worker_.join();
    }
    std::vector<std::string> captions;
    std::string passphrase;

private:
    static BOOL CALLBACK Collect(HWND w, LPARAM list)
    {
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (IsWindowVisible(w) && std::strcmp(cls, "#32770") == 0)
            ((std::vector<HWND> *)list)->push_back(w);
        return TRUE;
    }
    void Watch()
    {
        while (!stop_) {
            std::vector<HWND> dialogs;
            EnumThreadWindows(thread_, Collect, (LPARAM)&dialogs);
            for (HWND d : dialogs) {
                char caption[200] = "";
                GetWindowTextA(d, caption, sizeof caption);
                captions.push_back(caption);
                if (std::strcmp(caption, "PGP Passphrase") == 0)
                    SendMessageA(GetDlgItem(d, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM)passphrase.c_str());
                if (HWND list = GetDlgItem(d, IDC_KEYLIST_LIST)) {
                    for (int i = 0; i < 100 && SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0; ++i)
                        Sleep(20);
                    SendMessageA(list, LB_SETSEL, TRUE, -1);
                }
                PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
                Sleep(200);  // the answered dialog closes before it is looked at again
            }
            Sleep(20);
        }
    }
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace

class ZonesTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ini = folder + "\\zolt.ini";
        WritePrivateProfileStringA("zolt", "ExecPath", (BinFolder() + "pgp.exe").c_str(), ini.c_str());
        std::string keys = folder + "\\keys";
        CreateDirectoryA(keys.c_str(), nullptr);
        WriteAll(keys + "\\config.txt", "");
        // The key list's rings: a run that asks for a passphrase needs a secret ring.
        for (const char *ring : {"pubring.pgp", "secring.pgp"})
            CopyFileA((std::string("Z:") + ZONES_KEY_FIXTURES + ring).c_str(), (keys + "\\" + ring).c_str(), FALSE);
        SetEnvironmentVariableA("PGPPATH", keys.c_str());
        _putenv_s("PGPPATH", keys.c_str());
        // The key caches lie beside the PGP program: one program per test.
        CopyFileA((BinFolder() + "pgp.exe").c_str(), (folder + "\\pgp.exe").c_str(), FALSE);
        WritePrivateProfileStringA("zolt", "ExecPath", (folder + "\\pgp.exe").c_str(), ini.c_str());
        ReadPgpSettingsForTest();
        MoveWindow(window, 0, 0, 400, 200, FALSE);
    }
    void ReadPgpSettingsForTest();
    // Lays the zones out as the idle painting does.
    void LayOut()
    {
        LoadZones();
        HDC dc = GetDC(window);
        PaintIdleStatus(window, dc);
        ReleaseDC(window, dc);
    }
    POINT Centre(int zone)
    {
        const ZoneRect &r = g_main.zoneRects[zone];
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Drop(int zone, const std::vector<std::string> &files)
    {
        SendMessageA(window, WM_DROPFILES, (WPARAM)MakeDrop(Centre(zone), files), 0);
    }
    std::string ini;
};

#include "pgp/pgp.h"
void ZonesTest::ReadPgpSettingsForTest() { ReadPgpSettings(); }

TEST_F(ZonesTest, DefaultZonesAndTheirLayout)
{
    LayOut();
    const char *descriptions[4] = {"View Files", "Encrypt and Sign", "Decrypt", "Sign Only"};
    for (int z = 0; z < 4; ++z)
        EXPECT_EQ(g_zones.zones[z].description, descriptions[z]);
    RECT client;
    GetClientRect(window, &client);
    const ZoneRect &r0 = g_main.zoneRects[0], &r3 = g_main.zoneRects[3];
    EXPECT_EQ(r0.right, client.right / 2);
    EXPECT_EQ(r3.left, client.right / 2);
    EXPECT_EQ(r3.bottom, client.bottom);
    EXPECT_EQ(r0.bottom, r0.top + (client.bottom - r0.top) / 2);
}

// Hostile names on an armor zone and back through a decrypt zone: every file is
// processed, the decrypted ones come back under their own names in the output
// folder, and nothing in the names runs.
TEST_F(ZonesTest, HostileNamesGoThereAndBackAndRunNothing)
{
    std::string in = folder + "\\in", out = folder + "\\out";
    CreateDirectoryA(in.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    const std::vector<std::string> names = {"Tom & Jerry.txt", "a%PATH%b.txt", "x^y (1)!.txt",
                                            "q & mkdir pwned & r.txt"};
    std::vector<std::string> plain, armored;
    for (size_t i = 0; i < names.size(); ++i) {
        plain.push_back(in + "\\" + names[i]);
        WriteAll(plain.back(), "file " + std::to_string(i) + " of the drop\r\n");
        armored.push_back(in + "\\" + names[i].substr(0, names[i].rfind('.')) + ".asc");
    }
    WritePrivateProfileStringA("Zone0", "Type", "110", ini.c_str());
    WritePrivateProfileStringA("Zone2", "Type", "104", ini.c_str());
    WritePrivateProfileStringA("Zone2", "OutDir", out.c_str(), ini.c_str());
    LayOut();

    {
        Answerer answers;
        Drop(0, plain);
    }
    for (const std::string &a : armored)
        EXPECT_TRUE(Exists(a)) << a << "\n" << Listing(in);

    {
        Answerer answers;
        Drop(2, armored);
    }
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadAll(out + "\\" + names[i]), ReadAll(plain[i])) << names[i] << "\n" << Listing(out);
    EXPECT_FALSE(Exists(out + "\\AA.AAA")) << "reserved names were all renamed";
    for (const std::string &place : {folder + "\\temp\\pwned", in + "\\pwned", out + "\\pwned", folder + "\\pwned"})
        EXPECT_FALSE(Exists(place)) << place;
    EXPECT_FALSE(Exists(WorkFilePath("pgpout", ""))) << "PGP's output is removed";
    EXPECT_FALSE(Exists(FlagFilePathFrom(folder + "\\temp")));
}

TEST_F(ZonesTest, SwitchesGrayEachOtherAndTheToolbarDocks)
{
    AttachToolbar(window);
    HWND toolbar = DockedView(window);
    ASSERT_NE(toolbar, nullptr);
    EXPECT_NE(GetDlgItem(toolbar, IDC_TB_SELECT), nullptr);

    HMENU sys = GetSystemMenu(window, FALSE);
    EXPECT_TRUE(GetMenuState(sys, IDM_SHOWMENUS, MF_BYCOMMAND) & MF_CHECKED);
    SendMessageA(window, WM_SYSCOMMAND, IDM_SHOWMENUS, 0);
    EXPECT_EQ(GetMenu(window), nullptr);
    EXPECT_TRUE(GetMenuState(sys, IDM_SHOWBUTTONS, MF_BYCOMMAND) & MF_GRAYED);
    char value[8] = "";
    GetPrivateProfileStringA("Menus", "menubar", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "0");

    // With the bar hidden the commands still reach the main window.
    HWND exitButton = GetDlgItem(toolbar, IDC_TB_EXIT);
    EXPECT_NE(exitButton, nullptr);
    SendMessageA(window, WM_SYSCOMMAND, IDM_SHOWMENUS, 0);
    EXPECT_NE(GetMenu(window), nullptr);
    EXPECT_FALSE(GetMenuState(sys, IDM_SHOWBUTTONS, MF_BYCOMMAND) & MF_GRAYED);

    // Declining the caption question changes nothing.
    BoxWatcher no(IDNO);
    SendMessageA(window, WM_SYSCOMMAND, IDM_SHOWCAPTION, 0);
    BoxInfo box = no.Result();
    EXPECT_EQ(box.caption, "Are you sure");
    EXPECT_TRUE(GetMenuState(sys, IDM_SHOWCAPTION, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_CAPTION, WS_CAPTION);

    SendMessageA(window, WM_SYSCOMMAND, IDM_SHOWBUTTONS, 0);
    EXPECT_EQ(DockedView(window), nullptr);
    EXPECT_TRUE(GetMenuState(sys, IDM_SHOWMENUS, MF_BYCOMMAND) & MF_GRAYED);
}

static POINT CentreOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(ZonesTest, DraggingExitOntoEncStoresTheNewOrder)
{
    AttachToolbar(window);
    HWND toolbar = DockedView(window);
    ASSERT_NE(toolbar, nullptr);
    HWND enc = GetDlgItem(toolbar, IDC_TB_ENC), exitButton = GetDlgItem(toolbar, IDC_TB_EXIT);
    POINT from = CentreOf(exitButton), to = CentreOf(enc);
    SetCursorPos(from.x, from.y);
    ASSERT_TRUE(WaitFor([&] {
        POINT at;
        GetCursorPos(&at);
        return at.x == from.x && at.y == from.y;
    }));
    SendMessageA(exitButton, WM_SETCURSOR, (WPARAM)exitButton, MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN));
    EXPECT_EQ(GetCapture(), toolbar);
    EXPECT_FALSE(IsWindowEnabled(exitButton));
    SetCursorPos(to.x, to.y);
    ASSERT_TRUE(WaitFor([&] {
        POINT at;
        GetCursorPos(&at);
        return at.x == to.x && at.y == to.y;
    }));
    SendMessageA(toolbar, WM_RBUTTONUP, 0, 0);
    EXPECT_NE(GetCapture(), toolbar);
    EXPECT_TRUE(IsWindowEnabled(exitButton));

    auto saved = [&](const char *caption) { return (int)GetPrivateProfileIntA("ButtonLoc", caption, -1, ini.c_str()); };
    EXPECT_LT(saved("Exit"), saved("Enc"));
    EXPECT_LT(saved("Enc"), saved("Dec"));
    EXPECT_LT(saved("Help"), saved("Sys"));
    EXPECT_LT(CentreOf(exitButton).x, CentreOf(enc).x);

    // A toolbar made anew reads the order back.
    UndockView(window);
    AttachToolbar(window);
    toolbar = DockedView(window);
    EXPECT_LT(CentreOf(GetDlgItem(toolbar, IDC_TB_EXIT)).x, CentreOf(GetDlgItem(toolbar, IDC_TB_ENC)).x);
}

// Three files, one of them "Tom & Jerry.txt", on an encrypt-and-sign zone become
// .pgp files; on a decrypt zone they come back under their own names, byte for
// byte, and neither the plaintext nor the passphrase stays behind in TEMP.
TEST_F(ZonesTest, EncryptedFilesComeBackUnderTheirNames)
{
    std::string in = folder + "\\in";
    CreateDirectoryA(in.c_str(), nullptr);
    const std::vector<std::string> names = {"Tom & Jerry.txt", "plain.txt", "with blank.doc"};
    std::vector<std::string> plain, contents, encrypted;
    for (size_t i = 0; i < names.size(); ++i) {
        plain.push_back(in + "\\" + names[i]);
        contents.push_back("secret line " + std::to_string(i) + " of the drop\r\n");
        WriteAll(plain.back(), contents.back());
        encrypted.push_back(in + "\\" + names[i].substr(0, names[i].rfind('.')) + ".pgp");
    }
    WritePrivateProfileStringA("Zone1", "Type", "103", ini.c_str());
    WritePrivateProfileStringA("Zone1", "Wipe", "0", ini.c_str());
    LayOut();
    {
        Answerer answers("");
        Drop(1, plain);
    }
    for (const std::string &e : encrypted) {
        ASSERT_TRUE(Exists(e)) << e << "\n" << Listing(in);
        EXPECT_EQ(ReadAll(e).find("secret line"), std::string::npos) << e;
    }
    for (const std::string &p : plain)
        DeleteFileA(p.c_str());
    {
        Answerer answers("");
        Drop(2, encrypted);
    }
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadAll(plain[i]), contents[i]) << names[i] << "\n" << Listing(in);
    std::string temp = folder + "\\temp";
    for (const std::string &place : {temp, folder}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((place + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            std::string text = ReadAll(place + "\\" + found.cFileName);
            EXPECT_EQ(text.find("secret line"), std::string::npos) << found.cFileName;
            EXPECT_EQ(text.find("PGPPASS="), std::string::npos) << found.cFileName;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
}

// The description follows the function and the wipe box; Cancel writes the
// stored values back, creating the section with the defaults.
TEST_F(ZonesTest, ZoneDialogBuildsTheDescriptionAndCancelKeepsTheSection)
{
    std::string seen[3];
    DWORD me = GetCurrentThreadId();
    std::thread actor([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 500 && !dialog; ++i, Sleep(20))
            EnumThreadWindows(
                me,
                [](HWND w, LPARAM found) -> BOOL {
                    if (IsWindowVisible(w) && GetDlgItem(w, IDC_ZDEF_OUTDIR)) {
                        *(HWND *)found = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&dialog);
        if (!dialog)
            return;
        auto text = [&] {
            char buffer[100] = "";
            GetDlgItemTextA(dialog, IDC_ZDEF_DESC, buffer, sizeof buffer);
            return std::string(buffer);
        };
        SendMessageA(GetDlgItem(dialog, IDC_ZDEF_ENCRYPT), BM_CLICK, 0, 0);
        seen[0] = text();
        SendMessageA(GetDlgItem(dialog, IDC_ZDEF_WIPE), BM_CLICK, 0, 0);
        seen[1] = text();
        SendMessageA(GetDlgItem(dialog, IDC_ZDEF_WIPE), BM_CLICK, 0, 0);
        seen[2] = text();
        SetDlgItemTextA(dialog, IDC_ZDEF_OUTDIR, "C:\\elsewhere");
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(EditZone(window, 3), 1);
    actor.join();
    EXPECT_EQ(seen[0], "Encrypt");
    EXPECT_EQ(seen[1], "Encrypt(W)");
    EXPECT_EQ(seen[2], "Encrypt");
    char value[100] = "";
    GetPrivateProfileStringA("Zone3", "Desc", "?", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "Sign Only");
    GetPrivateProfileStringA("Zone3", "Type", "?", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "106");
    GetPrivateProfileStringA("Zone3", "OutDir", "?", value, sizeof value, ini.c_str());
    EXPECT_STREQ(value, "");
}
