// The runner's text work on hostile input: passphrases of any bytes must come back
// exactly and leave nothing special on a command line; damaged armor from mail
// and PGP output of any shape must be handled without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pgp/armor_rules.h"
#include "pgp/runner_rules.h"
#include "keys/report_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input((const char *)data, size);

    std::string passphrase;
    for (char c : input)
        if (c)
            passphrase += c;
    std::string escaped = EscapePassphrase(passphrase);
    if (escaped.find_first_of("\"%&|<>^!()= \t,;\\\r\n") != std::string::npos)
        abort();
    if (UnescapePassphrase(escaped) != passphrase)
        abort();
    if (PassphraseFromBatchParameter("\"" + escaped + "\"") != passphrase)
        abort();

    // Every line written comes from a piece of at most 98 characters.
    std::string repaired;
    if (RepairArmorText(input, repaired)) {
        size_t start = 0;
        for (size_t end; (end = repaired.find("\r\n", start)) != std::string::npos; start = end + 2)
            if (end - start > 98)
                abort();
    }

    if (ReportFieldText(input).find('\x07') != std::string::npos)
        abort();
    if (ExpectedKeyIdFrom(input).size() > 8)
        abort();
    MaskPassphraseOptions(input);
    ArgumentFileLines(input);
    return 0;
}
