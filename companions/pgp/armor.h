// Radix-64 armor with CRC-24, written as PGP 2.6 writes it and read with its
// tolerance (quoted-printable "=3D", headers without an empty line, CR/LF mixes).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "crypto.h"

namespace pgp {

uint32_t Crc24(const uint8_t* data, size_t len);
std::string Radix64(const uint8_t* data, size_t len);

// Lines end in LF; callers that write DOS files convert.
std::string ArmorBlock(const Bytes& data, const std::string& label, const std::string& version,
                       const std::string& comment, const std::string& charset = "");

// Position of the first "-----BEGIN PGP " that starts a line, or npos.
size_t FindArmorBegin(std::string_view text, size_t from = 0);

struct Dearmored {
    bool ok = false;
    std::string label;         // e.g. "MESSAGE", "PUBLIC KEY BLOCK", "SIGNED MESSAGE"
    Bytes data;                // the binary packets (the signature, for a clear-signed text)
    std::string messages;      // warnings and errors, in PGP's words, already newline-ended
    size_t end = 0;            // just past the block
    // Clear-signed messages only.
    bool clearSigned = false;
    std::vector<std::string> textLines;  // dash-escaping undone, line ends removed
};

Dearmored Dearmor(std::string_view text, size_t begin);

// The signed form of clear-signed text: trailing blanks dropped, lines joined by CR LF.
Bytes ClearSignedCanonical(const std::vector<std::string>& lines);

}  // namespace pgp
