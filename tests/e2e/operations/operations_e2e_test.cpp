// The text operations as a user meets them: a letter in notepad or in a mail
// editor reached only by typed keys, ZOLT's command, the pointer, the dialogs.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

const std::string kLetter = "Dear Bob,\r\n\r\nthe meeting moves to Thursday, 10 o'clock.\r\n"
                            "Bring the \"blue\" folder & 100% of the figures.\r\n\r\nAlice\r\n";

bool StartsWith(const std::string &text, const char *what) { return text.rfind(what, 0) == 0; }

bool AnyContains(const std::vector<std::string> &texts, const char *what)
{
    for (const std::string &t : texts)
        if (t.find(what) != std::string::npos)
            return true;
    return false;
}

std::string Quote(const std::string &prefix, const std::string &text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t stop = text.find('\n', at);
        if (stop == std::string::npos)
            stop = text.size() - 1;
        std::string line = text.substr(at, stop - at + 1);
        out += prefix + line;
        at = stop + 1;
    }
    return out;
}

using Operations = OperationSession;

} // namespace

TEST_F(Operations, EncryptInNotepadDecryptsToTheLetterAndBack)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kEncrypt, edit);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());

    std::vector<std::string> seen = Operate(kDecrypt, edit);
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(AnyContains(seen, "Good signature")) << "the signed message's report";
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Operations, ABlockDecryptsInPlaceAndAQuotedOneIsRequoted)
{
    std::string block = CompanionEncrypt(kLetter);
    ASSERT_TRUE(StartsWith(block, "-----BEGIN PGP MESSAGE-----"));
    struct {
        const char *what;
        std::string before, after;
    } cases[] = {
        {"text before and after", "Hello,\r\n" + block + "Regards\r\n", "Hello,\r\n" + kLetter + "Regards\r\n"},
        {"a \"> \" reply", "Alice wrote:\r\n" + Quote("> ", block) + "\r\nMy answer\r\n",
         "Alice wrote:\r\n" + Quote("> ", kLetter) + "\r\nMy answer\r\n"},
    };
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetTextOf(edit, c.before);
        Operate(kDecrypt, edit);
        EXPECT_EQ(TextOf(edit), c.after);
    }
}

TEST_F(Operations, EveryFailureAndCancelPutsTheTextBack)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    Answers wrongPassphrase, cancelPassphrase, cancelKeyList;
    wrongPassphrase.passphrase = "not the passphrase";
    cancelPassphrase.cancelPassphrase = true;
    cancelKeyList.cancelKeyList = true;
    struct {
        const char *what;
        Answers answers;
    } cases[] = {
        {"wrong passphrase", wrongPassphrase},
        {"Cancel in the passphrase dialog", cancelPassphrase},
        {"Cancel in the key list", cancelKeyList},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetTextOf(edit, kLetter);
        Operate(kEncrypt, edit, c.answers);
        EXPECT_EQ(TextOf(edit), kLetter);
        EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
    }

    RestartZolt({{"AskDist", "FALSE"}, {"DistList", ""}, {"Me", ""}, {"Sign", "FALSE"}});
    SetTextOf(edit, kLetter);
    std::vector<std::string> seen = Operate(kEncrypt, edit);
    EXPECT_TRUE(AnyContains(seen, "You must have at least one recipient"));
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Operations, ConventionalBothWaysWithAnAwkwardPassphrase)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);
    Answers conv;
    conv.conventional = "c \"q\" %PATH% & ^| !x \\";

    Operate(kConvEncrypt, edit, conv);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored, conv.conventional), kLetter);
    for (const char *file : {"p.bat"})
        EXPECT_EQ(ReadFileBytes(folder.File(file)).find("PATH% & ^|"), std::string::npos) << file;

    Operate(kConvDecrypt, edit, conv);
    EXPECT_EQ(TextOf(edit), kLetter);
    EXPECT_TRUE(TempFilesHolding("the meeting moves").empty());
}

TEST_F(Operations, SignThenTestSigAndGetKey)
{
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kSign, edit);
    std::string signedText = TextOf(edit);
    ASSERT_TRUE(StartsWith(signedText, "-----BEGIN PGP SIGNED MESSAGE-----")) << signedText;
    EXPECT_NE(signedText.find("the meeting moves to Thursday"), std::string::npos);

    std::vector<std::string> seen = Operate(kTestSig, edit);
    EXPECT_TRUE(AnyContains(seen, "Good signature"));
    EXPECT_EQ(TextOf(edit), signedText);

    SetTextOf(edit, "");
    Answers alice;
    alice.recipients = {"Alice"};
    Operate(kGetKey, edit, alice);
    std::string key = TextOf(edit);
    EXPECT_NE(key.find("Alice <alice@example.org>\r\n\r\n-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"), std::string::npos) << key;
}

TEST_F(Operations, TheKeystrokeOnlyMailEditor)
{
    Process mailer;
    HWND edit = StartEditor(mailer, "/keysonly");
    ASSERT_NE(edit, nullptr);
    SetTextOf(edit, kLetter);

    Operate(kEncrypt, edit);
    std::string armored = TextOf(edit);
    ASSERT_TRUE(StartsWith(armored, "-----BEGIN PGP MESSAGE-----")) << armored;
    EXPECT_EQ(CompanionDecrypt(armored), kLetter);

    Operate(kDecrypt, edit);
    EXPECT_EQ(TextOf(edit), kLetter);
}
