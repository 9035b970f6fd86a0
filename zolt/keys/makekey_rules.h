// Make a Key's text work: the batch file that runs PGP's own key generation in a
// console of its own. No Win32 call here.
#pragma once
#include <string>

struct KeyGenerationInputs {
    std::string execPath;       // the PGP program
    std::string ringDirectory;  // the PGP directory, where the rings are
};
// CR LF ends. PGP starts in the PGP directory, which holds its rings when PGPPATH
// is unset, and without PGPPASS, so that it asks for the new key's pass phrase;
// when it fails, the console waits for a key so that its words can be read.
std::string ComposeKeyGenerationBatch(const KeyGenerationInputs &in);

// The console's title while it runs: how ZOLT finds its window to put it in front.
constexpr const char *KeyGenerationTitle = "ZOLT - Make a Key";
