// The editor window's Import and Save, through the system's file dialogs, and its
// Snap with a command.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

const int kEditor = 102;
const int kSnap = 105;
enum : UINT { kImport = 2001, kSave = 2002 };

HWND WaitForCaption(const Process &zolt, const std::string &caption)
{
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND w : TopLevelWindows(zolt.Id()))
            if (WindowText(w) == caption)
                found = w;
        return found != nullptr;
    }, kOpTimeout);
    return found;
}

// The file dialog's name field (an edit, or the combo box that holds one) gets
// the path, then OK.
bool ChooseFile(HWND dialog, const std::string &path)
{
    bool set = false;
    for (int field : {1148, 1152})
        if (GetDlgItem(dialog, field))
            set = SetDlgItemTextA(dialog, field, path.c_str()) || set;
    return set && PressButton(dialog, IDOK);
}

// Long lines the editor wraps, in about 100 KB.
std::string LongLines()
{
    std::string text;
    for (int line = 0; text.size() < 100 * 1024; line++) {
        for (int word = 0; word < 500; word++)
            text += "w" + std::to_string(line * 1000 + word) + (word % 7 ? " " : "\t");
        text += "\r\n";
    }
    return text + "no line break at the end";
}

using EditorFiles = OperationSession;

} // namespace

TEST_F(EditorFiles, ImportThenSaveKeepsA100KBFileWithLongLinesByteForByte)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, "");
    const std::string original = LongLines();
    std::string in = folder.File("long in.txt"), out = folder.File("long out.txt");
    ASSERT_TRUE(WriteFileBytes(in, original));
    DeleteFileA(out.c_str());

    std::string warning;
    Answers answers;
    answers.inEditor = [&](HWND window) {
        HWND editor = GetDlgItem(window, kEditor);
        PostMessageA(window, WM_COMMAND, kImport, 0);
        HWND open = WaitForCaption(zolt, "Enter file name to import");
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(ChooseFile(open, in));
        ASSERT_TRUE(WaitUntil([&] { return SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0) == (LRESULT)original.size(); }, kOpTimeout));
        EXPECT_EQ(std::to_string(original.size()), WindowText(GetDlgItem(window, 104))) << "the counter";

        PostMessageA(window, WM_COMMAND, kSave, 0);
        HWND box = WaitForCaption(zolt, "HEY!");
        ASSERT_NE(box, nullptr);
        warning = ReadMessageBox(box, 0).text;
        PressButton(box, IDYES);
        HWND save = WaitForCaption(zolt, "Enter file name to save");
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(ChooseFile(save, out));
        // A new file: the dialog may ask before creating it.
        WaitUntil([&] {
            for (HWND w : TopLevelWindows(zolt.Id()))
                if (IsMessageBox(w))
                    PressButton(w, IDYES);
            return ReadFileBytes(out).size() >= original.size();
        }, kOpTimeout, 100);

        PressButton(window, IDCANCEL);
        HWND sure = WaitForCaption(zolt, "Are you sure?");
        ASSERT_NE(sure, nullptr);
        PressButton(sure, IDYES);
        WaitForWindowGone(window, kOpTimeout);
    };
    Operate(kNewMessage, edit, answers);

    EXPECT_EQ("Are you sure you want to save unencrypted text?", warning);
    std::string saved = ReadFileBytes(out);
    EXPECT_EQ(original.size(), saved.size());
    EXPECT_TRUE(saved == original) << "the saved file differs from the imported one";
    EXPECT_EQ("", TextOf(edit)) << "Cancel left the target alone";
}

// Omega, the euro sign and a CJK character together do not fit code page 1252 (the
// prefix's): Save and Snap write them as UTF-8 instead of "?" and look-alikes. The
// snapshot goes into TEMP, not into the current folder, and is gone once the
// synchronous command has ended; only the first Snap of the run asks.
TEST_F(EditorFiles, SaveAndSnapKeepEveryCharacterAndTheSnapshotLeavesNothingBehind)
{
    const std::string record = folder.File("record.txt"), snap = folder.TempDir() + "\\SNAPFILE";
    // The record named as seen from ZOLT's current folder: SnapComm has room for 132.
    const std::string command = "\"" + ProgramFolder() + "\\startrecorder.exe\" record.txt";
    RestartZoltWith("Snapit", {{"SnapComm", command.c_str()}, {"Sync", "1"}});
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, "");
    const std::string out = folder.File("saved.txt"), utf8 = "A\xce\xa9\xe2\x82\xac\xe4\xb8\x80" "B";
    DeleteFileA(out.c_str());
    auto recorded = [&] {
        std::string lines = ReadFileBytes(record);
        return (int)std::count(lines.begin(), lines.end(), '\n');
    };

    std::vector<std::string> warnings;
    Answers answers;
    answers.inEditor = [&](HWND window) {
        SendMessageW(GetDlgItem(window, kEditor), WM_SETTEXT, 0, (LPARAM)L"A\u03a9\u20ac\u4e00" L"B");
        PostMessageA(window, WM_COMMAND, kSave, 0);
        HWND box = WaitForCaption(zolt, "HEY!");
        ASSERT_NE(box, nullptr);
        warnings.push_back(ReadMessageBox(box, 0).text);
        PressButton(box, IDYES);
        HWND save = WaitForCaption(zolt, "Enter file name to save");
        ASSERT_NE(save, nullptr);
        ASSERT_TRUE(ChooseFile(save, out));
        WaitUntil([&] {
            for (HWND w : TopLevelWindows(zolt.Id()))
                if (IsMessageBox(w))
                    PressButton(w, IDYES);
            return ReadFileBytes(out).size() >= utf8.size();
        }, kOpTimeout, 100);

        for (int snaps = 1; snaps <= 2; ++snaps) {
            PostMessageA(window, WM_COMMAND, MAKEWPARAM(kSnap, BN_CLICKED), (LPARAM)GetDlgItem(window, kSnap));
            box = nullptr;
            ASSERT_TRUE(WaitUntil([&] {
                for (HWND w : TopLevelWindows(zolt.Id()))
                    if (IsMessageBox(w))
                        box = w;
                return box || recorded() == snaps;
            }, kOpTimeout)) << "Snap " << snaps;
            if (box) {
                EXPECT_EQ(1, snaps) << "a later Snap asks again";
                warnings.push_back(ReadMessageBox(box, 0).text);
                PressButton(box, IDYES);
            }
            ASSERT_TRUE(WaitUntil([&] { return recorded() == snaps; }, kOpTimeout));
            // Synchronous: the editor comes back once the command has ended.
            EXPECT_TRUE(WaitUntil([&] { return !IsIconic(window) && !FileExists(snap); }, kOpTimeout));
        }

        PressButton(window, IDCANCEL);
        WaitUntil([&] {
            for (HWND w : TopLevelWindows(zolt.Id()))
                if (IsMessageBox(w) && WindowText(w) == "Are you sure?")
                    PressButton(w, IDYES);
            return !IsWindow(window);
        }, kOpTimeout, 100);
    };
    Operate(kNewMessage, edit, answers);

    EXPECT_EQ(utf8, ReadFileBytes(out));
    EXPECT_EQ(std::vector<std::string>(2, "Are you sure you want to save unencrypted text?"), warnings);
    EXPECT_EQ(0u, ReadFileBytes(record).find(snap + "|")) << ReadFileBytes(record);
    EXPECT_FALSE(FileExists(folder.File("SNAPFILE"))) << "in the current folder";
}
