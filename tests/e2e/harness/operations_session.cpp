/*
 * Drives ZOLT through whole operations for the tests and checks the results with the companion
 * pgp.exe. SetUpTestSuite makes one shared key ring, and Prepare copies it into each test's own
 * ring folder. Operate starts a command and clicks the target editor. AnswerUntilIdle then answers
 * every box, passphrase prompt, editor and key list ZOLT opens, until nothing has happened for two
 * seconds. The editor is Notepad, read and set through window messages, or the mail program, which
 * exchanges its text through mailerFile when told by command.
 */
#include "operations_session.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

using namespace driver;

// Holds quotes, percent signs, an ampersand, a caret, an exclamation mark and backslashes,
// characters that command lines treat specially. RunCompanion passes it through PGPPASS rather
// than on the command line.
const char *const kPassphrase = "pa \"ss\" %TEMP% & ^x! \\w\\";

std::string OperationSession::s_ringFolder;

// Runs pgp.exe from the test program's folder in the given work folder, with PGPPATH set to ring.
// PGPPASS is set only when a passphrase is given. Returns 999 when the process cannot be started;
// otherwise the exit code is whatever the wait leaves in a variable that starts at 999.
DWORD RunCompanion(const std::string &arguments, const std::string &folder, const std::string &ring,
                   const std::string &passphrase)
{
    StartOptions options;
    options.program = ProgramFolder() + "\\pgp.exe";
    options.arguments = arguments;
    options.workDir = folder;
    options.environment.Set("PGPPATH", ring);
    if (!passphrase.empty())
        options.environment.Set("PGPPASS", passphrase);
    Process pgp;
    if (!pgp.Start(options))
        return 999;
    DWORD code = 999;
    pgp.WaitForExit(kOpTimeout, &code);
    return code;
}

// What the console of another process shows, row by row (blanks at the ends of
// rows dropped). The test program lends itself to that console for the moment.
std::string ConsoleText(DWORD process)
{
    std::string text;
    // A process can be attached to only one console, so AttachConsole would fail while the test
    // program keeps its own.
    FreeConsole();
    if (!AttachConsole(process))
        return text;
    HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info)) {
        std::string row((size_t)info.dwSize.X, ' ');
        // Reads only down to the cursor's row, so the blank rows below the output are never read.
        for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
            DWORD got = 0;
            ReadConsoleOutputCharacterA(out, &row[0], (DWORD)row.size(), COORD{0, y}, &got);
            std::string line = row.substr(0, got);
            // On a row of only blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole row is erased and an empty line remains.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    // Leaves the test program with no console at all until something attaches it again.
    FreeConsole();
    return text;
}

namespace {

// Numbers of controls in different dialogs, so the same value 102 can name the passphrase field,
// the key list's search field and the confirming field.
const int kPassEdit = 102, kKeyListBox = 101, kKeyListSearch = 102, kConvPass = 101, kConvConfirm = 102;

bool HasChild(HWND window, int id) { return GetDlgItem(window, id) != nullptr; }

bool IsEditorWindow(HWND window)
{
    std::string caption = WindowText(window);
    return caption == "Enter your changes and click on OK" || caption == "You are BROWSING only";
}

// A key list is recognised by a ListBox child with id 101. Class names are compared without case,
// as Windows itself compares them.
bool IsKeyList(HWND window)
{
    HWND list = GetDlgItem(window, kKeyListBox);
    return list && _stricmp(ClassName(list).c_str(), "ListBox") == 0;
}

std::string ChildTexts(HWND window)
{
    std::string all;
    for (HWND child : ChildWindows(window))
        all += WindowText(child) + "\n";
    return all;
}

// Converts with the ANSI code page in two passes: the first pass measures and the second fills.
// Empty input gives an empty string.
std::wstring Wide(const std::string &bytes)
{
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), &out[0], n);
    return out;
}

} // namespace

void OperationSession::SetUpTestSuite()
{
    char temp[MAX_PATH] = "";
    GetTempPathA(sizeof temp, temp);
    // Named with the process id, so runs of the tests side by side do not share a folder.
    s_ringFolder = std::string(temp) + "zring" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(s_ringFolder.c_str(), nullptr);
    // Key generation is slow, so the two keys are made once for the whole suite, and each test
    // later gets copies of them.
    for (const char *who : {"Alice <alice@example.org>", "Bob <bob@example.org>"})
        RunCompanion(std::string("+batchmode -kg 1024 -u \"") + who + "\"", s_ringFolder, s_ringFolder, kPassphrase);
}

void OperationSession::TearDownTestSuite() { RemoveTree(s_ringFolder); }

void OperationSession::Prepare()
{
    // Fails here when key generation in SetUpTestSuite produced nothing, which is clearer than
    // failing in the middle of an operation.
    ASSERT_TRUE(FileExists(s_ringFolder + "\\secring.pgp")) << "no keys were made";
    UseCompanion();
    for (const char *name : {"pubring.pgp", "secring.pgp"})
        ASSERT_TRUE(CopyFileA((s_ringFolder + "\\" + name).c_str(), (ringFolder + "\\" + name).c_str(), FALSE));
    folder.WriteIni("zolt", "AskPass", "FALSE");
    // The mail editor's class is not memorized: the global keys select its whole text.
    folder.WriteIni("Keydefs", "selall", "1");
}

void OperationSession::TearDown()
{
    // The base tears down first, so the mailer is no longer using mail.txt when the file is
    // deleted.
    ZoltSession::TearDown();
    if (!mailerFile.empty())
        DeleteFileA(mailerFile.c_str());
}

HWND OperationSession::StartEditor(Process &editor, const std::string &kind)
{
    StartOptions options;
    const char *frameClass = "ZoltMailer";
    if (kind == "notepad") {
        char system[MAX_PATH] = "";
        GetSystemDirectoryA(system, sizeof system);
        options.program = std::string(system) + "\\notepad.exe";
        frameClass = "Notepad";
    } else {
        mailerFile = folder.File("mail.txt");
        WriteFileBytes(mailerFile, "");
        options.program = ProgramFolder() + "\\mailer.exe";
        options.arguments = kind + " /file:" + mailerFile;
    }
    if (!editor.Start(options))
        return nullptr;
    HWND frame = WaitForWindow(editor, frameClass, kOpTimeout);
    if (!frame)
        return nullptr;
    // Places the editor where it is known and visible, so clicking its middle hits the editor and
    // not another window.
    SetWindowPos(frame, HWND_TOP, 300, 200, 500, 360, SWP_SHOWWINDOW);
    std::vector<HWND> children = ChildWindows(frame);
    // The first child of the frame is taken as the text window, and the result is nullptr when the
    // frame has no child.
    return children.empty() ? nullptr : children.front();
}

std::string OperationSession::TextOf(HWND editor)
{
    if (mailerFile.empty()) {
        int length = (int)SendMessageW(editor, WM_GETTEXTLENGTH, 0, 0);
        // One extra character for the terminator. The result is then cut at the first null in case
        // the text shrank between the two messages.
        std::wstring wide((size_t)length + 1, L'\0');
        SendMessageW(editor, WM_GETTEXT, (WPARAM)length + 1, (LPARAM)&wide[0]);
        wide.resize(wcslen(wide.c_str()));
        int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
        std::string out((size_t)n, '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)wide.size(), &out[0], n, nullptr, nullptr);
        return out;
    }
    // Deleting the file first keeps an earlier export from passing as the current text. Command
    // 401 asks the mailer to write its text to the file, and SendMessage returns only after the
    // mailer has handled it.
    DeleteFileA(mailerFile.c_str());
    SendMessageA(GetParent(editor), WM_COMMAND, 401, 0);
    return ReadFileBytes(mailerFile);
}

void OperationSession::SetTextOf(HWND editor, const std::string &text)
{
    if (mailerFile.empty()) {
        SendMessageW(editor, WM_SETTEXT, 0, (LPARAM)Wide(text).c_str());
        return;
    }
    WriteFileBytes(mailerFile, text);
    // Command 402 has the mailer load the file just written.
    SendMessageA(GetParent(editor), WM_COMMAND, 402, 0);
}

std::vector<std::string> OperationSession::Operate(UINT command, HWND editor, const Answers &a)
{
    std::vector<std::string> seen;
    bool conventional = command == kConvEncrypt || command == kConvDecrypt;
    if (conventional) {
        // Posted rather than sent, so the test is free to fill the passphrase dialog that the
        // command opens.
        PostMessageA(main, WM_COMMAND, command, 0);
        HWND dialog = nullptr;
        WaitUntil([&] {
            for (HWND w : TopLevelWindows(zolt.Id()))
                if (WindowText(w).find("Conventional") != std::string::npos)
                    dialog = w;
            return dialog != nullptr;
        }, kOpTimeout);
        if (!dialog) {
            ADD_FAILURE() << "no conventional passphrase dialog";
            return seen;
        }
        SetDlgItemTextA(dialog, kConvPass, a.conventional.c_str());
        if (HasChild(dialog, kConvConfirm))
            SetDlgItemTextA(dialog, kConvConfirm, a.conventional.c_str());
        PressButton(dialog, IDOK);
        WaitForWindowGone(dialog, kOpTimeout);
        // Waits until ZOLT points with the capture, because the click on the editor below must
        // come while ZOLT is pointing.
        WaitUntil([&] { return CaptureOf(main) == main; }, kOpTimeout);
    } else {
        FocusWindow(main, kOpTimeout);
        DWORD_PTR done = 0;
        // Sent with a time limit, so the command has been handled before the click that picks the
        // target.
        SendMessageTimeoutA(main, WM_COMMAND, command, 0, SMTO_NORMAL, kOpTimeout, &done);
    }
    RECT r = WindowRect(editor);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    MouseClick(x, y);
    return AnswerUntilIdle(a);
}

std::vector<std::string> OperationSession::AnswerUntilIdle(const Answers &a)
{
    std::vector<std::string> seen;
    DWORD quietSince = 0;
    std::vector<HWND> editorsMet;
    WaitUntil([&] {
        if (a.meanwhile)
            a.meanwhile();
        // Each of these marks ZOLT as busy: a capture on the main window, or any other top-level
        // window, even one that is deliberately left alone.
        bool busy = CaptureOf(main) != nullptr;
        for (HWND w : TopLevelWindows(zolt.Id())) {
            if (w == main)
                continue;
            busy = true;
            if (IsMessageBox(w)) {
                std::string text = ReadMessageBox(w, 0).text;
                seen.push_back(text);
                // Boxes captioned WARNING! get Yes; any other box gets OK. A matching caption in
                // boxAnswers overrides this, and the last match wins. Cancel is pressed when the
                // chosen button cannot be pressed.
                int answer = WindowText(w) == "WARNING!" ? IDYES : IDOK;
                for (const auto &b : a.boxAnswers)
                    if (WindowText(w) == b.first)
                        answer = b.second;
                PressButton(w, answer) || PressButton(w, IDCANCEL);
            } else if (ClassName(w) == "ZoltPopup" || ClassName(w) == "ZoltPointingCover" ||
                       (a.onWindow && a.onWindow(w))) {
                continue;
            } else if (WindowText(w) == "PGP Passphrase") {
                if (a.cancelPassphrase) {
                    PressButton(w, IDCANCEL);
                } else {
                    SetDlgItemTextA(w, kPassEdit, a.passphrase.c_str());
                    PressButton(w, IDOK);
                }
            } else if (IsEditorWindow(w)) {
                // An editor left open by inEditor would otherwise be handled again on every poll.
                if (std::find(editorsMet.begin(), editorsMet.end(), w) != editorsMet.end())
                    continue;
                editorsMet.push_back(w);
                if (a.inEditor)
                    a.inEditor(w);
                else
                    PressButton(w, IDOK);
            } else if (IsKeyList(w)) {
                if (a.inKeyList)
                    a.inKeyList(w);
                if (a.cancelKeyList) {
                    PressButton(w, IDCANCEL);
                } else {
                    // As a user does: the search field selects the entry it begins.
                    for (const std::string &who : a.recipients)
                        SetDlgItemTextA(w, kKeyListSearch, who.c_str());
                    PressButton(w, IDOK);
                }
            } else if (IsWindowVisible(w)) {
                // A window of an unknown kind is recorded with its children's texts and then
                // closed by Cancel, OK or WM_CLOSE, whichever works first.
                seen.push_back("report: " + ChildTexts(w));
                PressButton(w, IDCANCEL) || PressButton(w, IDOK) || PostMessageA(w, WM_CLOSE, 0, 0);
            }
            WaitForWindowGone(w, 5000);
        }
        // Idle: no capture, no window of ours and no work file in TEMP for a while
        // (the text exchange lets the capture go for a moment while it types into
        // the target; a PGP run and the dialogs may hold no capture either).
        for (const std::string &path : TempFiles()) {
            bool stays = false;
            for (const std::string &name : a.mayStay)
                stays = stays || path == folder.TempDir() + "\\" + name;
            // Any file in TEMP that mayStay does not name counts as work still under way.
            busy = busy || !stays;
        }
        busy = busy || FileExists(folder.File("flagfile"));
        if (busy) {
            quietSince = 0;
            return false;
        }
        if (!quietSince)
            quietSince = GetTickCount();
        // Idle requires two seconds of unbroken quiet, and any busy poll resets the count. For
        // example, quiet first seen at tick 10000 ends the wait at the first poll after 12000.
        // Unsigned subtraction keeps this right across a wrap of the tick count.
        return GetTickCount() - quietSince > 2000;
    }, kOpTimeout, 50);
    if (getenv("ZOLT_SHOW_BOXES"))
        for (const std::string &t : seen)
            std::printf("seen: %s\n", t.c_str());
    return seen;
}

std::string OperationSession::CompanionDecrypt(const std::string &armored, const std::string &conventional)
{
    std::string in = folder.File("check.asc"), out = folder.File("check.out");
    WriteFileBytes(in, armored);
    // Removing the old output means a failed run returns no plaintext instead of a stale one.
    DeleteFileA(out.c_str());
    std::string arguments = "+batchmode check.asc -o check.out";
    if (!conventional.empty()) {
        // -z"..." as the C run time splits it.
        std::string quoted;
        size_t backslashes = 0;
        for (char c : conventional) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // C run time rules: backslashes before a quote are doubled, plus one more to escape
            // the quote; elsewhere they stay literal. For example, a\"b becomes a\\\"b.
            quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            quoted += c;
        }
        quoted.append(backslashes * 2, '\\');
        arguments = "-z\"" + quoted + "\" " + arguments;
    }
    // With a conventional passphrase, PGPPASS stays unset and -z carries the passphrase; otherwise
    // the key ring's passphrase goes in through PGPPASS.
    RunCompanion(arguments, folder.Path(), folder.File("ring"), conventional.empty() ? kPassphrase : "");
    return ReadFileBytes(out);
}

std::vector<std::string> OperationSession::TempFiles()
{
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder.TempDir() + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            found.push_back(folder.TempDir() + "\\" + data.cFileName);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

std::vector<std::string> OperationSession::TempFilesHolding(const std::string &text)
{
    std::vector<std::string> found;
    for (const std::string &path : TempFiles())
        if (ReadFileBytes(path).find(text) != std::string::npos)
            found.push_back(path);
    return found;
}

std::string OperationSession::CompanionEncrypt(const std::string &plaintext, const char *signedBy)
{
    std::string in = folder.File("letter.txt"), out = folder.File("letter.asc");
    WriteFileBytes(in, plaintext);
    DeleteFileA(out.c_str());
    // -seat signs as signedBy and encrypts to Bob, which needs the passphrase. -eat only encrypts
    // and needs none.
    if (signedBy)
        RunCompanion(std::string("+batchmode -seat letter.txt Bob -u ") + signedBy, folder.Path(), folder.File("ring"),
                     kPassphrase);
    else
        RunCompanion("+batchmode -eat letter.txt Bob", folder.Path(), folder.File("ring"), "");
    return ReadFileBytes(out);
}

DWORD OperationSession::ChildOfZolt(const char *exeName)
{
    DWORD found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry = {sizeof entry};
    // Stops at the first process whose parent is zolt.exe and whose file name matches without
    // case. Returns 0 when there is none.
    for (BOOL more = Process32First(snapshot, &entry); more && !found; more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == zolt.Id() && _stricmp(entry.szExeFile, exeName) == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

void OperationSession::RestartZolt(const std::vector<std::pair<const char *, const char *>> &settings,
                                   const std::vector<std::pair<const char *, std::string>> &environment)
{
    RestartZoltWith("zolt", settings, environment);
}

void OperationSession::RestartZoltWith(const char *section,
                                       const std::vector<std::pair<const char *, const char *>> &settings,
                                       const std::vector<std::pair<const char *, std::string>> &environment)
{
    DWORD closing = GetTickCount();
    zolt.Close();
    // Only reports a slow close; the restart goes on either way.
    if (GetTickCount() - closing >= 3000)
        std::printf("zolt.exe did not end within 3 s of being closed and was terminated\n");
    // The settings are written only once no window of class zolt is left in any process, so that
    // they are in place before StartZolt starts the next instance.
    WaitUntil([] { return FindWindowA("zolt", nullptr) == nullptr; }, kOpTimeout);
    for (const auto &s : settings)
        folder.WriteIni(section, s.first, s.second);
    StartZolt(environment);
}
