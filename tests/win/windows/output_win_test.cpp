// Printing the editor's text onto an enhanced metafile, which keeps every line
// drawn; the Snap button and dialog 2700. A plain window with edit control 102
// stands in for the editor window, and opens the abort dialog on its command 103.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "dialogs.h"
#include "harness.h"

#include "core/core.h"
#include "resource.h"
#include "windows/output_windows.h"
#include "windows/print.h"

using namespace driver;

namespace {

// Window class of the plain editor window registered in `Printing::SetUp`.
const char kEditorClass[] = "ZoltTestEditorWindow";

// Handles only command 103, by opening the print abort dialog for this window; every other message
// gets the default handling.
LRESULT CALLBACK EditorWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == 103) {
        OpenPrintAbortDialog(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// One page of the printout: the texts drawn on it with their positions.
struct DrawnLine {
    // The drawing's reference point as recorded in the metafile, in the metafile's logical units.
    int x, y;
    std::string text;
};
using Page = std::vector<DrawnLine>;

// Written as a GDI comment at each page start. `CollectRecord` begins a new `Page` whenever it
// meets it. `sizeof` includes the terminating zero, so the comparison covers it too.
const char kPageMark[] = "zolt-test-page";

// Callback for `EnumEnhMetaFile`. Text drawn before the first page mark is dropped because `pages`
// is still empty, and empty strings are skipped. The ANSI and wide text records share the
// `EMRTEXT` layout, so both are read through `EMREXTTEXTOUTW`. `offString` counts from the start
// of the record. Returning 1 keeps the enumeration going.
int CALLBACK CollectRecord(HDC, HANDLETABLE *, const ENHMETARECORD *record, int, LPARAM data)
{
    auto *pages = (std::vector<Page> *)data;
    if (record->iType == EMR_GDICOMMENT) {
        auto *comment = (const EMRGDICOMMENT *)record;
        if (comment->cbData == sizeof kPageMark && !memcmp(comment->Data, kPageMark, sizeof kPageMark))
            pages->emplace_back();
    } else if ((record->iType == EMR_EXTTEXTOUTW || record->iType == EMR_EXTTEXTOUTA) && !pages->empty()) {
        auto *out = (const EMREXTTEXTOUTW *)record;
        const char *start = (const char *)record + out->emrtext.offString;
        std::string text;
        if (record->iType == EMR_EXTTEXTOUTA) {
            text.assign(start, out->emrtext.nChars);
        } else {
            // As UTF-8, so that a character drawn as "?" or a look-alike shows.
            int n = WideCharToMultiByte(CP_UTF8, 0, (const wchar_t *)start, (int)out->emrtext.nChars, nullptr, 0,
                                        nullptr, nullptr);
            // The first call measures the UTF-8 length and the second writes into the string sized
            // to it.
            text.resize((size_t)n);
            WideCharToMultiByte(CP_UTF8, 0, (const wchar_t *)start, (int)out->emrtext.nChars, &text[0], n, nullptr,
                                nullptr);
        }
        if (!text.empty())
            pages->back().push_back({out->emrtext.ptlReference.x, out->emrtext.ptlReference.y, text});
    }
    return 1;
}

// Texts as the editor holds them, and the bytes a file gets: the ANSI bytes
// (code page 1252 in the tests' prefix) where every character fits, else UTF-8.
const struct {
    const wchar_t *text;
    const char *bytes;
} kTexts[] = {
    {L"plain text\r\nsecond line", "plain text\r\nsecond line"},
    {L"caf\u00e9 5 \u20ac", "caf\xe9 5 \x80"},
    {L"A\u03a9\u20ac\u4e00" L"B", "A\xce\xa9\xe2\x82\xac\xe4\xb8\x80" "B"},
    {L"smile \U0001F600\r\nnext", "smile \xf0\x9f\x98\x80\r\nnext"},
};

// Same two-pass conversion as in `CollectRecord`. Empty input gives a length of 0 and an empty
// string.
std::string Utf8(const std::wstring &text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n, nullptr, nullptr);
    return out;
}

class Printing : public MainWindowTest {
protected:
    // `RegisterClassA` fails once the class exists; its result is ignored, so later tests keep the
    // first registration. EM_LIMITTEXT with 0 raises the edit control's limit to its maximum, so
    // the roughly 100000-character snapshot text fits. The same "System" `LOGFONTA` is used for
    // the editor and later handed to the printing code.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WNDCLASSA wc = {};
        wc.lpfnWndProc = EditorWindowProc;
        wc.hInstance = g_app.instance;
        wc.lpszClassName = kEditorClass;
        RegisterClassA(&wc);
        editorWindow = CreateWindowA(kEditorClass, "editor", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr,
                                     g_app.instance, nullptr);
        // No word wrap: a long line stays one line of the editor.
        editor = CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | WS_VSCROLL, 0, 0,
                               580, 380, editorWindow, (HMENU)102, g_app.instance, nullptr);
        SendMessageA(editor, EM_LIMITTEXT, 0, 0);
        strcpy(font.lfFaceName, "System");
        editorFont = CreateFontIndirectA(&font);
        SendMessageA(editor, WM_SETFONT, (WPARAM)editorFont, FALSE);
    }
    void TearDown() override
    {
        // The edit control still uses `editorFont`, so its window goes before the font is deleted.
        DestroyWindow(editorWindow);
        DeleteObject(editorFont);
        MainWindowTest::TearDown();
        RemoveTree(folder);
    }

    // Prints onto a metafile whose pages are marked by the page calls; `pageLines`
    // sets the page height to hold that many lines (0: the device's own page).
    std::vector<Page> Print(int pageLines, const std::function<void()> &atFirstPageEnd = nullptr)
    {
        // A metafile with no file name, held in memory, serves as the printer DC. Every page and
        // line drawn is kept for `CollectRecord` to read back.
        device.dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        if (pageLines) {
            HDC screen = GetDC(editor);
            // Only the line height for this DC is wanted, so the measured font is deleted straight
            // away.
            HFONT measured = MakePrinterFont(device.dc, GetDeviceCaps(screen, LOGPIXELSY), font, editorFont, &lineHeight);
            ReleaseDC(editor, screen);
            DeleteObject(measured);
            // One line more than `pageLines`, because each page starts one line down. With 40
            // lines the last one lies at 40 line heights and ends at 41, which fits the page.
            device.pageHeight = (pageLines + 1) * lineHeight;
        }
        device.startDoc = [&](HDC, const DOCINFOA *) { return ++calls["startDoc"]; };
        // Each page start writes the page mark; if the comment cannot be written it reports 0,
        // which is a failed page start.
        device.startPage = [&](HDC dc) {
            ++calls["startPage"];
            return GdiComment(dc, sizeof kPageMark, (const BYTE *)kPageMark) ? 1 : 0;
        };
        device.endPage = [&](HDC) {
            // `atFirstPageEnd` runs once, during the first page end, while the print job is still
            // going.
            if (++calls["endPage"] == 1 && atFirstPageEnd)
                atFirstPageEnd();
            return 1;
        };
        device.endDoc = [&](HDC) {
            // Read before the job's end, while the abort dialog still shows the last progress
            // text.
            lastProgress = ControlText(PrintAbortWindow(), IDC_PRTABORT_PROGRESS);
            return ++calls["endDoc"];
        };
        device.abortDoc = [&](HDC) { return ++calls["abortDoc"]; };
        outcome = PrintEditorLines(editorWindow, device, font, editorFont);
        // Closing the metafile DC ends recording and returns the handle that is enumerated page by
        // page below.
        HENHMETAFILE recorded = CloseEnhMetaFile(device.dc);
        std::vector<Page> pages;
        EnumEnhMetaFile(nullptr, recorded, CollectRecord, &pages, nullptr);
        DeleteEnhMetaFile(recorded);
        return pages;
    }

    static std::string Numbered(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "\r\n" : "") + ("line " + std::to_string(i));
        return text;
    }
    static std::vector<std::string> Texts(const Page &page)
    {
        std::vector<std::string> texts;
        for (const DrawnLine &line : page)
            texts.push_back(line.text);
        return texts;
    }
    static std::vector<std::string> NumberedLines(int from, int to)
    {
        std::vector<std::string> lines;
        for (int i = from; i < to; ++i)
            lines.push_back("line " + std::to_string(i));
        return lines;
    }

    HWND editorWindow = nullptr, editor = nullptr;
    LOGFONTA font = {};
    HFONT editorFont = nullptr;
    PrintDevice device;
    PrintOutcome outcome;
    int lineHeight = 0;
    std::map<std::string, int> calls;
    std::string lastProgress;
};

// 100 lines at 40 a page give pages of 40, 40 and 20 lines. The selection made before printing
// must be collapsed afterwards: start equals end. The last progress text read at the job's end is
// "99% Completed".
TEST_F(Printing, PagesBreakBeforeLines40And80AndEachStartsOneLineDown)
{
    SetWindowTextA(editor, Numbered(100).c_str());
    SendMessageA(editor, EM_SETSEL, 0, 5);
    std::vector<Page> pages = Print(40);
    ASSERT_EQ(3u, pages.size());
    EXPECT_EQ(NumberedLines(0, 40), Texts(pages[0]));
    EXPECT_EQ(NumberedLines(40, 80), Texts(pages[1]));
    EXPECT_EQ(NumberedLines(80, 100), Texts(pages[2]));
    for (const Page &page : pages) {
        EXPECT_EQ(0, page.front().x);
        EXPECT_EQ(lineHeight, page.front().y);
        // The first line lies one line height down and each later line one more. So the last of 40
        // lines lies at 40 line heights.
        EXPECT_EQ(lineHeight * (int)page.size(), page.back().y);
        EXPECT_LE(page.back().y + lineHeight, device.pageHeight);
    }
    EXPECT_EQ("99% Completed", lastProgress);
    EXPECT_EQ((std::map<std::string, int>{{"startDoc", 1}, {"startPage", 3}, {"endPage", 3}, {"endDoc", 1}}), calls);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(nullptr, PrintAbortWindow());
    DWORD start = 1, end = 1;
    SendMessageA(editor, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(start, end);
}

// An empty editor still makes one page and finishes the job; the progress text stays at 0%.
TEST_F(Printing, AnEmptyEditorPrintsOneEmptyPageAtNoPerCent)
{
    std::vector<Page> pages = Print(40);
    ASSERT_EQ(1u, pages.size());
    EXPECT_TRUE(pages[0].empty());
    EXPECT_EQ("0% Completed", lastProgress);
    EXPECT_EQ(1, calls["endDoc"]);
}

TEST_F(Printing, ALineWiderThanThePageIsPrintedWholeOverSeveralRows)
{
    std::string longLine;
    for (int i = 0; longLine.size() < 3000; ++i)
        longLine += "word" + std::to_string(i) + (i % 5 ? " " : "\t");
    SetWindowTextA(editor, ("before\r\n" + longLine + "\r\nafter").c_str());
    // Print(0) leaves the page height as set here, so every drawn row falls on one page.
    device.pageHeight = 100000;   // one page, however small the screen
    std::vector<Page> pages = Print(0);
    ASSERT_EQ(1u, pages.size());
    const Page &page = pages[0];
    ASSERT_GT(page.size(), 3u);
    EXPECT_EQ("before", page.front().text);
    EXPECT_EQ("after", page.back().text);
    // Tabs split a row into several drawings; the rows and the text are what count.
    std::string printed;
    int rows = 0, lastY = page[0].y;
    // Skips "before" and "after" and counts the changes of y among the long line's drawings. More
    // than one change means the line was wrapped over several rows.
    for (size_t i = 1; i + 1 < page.size(); ++i) {
        printed += page[i].text;
        if (page[i].y != lastY)
            ++rows;
        lastY = page[i].y;
    }
    std::string withoutTabs = longLine;
    withoutTabs.erase(std::remove(withoutTabs.begin(), withoutTabs.end(), '\t'), withoutTabs.end());
    EXPECT_EQ(withoutTabs, printed);
    EXPECT_GT(rows, 1);
}

TEST_F(Printing, EveryCharacterIsDrawnAsTheEditorHoldsIt)
{
    // Wide text goes into the editor. The drawn lines, joined with CRLF, must match the text's
    // UTF-8, so no character is dropped or replaced.
    for (const auto &c : kTexts) {
        SetWindowTextW(editor, c.text);
        std::vector<Page> pages = Print(40);
        ASSERT_EQ(1u, pages.size());
        std::string drawn;
        for (const std::string &line : Texts(pages[0]))
            drawn += (drawn.empty() ? "" : "\r\n") + line;
        EXPECT_EQ(Utf8(c.text), drawn);
    }
}

TEST_F(Printing, TheAbortButtonEndsTheJobBeforeTheNextLine)
{
    SetWindowTextA(editor, Numbered(100).c_str());
    // Pressed while line 40 opens the second page; the press is seen before line 41.
    std::vector<Page> pages = Print(40, [] {
        HWND abort = PrintAbortWindow();
        ASSERT_NE(nullptr, abort);
        PostMessageA(abort, WM_COMMAND, MAKEWPARAM(IDC_PRTABORT_ABORT, BN_CLICKED),
                     (LPARAM)GetDlgItem(abort, IDC_PRTABORT_ABORT));
    });
    ASSERT_EQ(2u, pages.size());
    EXPECT_EQ(NumberedLines(40, 41), Texts(pages[1]));
    EXPECT_EQ(1, calls["abortDoc"]);
    EXPECT_EQ(0, calls["endDoc"]);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(nullptr, PrintAbortWindow());
}

class Snapshot : public Printing {
protected:
    // `warned`: the user has said Yes to the first Snap's warning in this run.
    void SetSnapshot(const std::string &file, const std::string &command, int sync, bool warned = true)
    {
        g_snapshotSettings.SnapFile = file;
        g_snapshotSettings.SnapComm = command;
        g_snapshotSettings.Sync = sync;
        g_snapshotSettings.PlaintextAgreed = warned;
    }
    // Builds a command line that runs startrecorder.exe from the program folder with the record
    // file as its quoted argument. The tests then expect the record to begin with the path it was
    // given followed by "|".
    std::string Recorder(const std::string &record) const
    {
        return "\"" + ProgramFolder() + "\\startrecorder.exe\" \"" + record + "\"";
    }
};

// About 100000 characters of long lines with mixed line ends and no final line end. The file name
// holds spaces and "&". The file must equal the text byte for byte, and the recorder must receive
// the name as one argument.
TEST_F(Snapshot, WritesTheWholeTextAndRunsTheCommandWithTheFileAsOneArgument)
{
    // Long lines, no line end at the end: the file must hold the text as it stands.
    std::string text;
    for (int i = 0; text.size() < 100000; ++i)
        text += std::string(1000 + i % 700, (char)('a' + i % 26)) + (i % 3 ? "\r\n" : " \t ");
    SetWindowTextA(editor, text.c_str());
    std::string snap = folder + "\\my snap & co.txt", record = folder + "\\record.txt";
    SetSnapshot(snap, "", 1);
    TakeSnapshot(editorWindow, editor);
    EXPECT_EQ(text, ReadFileBytes(snap));
    SetSnapshot(snap, Recorder(record), 1);
    TakeSnapshot(editorWindow, editor);
    // Sync: the program has run and ended by the time the snapshot returns, and
    // the file it was given is gone.
    std::string line = ReadFileBytes(record);
    EXPECT_EQ(0u, line.find(snap + "|")) << line;
    EXPECT_FALSE(IsIconic(editorWindow));
    EXPECT_FALSE(driver::FileExists(snap));
}

TEST_F(Snapshot, WithoutACommandOnlyTheFileIsWritten)
{
    SetWindowTextA(editor, "plain text");
    std::string snap = folder + "\\snap.txt";
    SetSnapshot(snap, "", 1);
    // Waits up to 1000 ms for a box that must not appear.
    BoxWatcher box(IDOK, 1000);
    TakeSnapshot(editorWindow, editor);
    box.Stop();
    EXPECT_FALSE(box.Result().found);
    EXPECT_EQ("plain text", ReadFileBytes(snap));
}

TEST_F(Snapshot, TheFileHoldsAnsiBytesWhereEveryCharacterFitsElseUtf8)
{
    std::string snap = folder + "\\snap.txt";
    SetSnapshot(snap, "", 1);
    // The same snapshot file is overwritten for each text and compared with that entry's bytes.
    for (const auto &c : kTexts) {
        SetWindowTextW(editor, c.text);
        TakeSnapshot(editorWindow, editor);
        EXPECT_EQ(c.bytes, ReadFileBytes(snap)) << Utf8(c.text);
    }
}

// Collects each path reported to the wipe hook with pass 4.
std::vector<std::string> g_wiped;
void RecordWipe(const char *path, int pass)
{
    if (pass == 4)
        g_wiped.push_back(path);
}

// A bare name is placed under the folder's temp directory, not in the current folder. With Sync
// on, the file is wiped once and deleted after the recorder has run. With Sync off it stays and is
// not wiped: `g_wiped` keeps its one entry. Searching from position 1 finds the second run's line
// in the record. The hook is cleared and the file deleted by hand at the end.
TEST_F(Snapshot, ARelativeFileGoesIntoTempAndIsWipedOnceASynchronousCommandHasEnded)
{
    SetWindowTextA(editor, "plain text");
    std::string record = folder + "\\record.txt", inTemp = folder + "\\temp\\SNAPFILE";
    g_wiped.clear();
    g_wipePassHook = RecordWipe;
    SetSnapshot("SNAPFILE", Recorder(record), 1);
    TakeSnapshot(editorWindow, editor);
    EXPECT_EQ(0u, ReadFileBytes(record).find(inTemp + "|")) << ReadFileBytes(record);
    EXPECT_EQ(std::vector<std::string>{inTemp}, g_wiped);
    EXPECT_FALSE(driver::FileExists(inTemp));
    EXPECT_FALSE(driver::FileExists("SNAPFILE")) << "the current folder";

    // Without Sync the command may be reading it still: it stays.
    SetSnapshot("SNAPFILE", Recorder(record), 0);
    TakeSnapshot(editorWindow, editor);
    EXPECT_TRUE(WaitFor([&] { return ReadFileBytes(record).find(inTemp + "|", 1) != std::string::npos; }));
    EXPECT_EQ("plain text", ReadFileBytes(inTemp));
    EXPECT_EQ(1u, g_wiped.size());
    g_wipePassHook = nullptr;
    DeleteFileA(inTemp.c_str());
}

TEST_F(Snapshot, TheFirstSnapOfARunAsksAsSaveDoes)
{
    SetWindowTextA(editor, "plain text");
    std::string snap = folder + "\\snap.txt";
    // `warned` is false, so the next Snap shows the warning box.
    SetSnapshot(snap, "", 1, false);
    // No and Cancel both leave the file unwritten. Only Yes writes it, and that Yes counts for the
    // rest of the run.
    for (int press : {IDNO, IDCANCEL, IDYES}) {
        BoxWatcher box(press);
        TakeSnapshot(editorWindow, editor);
        BoxInfo info = box.Result();
        EXPECT_EQ("HEY!", info.caption);
        EXPECT_EQ("Are you sure you want to save unencrypted text?", info.text);
        EXPECT_EQ((std::vector<int>{IDYES, IDNO, IDCANCEL}), info.buttons);
        EXPECT_EQ(IDNO, info.defaultButton);
        EXPECT_EQ(press == IDYES, driver::FileExists(snap)) << press;
    }
    // Deleted so that the read below shows the unasked Snap wrote the file again.
    DeleteFileA(snap.c_str());
    BoxWatcher box(IDOK, 1000);
    TakeSnapshot(editorWindow, editor);
    box.Stop();
    EXPECT_FALSE(box.Result().found) << "asked again";
    EXPECT_EQ("plain text", ReadFileBytes(snap));
}

// A write into a folder that does not exist is reported with the file as caption, and nothing is
// written. A command that cannot start is reported with the command as caption and "Exec failed:
// 2", after the file was already written.
TEST_F(Snapshot, FailuresAreReportedWithTheirName)
{
    SetWindowTextA(editor, "text");
    const struct {
        std::string file, command, caption, text;
        bool written;
    } cases[] = {
        {folder + "\\missing\\snap.txt", "", folder + "\\missing\\snap.txt", "No such file or directory", false},
        {folder + "\\snap.txt", folder + "\\nothere.exe", folder + "\\nothere.exe", "Exec failed: 2", true},
    };
    for (const auto &c : cases) {
        SetSnapshot(c.file, c.command, 1);
        BoxWatcher box(IDOK);
        TakeSnapshot(editorWindow, editor);
        BoxInfo info = box.Result();
        EXPECT_EQ(c.caption, info.caption);
        EXPECT_EQ(c.text, info.text);
        EXPECT_EQ(SystemIcon(IDI_HAND), info.icon);
        EXPECT_EQ(c.written, driver::FileExists(c.file));
    }
}

// The settings file has SnapFile and a Sync of 7 but no SnapComm. The dialog shows 7 as checked.
// Cancel returns 0 and still writes all three keys with their old values, SnapComm as empty and
// Sync as "7". OK returns 1 and writes the new values.
TEST_F(Snapshot, SetupWritesTheSettingsBackHoweverItEnds)
{
    std::string ini = folder + "\\zolt.ini";
    WriteIni(ini, "Snapit", "SnapFile", "C:\\snaps\\one.txt");
    WriteIni(ini, "Snapit", "Sync", "7");
    const struct {
        int button, result;
        const char *file, *command, *sync;
    } cases[] = {
        {IDCANCEL, 0, "C:\\snaps\\one.txt", "", "7"},
        {IDOK, 1, "D:\\two words.txt", "viewer.exe /p", "0"},
    };
    for (const auto &c : cases) {
        // A section the user never set up: Cancel still writes its three keys.
        Operator user([&]() {
            HWND d = WaitForOwnDialog("Snap Setup");
            // If the dialog never appears, every open dialog of this process is cancelled so
            // `ShowSnapSetup` cannot block the test forever.
            if (!d)
                return CancelOwnDialogs();
            EXPECT_EQ("C:\\snaps\\one.txt", ControlText(d, IDC_SNAP_FILE));
            EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, IDC_SNAP_SYNC));
            SetControlText(d, IDC_SNAP_FILE, "D:\\two words.txt");
            SetControlText(d, IDC_SNAP_COMMAND, "viewer.exe /p");
            SetCheck(d, IDC_SNAP_SYNC, false);
            PressButton(d, c.button);
        });
        EXPECT_EQ(c.result, ShowSnapSetup(window));
        user.Join();
        EXPECT_EQ(c.file, ReadIni(ini, "Snapit", "SnapFile", "<missing>"));
        EXPECT_EQ(c.command, ReadIni(ini, "Snapit", "SnapComm", "<missing>"));
        EXPECT_EQ(c.sync, ReadIni(ini, "Snapit", "Sync", "<missing>"));
        // The setting in memory follows the file in both cases.
        EXPECT_EQ(c.file, g_snapshotSettings.SnapFile);
    }
}

} // namespace

namespace {

// The editor window fills the print record at each opening; without a printer
// (as here) that must stay silent.
TEST_F(Printing, PreparingTheDefaultPrinterShowsNothing)
{
    // Called twice, as two openings of the editor window would call it, and watched for 1000 ms
    // for any box.
    BoxWatcher box(IDOK, 1000);
    PrepareDefaultPrinter();
    PrepareDefaultPrinter();
    box.Stop();
    EXPECT_FALSE(box.Result().found);
}

} // namespace
