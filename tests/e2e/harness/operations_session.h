// The real zolt.exe with the pgp companion and a ring of two keys (Alice and Bob,
// both secret, one passphrase), a target editor, and a user who answers ZOLT's
// dialogs as each test says.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "zolt_session.h"

// An awkward passphrase: blanks, quotes, backslashes and every character a
// command interpreter would act on.
extern const char *const kPassphrase;

// What the user does in each of ZOLT's dialogs while an operation runs.
struct Answers {
    std::string passphrase = kPassphrase;   // typed into dialog 400
    bool cancelPassphrase = false;
    std::vector<std::string> recipients = {"Bob"};   // typed into the key list's search field
    bool cancelKeyList = false;
    std::string conventional;                // dialogs 2100 and 2200
    // The editor window (dialog 900), once, when it shows; without it OK is pressed.
    std::function<void(HWND)> inEditor;
    // The key list, as it opens, before the search field is typed into.
    std::function<void(HWND)> inKeyList;
    // Called at every look while ZOLT is busy: what the user does meanwhile.
    std::function<void()> meanwhile;
    // Message boxes answered by caption (Yes/No questions); others get OK or Cancel.
    std::vector<std::pair<std::string, int>> boxAnswers;
    // Offered each of ZOLT's windows but message boxes first: true when it dealt
    // with the window, which then stays open; false lets it be answered or read
    // and closed as usual.
    std::function<bool(HWND)> onWindow;
    // Work files that stay in TEMP by design (the attachment scan's batch and output).
    std::vector<std::string> mayStay;
};

class OperationSession : public ZoltSession {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // The companion as PGP, the suite's two keys on the ring.
    void Prepare() override;
    void TearDown() override;

    // notepad or the mail editor with its switches; the editor window.
    HWND StartEditor(driver::Process &editor, const std::string &kind);
    // Runs the mode command on the editor as a user does, answering dialogs, until
    // ZOLT is idle again. The texts of the message boxes it met.
    std::vector<std::string> Operate(UINT command, HWND editor, const Answers &answers = Answers());
    // Answers ZOLT's dialogs until it is idle again: the texts of the boxes met.
    std::vector<std::string> AnswerUntilIdle(const Answers &answers);
    // The editor's text (notepad by WM_GETTEXT; the mail editor by its Save command).
    std::string TextOf(HWND editor);
    void SetTextOf(HWND editor, const std::string &text);
    // The companion run by hand on a file of TEMP's folder: its output file's bytes.
    std::string CompanionDecrypt(const std::string &armored, const std::string &conventional = "");
    std::vector<std::string> TempFiles();
    // Files in TEMP that hold the text.
    std::vector<std::string> TempFilesHolding(const std::string &text);
    // The companion's armored encryption to Bob; with signedBy, signed by that key.
    std::string CompanionEncrypt(const std::string &plaintext, const char *signedBy = nullptr);
    // ZOLT started again with these keys of section "zolt" changed and these
    // variables added to its environment.
    void RestartZolt(const std::vector<std::pair<const char *, const char *>> &settings,
                     const std::vector<std::pair<const char *, std::string>> &environment = {});
    // The same with keys of another section.
    void RestartZoltWith(const char *section, const std::vector<std::pair<const char *, const char *>> &settings,
                         const std::vector<std::pair<const char *, std::string>> &environment = {});
    // The program of this name that ZOLT started, or 0.
    DWORD ChildOfZolt(const char *exeName);

    std::string mailerFile;
    static std::string s_ringFolder;
};

// The companion run directly, as a user at a prompt would: its exit code.
DWORD RunCompanion(const std::string &arguments, const std::string &folder, const std::string &ring,
                   const std::string &passphrase);

// What the console of another process shows, row by row (blanks at the ends of
// rows dropped).
std::string ConsoleText(DWORD process);

constexpr DWORD kOpTimeout = 60000;
enum : UINT { kDecrypt = 1001, kEncrypt = 1002, kSign = 1003, kReadReply = 1004, kNewMessage = 1005,
              kBrowse = 1006, kGetKey = 1007, kTestSig = 1008,
              kConvEncrypt = 1009, kConvDecrypt = 1010, kEyesEncrypt = 1011, kEyesDecrypt = 1012 };
