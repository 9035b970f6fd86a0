// The real zolt.exe started from outside in a work folder of its own: what every
// end-to-end suite shares.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "driver.h"

// No copy of zolt.exe is left open before a test; after a failed one, its windows
// are described. Starts nothing by itself.
class ZoltTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A settings file that a set-up program has already filled: no first-start setup.
    static void SeedSettings(const driver::WorkFolder &where);
    // zolt.exe's start in a work folder, with PGPPATH when a ring is set.
    driver::StartOptions Options(const driver::WorkFolder &where, const std::string &arguments = "") const;

    driver::WorkFolder folder;
    driver::Process zolt;
    HWND main = nullptr;
    std::string ringFolder;   // PGPPATH, when not empty
    std::string pgpFolder;    // where the companion lies, when it is used
};

// zolt.exe started for each test, its main window found and waiting for input.
class ZoltSession : public ZoltTest {
protected:
    void SetUp() override;
    // What the work folder holds before the start; seeded settings unless overridden.
    virtual void Prepare() { SeedSettings(folder); }

    // The pgp companion copied into the work folder and named as PGP; an empty ring
    // folder beside it as PGPPATH.
    void UseCompanion();
    void StartZolt(const std::vector<std::pair<const char *, std::string>> &environment = {});
    // Waits for zolt's main window into `main`; fails the test with what shows instead.
    void WaitForMainWindow();

    // Sends a main-window command and waits until it has been handled.
    bool Command(UINT command);
    // Posts it: for commands that open a modal dialog.
    void PostCommand(UINT command);
    // A mail editor with the switches, its frame placed at (x, y); its editor.
    HWND StartMailer(driver::Process &mailer, const std::string &switches, int x, int y);
    // No message box of zolt.exe is open.
    bool NoBoxShown();
};
