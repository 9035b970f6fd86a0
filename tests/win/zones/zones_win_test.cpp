// The toolbar, the switches and the drop zones on a main window in this process;
// the zone runs go through the real envrun, cmd.exe and pgp.exe.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "shell/app.h"
#include "shell/mainwnd.h"
#include "core/core.h"
#include "harness.h"
#include "passphrase/passphrase.h"
#include "pgp/pgp.h"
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

// Zed's secret key is protected by this passphrase; blanks, "," and ";" are the
// characters envrun's escaping changes.
const char kKeyPass[] = "zed pass, one; two";
// A conventional passphrase that would act in a batch file if it were ever put there.
const char kConvPass[] = "conv & ^x! (y) !PATH!";

bool IsMessageBox(HWND d) { return GetDlgItem(d, 0xFFFF) != nullptr && !GetDlgItem(d, IDC_REPORT_TEXT); }

// Answers the dialogs the run shows on the test's thread: the passphrase dialogs
// get their passphrases and OK, everything else OK. Captions and message-box texts
// are noted as "caption: text", and the report windows' texts, also after their
// captions, so that a failure shows what each report said and when.
class Answerer {
public:
    explicit Answerer(std::string pass = kKeyPass, std::string conv = kConvPass)
        : passphrase(std::move(pass)), conventional(std::move(conv)), thread_(GetCurrentThreadId()),
          worker_([this] { Watch(); })
    {
    }
    ~Answerer()
    {
        stop_ = true;
        worker_.join();
    }
    std::string Seen() const
    {
        std::string all;
        for (const std::string &c : captions)
            all += c + "\n";
        return all;
    }
    std::vector<std::string> captions, reports;
    std::string passphrase, conventional;

private:
    static BOOL CALLBACK Collect(HWND w, LPARAM list)
    {
        char cls[16] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (IsWindowVisible(w) && std::strcmp(cls, "#32770") == 0)
            ((std::vector<HWND> *)list)->push_back(w);
        return TRUE;
    }
    static std::string Text(HWND w)
    {
        char text[4000] = "";
        GetWindowTextA(w, text, sizeof text);
        return text;
    }
    // One dialog at a time, each answered once: a dialog still closing, or one that
    // a dialog's start opened on top of it, is neither answered nor counted twice.
    void Watch()
    {
        std::vector<HWND> answered;
        while (!stop_) {
            std::vector<HWND> dialogs;
            EnumThreadWindows(thread_, Collect, (LPARAM)&dialogs);
            HWND d = nullptr;
            for (HWND w : dialogs)
                if (std::find(answered.begin(), answered.end(), w) == answered.end())
                    d = d ? d : w;
            if (!d) {
                Sleep(20);
                continue;
            }
            answered.push_back(d);
            std::string caption = Text(d);
            captions.push_back(IsMessageBox(d) ? caption + ": " + Text(GetDlgItem(d, 0xFFFF)) : caption);
            if (caption == "PGP Passphrase")
                SendMessageA(GetDlgItem(d, IDC_PASS_EDIT), WM_SETTEXT, 0, (LPARAM)passphrase.c_str());
            else if (caption.find("Conventional") == 0)
                for (int edit : {IDC_CONV_PASS, IDC_CONV_CONFIRM})
                    SendDlgItemMessageA(d, edit, WM_SETTEXT, 0, (LPARAM)conventional.c_str());
            else if (GetDlgItem(d, IDC_REPORT_ICON)) {
                reports.push_back(Text(GetDlgItem(d, IDC_REPORT_TEXT)));
                captions.back() += " [report: " + reports.back() + "]";
            } else if (HWND list = GetDlgItem(d, IDC_KEYLIST_LIST)) {
                for (int i = 0; i < 100 && SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0; ++i)
                    Sleep(20);
                SendMessageA(list, LB_SETSEL, TRUE, -1);
            }
            PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(d, IDOK));
            WaitFor([&] { return stop_ || !IsWindow(d) || !IsWindowVisible(d); });
        }
    }
    DWORD thread_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// Looks, while a run is under way, through every file below the given folders for
// a text that must never be written down; notes the files that held it.
class SecretWatch {
public:
    SecretWatch(std::vector<std::string> secrets, std::vector<std::string> folders)
        : secrets_(std::move(secrets)), folders_(std::move(folders)), worker_([this] { Watch(); })
    {
    }
    ~SecretWatch() { Stop(); }
    // The files that held a secret, one a line; empty when none did.
    std::string Stop()
    {
        if (worker_.joinable()) {
            stop_ = true;
            worker_.join();
            Look();  // and once more after the run
        }
        return found_;
    }
    // Whether a file of this name was read while it had content (the batch file,
    // for one, is there only while PGP runs).
    bool Saw(const std::string &name) const { return seen_.find("|" + name + "|") != std::string::npos; }

private:
    // Read without holding up PGP, which renames and deletes its files meanwhile.
    static std::string ReadShared(const std::string &path)
    {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return std::string();
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        return text;
    }
    void Search(const std::string &folder)
    {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            std::string name = entry.cFileName, path = folder + "\\" + name;
            if (name == "." || name == "..")
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                Search(path);
                continue;
            }
            std::string text = ReadShared(path);
            if (!text.empty() && seen_.find("|" + name + "|") == std::string::npos)
                seen_ += "|" + name + "|";
            for (const std::string &secret : secrets_)
                if (text.find(secret) != std::string::npos && found_.find(path + ": ") == std::string::npos)
                    found_ += path + ": " + secret + "\n" + text + "\n";
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    void Look()
    {
        for (const std::string &f : folders_)
            Search(f);
    }
    void Watch()
    {
        while (!stop_) {
            Look();
            Sleep(5);
        }
    }
    std::vector<std::string> secrets_, folders_;
    std::string found_, seen_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// A console of this process's own for the view zone's DOS window: what PGP shows
// there is read once it waits for a key, and a key is pressed as the user would.
class ConsoleScreen {
public:
    ConsoleScreen()
    {
        for (DWORD which : kStd)
            saved_.push_back(GetStdHandle(which));
        FreeConsole();
        AllocConsole();
        worker_ = std::thread([this] { Watch(); });
    }
    ~ConsoleScreen() { Stop(); }
    // What the screen held when PGP asked for a key, or last.
    std::string Stop()
    {
        if (worker_.joinable()) {
            stop_ = true;
            worker_.join();
            FreeConsole();
            for (size_t i = 0; i < saved_.size(); ++i)
                SetStdHandle(kStd[i], saved_[i]);
        }
        return shown_;
    }

private:
    static constexpr DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    static std::string Screen(HANDLE out)
    {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(out, &info))
            return std::string();
        std::string text((size_t)info.dwSize.X * info.dwSize.Y, ' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterA(out, &text[0], (DWORD)text.size(), COORD{0, 0}, &read);
        text.resize(read);
        return text;
    }
    void Watch()
    {
        HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
        shown_ = out == INVALID_HANDLE_VALUE ? "no console" : "";
        while (!stop_) {
            std::string screen = Screen(out);
            if (!screen.empty())
                shown_ = screen;
            if (screen.find("hit any key") != std::string::npos) {
                INPUT_RECORD key[2] = {};
                for (int i = 0; i < 2; ++i) {
                    key[i].EventType = KEY_EVENT;
                    key[i].Event.KeyEvent.bKeyDown = i == 0;
                    key[i].Event.KeyEvent.wRepeatCount = 1;
                    key[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
                    key[i].Event.KeyEvent.uChar.AsciiChar = ' ';
                }
                DWORD written = 0;
                WriteConsoleInputA(in, key, 2, &written);
                break;
            }
            Sleep(20);
        }
        CloseHandle(in);
        CloseHandle(out);
    }
    std::vector<HANDLE> saved_;
    std::string shown_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// What the companion says when it is run on its own in the folder.
std::string RunCompanion(const std::string &folder, const std::string &arguments)
{
    std::string outputPath = folder + "\\companion.out";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
    std::string line = "\"" + folder + "\\pgp.exe\" +batchmode " + arguments;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  folder.c_str(), &startup, &process);
    CloseHandle(output);
    if (!started)
        return "cannot start " + line;
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    std::string said = ReadAll(outputPath);
    DeleteFileA(outputPath.c_str());
    return said;
}

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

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
        ClearCachedPassphrase();
        MoveWindow(window, 0, 0, 400, 200, FALSE);
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        RemoveTree(folder);
    }
    static void RemoveTree(const std::string &path)
    {
        WIN32_FIND_DATAA entry;
        HANDLE search = FindFirstFileA((path + "\\*").c_str(), &entry);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = entry.cFileName;
                if (name == "." || name == "..")
                    continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(path + "\\" + name);
                else
                    DeleteFileA((path + "\\" + name).c_str());
            } while (FindNextFileA(search, &entry));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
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
// .pgp files signed with a passphrase-protected key (the passphrase reaches PGP
// only through envrun's PGPPASS); on a decrypt zone they come back under their own
// names, byte for byte, the report shows the good signatures, and neither the
// plaintext nor the passphrase is ever written to TEMP or the test folder.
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
    std::string written;
    {
        SecretWatch watch({kKeyPass, EscapedPassphrase(kKeyPass)}, {folder + "\\temp", folder});
        Answerer answers;
        Drop(1, plain);
        written = watch.Stop();
        EXPECT_TRUE(Has(answers.Seen(), "PGP Passphrase")) << answers.Seen();
    }
    EXPECT_EQ(written, "") << "the key passphrase was written down";
    for (const std::string &e : encrypted) {
        ASSERT_TRUE(Exists(e)) << e << "\n" << Listing(in);
        EXPECT_EQ(ReadAll(e).find("secret line"), std::string::npos) << e;
    }
    for (const std::string &p : plain)
        DeleteFileA(p.c_str());
    ClearCachedPassphrase();
    std::string report;
    {
        SecretWatch watch({kKeyPass, EscapedPassphrase(kKeyPass), "secret line"}, {folder + "\\temp"});
        Answerer answers;
        Drop(2, encrypted);
        written = watch.Stop();
        ASSERT_EQ(answers.reports.size(), 1u) << answers.Seen();
        report = answers.reports[0];
    }
    EXPECT_EQ(written, "") << "a secret was written into TEMP";
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(ReadAll(plain[i]), contents[i]) << names[i] << "\n" << Listing(in);
    size_t good = 0;
    for (size_t at = report.find("Good signature from user \"Zed Zone"); at != std::string::npos;
         at = report.find("Good signature from user \"Zed Zone", at + 1))
        ++good;
    EXPECT_EQ(good, names.size()) << report;
    std::string temp = folder + "\\temp";
    for (const std::string &place : {temp, folder}) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((place + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            EXPECT_EQ(ReadAll(place + "\\" + found.cFileName).find("secret line"), std::string::npos)
                << found.cFileName;
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
}

// The zone types not met above, each on one file with the real envrun, cmd.exe and
// companion, one after the other: the conventional pair goes there and back, and
// the view shows without leaving anything behind. Neither passphrase is ever
// written to a file while the runs go on.
TEST_F(ZonesTest, EachZoneTypeLeavesItsResult)
{
    std::string in = folder + "\\in", out = folder + "\\out";
    CreateDirectoryA(in.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    const std::string text = "Dear Zed,\r\nthe & and the % stay as they are.\r\n";
    WriteAll(in + "\\note.txt", text);
    // The conventional lines run under delayed expansion, where "!" and "^" in a
    // name would act if they were not escaped.
    const std::string conv = "a^b!c & d";
    WriteAll(in + "\\" + conv + ".txt", text);
    // The view reads a message for Zed: PGP takes PGPPASS for secret keys only.
    WriteAll(in + "\\view.txt", text);
    std::string said = RunCompanion(folder, "-e \"" + in + "\\view.txt\" zed");
    ASSERT_TRUE(Exists(in + "\\view.pgp")) << said;
    DeleteFileA((in + "\\view.txt").c_str());
    struct Step {
        const char *type;
        std::string dropped;
        std::string made;       // the file the run must make
        bool reports;           // the report window shows PGP's output
        std::function<std::string(const std::string &)> check;  // what is wrong with what it made
    };
    const Step steps[] = {
        {"105", "note.txt", in + "\\note.asc", true,
         [&](const std::string &made) {
             std::string said = RunCompanion(folder, "\"" + made + "\" -o NUL");
             return Has(ReadAll(made), "-----BEGIN PGP SIGNED MESSAGE-----") && Has(ReadAll(made), "the & and the %") &&
                            Has(said, "Good signature from user \"Zed Zone")
                        ? ""
                        : ReadAll(made) + said;
         }},
        {"107", "note.txt", in + "\\note.sig", true,
         [&](const std::string &made) {
             std::string said = RunCompanion(folder, "\"" + made + "\" \"" + in + "\\note.txt\"");
             return Has(said, "Good signature from user \"Zed Zone") ? "" : said;
         }},
        {"114", conv + ".txt", in + "\\" + conv + ".pgp", true,
         [&](const std::string &made) {
             std::string said = RunCompanion(
                 folder, "\"" + made + "\" -o \"" + folder + "\\back.txt\" \"-z" + kConvPass + "\"");
             std::string back = ReadAll(folder + "\\back.txt");
             DeleteFileA((folder + "\\back.txt").c_str());
             return back == text && !Has(ReadAll(made), "the & and") ? "" : said;
         }},
        {"115", conv + ".pgp", out + "\\" + conv + ".txt", true,
         [&](const std::string &made) { return ReadAll(made) == text ? "" : ReadAll(made); }},
        // The view's result is what its DOS window shows.
        {"108", "view.pgp", "", false,
         [&](const std::string &shown) {
             return Has(shown, "Plaintext message follows") && Has(shown, "the & and the % stay") ? ""
                                                                                           : "shown: " + shown;
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.type);
        WritePrivateProfileStringA("Zone0", "Type", step.type, ini.c_str());
        WritePrivateProfileStringA("Zone0", "OutDir", out.c_str(), ini.c_str());
        LayOut();
        std::string before = Listing(in) + Listing(out), written, shown;
        // The conventional file is read with its passphrase, given in the
        // passphrase dialog; the other steps sign with Zed's key.
        bool conventionalFile = step.dropped == conv + ".pgp";
        Answerer answers(conventionalFile ? kConvPass : kKeyPass);
        {
            SecretWatch watch({kKeyPass, kConvPass, EscapedPassphrase(kKeyPass), EscapedPassphrase(kConvPass)},
                              {folder + "\\temp", folder});
            std::unique_ptr<ConsoleScreen> screen(step.made.empty() ? new ConsoleScreen : nullptr);
            Drop(0, {in + "\\" + step.dropped});
            written = watch.Stop();
            if (screen)
                shown = screen->Stop();
            EXPECT_TRUE(watch.Saw("p.bat")) << "the batch file was never looked at";
        }
        EXPECT_EQ(written, "") << "a passphrase was written down";
        EXPECT_EQ(answers.reports.size(), step.reports ? 1u : 0u) << answers.Seen();
        if (!step.made.empty()) {
            ASSERT_TRUE(Exists(step.made)) << step.made << "\n" << Listing(in) << Listing(out) << answers.Seen();
            EXPECT_EQ(step.check(step.made), "");
        } else {
            EXPECT_EQ(Listing(in) + Listing(out), before) << "a view writes nothing";
            EXPECT_EQ(step.check(shown), "");
        }
        EXPECT_FALSE(Exists(out + "\\AA.AAA"));
        EXPECT_FALSE(Exists(WorkFilePath("pgpout", "")));
        EXPECT_FALSE(Exists(WorkFilePath("p", ".bat")));
        EXPECT_FALSE(Exists(FlagFilePathFrom(folder + "\\temp")));
    }
}

// A conventional passphrase that the command interpreter would change is refused
// before anything runs.
TEST_F(ZonesTest, ConventionalPassphraseWithAPercentSignIsRefused)
{
    std::string file = folder + "\\note.txt";
    WriteAll(file, "text\r\n");
    WritePrivateProfileStringA("Zone0", "Type", "114", ini.c_str());
    LayOut();
    {
        Answerer answers(kKeyPass, "100% sure");
        Drop(0, {file});
        EXPECT_TRUE(Has(answers.Seen(), "Drop zone: A passphrase with a double quote or a percent sign")) << answers.Seen();
    }
    EXPECT_FALSE(Exists(folder + "\\note.pgp"));
    EXPECT_FALSE(Exists(WorkFilePath("p", ".bat")));
    EXPECT_FALSE(Exists(FlagFilePathFrom(folder + "\\temp")));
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

// envrun held open without sharing cannot be started: the run stops at once with
// a message naming envrun, and its batch, flag and reserved files are gone.
TEST_F(ZonesTest, EnvrunThatCannotStartStopsTheRunAndCleansUp)
{
    std::string in = folder + "\\in", out = folder + "\\out";
    CreateDirectoryA(in.c_str(), nullptr);
    CreateDirectoryA(out.c_str(), nullptr);
    for (const char *name : {"a.asc", "b.asc"})
        WriteAll(in + "\\" + name, "not really armor\r\n");
    WritePrivateProfileStringA("Zone2", "Type", "104", ini.c_str());
    WritePrivateProfileStringA("Zone2", "OutDir", out.c_str(), ini.c_str());
    LayOut();
    std::string envrun = BinFolder() + "envrun.exe";
    HANDLE held = CreateFileA(envrun.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::string seen;
    {
        Answerer answers;
        Drop(2, {in + "\\a.asc", in + "\\b.asc"});
        seen = answers.Seen();
    }
    CloseHandle(held);
    EXPECT_TRUE(Has(seen, "Drop zone: The drop zone cannot start " + envrun)) << seen;
    EXPECT_EQ(Listing(out), ".\n..\n") << "the reserved names are removed";
    EXPECT_FALSE(Exists(WorkFilePath("p", ".bat")));
    EXPECT_FALSE(Exists(FlagFilePathFrom(folder + "\\temp")));
    EXPECT_FALSE(g_main.OperationBusy);
}

namespace {
std::atomic<int> g_refreshKeys{0};
LRESULT CALLBACK FileWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN && wParam == VK_F5)
        ++g_refreshKeys;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A file window of the class "WFS_Frame" on a thread of its own, as another
// program's would be: the focus cannot simply be set on it from here.
class FileWindow {
public:
    FileWindow() : worker_([this] { Run(); })
    {
        while (!ready_)
            Sleep(10);
    }
    ~FileWindow()
    {
        PostThreadMessageA(thread_, WM_QUIT, 0, 0);
        worker_.join();
    }
    HWND window = nullptr;

private:
    void Run()
    {
        thread_ = GetCurrentThreadId();
        WNDCLASSA kind = {};
        kind.lpfnWndProc = FileWindowProc;
        kind.hInstance = GetModuleHandleA(nullptr);
        kind.lpszClassName = "WFS_Frame";
        RegisterClassA(&kind);
        window = CreateWindowA("WFS_Frame", "Files", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 500, 0, 200, 150, nullptr,
                               nullptr, kind.hInstance, nullptr);
        ready_ = true;
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        DestroyWindow(window);
        UnregisterClassA("WFS_Frame", kind.hInstance);
    }
    DWORD thread_ = 0;
    std::atomic<bool> ready_{false};
    std::thread worker_;
};
}  // namespace

// After a run a file window of the class "WFS_Frame" gets F5, so that it shows
// the new files.
TEST_F(ZonesTest, FileWindowGetsF5AfterARun)
{
    FileWindow files;
    ASSERT_NE(files.window, nullptr);
    g_refreshKeys = 0;
    ASSERT_TRUE(LoadKeySenderLibrary());
    std::string file = folder + "\\note.txt";
    WriteAll(file, "text\r\n");
    WritePrivateProfileStringA("Zone0", "Type", "110", ini.c_str());
    LayOut();
    {
        Answerer answers;
        Drop(0, {file});
    }
    EXPECT_TRUE(Exists(folder + "\\note.asc"));
    EXPECT_TRUE(WaitFor([] { return g_refreshKeys > 0; })) << "no F5 reached the file window";
    FreeOutsideLibraries();
}

// "Progs", "Opts", "Help" and "Select" open their menus from the remembered menu
// bar while the bar itself is hidden.
TEST_F(ZonesTest, PopupButtonsOpenTheirMenusWithTheMenuBarHidden)
{
    AttachToolbar(window);
    HWND toolbar = DockedView(window);
    ASSERT_NE(toolbar, nullptr);
    SendMessageA(window, WM_SYSCOMMAND, IDM_SHOWMENUS, 0);
    ASSERT_EQ(GetMenu(window), nullptr);
    const struct {
        int control;
        const char *menu;
    } cases[] = {{IDC_TB_PROGS, "&PROGRAMS"}, {IDC_TB_OPTS, "&OPTIONS"}, {IDC_TB_HELP, "&HELP"},
                 {IDC_TB_SELECT, "&SELECT"}};
    DWORD me = GetCurrentThreadId();
    for (const auto &c : cases) {
        HMENU expected = nullptr;
        for (int i = 0; i < GetMenuItemCount(g_app.menuBar); ++i) {
            char text[80] = "";
            GetMenuStringA(g_app.menuBar, (UINT)i, text, sizeof text, MF_BYPOSITION);
            if (_stricmp(text, c.menu) == 0)
                expected = GetSubMenu(g_app.menuBar, i);
        }
        ASSERT_NE(expected, nullptr) << c.menu;
        // A pop-up with no items is not shown: the Programs menu holds only the
        // programs of the settings, and these have none.
        if (GetMenuItemCount(expected) == 0)
            AppendMenuA(expected, MF_STRING, IDM_TOOL1, "Notepad");
        HMENU shown = nullptr;
        std::thread closer([&] {
            for (int i = 0; i < 250 && !shown; ++i, Sleep(20))
                EnumThreadWindows(
                    me,
                    [](HWND w, LPARAM found) -> BOOL {
                        char cls[16] = "";
                        GetClassNameA(w, cls, sizeof cls);
                        if (!IsWindowVisible(w) || std::strcmp(cls, "#32768") != 0)
                            return TRUE;
                        *(HMENU *)found = (HMENU)SendMessageA(w, MN_GETHMENU, 0, 0);
                        PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
                        return FALSE;
                    },
                    (LPARAM)&shown);
        });
        HWND button = GetDlgItem(toolbar, c.control);
        SendMessageA(toolbar, WM_COMMAND, MAKEWPARAM(c.control, BN_CLICKED), (LPARAM)button);
        closer.join();
        EXPECT_EQ(shown, expected) << c.menu;
    }
}

// Only "Sign" has a description, shown as its tip; the tip goes with the toolbar.
TEST_F(ZonesTest, SignButtonDescribesItself)
{
    AttachToolbar(window);
    HWND toolbar = DockedView(window);
    ASSERT_NE(toolbar, nullptr);
    HWND tips = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM found) -> BOOL {
            char cls[32] = "";
            GetClassNameA(w, cls, sizeof cls);
            if (_stricmp(cls, TOOLTIPS_CLASSA) != 0)
                return TRUE;
            *(HWND *)found = w;
            return FALSE;
        },
        (LPARAM)&tips);
    ASSERT_NE(tips, nullptr);
    ASSERT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
    char text[80] = "";
    TOOLINFOA tool = {};
    tool.cbSize = sizeof tool;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageA(tips, TTM_ENUMTOOLSA, 0, (LPARAM)&tool));
    EXPECT_EQ((HWND)tool.uId, GetDlgItem(toolbar, IDC_TB_SIGN));
    EXPECT_STREQ(text, "Clear sign the message");
    UndockView(window);
    EXPECT_FALSE(IsWindow(tips));
}
