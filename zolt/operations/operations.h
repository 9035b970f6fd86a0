// The operations on another program's window (Encrypt, Decrypt, Sign, Get Key)
// and the prompts that they and the drop zones share.
#pragma once
#include <windows.h>

#include <string>

#include "core/core.h"
#include "pgp/pgp.h"

// ---- The prompts that the text operations and the drop zones share ----
// The option text and the recipient list of the operation under way.
struct OperationTexts {
    std::string OptionText;
    std::string RecipientList;
};
extern OperationTexts g_operationTexts;

// Kinds of AskSignPassphrase.
enum SignPassphraseKind {
    NeedPassphrase = 0,      // no dialog while a passphrase is cached
    EncryptMaySign = 1,      // signing-key list and "No Sig"; OK appends "s" and -u
    SignOnly = 2,
};
// The passphrase (and signing key) for a run: 1 when the user cancelled, else 0.
// Kind 1 with OK and a passphrase appends "s" and " -u0x<key>" to OptionText.
int AskSignPassphrase(HWND owner, int kind);
// The key list in recipient mode: 1 when cancelled; else 0 with Me and the
// chosen keys appended to listText, blank-separated. An empty result is not refused.
int AskRecipientList(HWND owner, std::string &listText);

// ---- Operations on the target window ----
// What an operation is asked to do, as a value: nothing of it is read from the
// settings or the main window during the operation.
struct OperationRequest {
    int mode = ModeIdle;           // ModeEncrypt, ModeConvDecrypt, ModeTestSignature, ...
    HWND target = nullptr;
    bool byClipboard = true;       // the window's own cut/copy/paste keys; false: edit messages
    bool keepPassphrase = false;   // the cached passphrase outlives the run (AskPass TRUE)
    RunType runType = RunType::OutputChecked;  // how the runner treats PGP's output
};
// The request for the mode on the target as the user's settings and the target's
// conventions say (route, AskPass, the mode's run type).
OperationRequest RequestFor(int mode, HWND target);

enum class OperationEnd {
    Done,        // the result is in the target
    Checked,     // PGP ran and had its say (a key added, a signature tested, eyes only): nothing to put back
    NoPgpText,   // the text holds no PGP block (the user was told); the target as it was
    Failed,      // the user was told; the target's text as it was
    Cancelled,   // the user cancelled; the target's text as it was
};
OperationEnd EncryptText(HWND mainWindow, const OperationRequest &request);
OperationEnd DecryptText(HWND mainWindow, const OperationRequest &request);
OperationEnd SignText(HWND mainWindow, const OperationRequest &request);
// The single key the key list left in SelectionText, armored and pasted into
// the target; the key stays on the clipboard.
OperationEnd GetKey(HWND mainWindow, const OperationRequest &request);
// The user's text in a window of ZOLT's own, to be copied out: its last copy,
// when neither its window nor the clipboard could take it back.
void KeepUserText(HWND owner, const std::string &text);
// The certification request's key paste: Get Key's request for the window.
int PasteOwnKey(HWND owner, HWND target);
