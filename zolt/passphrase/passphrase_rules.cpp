#include "passphrase/passphrase_rules.h"

#include <cstdlib>

bool PassphraseTimedOut(int pwTimeout, const std::string &pwTimeValue, double secondsElapsed)
{
    if (pwTimeout == 0)
        return false;
    double minutes = secondsElapsed / 60.0;
    return minutes > (double)atoi(pwTimeValue.c_str());
}

bool PassphraseFitsRunner(const std::string &passphrase)
{
    return passphrase.size() <= RunnerPassphraseRoom;
}

void WipeSecret(char *buffer, size_t size)
{
    volatile char *bytes = buffer;
    for (size_t i = 0; i < size; i++)
        bytes[i] = 0;
}

void WipeSecret(std::string &secret)
{
    // The whole capacity, since an earlier, longer secret may still lie behind the
    // current end.
    secret.resize(secret.capacity());
    if (!secret.empty())
        WipeSecret(&secret[0], secret.size());
    secret.clear();
}
