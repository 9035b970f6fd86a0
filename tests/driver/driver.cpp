#include <winsock2.h>

#include "driver.h"
#include "pointerhook.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace driver {

// Polls the condition every pollMs until it holds or timeoutMs has passed. On timeout it checks
// once more, so a change during the last sleep still counts. The unsigned subtraction gives the
// right elapsed time even when GetTickCount wraps around.
bool WaitUntil(const std::function<bool()> &condition, DWORD timeoutMs, DWORD pollMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return condition();
        Sleep(pollMs);
    }
}

// ---------------------------------------------------------------- environment

bool Environment::NoCase::operator()(const std::string &a, const std::string &b) const
{
    // Case-blind ordering, the way Windows treats variable names, so "Path" and "PATH" are one
    // key. Characters are compared upper-cased ("abc" < "ABD" because C < D). When one name is a
    // prefix of the other, the shorter sorts first, so "PATH" < "PATHEXT".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::toupper((unsigned char)a[i]);
        int cb = std::toupper((unsigned char)b[i]);
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

Environment::Environment()
{
    // The block is a run of NUL-terminated "name=value" strings that ends with an empty string,
    // which is what stops the loop below.
    char *strings = GetEnvironmentStringsA();
    if (!strings)
        return;
    for (const char *p = strings; *p; p += std::strlen(p) + 1) {
        // Entries such as "=C:=C:\x" keep their leading '=' in the name.
        const char *eq = std::strchr(p + 1, '=');
        // Entries with no '=' after the first character are dropped.
        if (!eq)
            continue;
        // If two entries differ only in case, the later value replaces the earlier one, while the
        // map keeps the first spelling of the name.
        vars_[std::string(p, eq)] = eq + 1;
    }
    FreeEnvironmentStringsA(strings);
}

Environment Environment::Empty()
{
    // Starts from a copy of the process environment and clears it, so the result has no variables
    // at all.
    Environment e;
    e.vars_.clear();
    return e;
}

void Environment::Set(const std::string &name, const std::string &value)
{
    // Without the erase, operator[] on a name that already exists case-blind (say "Path" when
    // "PATH" is stored) would keep the old key's spelling.
    vars_.erase(name);   // the new spelling of the name wins
    vars_[name] = value;
}

void Environment::Unset(const std::string &name) { vars_.erase(name); }

bool Environment::Has(const std::string &name) const { return vars_.count(name) != 0; }

std::string Environment::Get(const std::string &name) const
{
    auto it = vars_.find(name);
    return it == vars_.end() ? std::string() : it->second;
}

std::string Environment::Block() const
{
    // The map iterates in NoCase order, so the block comes out sorted case-blind, as CreateProcess
    // expects.
    std::string block;
    for (const auto &v : vars_) {
        block += v.first;
        block += '=';
        block += v.second;
        block += '\0';
    }
    // An empty set still needs two NULs to end the block, so {} gives "\0\0" and {A=1} gives
    // "A=1\0\0".
    if (block.empty())
        block += '\0';
    block += '\0';
    return block;
}

// ---------------------------------------------------------------- files and folders

std::string ProgramFolder()
{
    // The folder of the running executable, with no trailing backslash. If the path has no
    // backslash, the whole path is returned.
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = std::strrchr(path, '\\');
    if (slash)
        *slash = '\0';
    return path;
}

// zolt.exe is looked for beside the driver itself.
std::string ZoltPath() { return ProgramFolder() + "\\zolt.exe"; }

std::string SystemCommandInterpreter()
{
    char dir[MAX_PATH] = "";
    GetSystemDirectoryA(dir, sizeof dir);
    // Used as COMSPEC in WorkFolder::Env, so the child finds the system's own command interpreter.
    return std::string(dir) + "\\cmd.exe";
}

bool FileExists(const std::string &path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::string &path)
{
    std::string bytes;
    FILE *f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

bool WriteFileBytes(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is checked too, because buffered bytes are only written there.
    return std::fclose(f) == 0 && ok;
}

FILETIME FileWriteTime(const std::string &path)
{
    FILETIME time = {};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        time = data.ftLastWriteTime;
    return time;
}

// Removes depth-first and ignores every failure. A path that does not exist is left as it is.
void RemoveTree(const std::string &path)
{
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileA fails on read-only files, so their attributes are cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &found));
        FindClose(find);
    }
    RemoveDirectoryA(path.c_str());
}

std::string ReadIni(const std::string &file, const char *section, const char *key, const char *fallback)
{
    // Let go of the file this process read last: ZOLT may have written it within
    // the same tick of the file clock, and the kept copy would look current.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
    // Values longer than 8191 characters come back truncated; a missing key gives the fallback.
    std::vector<char> buffer(8192, '\0');
    GetPrivateProfileStringA(section, key, fallback, buffer.data(), (DWORD)buffer.size(), file.c_str());
    return buffer.data();
}

// Wine keeps a profile file read and takes it as unchanged while its time of last
// writing is the same. Linux stamps files from a clock that moves in ticks of a
// few milliseconds, so a write in the tick of ZOLT's last reading would go unseen:
// the write waits until the clock has left the file's present stamp.
static void WaitForFreshStamp(const std::string &file)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    // If the file does not exist yet, there is no stamp to wait past.
    if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data))
        return;
    ULARGE_INTEGER stamp;
    stamp.LowPart = data.ftLastWriteTime.dwLowDateTime;
    stamp.HighPart = data.ftLastWriteTime.dwHighDateTime;
    // Example: with a stamp of t, the write waits until the system time passes t + 200000 units.
    // After 1 s of 1 ms polls it writes anyway, because the result of WaitUntil is ignored.
    const ULONGLONG margin = 20 * 10000;  // 20 ms, in the 100 ns units of file times
    WaitUntil([&] {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER n;
        n.LowPart = now.dwLowDateTime;
        n.HighPart = now.dwHighDateTime;
        return n.QuadPart > stamp.QuadPart + margin;
    }, 1000, 1);
}

void WriteIni(const std::string &file, const char *section, const char *key, const char *value)
{
    // The order matters: first wait past the stamp, then write, then flush the cache.
    WaitForFreshStamp(file);
    WritePrivateProfileStringA(section, key, value, file.c_str());
    // Flush the profile cache so that another process sees the file at once.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file.c_str());
}

WorkFolder::WorkFolder()
{
    // The counter is shared by every WorkFolder in this process, so each one gets its own name.
    // For process 1234, the third folder is "zd1234-3".
    static int counter = 0;
    char base[MAX_PATH] = "";
    GetTempPathA(sizeof base, base);
    std::string root = base;
    // The settings path must fit the program's 80-byte buffers with room to spare.
    if (root.empty() || root.size() > 45)
        root = "C:\\";
    char name[48];
    std::snprintf(name, sizeof name, "zd%lu-%d", (unsigned long)GetCurrentProcessId(), ++counter);
    path_ = root + name;
    // Clears any leftover from an earlier run that had the same process id, so every test starts
    // with an empty folder.
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
    iniPath_ = path_ + "\\zolt.ini";
    tempDir_ = path_ + "\\temp";
    CreateDirectoryA(tempDir_.c_str(), nullptr);
}

WorkFolder::~WorkFolder()
{
    // With ZOLT_KEEP_WORK set, the folder and its files stay on disk.
    if (std::getenv("ZOLT_KEEP_WORK"))
        return;
    // Code under test may have made a folder of ours current (the windowed PGP
    // route does), and a current folder cannot be removed.
    char current[MAX_PATH] = "";
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // The folder counts as current when it is the current folder or lies beneath it. Checking the
    // character after the prefix keeps "zd12-1" from matching a current folder "zd12-10".
    if (length > 0 && length < sizeof current && _strnicmp(current, path_.c_str(), path_.size()) == 0 &&
        (current[path_.size()] == '\\' || current[path_.size()] == '\0')) {
        // The parent keeps its trailing backslash, e.g. "C:\" when the root fell back to C:.
        std::string parent = path_.substr(0, path_.find_last_of('\\') + 1);
        SetCurrentDirectoryA(parent.c_str());
    }
    RemoveTree(path_);
}

Environment WorkFolder::Env() const
{
    // A copy of the driver's own environment, pointed at this folder's ini file and temp folder,
    // with the system cmd.exe as COMSPEC. ZOLTDEBUG is removed, whatever the driver was run with.
    Environment env;
    env.Set("ZOLTINIFILE", iniPath_);
    env.Set("TEMP", tempDir_);
    env.Set("TMP", tempDir_);
    env.Set("COMSPEC", SystemCommandInterpreter());
    env.Unset("ZOLTDEBUG");
    return env;
}

std::string WorkFolder::ReadIni(const char *section, const char *key, const char *fallback) const
{
    return driver::ReadIni(iniPath_, section, key, fallback);
}

void WorkFolder::WriteIni(const char *section, const char *key, const char *value) const
{
    driver::WriteIni(iniPath_, section, key, value);
}

// ---------------------------------------------------------------- processes

Process::~Process() { Stop(); }

bool Process::Start(const StartOptions &options)
{
    // Starting again first kills any process this object still holds.
    Stop();
    error_.clear();
    std::string program = options.program.empty() ? ZoltPath() : options.program;
    std::string commandLine = "\"" + program + "\"";
    // Arguments are appended as given; any quoting is the caller's job.
    if (!options.arguments.empty())
        commandLine += " " + options.arguments;

    // The child's standard handles are inheritable NUL devices, so anything it writes is thrown
    // away and anything it reads ends at once. They only reach the child because inheritance is
    // TRUE in the CreateProcessA call.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE nulIn = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
    HANDLE nulOut = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    // wShowWindow is honoured only because STARTF_USESHOWWINDOW is set.
    startup.wShowWindow = (WORD)options.showCommand;
    startup.hStdInput = nulIn;
    startup.hStdOutput = nulOut;
    startup.hStdError = nulOut;

    // Passed as an ANSI block, because CREATE_UNICODE_ENVIRONMENT is not among the flags.
    std::string block = options.environment.Block();
    // CreateProcessA may write into its command line, so it gets a writable copy.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    PROCESS_INFORMATION info = {};
    BOOL ok = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, &block[0],
                             options.workDir.empty() ? nullptr : options.workDir.c_str(), &startup, &info);
    // The error is captured before the CloseHandle calls below can overwrite it.
    DWORD lastError = GetLastError();
    if (nulIn != INVALID_HANDLE_VALUE)
        CloseHandle(nulIn);
    if (nulOut != INVALID_HANDLE_VALUE)
        CloseHandle(nulOut);
    if (!ok) {
        char text[64];
        std::snprintf(text, sizeof text, " (error %lu)", (unsigned long)lastError);
        // For example: cannot start "C:\w\zolt.exe" /x (error 2).
        error_ = "cannot start " + commandLine + text;
        return false;
    }
    // Only the process handle is kept; Running, WaitForExit and Stop use it.
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    // A GUI program is ready for windows once it waits for input; a console one
    // returns at once, which is fine.
    WaitForInputIdle(process_, 5000);
    return true;
}

// False when nothing was started. A zero-time wait that times out means the process is still
// alive.
bool Process::Running() const
{
    return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT;
}

bool Process::WaitForExit(DWORD timeoutMs, DWORD *exitCode)
{
    // With no process there is nothing to wait for; exitCode is then left untouched.
    if (!process_)
        return true;
    if (WaitForSingleObject(process_, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (exitCode)
        GetExitCodeProcess(process_, exitCode);
    return true;
}

void Process::Close(DWORD timeoutMs)
{
    if (!Running())
        return;
    // Posts WM_CLOSE to every top-level window of the process, hidden ones included, as a user
    // closing them would. A process with no windows just times out and is killed.
    for (HWND window : TopLevelWindows(id_, false))
        PostMessageA(window, WM_CLOSE, 0, 0);
    if (!WaitForExit(timeoutMs))
        Stop();
}

void Process::Stop()
{
    if (!process_)
        return;
    // Killed with exit code 1, with up to 10 s allowed for it to end. The handle is closed either
    // way.
    if (Running()) {
        TerminateProcess(process_, 1);
        WaitForSingleObject(process_, 10000);
    }
    CloseHandle(process_);
    process_ = nullptr;
}

// ---------------------------------------------------------------- windows

std::string ClassName(HWND window)
{
    char name[256] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string WindowText(HWND window)
{
    DWORD_PTR length = 0;
    // GetWindowText cannot fetch the text of a control in another process, so WM_GETTEXT is sent
    // instead. The 2 s timeout, with SMTO_ABORTIFHUNG, keeps a hung target from blocking the test.
    // If that fails, whatever GetWindowText gives, up to 1023 characters, is used.
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) {
        char text[1024] = "";
        GetWindowTextA(window, text, sizeof text);
        return text;
    }
    // Two extra bytes leave room for the terminator even if the length grows by one.
    std::vector<char> text(length + 2, '\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, text.size(), (LPARAM)text.data(), SMTO_ABORTIFHUNG, 2000, &copied);
    return text.data();
}

LONG Style(HWND window) { return GetWindowLongA(window, GWL_STYLE); }
LONG ExStyle(HWND window) { return GetWindowLongA(window, GWL_EXSTYLE); }

RECT WindowRect(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

DWORD WindowProcess(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return id;
}

namespace {
// The filter handed to CollectTopLevel through the LPARAM.
struct EnumState {
    DWORD processId;
    bool visibleOnly;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param)
{
    EnumState *state = (EnumState *)param;
    // Windows of other processes are skipped, and so are hidden ones when visibleOnly is set.
    if (WindowProcess(window) == state->processId && (!state->visibleOnly || IsWindowVisible(window)))
        state->windows.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM param)
{
    ((std::vector<HWND> *)param)->push_back(window);
    return TRUE;
}
} // namespace

std::vector<HWND> TopLevelWindows(DWORD processId, bool visibleOnly)
{
    EnumState state{processId, visibleOnly, {}};
    EnumWindows(CollectTopLevel, (LPARAM)&state);
    return state.windows;
}

std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(parent, CollectChild, (LPARAM)&children);
    return children;
}

HWND WaitForWindow(const Process &process, const char *className, DWORD timeoutMs,
                   const std::function<bool(HWND)> &test)
{
    // Returns the first visible top-level window of the process whose class matches (null matches
    // any) and that passes the test, or nullptr.
    HWND result = nullptr;
    auto look = [&]() {
        for (HWND window : TopLevelWindows(process.Id(), true)) {
            if (className && ClassName(window) != className)
                continue;
            if (test && !test(window))
                continue;
            result = window;
            return true;
        }
        return false;
    };
    // Stops waiting early once the process has ended, since no window can appear after that.
    WaitUntil([&]() { return look() || !process.Running(); }, timeoutMs);
    if (!result)
        look();  // it may have shown its window just before it ended
    return result;
}

bool WaitForWindowGone(HWND window, DWORD timeoutMs)
{
    // A window that was destroyed and one that was only hidden both count as gone.
    return WaitUntil([&]() { return !IsWindow(window) || !IsWindowVisible(window); }, timeoutMs);
}

// ---------------------------------------------------------------- message boxes

const char *IconName(Icon icon)
{
    switch (icon) {
    case Icon::None: return "none";
    case Icon::Stop: return "stop";
    case Icon::Exclamation: return "exclamation";
    case Icon::Information: return "information";
    case Icon::Question: return "question";
    default: return "unknown";
    }
}

static std::string WithoutAmpersands(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

static bool IsClass(HWND window, const char *name)
{
    // Class names compare case-blind, so "STATIC" and "Static" both match.
    return _stricmp(ClassName(window).c_str(), name) == 0;
}

// The system's message box: a text static 0xFFFF, an icon static (1088 under Wine,
// 20 under Windows) and buttons, nothing else. The program's own dialogs may have
// statics numbered -1 too, but not that icon control.
bool IsMessageBox(HWND window)
{
    // A dialog qualifies only if each direct child is a Static or a Button. One Edit control, for
    // example, rules it out.
    if (ClassName(window) != "#32770")
        return false;
    bool hasText = false, hasIcon = false;
    for (HWND child : ChildWindows(window)) {
        // Grandchildren are skipped, because ChildWindows returns every descendant.
        if (GetParent(child) != window)
            continue;
        if (IsClass(child, "Static")) {
            // Masking makes an id of -1 and an id of 0xFFFF read the same.
            int id = GetDlgCtrlID(child) & 0xFFFF;
            bool icon = (Style(child) & SS_TYPEMASK) == SS_ICON;
            if (icon && (id == 1088 || id == 20))
                hasIcon = true;
            else if (!icon && id == 0xFFFF)
                hasText = true;
        } else if (!IsClass(child, "Button")) {
            return false;
        }
    }
    return hasText && hasIcon;
}

HWND WaitForMessageBox(const Process &process, DWORD timeoutMs)
{
    return WaitForWindow(process, "#32770", timeoutMs, IsMessageBox);
}

static HWND IconControl(HWND box)
{
    // The first icon static among all descendants, or nullptr.
    for (HWND child : ChildWindows(box))
        if (IsClass(child, "Static") && (Style(child) & SS_TYPEMASK) == SS_ICON)
            return child;
    return nullptr;
}

namespace {
// 32-bit pixels of a rectangle, top row first.
struct Picture {
    // width*height pixels, row by row. Each is a DWORD whose low three bytes are blue, green and
    // red.
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
};

HBITMAP MakeDib(HDC reference, int width, int height, void **bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height gives a top-down DIB, so row 0 is the top row, as Picture expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(reference, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

Picture CaptureScreen(const RECT &rect)
{
    Picture picture;
    picture.width = rect.right - rect.left;
    picture.height = rect.bottom - rect.top;
    // An empty or inverted rectangle gives an empty picture, which callers treat as nothing
    // captured.
    if (picture.width <= 0 || picture.height <= 0)
        return picture;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP bitmap = MakeDib(screen, picture.width, picture.height, &bits);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // CAPTUREBLT includes layered windows in the copy.
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, rect.left, rect.top, SRCCOPY | CAPTUREBLT);
    // GDI may batch its drawing, so it is flushed before the bits are read.
    GdiFlush();
    picture.pixels.assign((DWORD *)bits, (DWORD *)bits + picture.width * picture.height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

Picture RenderIcon(HICON icon, int width, int height, COLORREF background)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void *bits = nullptr;
    HBITMAP bitmap = MakeDib(screen, width, height, &bits);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    // The icon is stretched to the full size, so its pixels line up index by index with a screen
    // capture of the same size.
    DrawIconEx(memory, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
    picture.pixels.assign((DWORD *)bits, (DWORD *)bits + width * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

bool Near(DWORD a, DWORD b)
{
    // Compares blue, green and red separately and ignores the top byte. Each channel may differ by
    // up to 40: 0x80 against 0xA8 passes, while 0x80 against 0xA9 fails.
    for (int shift = 0; shift < 24; shift += 8) {
        int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) > 40)
            return false;
    }
    return true;
}

// The share of the icon's opaque pixels that the screen shows in the icon's colour.
double Match(const Picture &screen, HICON icon)
{
    Picture onBlack = RenderIcon(icon, screen.width, screen.height, RGB(0, 0, 0));
    Picture onWhite = RenderIcon(icon, screen.width, screen.height, RGB(255, 255, 255));
    size_t opaque = 0, same = 0;
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
        // A pixel that comes out the same on black and on white is opaque in the icon. Others are
        // transparent or blended and are not counted.
        if ((onBlack.pixels[i] & 0xFFFFFF) != (onWhite.pixels[i] & 0xFFFFFF))
            continue;
        ++opaque;
        if (Near(onBlack.pixels[i], screen.pixels[i]))
            ++same;
    }
    // Fewer than 16 opaque pixels score 0. Example: 900 opaque and 810 near gives 0.9.
    return opaque < 16 ? 0.0 : (double)same / opaque;
}

} // namespace

// Returns None when there is no visible icon control, and Unknown when no stock icon scores at
// least 0.85 within timeoutMs.
Icon ReadMessageBoxIcon(HWND box, DWORD timeoutMs)
{
    HWND control = IconControl(box);
    if (!control || !IsWindowVisible(control))
        return Icon::None;
    // The handle means nothing here, but whether there is one does: Wine keeps an
    // empty icon control in boxes without an icon.
    DWORD_PTR handle = 0;
    // If the query itself times out, the picture comparison below still decides.
    if (SendMessageTimeoutA(control, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &handle) && !handle)
        return Icon::None;
    // The system's stock icons, loaded from the system and not from any module.
    static const struct {
        LPCSTR id;
        Icon icon;
    } candidates[] = {
        {IDI_HAND, Icon::Stop},
        {IDI_EXCLAMATION, Icon::Exclamation},
        {IDI_ASTERISK, Icon::Information},
        {IDI_QUESTION, Icon::Question},
    };
    Icon result = Icon::Unknown;
    // The box may not have painted yet: look again until a picture is recognised.
    WaitUntil(
        [&]() {
            Picture screen = CaptureScreen(WindowRect(control));
            if (screen.pixels.empty())
                return false;
            double best = 0.0;
            for (const auto &c : candidates) {
                double score = Match(screen, LoadIconA(nullptr, c.id));
                // The highest score wins; on a tie the earlier candidate stays.
                if (score > best) {
                    best = score;
                    result = c.icon;
                }
            }
            // Even the best match is rejected below 0.85, and the wait goes on.
            if (best < 0.85)
                result = Icon::Unknown;
            return result != Icon::Unknown;
        },
        timeoutMs, 50);
    return result;
}

MessageBoxInfo ReadMessageBox(HWND box, DWORD iconTimeoutMs)
{
    MessageBoxInfo info;
    info.caption = WindowText(box);
    for (HWND child : ChildWindows(box)) {
        // The non-icon static numbered 0xFFFF holds the message; if there are several, the last
        // one wins.
        if (IsClass(child, "Static") && (GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF &&
            (Style(child) & SS_TYPEMASK) != SS_ICON)
            info.text = WindowText(child);
        else if (IsClass(child, "Button") && IsWindowVisible(child))
            info.buttons.push_back(WithoutAmpersands(WindowText(child)));
    }
    info.icon = ReadMessageBoxIcon(box, iconTimeoutMs);
    return info;
}

bool PressButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button)
        return false;
    // Posts the BN_CLICKED notice that a click would send. Posting returns at once, even if the
    // handler opens a modal loop. Returns false when there is no such control.
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button) != 0;
}

HWND FindButton(HWND dialog, const std::string &text)
{
    // The match is exact and case-sensitive once ampersands are removed.
    for (HWND child : ChildWindows(dialog))
        if (IsClass(child, "Button") && WithoutAmpersands(WindowText(child)) == text)
            return child;
    return nullptr;
}

bool PressButton(HWND dialog, const std::string &text)
{
    HWND button = FindButton(dialog, text);
    if (!button)
        return false;
    int id = GetDlgCtrlID(button);
    // Sent to the button's own parent, which can be a nested child rather than the dialog, since
    // FindButton searches all descendants.
    return PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button) != 0;
}

// ---------------------------------------------------------------- input

HWND CaptureOf(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    // Asks the GUI thread that owns the window. On failure the zeroed info yields nullptr.
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndCapture;
}

HWND FocusOf(HWND window)
{
    GUITHREADINFO info = {sizeof info};
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

HWND FocusedWindow()
{
    // Thread 0 means the foreground thread. Its focus window is used, or its active window when
    // nothing has focus.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(0, &info))
        return nullptr;
    return info.hwndFocus ? info.hwndFocus : info.hwndActive;
}

bool FocusWindow(HWND window, DWORD timeoutMs)
{
    // Focus counts only when the window's root is in the foreground and the window itself holds
    // the focus.
    HWND top = GetAncestor(window, GA_ROOT);
    if (!top)
        return false;
    auto focused = [&]() { return GetForegroundWindow() == top && FocusedWindow() == window; };
    // The request takes effect asynchronously and may be refused once; ask again
    // while waiting. SetFocus works only from the thread that owns the window's
    // input queue, so we join it for the call.
    return WaitUntil(
        [&]() {
            if (focused())
                return true;
            if (GetForegroundWindow() != top)
                SetForegroundWindow(top);
            if (GetForegroundWindow() == top && FocusedWindow() != window) {
                DWORD thread = GetWindowThreadProcessId(window, nullptr);
                if (AttachThreadInput(GetCurrentThreadId(), thread, TRUE)) {
                    SetFocus(window);
                    AttachThreadInput(GetCurrentThreadId(), thread, FALSE);
                }
            }
            return focused();
        },
        timeoutMs, 30);
}

static bool Send(std::vector<INPUT> &inputs)
{
    // SendInput returns how many events it inserted, so this is true only when all of them went
    // in.
    return SendInput((UINT)inputs.size(), inputs.data(), sizeof(INPUT)) == inputs.size();
}

POINT CursorPosition()
{
    POINT point = {};
    GetCursorPos(&point);
    return point;
}

// Mouse input, and the keys of RealKeys, go through the X server (XTest), as a
// hand on a mouse does: SendInput under Wine reaches the programs without X, and
// lets a test make what no person can. A small server beside the display runs
// xdotool for us (scripts/xinput-server.py); it answers once X has the events.
static bool XInput(const std::string &request)
{
    // Opened on the first call and reused by every later one. A failed connect leaves it unset, so
    // the next call tries again.
    static SOCKET connection = INVALID_SOCKET;
    if (connection == INVALID_SOCKET) {
        const char *port = getenv("ZOLT_XINPUT_PORT");
        if (!port || !*port) {
            fprintf(stderr, "driver: no X input server (ZOLT_XINPUT_PORT); run under scripts/wine-run\n");
            return false;
        }
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return false;
        connection = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons((u_short)atoi(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connection == INVALID_SOCKET || connect(connection, (sockaddr *)&address, sizeof address) != 0) {
            fprintf(stderr, "driver: the X input server on port %s does not answer\n", port);
            if (connection != INVALID_SOCKET)
                closesocket(connection);
            connection = INVALID_SOCKET;
            return false;
        }
    }
    std::string line = request + "\n";
    if (send(connection, line.data(), (int)line.size(), 0) != (int)line.size())
        return false;
    std::string answer;
    char c;
    // The answer is read one byte at a time up to a newline. "0", or "0 " followed by text, means
    // success; anything else is printed with the request.
    while (recv(connection, &c, 1, 0) == 1 && c != '\n')
        answer += c;
    if (answer.rfind("0 ", 0) == 0 || answer == "0")
        return true;
    fprintf(stderr, "driver: \"%s\" failed: %s\n", request.c_str(), answer.c_str());
    return false;
}

bool MouseMove(int x, int y)
{
    // Waits up to 3 s until GetCursorPos reports the exact point; otherwise returns false.
    if (!XInput("mousemove " + std::to_string(x) + " " + std::to_string(y)))
        return false;
    // X has moved the pointer; Wine learns of it from the motion event.
    return WaitUntil(
        [&]() {
            POINT p = CursorPosition();
            return p.x == x && p.y == y;
        },
        3000, 10);
}

static const char *ButtonNumber(Button button)
{
    // X numbers its buttons 1 left, 2 middle, 3 right. Any other value is sent as left.
    switch (button) {
    case Button::Right: return "3";
    case Button::Middle: return "2";
    default: return "1";
    }
}

bool MouseDown(Button button) { return XInput(std::string("mousedown ") + ButtonNumber(button)); }

bool MouseUp(Button button) { return XInput(std::string("mouseup ") + ButtonNumber(button)); }

bool MouseClick(int x, int y, Button button)
{
    // Stops at the first failure, so a failed press sends no release.
    return MouseMove(x, y) && MouseDown(button) && MouseUp(button);
}

// The keys are passed to the server's "key" request just as given.
bool RealKeys(const std::string &keys) { return XInput("key " + keys); }

// Handles of pointers mean nothing in another process, so the question is asked
// inside it: a message hook loads our small library there, which compares what
// the thread shows with the named pointers and writes the answer into a mapping.
std::string PointerName(HWND window, const std::vector<std::string> &names, DWORD timeoutMs)
{
    static LONG questions = 0;
    DWORD thread = GetWindowThreadProcessId(window, nullptr);
    if (!thread)
        return "";
    // A number unique to each question from this process: for process 0x10 and question 1, 0x10000
    // ^ 1 = 65537. The mapping name is the prefix followed by that number.
    unsigned long number = (GetCurrentProcessId() << 12) ^ (unsigned long)InterlockedIncrement(&questions);
    char mappingName[64];
    std::snprintf(mappingName, sizeof mappingName, "%s%lu", kPointerQueryMapping, number);
    // A named mapping backed by the paging file, sized to one PointerQuery, which the hooked
    // process opens by the same name.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(PointerQuery),
                                       mappingName);
    if (!mapping)
        return "";
    auto *query = (PointerQuery *)MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PointerQuery));
    std::string answer;
    HMODULE library = LoadLibraryA((ProgramFolder() + "\\zoltpointerhook.dll").c_str());
    HOOKPROC hook = library ? (HOOKPROC)(void *)GetProcAddress(library, "PointerQueryHook") : nullptr;
    if (query && hook) {
        std::memset(query, 0, sizeof *query);
        size_t at = 0;
        for (const std::string &name : names) {
            // Names are packed as NUL-terminated strings. Packing stops at a name that would leave
            // no room for its own NUL and a closing NUL, which the zero fill supplies:
            // "arrow","wait" become "arrow\0wait\0\0".
            if (at + name.size() + 2 > sizeof query->names)
                break;
            std::memcpy(query->names + at, name.c_str(), name.size() + 1);
            at += name.size() + 1;
        }
        // The hook is placed only on the window's thread, using the procedure from the library
        // loaded into this process.
        HHOOK installed = SetWindowsHookExA(WH_GETMESSAGE, hook, library, thread);
        if (installed) {
            // Asked again while waiting: a message taken by a PeekMessage that
            // leaves it in the queue is seen once more when it is removed.
            bool answered = WaitUntil(
                [&]() {
                    if (query->answered)
                        return true;
                    // The question, carrying its number in wParam, is posted again every 50 ms
                    // until the answer flag is set.
                    PostThreadMessageA(thread, kPointerQueryMessage, (WPARAM)number, 0);
                    return false;
                },
                timeoutMs, 50);
            if (answered)
                answer = query->answer;
            // The hook is removed whether or not an answer came; with no answer the result is
            // empty.
            UnhookWindowsHookEx(installed);
        }
    }
    if (query)
        UnmapViewOfFile(query);
    CloseHandle(mapping);
    if (library)
        FreeLibrary(library);
    return answer;
}

static INPUT KeyInput(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    // The scan code is derived from the virtual key, so programs that read scan codes see a
    // matching key.
    input.ki.wScan = (WORD)MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC);
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    switch (virtualKey) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
        // These keys are flagged as extended, so they are not taken for the numeric keypad keys
        // that share their scan codes.
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
    }
    return input;
}

bool TypeText(const std::wstring &text)
{
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        // A newline becomes a real Return press, and '\r' is dropped, so "\r\n" gives a single
        // Return.
        if (c == L'\n') {
            inputs.push_back(KeyInput(VK_RETURN, false));
            inputs.push_back(KeyInput(VK_RETURN, true));
            continue;
        }
        if (c == L'\r')
            continue;
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = c;
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        // Each other character goes as a Unicode down-and-up pair. Every event goes in one
        // SendInput call, so no other input lands between them.
        inputs.push_back(input);
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    // Empty text sends nothing and counts as success.
    return inputs.empty() || Send(inputs);
}

bool TypeText(const std::string &text)
{
    std::wstring wide;
    // Each byte becomes the code point of the same value.
    for (unsigned char c : text)
        wide += (wchar_t)c;  // our texts are ASCII; Latin-1 maps one to one
    return TypeText(wide);
}

bool PressKey(WORD virtualKey, const std::vector<WORD> &modifiers)
{
    std::vector<INPUT> inputs;
    // Modifiers go down in order and come up in reverse. Ctrl, Shift with C gives Ctrl down, Shift
    // down, C down, C up, Shift up, Ctrl up.
    for (WORD m : modifiers)
        inputs.push_back(KeyInput(m, false));
    inputs.push_back(KeyInput(virtualKey, false));
    inputs.push_back(KeyInput(virtualKey, true));
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        inputs.push_back(KeyInput(*m, true));
    return Send(inputs);
}

bool TypeTextInto(HWND window, const std::string &text, DWORD timeoutMs)
{
    // Nothing is typed unless the focus was reached within the timeout.
    return FocusWindow(window, timeoutMs) && TypeText(text);
}

bool PressKeyIn(HWND window, WORD virtualKey, const std::vector<WORD> &modifiers, DWORD timeoutMs)
{
    return FocusWindow(window, timeoutMs) && PressKey(virtualKey, modifiers);
}

// ---------------------------------------------------------------- diagnostics

static std::string Describe(HWND window, const char *indent)
{
    RECT r = WindowRect(window);
    char line[512];
    // One line per window, with the text cut to 120 characters. Anything past 511 bytes is lost to
    // the buffer.
    std::snprintf(line, sizeof line, "%s%p class=\"%s\" id=%d text=\"%s\" style=%08lx ex=%08lx rect=(%ld,%ld,%ld,%ld)%s\n",
                  indent, (void *)window, ClassName(window).c_str(), GetDlgCtrlID(window),
                  WindowText(window).substr(0, 120).c_str(), (unsigned long)Style(window),
                  (unsigned long)ExStyle(window), r.left, r.top, r.right, r.bottom,
                  IsWindowVisible(window) ? "" : " hidden");
    return line;
}

std::string ZoltWindowLeftOpen()
{
    // Waits up to 15 s for every window of class "zolt" to go. An empty result means none is left.
    if (WaitUntil([] { return FindWindowA("zolt", nullptr) == nullptr; }, 15000))
        return "";
    HWND window = FindWindowA("zolt", nullptr);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    char text[96];
    std::snprintf(text, sizeof text, "a ZOLT window of process %lu is already open:\n",
                  (unsigned long)processId);
    return text + DescribeWindows(processId);
}

std::string DescribeWindows(DWORD processId)
{
    std::string text;
    // Hidden top-level windows are included, and each one's descendants follow, indented by four
    // spaces.
    for (HWND window : TopLevelWindows(processId, false)) {
        text += Describe(window, "");
        for (HWND child : ChildWindows(window))
            text += Describe(child, "    ");
    }
    return text.empty() ? "(no windows)\n" : text;
}

bool SaveScreenshot(const std::string &path)
{
    // Captures the whole primary screen.
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    Picture picture = CaptureScreen(screen);
    if (picture.pixels.empty())
        return false;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = picture.width;
    // A negative height keeps the rows top-down, matching how the capture stored them.
    info.biHeight = -picture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // 32-bit pixels are four bytes each: 1024×768 gives 3145728 bytes, and with the 14 + 40 header
    // bytes the file is 3145782.
    DWORD dataSize = (DWORD)(picture.pixels.size() * 4);
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + dataSize;
    std::string bytes((const char *)&file, sizeof file);
    bytes.append((const char *)&info, sizeof info);
    bytes.append((const char *)picture.pixels.data(), dataSize);
    return WriteFileBytes(path, bytes);
}

} // namespace driver
