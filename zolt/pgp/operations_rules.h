// The text operations' pure text work: the options and argument texts, the scan
// for a PGP block, the line wrapping before signing. No Win32 call here.
#pragma once
#include <string>
#include <vector>

// What OK in the signing dialog adds to the options: "s" when a passphrase was
// given, and " -u" with DefKey's last ten characters (0x and the key ID) when a
// key is chosen.
std::string SigningOptions(bool passphraseGiven, const std::string &defKey);
