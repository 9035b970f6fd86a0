/*
 * Reads the sender's address and name from a message's first displayed lines, and converts fonts
 * between the Win32 LOGFONTA and a 50-byte record plus a quoted decimal text form of that record.
 * ScanSenderLine finds the first "From: " line and passes it to AddressOf and NameOf. FontRecordOf
 * and LogFontOf mirror each other through PutInt16 and Int16At: five little-endian 16-bit fields
 * at bytes 0-9, eight single bytes at 10-17, and the face name at 18-49. FontRecordText and
 * ReadFontRecordText mirror each other for keeping the record as text.
 */
#include "windows/process_rules.h"

#include <cstdlib>
#include <cstring>

namespace {

const size_t kLineRoom = 79;
const size_t kLinesLooked = 10;

// An address between '<' and the next '>' comes first, running to the line's end if there is no
// '>'. Otherwise the result is the blank-delimited word around the first '@' in the whole line,
// and failing that, the whole line. For From: "Sam" <s@h> the result is s@h.
std::string AddressOf(const std::string &line, size_t from)
{
    size_t open = line.find('<', from);
    if (open != std::string::npos) {
        size_t close = line.find('>', open + 1);
        return line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    size_t at = line.find('@');
    if (at == std::string::npos)
        return line;
    size_t blank = line.rfind(' ', at);
    size_t start = blank == std::string::npos ? 0 : blank + 1;
    size_t end = line.find(' ', at);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Only the part before any '<' is used. Blanks after "From:" and any opening quotes are skipped,
// and the name runs to the next quote or the end. So From: Sam <s@h> gives "Sam " with its
// trailing blank.
std::string NameOf(const std::string &line, size_t from)
{
    std::string cut = line.substr(0, line.find('<'));
    size_t at = from + 5;   // "From:"
    at = cut.find_first_not_of(' ', at);
    if (at == std::string::npos)
        return "";
    at = cut.find_first_not_of('"', at);
    if (at == std::string::npos)
        return "";
    size_t quote = cut.find('"', at);
    return cut.substr(at, quote == std::string::npos ? std::string::npos : quote - at);
}

int16_t Int16At(const FontRecord &r, int at) { return (int16_t)(r.bytes[at] | (r.bytes[at + 1] << 8)); }

// Stores the low byte first after clamping to the int16 range. For example, -12 is stored as F4
// FF, which Int16At reads back as -12, and 40000 is stored as 32767.
void PutInt16(FontRecord &r, int at, int32_t value)
{
    // A 16-bit field holds what a 16-bit program could hold.
    if (value > INT16_MAX)
        value = INT16_MAX;
    if (value < INT16_MIN)
        value = INT16_MIN;
    uint16_t v = (uint16_t)(int16_t)value;
    r.bytes[at] = (uint8_t)(v & 0xFF);
    r.bytes[at + 1] = (uint8_t)(v >> 8);
}

} // namespace

SenderLine ScanSenderLine(const std::vector<std::string> &displayedLines)
{
    SenderLine sender;
    for (size_t i = 0; i < displayedLines.size() && i < kLinesLooked; i++) {
        std::string line = displayedLines[i].substr(0, kLineRoom);
        size_t from = line.find("From: ");
        if (from == std::string::npos)
            continue;
        sender.found = true;
        sender.address = AddressOf(line, from + 6);
        sender.name = NameOf(line, from);
        break;
    }
    return sender;
}

FontRecord FontRecordOf(const LOGFONTA &font)
{
    FontRecord r;
    PutInt16(r, 0, font.lfHeight);
    PutInt16(r, 2, font.lfWidth);
    PutInt16(r, 4, font.lfEscapement);
    PutInt16(r, 6, font.lfOrientation);
    PutInt16(r, 8, font.lfWeight);
    const uint8_t bytes[8] = {font.lfItalic,       font.lfUnderline,    font.lfStrikeOut, font.lfCharSet,
                              font.lfOutPrecision, font.lfClipPrecision, font.lfQuality,   font.lfPitchAndFamily};
    memcpy(r.bytes + 10, bytes, sizeof bytes);
    // At most 31 face-name bytes are copied, so the record's zeroed bytes after them always end
    // the name.
    size_t face = strnlen(font.lfFaceName, FaceNameRoom - 1);
    memcpy(r.bytes + 18, font.lfFaceName, face);
    return r;
}

LOGFONTA LogFontOf(const FontRecord &r)
{
    LOGFONTA font;
    memset(&font, 0, sizeof font);
    font.lfHeight = Int16At(r, 0);
    font.lfWidth = Int16At(r, 2);
    font.lfEscapement = Int16At(r, 4);
    font.lfOrientation = Int16At(r, 6);
    font.lfWeight = Int16At(r, 8);
    font.lfItalic = r.bytes[10];
    font.lfUnderline = r.bytes[11];
    font.lfStrikeOut = r.bytes[12];
    font.lfCharSet = r.bytes[13];
    font.lfOutPrecision = r.bytes[14];
    font.lfClipPrecision = r.bytes[15];
    font.lfQuality = r.bytes[16];
    font.lfPitchAndFamily = r.bytes[17];
    memcpy(font.lfFaceName, r.bytes + 18, FaceNameRoom - 1);
    font.lfFaceName[FaceNameRoom - 1] = '\0';
    return font;
}

std::string FontRecordText(const FontRecord &record)
{
    std::string text = "\"";
    for (uint8_t b : record.bytes)
        text += std::to_string(b) + " ";
    return text + "\"";
}

// Tokens are split at blanks and quotes, and a token atoi cannot read gives 0. A value above 255
// keeps only its low byte, so 300 becomes 44.
void ReadFontRecordText(const std::string &text, FontRecord &record)
{
    size_t at = 0, n = 0;
    while (n < FontRecordSize) {
        at = text.find_first_not_of(" \"", at);
        if (at == std::string::npos)
            break;
        size_t end = text.find_first_of(" \"", at);
        std::string number = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        record.bytes[n++] = (uint8_t)atoi(number.c_str());
        if (end == std::string::npos)
            break;
        at = end;
    }
}
