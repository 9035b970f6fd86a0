// Keys and recipients as the other subsystems see them: the key rings' listings
// and their caches, the key selection dialog (700) with its result SelectionText,
// key management, key-server and certification requests, and section "CertKey".
#pragma once
#include <windows.h>

#include <string>

#include "keys/keylist_rules.h"
#include "keys/keyring_rules.h"
#include "pgp/pgp.h"

struct KeysState {
    int KeyListMode = ShowKeys;
    // "0x" key IDs, each followed by a blank, of the keys chosen at the last OK.
    std::string SelectionText;
    int lastSearchHit = -1;
};
extern KeysState g_keys;

// ---- Key rings and their caches (section "Ringinfo") ----
// The PGP directory and the ring of the given kind.
KeyRingLocation LocateKeyRing(RingKind kind);
// Fills control 101 of the dialog from recip.tab, rebuilding it first when the
// public ring changed. 0 after a failure was shown.
int FillPublicKeyList(HWND dialog);
// Fills combo box 103 of the dialog from SECRING.TAB and selects the remembered
// key (DefKey, given and taken back: a changed ring forgets it). 0 when the
// secret ring is missing (after its box): the caller then treats its dialog as
// cancelled.
int FillSecretKeyList(HWND dialog, std::string &defKey);
// The listings into the caches; 0 after a failure was shown.
int RebuildPublicKeyCache(HWND owner, const std::string &ring, const std::string &cachePath);
int RebuildSecretKeyCache(HWND owner, const std::string &ring, const std::string &cachePath);
// Test hook: the listings run here instead of through the runner.
extern int (*g_keyListingRun)(const char *argumentText, const char *passphrase, HWND owner, RunType runType);

// ---- Key selection (dialog 700) ----
// Opens the list in one of the KeyListMode modes: 1 after OK, else 0. The caller
// sets the help context and clears OperationCancelled first, and reads
// SelectionText afterwards.
int ShowKeyList(HWND owner, int mode);
const std::string &SelectionText();
INT_PTR CALLBACK FNKEYLISTWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Section "CertKey" has keys, in the settings file or at CertificationPath.
bool CertificationDataExists();

// ---- Key management (dialog 1700, modeless) ----
// 1 once the dialog stands beside the owner, else 0.
int ShowKeyManagement(HWND owner);
INT_PTR CALLBACK FNKEYMANWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// "Make a Key": PGP's key generation in a console of its own in front of ZOLT,
// answered there by the user. 1 when the public ring changed (a key was made).
int MakeKey(HWND owner);
// Before a key list opens: a missing or empty public ring is said so, with the
// offer to make a key. 1 when the ring has keys (maybe just made), else 0.
int OfferKeyForEmptyRing(HWND owner);
// Lets PGP add the keys of every file in the attachment folder: 1 when the key ID
// turned up in what it printed (and, with AutoDel, that file is gone), else 0.
int ScanAttachments(HWND owner, const std::string &keyId);

// ---- Key-server and certification requests (dialogs 2300, 2500) ----
int ShowKeyServerSettings(HWND owner);
// The request is typed into the mailer, then `pasteKey` (the Get Key operation)
// puts the user's key into the window with the focus.
using PasteKey = int (*)(HWND owner, HWND target);
int ShowCertificationRequest(HWND owner, PasteKey pasteKey);
INT_PTR CALLBACK FNKEYSERVWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK FNCERTKEYWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The report window's "&Scan" and "&Request" buttons.
void LookForMissingKey(HWND reportWindow);
void RequestMissingKey(HWND reportWindow);
// A top-level window titled exactly so, else a window of that class, else the
// first whose title contains the text; nullptr when none.
HWND FindMailerWindow(const std::string &text);

// ---- Report window ----
// What the window read when it opened, kept for its "&Scan" and "&Request"
// buttons (the key-request code reads them).
struct ReportState {
    std::string ExpectedKeyId;   // eight characters, or empty
    std::string ServAdd;         // the key-request mailer macro
    std::string AttPath;         // the attachment folder
    int AutoDel = 0;
};
extern ReportState g_report;

// Takes the key-server values again after the settings dialog wrote them.
void RereadKeyServerValues();

// The key server's mail address in the default request macro.
extern const char *const DefaultKeyServerAddress;

// Modal over the owner; 1 only when the user fetched the missing key and asked to
// verify again, else 0 (also when the window cannot be shown).
int ShowReportWindow(HWND owner);
// The same with Scan and Request doing what `actions` say; without actions
// (nullptr) the two buttons stay hidden.
struct ReportActions {
    void (*scan)(HWND reportWindow);
    void (*request)(HWND reportWindow);
};
int ShowReportWindowWith(HWND owner, const ReportActions *actions);

INT_PTR CALLBACK FNVIEWERRWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// PGP run as the runner runs it, with the report window shown over the owner
// when PGP's output calls for it. 1: PGP ran and its output needs nothing further;
// 0: refused, failed, cut short, or PGP reported an error.
int RunPgp(const char *argumentText, const char *passphrase, HWND owner, RunType runType,
           const char *conventionalPassphrase = nullptr);

// ---- Who a reply goes to ----
// The mail address and the name of the "From:" line of the last text the editor
// window showed; empty until it showed one. The key list picks that sender's keys.
struct ReplySenderState {
    std::string ReplySenderAddress;
    std::string ReplySenderName;
};
extern ReplySenderState g_replySender;
void SetReplySender(const std::string &address, const std::string &name);
