// The key rings' listings: PGP lists a ring only when it changed since the cache
// was made; every other opening of a key list reads the cache.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "keys/keys.h"
#include "pgp/pgp.h"
#include "resources/resource.h"
#include "views/views.h"

// A listing's report has no missing key to follow up.
static int RunListing(const char *argumentText, const char *passphrase, HWND owner, RunType runType)
{
    // A listing's report is shown with no missing key to follow up.
    PgpRunEnd end = RunPgpProgram(argumentText, passphrase, owner, runType);
    if (end.report)
        ShowReportWindowWith(owner, nullptr);
    return end.result;
}
// The cache rebuilds run PGP through this pointer, so the runner can be replaced; it defaults to
// RunListing.
int (*g_keyListingRun)(const char *argumentText, const char *passphrase, HWND owner, RunType runType) = RunListing;

namespace {


bool ReadTextFileWhole(const std::string &path, std::string &text)
{
    // Binary mode keeps the file's bytes, CR LF included. The function returns false only when the
    // file cannot be opened.
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    text.clear();
    char buffer[8192];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return true;
}

FileFacts FactsOf(const std::string &path)
{
    FileFacts facts;
    struct _stat64 st;
    // On any stat failure, exists stays false and the other fields keep their defaults.
    if (_stat64(path.c_str(), &st) == 0) {
        facts.exists = true;
        facts.modified = (int64_t)st.st_mtime;
        facts.size = (int64_t)st.st_size;
    }
    return facts;
}

RingStamp StoredStamp(const char *timeKey, const char *sizeKey)
{
    RingStamp stamp;
    // A missing or non-numeric setting reads as 0.
    stamp.time = (int32_t)strtol(ReadSetting("Ringinfo", timeKey, "0", 20).c_str(), nullptr, 10);
    stamp.size = (int32_t)strtol(ReadSetting("Ringinfo", sizeKey, "0", 20).c_str(), nullptr, 10);
    return stamp;
}

void StoreStamp(const char *timeKey, const char *sizeKey, const RingStamp &stamp)
{
    WriteSetting("Ringinfo", timeKey, std::to_string(stamp.time).c_str());
    WriteSetting("Ringinfo", sizeKey, std::to_string(stamp.size).c_str());
}

void ShowErrorText(HWND owner, const std::string &path, UINT style = MB_OK)
{
    // Shows the text for errno, so it must be called right after the C call that failed.
    MessageBoxA(owner, strerror(errno), path.c_str(), style);
}

// A ring path with blanks reaches PGP whole only in quotes: the runner splits its
// argument text at blanks.
std::string ArgumentPath(const std::string &path)
{
    return path.find(' ') == std::string::npos ? path : "\"" + path + "\"";
}

// The new cache is written beside the old one and takes its place in one step, so
// a listing cut short never leaves half a cache behind.
bool WriteCacheFile(HWND owner, const std::string &cachePath, const std::vector<std::string> &entries)
{
    std::string fresh = cachePath + ".new";
    FILE *file = fopen(fresh.c_str(), "wb");
    if (!file) {
        ShowErrorText(owner, cachePath);
        return false;
    }
    std::string text = CacheText(entries);
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    if (fclose(file) != 0)
        written = false;
    // On a failed write or move, the partial ".new" file is removed and the old cache stays in
    // place.
    if (!written || !MoveFileExA(fresh.c_str(), cachePath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (!written)
            ShowErrorText(owner, cachePath);
        else
            MessageBoxA(owner, "The key list could not be replaced.", cachePath.c_str(), MB_OK | MB_ICONSTOP);
        remove(fresh.c_str());
        return false;
    }
    return true;
}

std::string PublicCachePath()
{
    // The public cache lives in the PGP program's folder.
    return DirectoryOfPath(PgpProgramPath()) + "recip.tab";
}

// (client width - 10 average characters of the system font - a scroll arrow) / 2.
int KeyIdTabStop(HWND dialog, HWND list)
{
    RECT client;
    GetClientRect(list, &client);
    HDC dc = GetDC(dialog);
    TEXTMETRICA metrics = {};
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // Example: a client width of 400, average character width 8 and scroll arrow 17 give (400 - 80
    // - 17) / 2 = 151.
    return (client.right - 10 * metrics.tmAveCharWidth - GetSystemMetrics(SM_CXHSCROLL)) / 2;
}

}  // namespace

KeyRingLocation LocateKeyRing(RingKind kind)
{
    return LocateKeyRingFrom(EnvironmentValue("PGPPATH"), PgpProgramPath(), kind, ReadTextFileWhole);
}

// The ring's stamp is stored before listing. The listing is read from pgpout or from the listing
// file, depending on ListsThroughOutputFile. Returns 1 only when the new cache was written. In
// debug mode the listing file is kept.
int RebuildPublicKeyCache(HWND owner, const std::string &ring, const std::string &cachePath)
{
    StoreStamp("Pubtime", "Pubsize", StampOfRing(FactsOf(ring)));
    std::string listingPath = WorkFilePath("keylist", ".tab");
    std::string execPath = PgpProgramPath();
    // An earlier listing left for inspection must not pass for this one.
    remove(listingPath.c_str());
    // The run's result is not checked; success is judged by whether the output file can be read.
    g_keyListingRun(PublicListingArguments(execPath, listingPath).c_str(), "-", owner, RunType::CallerRedirects);

    std::string source = ListsThroughOutputFile(execPath) ? WorkFilePath("pgpout", "") : listingPath;
    std::string listing;
    if (!ReadTextFileWhole(source, listing)) {
        ShowErrorText(owner, source);
        return 0;
    }
    bool written = WriteCacheFile(owner, cachePath, PublicEntriesFromListing(listing));
    if (!g_app.DebugMode)
        remove(listingPath.c_str());
    return written ? 1 : 0;
}

int RebuildSecretKeyCache(HWND owner, const std::string &ring, const std::string &cachePath)
{
    // The argument text is only the ring's path, quoted when it has blanks, plus a blank. pgpout
    // is removed on every path after the read.
    std::string arguments = ArgumentPath(ring) + " ";
    g_keyListingRun(arguments.c_str(), "-", owner, RunType::OutputChecked);
    std::string outputPath = WorkFilePath("pgpout", "");
    std::string listing;
    if (!ReadTextFileWhole(outputPath, listing)) {
        ShowErrorText(owner, outputPath);
        remove(outputPath.c_str());
        return 0;
    }
    bool written = WriteCacheFile(owner, cachePath, SecretEntriesFromListing(listing));
    remove(outputPath.c_str());
    return written ? 1 : 0;
}

// The cache is rebuilt only when CacheIsValid rejects it. Returns 0 on a failed rebuild or an
// unreadable cache, and OnInitDialog then ends the dialog.
int FillPublicKeyList(HWND dialog)
{
    KeyRingLocation where = LocateKeyRing(PublicRing);
    std::string cachePath = PublicCachePath();
    FileFacts ring = FactsOf(where.ring);
    if (!CacheIsValid(ring, FactsOf(cachePath), StoredStamp("Pubtime", "Pubsize"), PublicRing) &&
        !RebuildPublicKeyCache(dialog, where.ring, cachePath))
        return 0;

    HWND list = GetDlgItem(dialog, IDC_KEYLIST_LIST);
    // The old lines are cleared before the tab stop is set and the new lines are added.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    SetListTabStops(list, {KeyIdTabStop(dialog, list)});
    std::string text;
    if (!ReadTextFileWhole(cachePath, text)) {
        MessageBoxA(dialog, "Can't open recip file", cachePath.c_str(), MB_OK | MB_ICONSTOP);
        return 0;
    }
    std::vector<std::string> entries = CacheEntries(text, PublicEntryRoom);
    // One redraw for the whole ring instead of one per key.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    // Reserves room for every entry and 64 bytes each before adding them.
    SendMessageA(list, LB_INITSTORAGE, entries.size(), entries.size() * 64);
    for (const std::string &entry : entries)
        AddListLine(list, entry.c_str());
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    // Redraw was off while lines were added, so the whole list is repainted once.
    InvalidateRect(list, nullptr, TRUE);
    return 1;
}

// A missing ring returns 0. A failed rebuild is not checked: the existing cache is read. An
// unreadable cache shows an error but still returns 1, leaving the combo box empty.
int FillSecretKeyList(HWND dialog, std::string &defKey)
{
    KeyRingLocation where = LocateKeyRing(SecretRing);
    FileFacts ring = FactsOf(where.ring);
    if (!ring.exists) {
        MessageBoxA(dialog, "Couldn't find secret keyring", nullptr, MB_OK);
        return 0;
    }
    std::string cachePath = where.directory + "SECRING.TAB";
    RingStamp stored = StoredStamp("Sectime", "Secsize");
    if (!CacheIsValid(ring, FactsOf(cachePath), stored, SecretRing))
        RebuildSecretKeyCache(dialog, where.ring, cachePath);

    std::string text;
    if (!ReadTextFileWhole(cachePath, text)) {
        ShowErrorText(dialog, cachePath);
        return 1;
    }
    RingStamp now = StampOfRing(ring);
    // If the ring's time or size differs from the stamp stored at the last fill, the remembered
    // key is dropped. The new stamp is then stored, since RebuildSecretKeyCache stores none.
    if (stored.time != now.time || stored.size != now.size)
        defKey.clear();
    StoreStamp("Sectime", "Secsize", now);

    HWND combo = GetDlgItem(dialog, IDC_PASS_KEYS);
    std::vector<std::string> entries = CacheEntries(text, SecretEntryRoom);
    for (const std::string &entry : entries)
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)entry.c_str());
    // The combo box keeps the file's order, so an index into the entries is one
    // into the box.
    int chosen = SignatureKeyToSelect(entries, defKey);
    // -1 leaves the combo box with no selection.
    if (chosen >= 0)
        SendMessageA(combo, CB_SETCURSEL, (WPARAM)chosen, 0);
    return 1;
}
