/*
 * Holds the key-sender library's three entry points, bound by ordinal, and checks each before
 * calling it, so an unbound entry does nothing. Binding must happen before the others have any
 * effect.
 */
#include "exchange/exchange.h"

namespace {
typedef int(WINAPI *SendKeysEntry)(const char *);
typedef int(WINAPI *ArmEntry)(HINSTANCE);
typedef int(WINAPI *DisarmEntry)();

struct KeySenderState {
    SendKeysEntry send = nullptr;
    ArmEntry arm = nullptr;
    DisarmEntry disarm = nullptr;
} g_keySender;
}

void BindKeySender(HMODULE library)
{
    // Clearing first means a nullptr library or a missing ordinal leaves that entry null instead
    // of a pointer from an earlier library.
    g_keySender = KeySenderState();
    if (!library)
        return;
    g_keySender.send = (SendKeysEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(2));
    g_keySender.arm = (ArmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(4));
    g_keySender.disarm = (DisarmEntry)(void *)GetProcAddress(library, MAKEINTRESOURCEA(5));
}

int SendKeyString(const char *keys)
{
    if (!g_keySender.send)
        return 6;
    return g_keySender.send(keys);
}

void ArmKeySender(HINSTANCE instance)
{
    if (g_keySender.arm)
        g_keySender.arm(instance);
}

void DisarmKeySender()
{
    if (g_keySender.disarm)
        g_keySender.disarm();
}
