// The passphrase's rules that need no window: the idle time-out, what the runner
// can carry, and wiping a secret out of memory.
#pragma once
#include <string>

// With the time-out on (PWTimeout non-zero), true once strictly more minutes than
// PWTimeValue (decimal text) have passed since the last activity.
bool PassphraseTimedOut(int pwTimeout, const std::string &pwTimeValue, double secondsElapsed);

// The dialog takes this many characters; the runner carries fewer.
constexpr size_t PassphraseDialogRoom = 159;
constexpr size_t RunnerPassphraseRoom = 79;
constexpr size_t ConventionalPassphraseRoom = 79;
bool PassphraseFitsRunner(const std::string &passphrase);

// Overwrites every byte of the text's buffer, then empties it; the compiler may
// not leave the overwrite out.
void WipeSecret(std::string &secret);
void WipeSecret(char *buffer, size_t size);
