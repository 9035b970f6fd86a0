// ZOLT between gpg1 (GnuPG 1.4 in its PGP 2 mode) and a user of notepad. gpg1 is a
// Linux program, so gpg1_interop.sh does its part: it makes the demo keys with the
// companion, gives them to gpg1, has gpg1 encrypt the letter for Bob, runs this
// program on the folder it names in ZOLT_GPG1_DIR and decrypts ZOLT's message to
// Bob with gpg1 afterwards.
#include <gtest/gtest.h>

#include "driver.h"
#include "operations_session.h"

using namespace driver;

namespace {

using Gpg1Interop = OperationSession;

} // namespace

TEST_F(Gpg1Interop, MessagesGoBothWaysThroughNotepad)
{
    const char *shared = getenv("ZOLT_GPG1_DIR");
    ASSERT_TRUE(shared && *shared) << "run by gpg1_interop.sh";
    std::string dir = shared;
    for (const char *ring : {"pubring.pgp", "secring.pgp"})
        ASSERT_TRUE(CopyFileA((dir + "\\ring\\" + ring).c_str(), (folder.File("ring") + "\\" + ring).c_str(), FALSE));
    RestartZolt({{"Sign", "FALSE"}});
    std::string letter = ReadFileBytes(dir + "\\letter.txt");
    ASSERT_FALSE(letter.empty());
    Process notepad;
    HWND edit = StartEditor(notepad, "notepad");
    ASSERT_NE(edit, nullptr);
    Answers bob;
    bob.passphrase = "bob demo";

    SetTextOf(edit, ReadFileBytes(dir + "\\gpg.asc"));
    Operate(kDecrypt, edit, bob);
    EXPECT_EQ(TextOf(edit), letter);

    SetTextOf(edit, letter);
    Operate(kEncrypt, edit, bob);
    std::string armored = TextOf(edit);
    ASSERT_EQ(armored.rfind("-----BEGIN PGP MESSAGE-----", 0), 0u) << armored;
    ASSERT_TRUE(WriteFileBytes(dir + "\\zolt.asc", armored));
    EXPECT_TRUE(TempFilesHolding("the old mill").empty());
}
