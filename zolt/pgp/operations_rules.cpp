/*
 * Turns the signing dialog's choices into PGP option text.
 */
#include "pgp/operations_rules.h"

std::string SigningOptions(bool passphraseGiven, const std::string &defKey)
{
    std::string options = passphraseGiven ? "s" : "";
    // With a passphrase and DefKey "Me 0x1A2B3C4D", this gives "s -u0x1A2B3C4D"; without a
    // passphrase the text starts with the blank.
    if (!defKey.empty())
        options += " -u" + (defKey.size() > 10 ? defKey.substr(defKey.size() - 10) : defKey);
    return options;
}
