// A public key ring of N keys for the key-list benchmark and tests. Each key is a
// version 3 RSA key packet with a 1024-bit modulus, one user ID and the trust
// packets that a ring keeps. A listing never looks at the numbers, so the moduli
// are random rather than made of primes (making 1,000 real keys takes minutes);
// their low bytes carry the key's number, so every key ID differs.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ringmaker {

inline const char *const FirstNames[] = {"Ada", "Bert", "Clara", "Dmitri", "Elif", "Farid", "Greta", "Hiro",
                                  "Ines", "Jonas", "Kemal", "Lena", "Milo", "Nadia", "Oskar", "Priya"};
inline const char *const LastNames[] = {"Aalto", "Berg", "Costa", "Dumas", "Eder", "Fischer", "Gomez", "Haas",
                                 "Ivanov", "Jansen", "Kowalski", "Laine", "Moreau", "Novak", "Olsen", "Petit"};

inline uint64_t state;
inline uint32_t Next()
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (uint32_t)(state >> 33);
}

inline void Put16(std::vector<uint8_t> &out, unsigned value)
{
    out.push_back((uint8_t)(value >> 8));
    out.push_back((uint8_t)value);
}

inline void AppendKey(std::vector<uint8_t> &ring, int number)
{
    std::vector<uint8_t> body;
    body.push_back(3);                       // version
    uint32_t created = 820454400u + (uint32_t)number * 86400u;
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back((uint8_t)(created >> shift));
    Put16(body, 0);                          // validity: for ever
    body.push_back(1);                       // RSA
    Put16(body, 1024);
    std::vector<uint8_t> modulus(128);
    for (uint8_t &b : modulus)
        b = (uint8_t)Next();
    modulus[0] |= 0x80;
    uint32_t low = 0xA0000001u + 2u * (uint32_t)number;   // odd, as a modulus is
    for (int i = 0; i < 4; i++)
        modulus[124 + i] = (uint8_t)(low >> (24 - 8 * i));
    body.insert(body.end(), modulus.begin(), modulus.end());
    Put16(body, 5);
    body.push_back(0x11);                    // e = 17

    ring.push_back(0x99);                    // public key, two length bytes
    Put16(ring, (unsigned)body.size());
    ring.insert(ring.end(), body.begin(), body.end());
    ring.insert(ring.end(), {0xB0, 0x01, 0x87});

    const char *first = FirstNames[Next() % 16], *last = LastNames[Next() % 16];
    char userId[128];
    snprintf(userId, sizeof userId, "%s %s %04d <%c.%s%04d@example.org>", first, last, number, first[0] | 0x20,
             last, number);
    std::string uid = userId;
    ring.push_back(0xB4);
    ring.push_back((uint8_t)uid.size());
    ring.insert(ring.end(), uid.begin(), uid.end());
    ring.insert(ring.end(), {0xB0, 0x01, 0x03});
}

// The whole ring of `count` keys; the same seed gives the same ring.
inline std::vector<uint8_t> MakeRing(int count, uint64_t seed = 1)
{
    state = seed;
    std::vector<uint8_t> ring;
    for (int i = 0; i < count; i++)
        AppendKey(ring, i);
    return ring;
}

}  // namespace ringmaker
