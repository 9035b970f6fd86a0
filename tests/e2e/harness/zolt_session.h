// The real zolt.exe in a fresh work folder, and the mail editor beside it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "driver.h"

class ZoltSession : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends a main-window command and waits until it has been handled.
    bool Command(UINT command);
    // Posts it: for commands that open a modal dialog.
    void PostCommand(UINT command);
    // A mail editor with the switches, its frame placed at (x, y); its editor.
    HWND StartMailer(driver::Process &mailer, const std::string &switches, int x, int y);
    // No message box of zolt.exe is open.
    bool NoBoxShown();

    driver::WorkFolder folder;
    driver::Process zolt;
    HWND main = nullptr;
};

constexpr DWORD kTimeout = 20000;
