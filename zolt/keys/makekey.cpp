// Make a Key: PGP's own key generation (-kg) in a console of its own, where the
// user answers PGP's questions, and the offer of it when the public ring is empty.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "keys/keys.h"
#include "keys/makekey_rules.h"
#include "pgp/pgp.h"
#include "resources/resource.h"

namespace {

bool g_makingKey = false;


struct RingFacts {
    bool exists = false;
    ULONGLONG size = 0;
    FILETIME written = {};
};

RingFacts FactsOfRing(const std::string &path)
{
    RingFacts facts;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        facts.exists = true;
        facts.size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
        facts.written = data.ftLastWriteTime;
    }
    return facts;
}

bool RingChanged(const RingFacts &before, const RingFacts &after)
{
    return before.exists != after.exists || before.size != after.size ||
           CompareFileTime(&before.written, &after.written) != 0;
}

// A string-table text with the path in place of its %s.
std::string TextWithPath(int stringNumber, const std::string &path)
{
    char format[256] = "";
    LoadStringA(g_app.instance, stringNumber, format, sizeof format);
    std::vector<char> text(sizeof format + path.size());
    snprintf(text.data(), text.size(), format, path.c_str());
    return text.data();
}

// The batch's folder: TEMP itself, else the system's temporary folder.
std::string BatchFolder()
{
    std::string folder = EnvironmentValue("TEMP");
    if (folder.empty()) {
        char path[MAX_PATH] = "";
        GetTempPathA(sizeof path, path);
        folder = path;
    }
    if (!folder.empty() && folder.back() != '\\')
        folder += '\\';
    return folder;
}

struct TitleSearch {
    HWND found;
};

BOOL CALLBACK MatchConsoleTitle(HWND window, LPARAM data)
{
    char title[64] = "";
    if (IsWindowVisible(window) && GetWindowTextA(window, title, sizeof title) &&
        strcmp(title, KeyGenerationTitle) == 0) {
        ((TitleSearch *)data)->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindConsoleWindow()
{
    TitleSearch search = {nullptr};
    EnumWindows(MatchConsoleTitle, (LPARAM)&search);
    return search.found;
}

// Our main window stays on top of everything, and the console that the system
// opens somewhere beneath it would hide PGP's questions: once the batch has named
// its console, the console goes above every window and gets the keyboard.
void PutConsoleInFront(HANDLE interpreter)
{
    HWND console = nullptr;
    WaitWhile(
        [&] {
            console = FindConsoleWindow();
            return !console && WaitForSingleObject(interpreter, 0) == WAIT_TIMEOUT;
        },
        10000);
    if (!console)
        return;
    SetWindowPos(console, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringToForeground(console);
}

} // namespace

int MakeKey(HWND owner)
{
    if (g_makingKey) {
        if (HWND console = FindConsoleWindow())
            BringToForeground(console);
        return 0;
    }
    std::string execPath = PgpProgramPath();
    if (GetFileAttributesA(execPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MessageBoxA(owner, TextWithPath(IDS_NOPGPFORKEY, execPath).c_str(), "Make a Key", MB_OK | MB_ICONSTOP);
        return 0;
    }
    KeyRingLocation where = LocateKeyRing(PublicRing);
    if (!PathFitsCommands(owner, execPath) || !PathFitsCommands(owner, where.directory))
        return 0;
    // PGP makes its rings but not their folder.
    CreateDirectoryA(where.directory.c_str(), nullptr);
    RingFacts before = FactsOfRing(where.ring);

    std::string folder = BatchFolder();
    KeyGenerationInputs in;
    in.execPath = execPath;
    in.ringDirectory = where.directory;
    BatchJob job;
    job.batchPath = folder + "kg.bat";
    job.batchText = ComposeKeyGenerationBatch(in);
    job.commandLine = job.shownCommandLine = InterpreterLine(" /c kg.bat");
    job.folder = folder;
    job.showMode = SW_SHOWNORMAL;
    job.creationFlags = CREATE_NEW_CONSOLE;
    job.started = PutConsoleInFront;

    // The user works in the console now; the owner waits for it as for a modal box.
    g_makingKey = true;
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    BatchEnd end = RunBatchJob(owner, job);
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
    g_makingKey = false;
    if (end != BatchEnd::Finished)
        return 0;
    remove(job.batchPath.c_str());
    return RingChanged(before, FactsOfRing(where.ring)) ? 1 : 0;
}

int OfferKeyForEmptyRing(HWND owner)
{
    // Without the program the key list says what is wrong, as it always has.
    if (GetFileAttributesA(PgpProgramPath().c_str()) == INVALID_FILE_ATTRIBUTES)
        return 1;
    KeyRingLocation where = LocateKeyRing(PublicRing);
    RingFacts ring = FactsOfRing(where.ring);
    if (ring.exists && ring.size > 0)
        return 1;
    std::string text = TextWithPath(ring.exists ? IDS_EMPTYPUBRING : IDS_NOPUBRING, where.ring);
    if (MessageBoxA(owner, text.c_str(), "No keys yet", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return 0;
    MakeKey(owner);
    return FactsOfRing(where.ring).size > 0 ? 1 : 0;
}
