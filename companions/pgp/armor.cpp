/*
 * Encodes binary data as radix-64 armor with a CRC-24 line and decodes armored text back into
 * packets. Writing goes through AppendRadix64 inside ArmorBlock, which puts ArmorHead in front and
 * the checksum line after. Reading goes through DearmorLines, which takes lines from any
 * LineReader and hands decoded bytes to a Sink as they arrive. StringLines serves text already in
 * memory, as Dearmor uses it, and SourceLines reads a Source in 64 KiB pieces. For a clear-signed
 * message DearmorLines collects the text lines, then calls itself once on the SIGNATURE block that
 * follows.
 */
#include "armor.h"

#include <cstdio>
#include <cstring>

namespace pgp {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps one radix-64 character to its 6-bit value, and any other character, including the pad '=',
// to -1.
int DecodeChar(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes one armor line; false on a bad character or a length not a multiple of 4.
bool DecodeLine(const std::string& line, Bytes& out) {
    // The 256-entry table is filled from DecodeChar on first use, so each character afterwards
    // costs one lookup.
    static int8_t table[256];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < 256; i++) table[i] = static_cast<int8_t>(DecodeChar(static_cast<char>(i)));
        ready = true;
    }
    if (line.size() % 4) return false;
    size_t base = out.size();
    // Output grows by three bytes per four characters up front. Padded groups write fewer, and the
    // final resize trims the excess. A failed line leaves out at its former size, base.
    out.resize(base + line.size() / 4 * 3);
    uint8_t* o = out.data() + base;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(line.data());
    for (size_t i = 0; i < line.size(); i += 4) {
        int v0 = table[p[i]], v1 = table[p[i + 1]], v2 = table[p[i + 2]], v3 = table[p[i + 3]];
        // A -1 from the table sets the sign bit of the OR, so this holds only when all four
        // characters are valid.
        if ((v0 | v1 | v2 | v3) >= 0) {
            uint32_t w = (uint32_t(v0) << 18) | (uint32_t(v1) << 12) | (uint32_t(v2) << 6) | uint32_t(v3);
            *o++ = static_cast<uint8_t>(w >> 16);
            *o++ = static_cast<uint8_t>(w >> 8);
            *o++ = static_cast<uint8_t>(w);
            continue;
        }
        // Padding: only in the last group, "xx==" or "xxx=".
        int pad = p[i + 3] != '=' ? -1 : p[i + 2] == '=' ? 2 : v2 >= 0 ? 1 : -1;
        // For example "QQ==" gives pad 2 and the single byte 0x41, and "QUI=" gives pad 1 and 0x41
        // 0x42. A '=' group anywhere but at the end of the line is rejected.
        if (i + 4 != line.size() || v0 < 0 || v1 < 0 || pad < 0) {
            out.resize(base);
            return false;
        }
        uint32_t w = (uint32_t(v0) << 18) | (uint32_t(v1) << 12) | (pad == 1 ? uint32_t(v2) << 6 : 0);
        *o++ = static_cast<uint8_t>(w >> 16);
        if (pad == 1) *o++ = static_cast<uint8_t>(w >> 8);
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return true;
}

// Drops trailing spaces, tabs and CRs only, not other whitespace.
std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\r')) n--;
    return s.substr(0, n);
}

// Splits off one line (CR, LF or CR LF ended) starting at pos.
bool NextLine(std::string_view t, size_t& pos, std::string& line) {
    if (pos >= t.size()) return false;
    size_t e = pos;
    while (e < t.size() && t[e] != '\n' && t[e] != '\r') e++;
    line.assign(t.data() + pos, e - pos);
    // A CR LF pair counts as one line end, while LF followed by CR counts as two and yields an
    // empty line.
    if (e < t.size() && t[e] == '\r') e++;
    if (e < t.size() && t[e] == '\n') e++;
    pos = e;
    return true;
}

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, strlen(p), p) == 0; }

std::string Replace3D(std::string s) {
    size_t at;
    while ((at = s.find("=3D")) != std::string::npos) s.replace(at, 3, "=");
    return s;
}

// A header key starts with a letter and holds only letters, digits, '-' or '_'. A colon follows
// it, then a space or the end of the line, as in "Comment: text".
bool IsHeaderLine(const std::string& line, std::string& key) {
    if (line.empty() || !isalpha(static_cast<unsigned char>(line[0]))) return false;
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    for (size_t i = 0; i < colon; i++) {
        char c = line[i];
        if (!isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    if (colon + 1 < line.size() && line[colon + 1] != ' ') return false;
    key = line.substr(0, colon);
    return true;
}

// Fills the single %s-style placeholder. The buffer is sized for fmt plus the argument with room
// to spare, and snprintf cuts anything longer.
std::string Format(const char* fmt, const std::string& a) {
    std::vector<char> buf(strlen(fmt) + a.size() + 16);
    snprintf(buf.data(), buf.size(), fmt, a.c_str());
    return buf.data();
}

}  // namespace

// Bitwise CRC-24: each byte goes into bits 16 to 23, then eight shifts follow, reducing by the
// 25-bit polynomial whenever bit 24 is set. Only the low 24 bits are returned, and empty input
// returns the seed.
uint32_t Crc24(const uint8_t* data, size_t len) {
    uint32_t crc = 0xB704CE;
    for (size_t i = 0; i < len; i++) {
        crc ^= uint32_t(data[i]) << 16;
        for (int b = 0; b < 8; b++) {
            crc <<= 1;
            if (crc & 0x1000000) crc ^= 0x1864CFB;
        }
    }
    return crc & 0xFFFFFF;
}

// Full 3-byte groups become four characters. A tail of one or two bytes is padded with '=' to
// four, so the single byte 0x41 gives "QQ==".
static void AppendRadix64(std::string& out, const uint8_t* d, size_t len) {
    size_t i = 0;
    for (; i + 3 <= len; i += 3) {
        uint32_t w = (uint32_t(d[i]) << 16) | (uint32_t(d[i + 1]) << 8) | d[i + 2];
        char q[4] = {kAlphabet[w >> 18], kAlphabet[(w >> 12) & 63], kAlphabet[(w >> 6) & 63], kAlphabet[w & 63]};
        out.append(q, 4);
    }
    if (i < len) {
        uint32_t w = uint32_t(d[i]) << 16;
        if (i + 1 < len) w |= uint32_t(d[i + 1]) << 8;
        out += kAlphabet[w >> 18];
        out += kAlphabet[(w >> 12) & 63];
        out += i + 1 < len ? kAlphabet[(w >> 6) & 63] : '=';
        out += '=';
    }
}

std::string Radix64(const uint8_t* d, size_t len) {
    std::string out;
    out.reserve((len + 2) / 3 * 4);
    AppendRadix64(out, d, len);
    return out;
}

// The Comment header is cut to 127 characters. The Charset and Comment lines appear only when
// non-empty.
std::string ArmorHead(const std::string& label, const std::string& version, const std::string& comment,
                      const std::string& charset) {
    std::string out = "-----BEGIN PGP " + label + "-----\n";
    out += "Version: " + version + "\n";
    if (!charset.empty()) out += "Charset: " + charset + "\n";
    if (!comment.empty()) out += "Comment: " + comment.substr(0, 127) + "\n";
    out += "\n";
    return out;
}

std::string ArmorBlock(const Bytes& data, const std::string& label, const std::string& version,
                       const std::string& comment, const std::string& charset) {
    std::string out = ArmorHead(label, version, comment, charset);
    out.reserve(out.size() + data.size() * 4 / 3 + data.size() / 48 + 64);
    // 48 bytes per line make 64 characters, the length the reader's header loop recognises as a
    // data line.
    for (size_t i = 0; i < data.size(); i += 48) {
        size_t n = data.size() - i < 48 ? data.size() - i : 48;
        AppendRadix64(out, data.data() + i, n);
        out += '\n';
    }
    // The checksum covers the binary data, not the armored text. It is written as "=" plus the
    // four characters of its three bytes.
    uint32_t crc = Crc24(data.data(), data.size());
    uint8_t c[3] = {uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    out += "=" + Radix64(c, 3) + "\n";
    out += "-----END PGP " + label + "-----\n";
    return out;
}

// Only a match at the start of the text or right after CR or LF counts. A mid-line match is passed
// over by resuming one character later.
size_t FindArmorBegin(std::string_view text, size_t from) {
    size_t at = from;
    while ((at = text.find("-----BEGIN PGP ", at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r') return at;
        at++;
    }
    return std::string::npos;
}

// Only trailing spaces are dropped, not tabs. No line end follows the last line, so lines {"a",
// ""} become "a" CR LF.
Bytes ClearSignedCanonical(const std::vector<std::string>& lines) {
    Bytes out;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& l = lines[i];
        size_t n = l.size();
        while (n && l[n - 1] == ' ') n--;
        if (i) {
            out.push_back('\r');
            out.push_back('\n');
        }
        out.insert(out.end(), l.begin(), l.begin() + n);
    }
    return out;
}

namespace {

// Reads lines from a string view without copying it, so the viewed text must outlive the reader.
class StringLines : public LineReader {
public:
    StringLines(std::string_view t, size_t pos) : t_(t), pos_(pos), prev_(pos) {}
    bool Next(std::string& line) override {
        prev_ = pos_;
        if (!NextLine(t_, pos_, line)) return false;
        lineNo++;
        return true;
    }
    // Only the most recent line can be given back, since each Next overwrites prev_.
    void Unread() override {
        pos_ = prev_;
        lineNo--;
    }
    size_t Pos() const { return pos_; }
private:
    std::string_view t_;
    size_t pos_, prev_;
};

}  // namespace

// Returns the next byte or -1 at the end, refilling buf_ from the source whenever it is used up.
int SourceLines::Get() {
    if (at_ == have_) {
        have_ = src_.Read(buf_.data(), buf_.size());
        at_ = 0;
        if (have_ == 0) return -1;
    }
    return buf_[at_++];
}

// Stepping back works because Get has just advanced at_ within the current buffer, even right
// after a refill.
int SourceLines::PeekByte() {
    int ch = Get();
    if (ch >= 0) at_--;
    return ch;
}

// An unread line is returned again from last_ without touching the source.
bool SourceLines::Next(std::string& line) {
    if (again_) {
        again_ = false;
        line = last_;
        lineNo++;
        return true;
    }
    int ch = Get();
    if (ch < 0) return false;
    last_.clear();
    const size_t kMax = size_t(1) << 20;
    while (ch >= 0 && ch != '\n' && ch != '\r') {
        // Whole runs up to the next line end go in at once.
        size_t from = at_ - 1;
        // The run stops at a line end or at the end of the buffer. In the second case Get refills
        // and the loop continues the same line.
        size_t to = from;
        while (to < have_ && buf_[to] != '\n' && buf_[to] != '\r') to++;
        // Past kMax the bytes are still consumed, because at_ moves to the run's end, but they are
        // not kept. An over-long line thus keeps only its first MiB.
        size_t room = kMax - last_.size();
        size_t take = to - from < room ? to - from : room;
        last_.append(reinterpret_cast<const char*>(buf_.data() + from), take);
        at_ = to;
        ch = Get();
    }
    // Peeking lets a CR LF split across two buffer fills still count as one line end.
    if (ch == '\r' && PeekByte() == '\n') Get();
    line = last_;
    lineNo++;
    return true;
}

Dearmored Dearmor(std::string_view text, size_t begin) {
    StringLines in(text, begin);
    // lineNo starts at the count of lines before begin, so error messages number lines of the
    // whole text.
    for (size_t i = 0; i < begin; i++)
        if (text[i] == '\n') in.lineNo++;
    Bytes data;
    BytesSink sink(data);
    Dearmored r = DearmorLines(in, sink);
    // For a clear-signed text the signature went straight into r.data, and data stays empty.
    if (!r.clearSigned) r.data.swap(data);
    r.end = in.Pos();
    return r;
}

Dearmored DearmorLines(LineReader& in, Sink& out) {
    Dearmored r;
    std::string line;
    if (!in.Next(line)) line.clear();
    line = TrimRight(line);
    // The first line must itself be a BEGIN line. The label is what follows its 15-character
    // prefix, with five trailing dashes removed.
    if (!StartsWith(line, "-----BEGIN PGP ")) {
        r.messages = "ERROR: No ASCII armor `BEGIN' line!\n";
        return r;
    }
    r.label = line.substr(15);
    if (r.label.size() >= 5 && r.label.compare(r.label.size() - 5, 5, "-----") == 0)
        r.label.resize(r.label.size() - 5);

    if (r.label == "SIGNED MESSAGE") {
        r.clearSigned = true;
        // The line after a SIGNED MESSAGE BEGIN must be blank. Any other content, a Hash header
        // for instance, is reported as an added header line and ends the read.
        if (in.Next(line)) {
            std::string t = TrimRight(line);
            if (!t.empty()) {
                r.messages = Format("ERROR: Header line added to ASCII armor: \"%s\"\nASCII armor corrupted.\n", t);
                return r;
            }
        }
        bool found = false;
        while (in.Next(line)) {
            if (StartsWith(line, "-----BEGIN PGP ")) {
                // The BEGIN line is given back so that the nested call reads it as its first line.
                in.Unread();
                found = true;
                break;
            }
            // Dash-escaping is undone by removing a leading "- ". Text lines are not trimmed.
            if (StartsWith(line, "- ")) line.erase(0, 2);
            r.textLines.push_back(line);
        }
        if (!found) {
            r.messages = "ERROR: No ASCII armor `BEGIN' line!\n";
            return r;
        }
        BytesSink sigSink(r.data);
        Dearmored sig = DearmorLines(in, sigSink);
        r.messages += sig.messages;
        // The outer result is ok only when the nested block decoded and is labelled SIGNATURE. Its
        // messages are appended to the outer ones.
        r.ok = sig.ok && sig.label == "SIGNATURE";
        return r;
    }

    // Headers, up to an empty line. A line that decodes to a full 48-byte line
    // means the empty line was lost in transit; it is the first data line.
    bool warned = false;
    while (true) {
        if (!in.Next(line)) {
            r.messages += "WARNING: No ASCII armor `END' line.\n";
            return r;
        }
        std::string t = TrimRight(line);
        if (t.empty()) break;
        std::string key;
        // A line starting with a blank is taken as a header continuation and skipped.
        if ((line[0] == ' ' || line[0] == '\t')) continue;
        if (IsHeaderLine(t, key)) {
            // Only the first unrecognised key draws a warning.
            if (key != "Version" && key != "Comment" && key != "Charset" && !warned) {
                r.messages += "Warning: Unrecognized ASCII armor header label \"" + key + ":\" ignored.\n";
                warned = true;
            }
            continue;
        }
        Bytes probe;
        // A full data line of 64 characters decodes to exactly 48 bytes, as ArmorBlock writes
        // them.
        if (DecodeLine(Replace3D(t), probe) && probe.size() == 48) {
            in.Unread();
            break;
        }
        // %.40s shows at most 40 characters of the bad line.
        r.messages += Format("Invalid ASCII armor header line: \"%.40s\"\nASCII armor corrupted.\n", t);
        return r;
    }

    bool haveCrc = false, endSeen = false;
    // The running CRC starts from the same seed as Crc24, so at the end it can be compared with a
    // CRC of all written bytes.
    uint32_t crcWanted = 0, crc = 0xB704CE;
    uint64_t written = 0;
    Bytes decoded;
    decoded.reserve(64);
    std::string t;
    while (in.Next(t)) {
        // Trimmed in place: this loop runs once for every 48 bytes of a message.
        size_t n = t.size();
        while (n && (t[n - 1] == ' ' || t[n - 1] == '\t' || t[n - 1] == '\r')) n--;
        t.resize(n);
        if (StartsWith(t, "-----END PGP ")) {
            endSeen = true;
            break;
        }
        if (t.empty()) continue;
        if (t.find("=3D") != std::string::npos) t = Replace3D(t);
        // Only the first line starting with '=' is the checksum. It must be '=' plus four
        // characters that decode to three bytes.
        if (t[0] == '=' && !haveCrc) {
            Bytes c;
            if (t.size() != 5 || !DecodeLine(t.substr(1), c) || c.size() != 3) {
                r.messages += "ERROR: Bad ASCII armor character, line " + std::to_string(in.lineNo) + ".\n";
                return r;
            }
            crcWanted = (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2];
            haveCrc = true;
            continue;
        }
        decoded.clear();
        // Once the checksum has been seen, any further non-empty line other than END is an error.
        if (haveCrc || !DecodeLine(t, decoded)) {
            r.messages += "ERROR: Bad ASCII armor character, line " + std::to_string(in.lineNo) + ".\n";
            return r;
        }
        crc = Crc24Update(crc, decoded.data(), decoded.size());
        written += decoded.size();
        // Earlier lines are already in out when a later error returns, so a caller may hold
        // partial data while ok is false.
        if (!out.Write(decoded)) {
            r.messages += "\007Error: cannot write the de-armored data.\n";
            return r;
        }
    }
    // A missing END line is only a warning, and so is a missing checksum. A wrong checksum returns
    // with ok false.
    if (!endSeen) r.messages += "WARNING: No ASCII armor `END' line.\n";
    if (!haveCrc) {
        r.messages += "Warning: Transport armor lacks a checksum.\n";
    } else if (crc != crcWanted) {
        r.messages += "ERROR: Bad ASCII armor checksum\n";
        return r;
    }
    // A block with no data lines is not ok even when its checksum matches.
    r.ok = written > 0;
    return r;
}


}  // namespace pgp
