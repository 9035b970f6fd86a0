// Keys and recipients: the key rings' listings and their caches, and the key
// selection dialog (700). The chosen keys come back through SelectionText.
#pragma once
#include <windows.h>

#include <string>

#include "keys/keylist_rules.h"
#include "keys/keyring_rules.h"

struct KeysState {
    int KeyListMode = ShowKeys;
    // "0x" key IDs, each followed by a blank, of the keys chosen at the last OK.
    std::string SelectionText;
    int lastSearchHit = -1;
    // The sender of the last reply the process window showed; empty until one was.
    std::string ReplySenderAddress;
    std::string ReplySenderName;
};
extern KeysState g_keys;

// The PGP directory and the ring of the given kind.
KeyRingLocation LocateKeyRing(RingKind kind);

// Fills control 101 of the dialog from recip.tab, rebuilding it first when the
// public ring changed. 0 after a failure was shown.
int FillPublicKeyList(HWND dialog);
// Fills combo box 103 of the dialog from SECRING.TAB and selects the remembered
// key. 0 when the secret ring is missing (after its box): the caller then treats
// its dialog as cancelled.
int FillSecretKeyList(HWND dialog);
// The listings into the caches; 0 after a failure was shown.
int RebuildPublicKeyCache(HWND owner, const std::string &ring, const std::string &cachePath);
int RebuildSecretKeyCache(HWND owner, const std::string &ring, const std::string &cachePath);

// Dialog 700 in one of the KeyListMode modes: 1 after OK, else 0.
int ShowKeyList(HWND owner, int mode);
const std::string &SelectionText();

INT_PTR CALLBACK FNKEYLISTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Test hook: the listing runs here instead of through the runner.
extern int (*g_keyListingRun)(const char *argumentText, const char *passphrase, HWND owner, int runType);
