// The passphrase and recipient prompts that the text operations and the drop
// zones share.
#include "operations/operations.h"
#include "pgp/pgp.h"

#include "core/core.h"
#include "keys/keys.h"
#include "passphrase/passphrase.h"
#include "operations/operations_rules.h"

OperationTexts g_operationTexts;

// The cancel flag is cleared first, so only a cancel in this call returns 1; No Sig returns 0.
int AskSignPassphrase(HWND owner, int kind)
{
    // With AskPass off nothing is kept between runs, so every run asks again.
    if (g_passphraseSettings.AskPass != "TRUE")
        ClearCachedPassphrase();
    CheckPassphraseTimeout();
    ClearOperationCancelled();
    if (kind == NeedPassphrase && !CachedPassphrase().empty())
        return 0;
    int form = kind == EncryptMaySign ? PassphraseKeyAndNoSig : PassphraseOnly;
    PassphraseAnswer answer = AskPassphrase(owner, form, FillSecretKeyList);
    // Signing options are added only when a passphrase was entered or is stored.
    if (answer == PassphraseAnswer::Ok && kind == EncryptMaySign && !CachedPassphrase().empty())
        g_operationTexts.OptionText += SigningOptions(true, g_passphraseSettings.DefKey);
    return answer == PassphraseAnswer::Cancelled ? 1 : 0;
}

// listText is appended to, not replaced; a blank is added only if it does not already end with
// one. A cancelled list leaves listText and RecipientList untouched.
int AskRecipientList(HWND owner, std::string &listText)
{
    ClearOperationCancelled();
    if (!ShowKeyList(owner, SelectRecipients))
        return 1;
    g_operationTexts.RecipientList = SelectionText();
    const std::string &me = g_pgpSettings.Me;
    if (!me.empty()) {
        if (!listText.empty() && listText.back() != ' ')
            listText += ' ';
        listText += me;
    }
    if (!g_operationTexts.RecipientList.empty()) {
        if (!listText.empty() && listText.back() != ' ')
            listText += ' ';
        listText += g_operationTexts.RecipientList;
    }
    return 0;
}
