/*
 * Tests the passphrase rules: when a kept passphrase times out, the 79-character limit for passing
 * one to the runner, and that wiping zeroes the string's own buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "passphrase/passphrase_rules.h"

// The third argument is elapsed seconds and the minutes come as text. A zero timeout never
// expires, and otherwise only more than minutes × 60 seconds counts: at 10 minutes, 600 s stays
// and 601 s times out.
TEST(PassphraseRules, TimeOutOnlyAfterStrictlyMoreMinutes)
{
    struct Case {
        int timeout;
        const char *value;
        double seconds;
        bool timedOut;
    } cases[] = {
        {1, "10", 600.0, false},
        {1, "10", 601.0, true},
        {0, "10", 100000.0, false},
        {1, "0", 0.0, false},
        {1, "0", 1.0, true},
        {1, "abc", 1.0, true},     // text that is no number reads as 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.timedOut, PassphraseTimedOut(c.timeout, c.value, c.seconds)) << c.value << " " << c.seconds;
}

TEST(PassphraseRules, RunnerCarriesSeventyNineCharacters)
{
    EXPECT_TRUE(PassphraseFitsRunner(std::string(79, 'p')));
    EXPECT_FALSE(PassphraseFitsRunner(std::string(80, 'p')));
    EXPECT_TRUE(PassphraseFitsRunner(""));
}

TEST(PassphraseRules, WipeOverwritesTheBuffer)
{
    std::string secret;
    // Reserving 64 bytes keeps the text in one buffer whose address can be checked after the wipe.
    secret.reserve(64);
    secret = "a rather long passphrase that is not inline";
    const char *bytes = secret.data();
    size_t length = secret.size();
    WipeSecret(secret);
    EXPECT_TRUE(secret.empty());
    // The same buffer is kept, so the loop reads the wiped storage over the secret's former
    // length.
    EXPECT_EQ(bytes, secret.data());
    for (size_t i = 0; i < length; i++)
        ASSERT_EQ(0, bytes[i]) << i;
}
