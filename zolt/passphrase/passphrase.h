// The passphrase: the user's key passphrase kept in memory for a while, the
// conventional passphrase, the cancel flag, and their dialogs (400, 2100, 2200).
// Neither passphrase is ever written to a file, a box or a log.
#pragma once
#include <windows.h>

#include <string>

#include "passphrase/passphrase_rules.h"

// Forms of the passphrase dialog.
enum PassphraseForm {
    PassphraseOnly = 0,
    PassphraseKeyAndNoSig = 1,
    PassphraseAndKey = 2,
};

// Raised when the user cancels a passphrase or key dialog; operations lower it
// before they ask and test it afterwards.
extern bool OperationCancelled;

// The cached passphrase (empty: none) and the conventional one, read-only.
const std::string &CachedPassphrase();
const std::string &ConventionalPassphrase();
// Overwrites the cached passphrase and forgets it.
void ClearCachedPassphrase();
// The Clear Passphrase command: enabled only while AskPass keeps a passphrase.
void UpdateClearPassphraseCommand();

// Dialog 400: 1 for OK, 0 for "No Sig", a cancel (OperationCancelled raised) or
// a dialog that could not be shown.
int AskPassphrase(HWND owner, int form);
// Forgets the cached passphrase when the idle time-out has run out.
void CheckPassphraseTimeout();
// Dialogs 2100 and 2200: 1 for OK, 0 otherwise.
int AskConvEncryptPassphrase(HWND owner);
int AskConvDecryptPassphrase(HWND owner);

INT_PTR CALLBACK FNPASSPHRASEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNCONVENCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNCONVDECWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
