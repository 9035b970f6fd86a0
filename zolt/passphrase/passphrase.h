// The passphrase as the other subsystems see it: the user's key passphrase kept
// in memory for a while, the conventional passphrase, the cancel flag, their
// dialogs (400, 2100, 2200), and the passphrase keys of section "zolt". Neither
// passphrase is ever written to a file, a box or a log.
#pragma once
#include <windows.h>

#include <string>

#include "passphrase/passphrase_rules.h"

struct PassphraseSettings {
    int PWTimeout = 0;
    std::string PWTimeValue;
    int ShowPassword = 0;
    std::string DefKey;
    std::string AskPass;
};
extern PassphraseSettings g_passphraseSettings;
void ReadPassphraseTimeout();      // PWTimeout and PWTimeValue, early in the start-up
void ReadPassphraseSettings();     // the rest, with the program's section
// AskPass for this run only (the editor window keeps the passphrase while it
// works); a value other than "TRUE" forgets the cached passphrase.
void SetAskPass(const std::string &value);

// The cancel flag: set when the user cancels a passphrase or key dialog; an
// operation clears it before it asks and tests it afterwards.
extern bool OperationCancelled;
void ClearOperationCancelled();
void RaiseOperationCancelled();

// Forms of the passphrase dialog.
enum PassphraseForm {
    PassphraseOnly = 0,
    PassphraseKeyAndNoSig = 1,
    PassphraseAndKey = 2,
};

// The cached passphrase (empty: none) and the conventional one, read-only.
const std::string &CachedPassphrase();
const std::string &ConventionalPassphrase();
// Overwrites the cached passphrase and forgets it.
void ClearCachedPassphrase();
// The Clear Passphrase command: the cache emptied and the command grayed.
void ForgetCachedPassphrase();
// Takes a passphrase into the cache (the start-up's PGPPASS): false when the runner
// cannot carry it whole, and the cache stays as it was.
bool TakeCachedPassphrase(const char *passphrase);
// The Clear Passphrase command: enabled only while AskPass keeps a passphrase.
void UpdateClearPassphraseCommand();

// What fills the dialog's secret-key list (keys' FillSecretKeyList): 0 when there
// is no secret ring, after its box.
using SecretKeyFill = int (*)(HWND dialog, std::string &defKey);
// Dialog 400: what the user answered. A cancel also raises OperationCancelled,
// which the callers not yet told by value still read.
enum class PassphraseAnswer { NoSig = 0, Ok = 1, Cancelled = 2 };  // a dialog not shown answers NoSig
PassphraseAnswer AskPassphrase(HWND owner, int form, SecretKeyFill fillSecretKeys);
// Forgets the cached passphrase when the idle time-out has run out.
void CheckPassphraseTimeout();
// Dialogs 2100 and 2200: 1 for OK, 0 otherwise.
int AskConvEncryptPassphrase(HWND owner);
int AskConvDecryptPassphrase(HWND owner);

INT_PTR CALLBACK FNPASSPHRASEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNCONVENCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNCONVDECWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
