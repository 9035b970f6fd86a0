/*
 * Undoes mailer damage to an armored block in three steps. ReadLinePieces cuts the bytes into
 * pieces as text-mode line reading would, RepairArmorLines rebuilds the header, armor body and
 * checksum from those pieces, and RepairArmorText ends each line with CR LF. The steps share no
 * state.
 */
#include "pgp/armor_rules.h"

std::vector<std::string> ReadLinePieces(const std::string &fileBytes)
{
    std::string text;
    for (size_t i = 0; i < fileBytes.size(); ++i) {
        // Only a CR right before an LF is dropped; a lone CR stays in the text.
        if (fileBytes[i] == '\r' && i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n')
            continue;
        text += fileBytes[i];
    }
    // A 99-byte buffer holds 98 characters, the line end counted among them.
    const size_t room = 98;
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && end - at < room && text[end] != '\n')
            ++end;
        // The LF joins a piece only while there is room for it, so a 98-character line gives that
        // piece and then an empty one for its LF.
        if (end < text.size() && end - at < room && text[end] == '\n')
            ++end;
        std::string piece = text.substr(at, end - at);
        if (!piece.empty() && piece.back() == '\n')
            piece.pop_back();
        pieces.push_back(piece);
        at = end;
    }
    return pieces;
}

// Some mailers indent a line that starts with dashes.
static std::string BlankFix(const std::string &line)
{
    return line.compare(0, 6, " -----") == 0 ? line.substr(1) : line;
}

static bool Contains(const std::string &line, const char *text)
{
    return line.find(text) != std::string::npos;
}

bool RepairArmorLines(const std::vector<std::string> &lines, std::vector<std::string> &repaired)
{
    const long count = (long)lines.size();
    long begin = -1, end = -1;
    // begin and end each keep the last line that holds their marker.
    for (long i = 0; i < count; ++i) {
        std::string line = BlankFix(lines[i]);
        if (Contains(line, "----BEGIN"))
            begin = i;
        if (Contains(line, "----END"))
            end = i;
    }
    if (begin < 0 || end < 0)
        return false;

    repaired.clear();
    long next = 0;
    for (; next < begin; ++next)
        repaired.push_back(lines[next]);

    // The begin line, the version line and the empty line, without Comment lines.
    for (int header = 0; header < 3 && next < count; ++header) {
        std::string line = BlankFix(lines[next++]);
        bool kept = true;
        while (Contains(line, "Comment")) {
            if (next >= count) {
                kept = false;
                break;
            }
            // A Comment line gives way to the line after it, which is taken without BlankFix; if
            // no line is left, this header slot adds nothing.
            line = lines[next++];
        }
        if (kept)
            repaired.push_back(line);
    }

    // The armor lines, joined back to 64 characters; the last one and the
    // checksum are left for the rest.
    while (next < end - 2) {
        std::string joined = lines[next++];
        // Pieces are joined until they reach 64 characters, and only the first 64 go out. Example:
        // pieces of 32 and 32 give one line of 64.
        while (joined.size() < 64 && next < end - 1)
            joined += lines[next++];
        repaired.push_back(joined.substr(0, 64));
    }

    for (; next < count; ++next) {
        std::string line = BlankFix(lines[next]);
        // A remaining line over 64 characters is taken as the last armor line with its
        // five-character checksum appended, and is split before those five.
        if (line.size() > 64) {
            repaired.push_back(line.substr(0, line.size() - 5));
            repaired.push_back(line.substr(line.size() - 5));
        } else {
            repaired.push_back(line);
        }
    }
    return true;
}

bool RepairArmorText(const std::string &fileBytes, std::string &repaired)
{
    std::vector<std::string> lines;
    if (!RepairArmorLines(ReadLinePieces(fileBytes), lines))
        return false;
    repaired.clear();
    for (const std::string &line : lines)
        repaired += line + "\r\n";
    return true;
}
