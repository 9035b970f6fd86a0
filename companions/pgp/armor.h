// Radix-64 armor with CRC-24, written as PGP 2.6 writes it and read with its
// tolerance (quoted-printable "=3D", headers without an empty line, CR/LF mixes).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "crypto.h"
#include "streams.h"

namespace pgp {

uint32_t Crc24(const uint8_t* data, size_t len);
std::string Radix64(const uint8_t* data, size_t len);

// Lines end in LF; callers that write DOS files convert.
// The BEGIN line and headers, with the empty line after them.
std::string ArmorHead(const std::string& label, const std::string& version, const std::string& comment,
                      const std::string& charset);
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

// Lines of a text, each without its end (CR, LF or CR LF).
class LineReader {
public:
    virtual ~LineReader() = default;
    virtual bool Next(std::string& line) = 0;  // false at the end
    virtual void Unread() = 0;                 // gives the last line back, once
    int lineNo = 0;                            // of the last line read
};

// Lines read from a source piece by piece; a line longer than a MiB keeps its
// first MiB, so that no text without line ends fills memory.
class SourceLines : public LineReader {
public:
    explicit SourceLines(Source& src) : src_(src), buf_(65536) {}
    bool Next(std::string& line) override;
    void Unread() override {
        again_ = true;
        lineNo--;
    }
private:
    int Get();
    int PeekByte();
    Source& src_;
    Bytes buf_;
    size_t at_ = 0, have_ = 0;
    std::string last_;
    bool again_ = false;
};

// As Dearmor, from a reader standing on the BEGIN line, the binary data going to
// out rather than into data (a clear-signed text's signature still lands in data).
Dearmored DearmorLines(LineReader& in, Sink& out);

// The signed form of clear-signed text: trailing blanks dropped, lines joined by CR LF.
Bytes ClearSignedCanonical(const std::vector<std::string>& lines);

}  // namespace pgp
