// Taking text out of notepad and the mail editor and putting it back, by each
// method, with every character intact.
#include <gtest/gtest.h>

#include "core/core.h"
#include "editors.h"
#include "exchange/exchange.h"
#include "harness.h"

namespace {

class TransferTest : public MainWindowTest {
protected:
    static void SetUpTestSuite()
    {
        MainWindowTest::SetUpTestSuite();
        static HMODULE sender = LoadLibraryA("sendkeys.dll");
        BindKeySender(sender);
    }

    static void Use(int method, bool selectAll, const char *copy = "%EC", const char *cut = "%EX",
                    const char *paste = "%EV", const char *selectAllKeys = "%ES")
    {
        Conventions c;
        c.method = method;
        c.selectAll = selectAll;
        c.copyKeys = copy;
        c.cutKeys = cut;
        c.pasteKeys = paste;
        c.selectAllKeys = selectAllKeys;
        g_conventions.CutPasteConventions = c;
        g_conventions.ClipboardRoute = ClipboardRouteFor(method);
    }

    // Cut (or copy) the whole text, check what the clipboard got, paste it back
    // into the emptied editor and wait for the editor to hold the text again.
    static void RoundTrip(Editor &editor, const std::wstring &text, bool copy = false)
    {
        ASSERT_TRUE(editor.SetText(text));
        ASSERT_TRUE(editor.WaitForText(text));
        editor.PointAt();
        ASSERT_TRUE(EmptyClipboardOf(nullptr));
        if (copy)
            CopyFromTarget(editor.Edit());
        else
            CutFromTarget(editor.Edit());
        std::string bytes;
        ASSERT_TRUE(ReadClipboardText(nullptr, bytes));
        EXPECT_EQ(bytes, TextForPgp(text));
        EXPECT_TRUE(TextForWindow(bytes) == text);
        if (copy) {
            EXPECT_TRUE(editor.Text() == text);
            ASSERT_TRUE(editor.SetText(L""));
        }
        EXPECT_TRUE(editor.WaitForText(L""));

        ASSERT_TRUE(PutClipboardText(nullptr, bytes));
        PasteIntoTarget(editor.Edit());
        EXPECT_TRUE(editor.WaitForText(text)) << Utf8(editor.Text());
    }
};

} // namespace

TEST_F(TransferTest, CutAndPasteByEachMethodKeepEveryCharacter)
{
    struct {
        const char *editor;
        int method;
        const char *keys[4];    // copy, cut, paste, select all
        bool copy;              // taken by copy instead of cut
    } cases[] = {
        {"notepad", MethodMessages, {"^c", "^x", "^v", "^a"}, false},
        {"notepad", MethodKeystrokes, {"^c", "^x", "^v", "^a"}, false},
        {"/keysonly", MethodKeystrokes, {"%EC", "%EX", "%EV", "%ES"}, false},
        {"/keysonly", MethodKeystrokes, {"%EC", "%EX", "%EV", "%ES"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " " + std::to_string(c.method) + (c.copy ? " copy" : " cut"));
        Editor editor(c.editor);
        ASSERT_TRUE(editor.Started());
        Use(c.method, true, c.keys[0], c.keys[1], c.keys[2], c.keys[3]);
        for (const std::wstring &text : {kLatin1Text, kWorldText, HundredKilobytes()})
            RoundTrip(editor, text, c.copy);
    }
}

TEST_F(TransferTest, WithoutSelectAllTheUsersSelectionIsTaken)
{
    // Capture mode is messages without the select-all keys, even with select all on.
    struct {
        int method;
        bool selectAll;
    } cases[] = {{MethodMessages, false}, {MethodCapture, true}, {MethodKeystrokes, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        Editor editor("notepad");
        ASSERT_TRUE(editor.Started());
        Use(c.method, c.selectAll, "^c", "^x", "^v", "^a");
        ASSERT_TRUE(editor.SetText(L"keep \u03b1\u03b2\u03b3 keep"));
        SendMessageW(editor.Edit(), EM_SETSEL, 5, 8);
        ASSERT_TRUE(EmptyClipboardOf(nullptr));
        CopyFromTarget(editor.Edit());
        std::string bytes;
        ASSERT_TRUE(ReadClipboardText(nullptr, bytes));
        EXPECT_TRUE(TextForWindow(bytes) == L"\u03b1\u03b2\u03b3");
        EXPECT_TRUE(editor.Text() == L"keep \u03b1\u03b2\u03b3 keep");
    }
}

TEST_F(TransferTest, AKeystrokeOnlyEditorAnswersNoMessages)
{
    // The mail editor's own class only takes typed keys: messages get nothing out.
    Editor editor("/keysonly");
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(editor.SetText(kLatin1Text));
    Use(MethodMessages, true, "^c", "^x", "^v", "^a");
    ASSERT_TRUE(EmptyClipboardOf(nullptr));
    CopyFromTarget(editor.Edit());
    std::string bytes;
    EXPECT_FALSE(ReadClipboardText(nullptr, bytes));
    std::string whole = "not read";
    EXPECT_TRUE(ReadWholeText(editor.Edit(), whole));
    EXPECT_EQ(whole, "");
}

TEST_F(TransferTest, WholeTextByEditMessagesKeepsEveryCharacter)
{
    Editor editor("notepad");
    ASSERT_TRUE(editor.Started());
    for (const std::wstring &text : {kLatin1Text, kWorldText}) {
        ReplaceTargetText(editor.Edit(), TextForPgp(text));
        EXPECT_TRUE(editor.Text() == text);
        std::string bytes;
        ASSERT_TRUE(ReadWholeText(editor.Edit(), bytes));
        EXPECT_EQ(bytes, TextForPgp(text));
    }
    // A Latin-1 text goes to PGP as the very ANSI bytes it always did.
    EXPECT_EQ(TextForPgp(L"Gr\u00fc\u00dfe \u20ac"), "Gr\xfc\xdf" "e \x80");
}

TEST_F(TransferTest, TheShippedRecordsMoveTextThroughTheirEditors)
{
    // Each record of memorize.ini, applied to an editor of its class, takes the
    // whole text out and puts it back unchanged.
    for (const std::string &name : ReadSettingKeys("ClassInfo", 4096)) {
        SCOPED_TRACE(name);
        Editor editor(name == "Edit" ? "notepad" : "/class:" + name);
        ASSERT_TRUE(editor.Started());
        ASSERT_EQ(_stricmp(editor.Class().c_str(), name.c_str()), 0) << editor.Class();
        ApplyClassConventions(editor.Class().c_str());
        EXPECT_NE(g_conventions.CutPasteConventions.copyKeys, "%EC") << "the record was not applied";
        RoundTrip(editor, kWorldText);
        RoundTrip(editor, kLatin1Text);
    }
}
