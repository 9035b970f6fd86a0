// Encrypt, decrypt, sign and get key on the text of another program's window.
// The user's text lives in memory for the whole operation, so that every failure
// and every cancel can put it back exactly; the files PGP needs are made fresh for
// each operation and wiped on every way out.
#include "operations/operations.h"
#include "pgp/pgp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core.h"
#include "exchange/exchange.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "operations/operations_rules.h"
#include "resources/resource.h"

namespace {

void ForgetPassphraseUnlessKept(const OperationRequest &request)
{
    if (!request.keepPassphrase)
        ClearCachedPassphrase();
}

void ShowWorking(HWND mainWindow)
{
    SetCapture(mainWindow);
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

std::string TempFolder()
{
    const char *temp = getenv("TEMP");
    return temp ? temp : ".";
}

// A fresh name from the system; the empty file it made is left for the caller.
std::string FreshTempName()
{
    char name[MAX_PATH] = "";
    if (!GetTempFileNameA(TempFolder().c_str(), "scr", 0, name))
        return "";
    return name;
}

std::string WithExtension(const std::string &path, const char *extension)
{
    DosPathParts parts = SplitDosPath(path);
    return parts.drive + parts.directory + parts.name + extension;
}

std::string NameAndExtension(const std::string &path)
{
    DosPathParts parts = SplitDosPath(path);
    return parts.name + parts.extension;
}

// 0 on success, else the system's error: a full disk says so, where the C
// library's errno could still hold an earlier call's cause.
DWORD WriteFileBytes(const std::string &path, const std::string &bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD wrote = 0, error = 0;
    if (!WriteFile(file, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) || wrote != bytes.size())
        error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
    if (!CloseHandle(file) && !error)
        error = GetLastError();
    return error;
}

// A work file that could not be made (no name from the system) or written.
DWORD WorkFileError(const std::string &path, const std::string &bytes)
{
    if (path.empty())
        return GetLastError() ? GetLastError() : ERROR_ACCESS_DENIED;
    return WriteFileBytes(path, bytes);
}

// A message that unpacks to more than any letter (a compression bomb writes
// gigabytes from a few kilobytes) is not read into memory nor put into a window.
const ULONGLONG kLargestText = 32ull << 20;

bool FitsAWindow(HWND owner, const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return true;  // reading it says what is wrong
    ULONGLONG size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    if (size <= kLargestText)
        return true;
    std::string text = "The decrypted text is " + std::to_string(size >> 20) + " MB, more than ZOLT puts into a "
                       "window (" + std::to_string(kLargestText >> 20) + " MB). It was not read and has been wiped; "
                       "the message stays as it was.";
    MessageBoxA(owner, text.c_str(), "Decrypted text", MB_OK | MB_ICONSTOP);
    return false;
}

void FileErrorBox(HWND owner, DWORD error, const std::string &caption)
{
    MessageBoxA(owner, SystemErrorText(error).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

LRESULT TextLength(HWND target) { return SendMessageW(target, WM_GETTEXTLENGTH, 0, 0); }

void MarkModified(HWND target) { SendMessageW(target, EM_SETMODIFY, TRUE, 0); }

// How the text came out of the target, and so how it goes back.
struct Taken {
    std::string text;
    bool wholeText = false;   // edit messages; the target was never changed
    bool cut = false;         // the clipboard route cut it out of the target
    bool answersLength = false;
};

// The target's text for an operation that replaces it. false: told and stopped.
bool TakeText(HWND mainWindow, const OperationRequest &request, bool cutIt, const char *memoryCaption, Taken &taken)
{
    HWND target = request.target;
    taken.wholeText = !request.byClipboard || IsOwnProgramWindow(target);
    if (taken.wholeText) {
        if (!ReadWholeText(target, taken.text)) {
            ShowStringMessage(nullptr, IDS_NOMEMORY, memoryCaption, MB_OK | MB_ICONSTOP);
            return false;
        }
        return true;
    }
    taken.answersLength = TextLength(target) > 0;
    EmptyClipboardOf(mainWindow);
    if (cutIt) {
        CutFromTarget(target);
        taken.cut = true;
    } else {
        CopyFromTarget(target);
    }
    bool busy = false;
    bool got = ReadClipboardText(mainWindow, taken.text, &busy);
    if (busy) {
        MessageBoxA(mainWindow, "Clipboard Unavailable", nullptr, MB_OK);
        // What was cut is still on the clipboard: the target's own paste takes it
        // back once the other program lets go, and nothing here empties it.
        if (taken.cut)
            PasteIntoTarget(target);
        taken.cut = false;
        return false;
    }
    EmptyClipboardOf(mainWindow);
    if (!got || taken.text.empty()) {
        taken.cut = false;
        ShowStringMessage(mainWindow, IDS_NOSELECTION, nullptr, MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

// Text that the target's paste did not take: said, and kept.
void PasteFailed(HWND mainWindow, PasteEnd end, const std::string &userText)
{
    if (end == PasteEnd::ClipboardBusy) {
        MessageBoxA(mainWindow, "Open failed", nullptr, MB_OK);
        KeepUserText(mainWindow, userText);
    } else {
        MessageBoxA(mainWindow, "The window did not take the text ZOLT pasted. It is still on the clipboard: "
                    "paste it yourself.", g_app.ModuleName, MB_OK | MB_ICONEXCLAMATION);
    }
}

// After a failure or a cancel: the text goes back exactly as it came out, and the
// plaintext file goes.
void RestoreTargetText(HWND mainWindow, HWND target, const Taken &taken, const std::string &plainPath)
{
    if (taken.cut) {
        PasteEnd end = PasteAndSettle(mainWindow, target, taken.text, taken.answersLength);
        if (end != PasteEnd::Arrived)
            PasteFailed(mainWindow, end, taken.text);
    } else {
        EmptyClipboardOf(mainWindow);
    }
    if (!plainPath.empty())
        WipeFile(plainPath.c_str());
}

// The target's text replaced by the result; false after the user was told that
// the result could not go in (the target's own text then kept).
bool DeliverText(HWND mainWindow, HWND target, const Taken &taken, const std::string &result, bool cutFirst)
{
    if (taken.wholeText) {
        ReplaceTargetText(target, result);
        SendMessageW(target, EM_SETSEL, (WPARAM)-1, -1);
        MarkModified(target);
        return true;
    }
    if (cutFirst)
        CutFromTarget(target);
    PasteEnd end = PasteAndSettle(mainWindow, target, result, taken.answersLength);
    if (end == PasteEnd::Arrived)
        return true;
    if (end == PasteEnd::ClipboardBusy) {
        // The target's text was cut and nothing came in its place: back into the
        // target once the clipboard is free again, else kept for the user.
        MessageBoxA(mainWindow, "Open failed", nullptr, MB_OK);
        if (PasteAndSettle(mainWindow, target, taken.text, taken.answersLength) != PasteEnd::Arrived)
            KeepUserText(mainWindow, taken.text);
    } else {
        PasteFailed(mainWindow, end, result);
    }
    return false;
}

// The files of one operation, wiped on every way out.
struct WorkFiles {
    std::string paths[3];
    ~WorkFiles()
    {
        for (const std::string &p : paths)
            if (!p.empty())
                WipeFile(p.c_str());
    }
};

} // namespace

OperationRequest RequestFor(int mode, HWND target)
{
    OperationRequest request;
    request.mode = mode;
    request.target = target;
    request.byClipboard = g_conventions.ClipboardRoute;
    request.keepPassphrase = g_passphraseSettings.AskPass == "TRUE";
    request.runType = RunTypeOfMode(mode);
    return request;
}

OperationEnd EncryptText(HWND mainWindow, const OperationRequest &request)
{
    int mode = request.mode;
    HWND target = request.target;
    ShowWorking(mainWindow);
    SetStatus(mainWindow, IDS_GATHERING);

    Taken taken;
    if (!TakeText(mainWindow, request, true, "Input text", taken))
        return OperationEnd::Failed;
    WorkFiles files;
    std::string plainPath = FreshTempName();
    files.paths[0] = plainPath;
    DWORD error = WorkFileError(plainPath, taken.text);
    if (error) {
        FileErrorBox(nullptr, error, plainPath + ":encrypt");
        RestoreTargetText(mainWindow, target, taken, plainPath);
        return OperationEnd::Failed;
    }
    std::string armoredPath = WithExtension(plainPath, ".ASC");
    files.paths[1] = armoredPath;
    WipeFile(armoredPath.c_str());

    std::string &options = g_operationTexts.OptionText;
    options = mode == ModeConvEncrypt ? "-ca" : "-weat";
    if (g_pgpSettings.Sign == "TRUE" && mode != ModeConvEncrypt) {
        ForgetPassphraseUnlessKept(request);
        CheckPassphraseTimeout();
        ClearOperationCancelled();
        PassphraseAnswer answer = AskPassphrase(mainWindow, PassphraseKeyAndNoSig, FillSecretKeyList);
        if (answer == PassphraseAnswer::Cancelled) {
            RestoreTargetText(mainWindow, target, taken, plainPath);
            return OperationEnd::Cancelled;
        }
        if (answer == PassphraseAnswer::Ok)
            options += SigningOptions(!CachedPassphrase().empty(), g_passphraseSettings.DefKey);
        ShowWorking(mainWindow);
    }
    if (mode == ModeEyesOnlyEncrypt)
        options += " -m +comment=\"FOR YOUR EYES ONLY\"";

    std::string recipients;
    if (mode != ModeConvEncrypt) {
        if (g_pgpSettings.AskDist == "TRUE") {
            ClearOperationCancelled();
            if (!ShowKeyList(mainWindow, SelectRecipients)) {
                RestoreTargetText(mainWindow, target, taken, plainPath);
                return OperationCancelled ? OperationEnd::Cancelled : OperationEnd::Failed;
            }
            recipients = SelectionText();
        } else {
            recipients = g_pgpSettings.DistList;
        }
        if (!g_pgpSettings.Me.empty())
            recipients += " " + g_pgpSettings.Me;
        ShowWorking(mainWindow);
        if (recipients.find_first_not_of(' ') == std::string::npos) {
            ShowStringMessage(mainWindow, IDS_NORECIPIENT, nullptr, MB_OK | MB_ICONSTOP);
            RestoreTargetText(mainWindow, target, taken, plainPath);
            return OperationEnd::Failed;
        }
    }
    g_operationTexts.RecipientList = recipients;
    WipeFile(armoredPath.c_str());
    SetStatus(mainWindow, IDS_ENCRYPTING);

    std::string arguments = EncryptArguments(options, NameAndExtension(plainPath), recipients);
    const char *conventional = mode == ModeConvEncrypt ? ConventionalPassphrase().c_str() : nullptr;
    int ran = RunPgp(arguments.c_str(), CachedPassphrase().c_str(), mainWindow, request.runType, conventional);
    ForgetPassphraseUnlessKept(request);
    std::string armored;
    if (!ran || !FileExists(armoredPath)) {
        RestoreTargetText(mainWindow, target, taken, plainPath);
        return OperationEnd::Failed;
    }
    if (!ReadWholeFile(mainWindow, armoredPath, "Encrypted text", armored)) {
        RestoreTargetText(mainWindow, target, taken, plainPath);
        return OperationEnd::Failed;
    }
    WipeFile(armoredPath.c_str());
    WipeFile(plainPath.c_str());
    if (!DeliverText(mainWindow, target, taken, armored, taken.cut))
        return OperationEnd::Failed;
    EmptyClipboardOf(mainWindow);
    return OperationEnd::Done;
}

OperationEnd SignText(HWND mainWindow, const OperationRequest &request)
{
    HWND target = request.target;
    ShowWorking(mainWindow);
    SetStatusText(mainWindow, "Gathering");

    Taken taken;
    if (!TakeText(mainWindow, request, false, "Input text", taken))
        return OperationEnd::Failed;
    std::string text = taken.text;
    if (g_pgpSettings.Dewrap == "TRUE")
        WrapLines(text, WrapColumns(g_pgpSettings.Cols));
    WorkFiles files;
    std::string textPath = FreshTempName();
    files.paths[0] = textPath;
    DWORD error = WorkFileError(textPath, text);
    if (error) {
        FileErrorBox(nullptr, error, textPath + ":sign");
        SetOperationBusy(false);
        SetStatusText(mainWindow, "Idle");
        return OperationEnd::Failed;
    }
    std::string signedPath = WithExtension(textPath, ".ASC");
    files.paths[1] = signedPath;
    remove(signedPath.c_str());

    std::string &options = g_operationTexts.OptionText;
    options = "-sta ";
    ClearOperationCancelled();
    ForgetPassphraseUnlessKept(request);
    CheckPassphraseTimeout();
    PassphraseAnswer answer = AskPassphrase(mainWindow, PassphraseKeyAndNoSig, FillSecretKeyList);
    if (answer == PassphraseAnswer::Cancelled)
        return OperationEnd::Cancelled;
    if (answer == PassphraseAnswer::Ok && !g_passphraseSettings.DefKey.empty())
        options += SigningOptions(false, g_passphraseSettings.DefKey);
    ShowWorking(mainWindow);
    remove(signedPath.c_str());
    SetStatusText(mainWindow, "Generating signature");

    // By its name in TEMP, where PGP runs, like the other operations: the
    // argument file takes blanks as separators, and TEMP's name may hold some.
    std::string arguments = SignArguments(options, NameAndExtension(textPath));
    int ran = RunPgp(arguments.c_str(), CachedPassphrase().c_str(), mainWindow, request.runType);
    ForgetPassphraseUnlessKept(request);
    if (!ran || !FileExists(signedPath))
        return OperationEnd::Failed;
    WipeFile(textPath.c_str());
    std::string signedText;
    if (!ReadWholeFile(mainWindow, signedPath, "Signature text", signedText))
        return OperationEnd::Failed;
    WipeFile(signedPath.c_str());
    if (!DeliverText(mainWindow, target, taken, signedText, true))
        return OperationEnd::Failed;
    return OperationEnd::Done;
}

OperationEnd GetKey(HWND mainWindow, const OperationRequest &request)
{
    HWND target = request.target;
    ShowWorking(mainWindow);
    SetStatusText(mainWindow, "Gathering");
    std::string keyName = FreshTempName();
    if (keyName.empty())
        return OperationEnd::Failed;
    remove(keyName.c_str());
    std::string keyPath = WithExtension(keyName, ".ASC");
    remove(keyPath.c_str());
    SetStatusText(mainWindow, "Getting key");

    std::string arguments = GetKeyArguments(SelectionText(), NameAndExtension(keyName));
    if (!RunPgp(arguments.c_str(), "", mainWindow, request.runType))
        return OperationEnd::Failed;
    remove(keyName.c_str());
    std::string key;
    if (!FileExists(keyPath)) {
        FileErrorBox(mainWindow, ERROR_FILE_NOT_FOUND, keyPath);
        return OperationEnd::Failed;
    }
    if (!ReadWholeFile(mainWindow, keyPath, "key text", key))
        return OperationEnd::Failed;
    remove(keyPath.c_str());
    if (!PutClipboardText(mainWindow, key)) {
        ShowStringMessage(mainWindow, IDS_NOCLIPBOARD, nullptr, MB_OK);
        return OperationEnd::Failed;
    }
    LRESULT before = TextLength(target);
    PasteIntoTarget(target);
    SettlePaste(target, before > 0, before);
    return OperationEnd::Done;
}

int PasteOwnKey(HWND owner, HWND target)
{
    return GetKey(owner, RequestFor(g_main.OperationMode, target)) == OperationEnd::Done;
}

namespace {

// The eyes-only run: PGP shows the plaintext in its own window. The passphrase
// goes to it in its environment, never on its command line.
void RunEyesOnly(HWND mainWindow, const OperationRequest &request, const std::string &blockPath)
{
    if (!PathFitsCommands(mainWindow, g_pgpSettings.ExecPath))
        return;
    std::string commandLine = "\"" + g_pgpSettings.ExecPath + "\" -m \"" + blockPath + "\"";
    if (g_app.DebugMode)
        MessageBoxA(mainWindow, commandLine.c_str(), "Debugging", MB_OK);
    char previous[512] = "";
    bool hadPrevious = GetEnvironmentVariableA("PGPPASS", previous, sizeof previous) > 0;
    SetEnvironmentVariableA("PGPPASS", CachedPassphrase().c_str());
    HANDLE process = nullptr;
    // A console of its own, always: a console PGP started without one (as Wine
    // does for a windowed parent) writes the plaintext into whatever our standard
    // output is, a log or a pipe, and has no keyboard to wait on.
    UINT started = StartProgram(commandLine.c_str(), SW_SHOWNORMAL, &process, nullptr, nullptr, CREATE_NEW_CONSOLE);
    SetEnvironmentVariableA("PGPPASS", hadPrevious ? previous : nullptr);
    SecureZeroMemory(previous, sizeof previous);
    ForgetPassphraseUnlessKept(request);
    if (started >= 32 && process) {
        ReleaseCapture();
        WaitWhile([process] { return WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }, INFINITE);
        CloseHandle(process);
        ShowWorking(mainWindow);
    }
    // PGP may still hold the block file after a cancel: wait (bounded) until it lets go.
    WaitWhile(
        [&blockPath] {
            HANDLE h = CreateFileA(blockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                   nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return GetLastError() == ERROR_SHARING_VIOLATION;
            CloseHandle(h);
            return false;
        },
        10000);
}

} // namespace

OperationEnd DecryptText(HWND mainWindow, const OperationRequest &request)
{
    int mode = request.mode;
    HWND target = request.target;
    ShowWorking(mainWindow);
    SetStatus(mainWindow, IDS_GATHERING);

    Taken taken;
    if (!TakeText(mainWindow, request, false, "Input text", taken))
        return OperationEnd::Failed;
    PgpBlock block = FindPgpBlock(taken.text);
    if (!block.found) {
        EmptyClipboardOf(mainWindow);
        ShowStringMessage(nullptr, mode == ModeTestSignature ? IDS_NOSIGNATURE : IDS_NODECRYPTTEXT,
                          g_app.ModuleName, MB_OK);
        UnlockMenus(mainWindow);
        SetOperationBusy(false);
        SetOperationMode(ModeIdle);
        return OperationEnd::NoPgpText;
    }
    if (!block.quotePrefix.empty()) {
        mode = ModeReplyQuote;
        SetOperationMode(mode);
        SetStatusText(mainWindow, "Reply mode");
    }
    SetStatusText(mainWindow, "Saving");

    WorkFiles files;
    std::string blockPath = FreshTempName();
    files.paths[0] = blockPath;
    DWORD error = WorkFileError(blockPath, BlockFileText(taken.text, block));
    if (error) {
        FileErrorBox(nullptr, error, blockPath + ":decrypt");
        SetOperationBusy(false);
        return OperationEnd::Failed;
    }
    if (!block.signedMessage)
        RepairArmor(mainWindow, blockPath.c_str());
    SetStatus(mainWindow, block.signedMessage ? IDS_TESTINGSIG : block.publicKey ? IDS_PROCESSINGKEY : IDS_DECRYPTING);

    std::string outputPath = WithExtension(blockPath, "");
    files.paths[1] = outputPath;
    WipeFile(outputPath.c_str());

    if (mode != ModeConvDecrypt) {
        ForgetPassphraseUnlessKept(request);
        CheckPassphraseTimeout();
        ClearOperationCancelled();
        if (!block.signedMessage && !block.publicKey && CachedPassphrase().empty() &&
            AskPassphrase(mainWindow, PassphraseOnly, FillSecretKeyList) == PassphraseAnswer::Cancelled)
            return OperationEnd::Cancelled;
        ShowWorking(mainWindow);
    }

    if (mode == ModeEyesOnlyDecrypt) {
        RunEyesOnly(mainWindow, request, blockPath);
        return OperationEnd::Checked;
    }

    std::string options = block.publicKey ? "-ka " : "";
    std::string arguments = DecryptArguments(options, NameAndExtension(blockPath));
    const char *conventional = mode == ModeConvDecrypt ? ConventionalPassphrase().c_str() : nullptr;
    // A quoted reply found in the text is run as the quoted reply it is.
    RunType runType = mode == request.mode ? request.runType : RunTypeOfMode(mode);
    int ran = RunPgp(arguments.c_str(), CachedPassphrase().c_str(), mainWindow, runType, conventional);
    ForgetPassphraseUnlessKept(request);
    if (!ran) {
        MessageBeep((UINT)-1);
        FlashWindow(mainWindow, FALSE);
        return OperationEnd::Failed;
    }
    if (block.publicKey || mode == ModeTestSignature) {
        if (taken.wholeText)
            SendMessageW(target, EM_SETSEL, (WPARAM)-1, 0);
        return OperationEnd::Checked;
    }
    if (!FileExists(outputPath))
        return OperationEnd::Failed;
    WipeFile(blockPath.c_str());
    if (!FitsAWindow(mainWindow, outputPath))
        return OperationEnd::Failed;  // the work files' wipe takes it
    std::string plaintext;
    if (!ReadWholeFile(mainWindow, outputPath, "Decrypted text", plaintext))
        return OperationEnd::Failed;
    if (mode == ModeReplyQuote)
        SetStatus(mainWindow, IDS_REQUOTING);
    if (!DeliverText(mainWindow, target, taken, ReplaceBlock(taken.text, block, plaintext), true))
        return OperationEnd::Failed;
    SetStatus(mainWindow, IDS_WIPING);
    WipeFile(outputPath.c_str());
    MarkModified(target);
    return OperationEnd::Done;
}
