// The passphrase as the other subsystems see it: the cancel flag, the cache, the
// dialogs, and the passphrase keys of section "zolt".
#pragma once
#include <windows.h>

#include <string>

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

// The cancel flag: set when the user cancels a passphrase dialog; an operation
// clears it before it asks.
extern bool OperationCancelled;
void ClearOperationCancelled();

// Not landed yet (placeholders.cpp). Dialog 400 (form 0: passphrase only) and the
// conventional dialogs.
void ClearCachedPassphrase();
// The cached passphrase (empty: none), read-only.
const std::string &CachedPassphrase();
// Takes a passphrase into the cache (the start-up's PGPPASS): false when the cache
// cannot carry it whole, and the cache stays as it was.
bool TakeCachedPassphrase(const char *passphrase);
int AskPassphrase(HWND owner, int form);
int AskConvEncryptPassphrase(HWND owner);
int AskConvDecryptPassphrase(HWND owner);
