// Arbitrary bytes through the companion's readers: packets, key rings, armor,
// clear-signed text, and the whole decrypt/verify path with a fixture key pair
// (pass phrase "x") so that encrypted and signed inputs get past the first layer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app.h"
#include "armor.h"
#include "keyring.h"

using namespace pgp;

namespace {

FILE* g_null = nullptr;

void Init() {
    CryptoInit();
    g_null = fopen("/dev/null", "w");
    // Key listings go to stdout; nobody needs them here.
    if (!freopen("/dev/null", "w", stdout)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (Init(), true);
    (void)ready;
    Bytes bytes(data, data + size);

    std::vector<KeyBlock> blocks;
    if (ParseKeyData(bytes, blocks))
        for (const auto& k : blocks) {
            (void)KeyLine(k, false);
            (void)k.UserIds();
            (void)k.Revoked();
        }

    std::string text(bytes.begin(), bytes.end());
    size_t at = FindArmorBegin(text);
    if (at != std::string::npos) {
        Dearmored d = Dearmor(text, at);
        if (d.clearSigned) (void)ClearSignedCanonical(d.textLines);
    }

    Context c;
    c.msg = g_null;
    c.in = nullptr;
    c.o.batch = true;
    c.o.force = true;
    c.o.haveOutput = true;
    c.o.output = "/dev/null";
    c.o.passphrases = {"x"};
    c.o.args = {"fuzz.asc"};
    c.pubringPath = FUZZ_FIXTURE "/pubring.pgp";
    c.secringPath = FUZZ_FIXTURE "/secring.pgp";
    DecryptData(c, "fuzz.asc", bytes);
    return 0;
}
