#include "windows/print_rules.h"

#include <cstdio>

int PrinterFontHeight(int printerDpi, int measuredHeight, int screenDpi)
{
    if (screenDpi <= 0)
        return measuredHeight;
    return (int)((long long)printerDpi * measuredHeight / screenDpi);
}

int LinesPerPage(int pageHeight, int lineHeight)
{
    if (lineHeight <= 0)
        return 1;
    // Each page starts one line down; the line that would hang over the bottom
    // edge goes to the next page instead.
    int lines = pageHeight / lineHeight - 1;
    return lines > 0 ? lines : 1;
}

bool StartsNewPage(int row, int linesPerPage) { return row != 0 && linesPerPage > 0 && row % linesPerPage == 0; }

std::string ProgressText(int line, int count)
{
    char text[40];
    std::snprintf(text, sizeof text, "%d%% Completed", count > 0 ? (int)((long long)line * 100 / count) : 0);
    return text;
}

namespace {

bool CutsPair(const std::string &, size_t) { return false; }
bool CutsPair(const std::wstring &line, size_t at)
{
    return at > 0 && at < line.size() && line[at - 1] >= 0xD800 && line[at - 1] <= 0xDBFF && line[at] >= 0xDC00 &&
           line[at] <= 0xDFFF;
}

// The longest length from `from` whose piece still fits: grows by doubling and
// then halves back, so a long line costs about as much as the pieces it gives.
template <class Text>
size_t FittingLength(const Text &line, size_t from, int room, const std::function<int(const Text &)> &width)
{
    size_t left = line.size() - from;
    auto fits = [&](size_t n) { return width(line.substr(from, n)) <= room; };
    size_t good = 1, bad = 0;
    size_t probe = 64;
    while (true) {
        if (probe >= left) {
            if (fits(left))
                return left;
            bad = left;
            break;
        }
        if (!fits(probe)) {
            bad = probe;
            break;
        }
        good = probe;
        probe *= 2;
    }
    if (good == 1 && !fits(1))
        return 1;   // not even one character fits: print it anyway
    while (bad - good > 1) {
        size_t middle = good + (bad - good) / 2;
        if (fits(middle))
            good = middle;
        else
            bad = middle;
    }
    return good;
}

template <class Text>
std::vector<Text> Wrap(const Text &line, int room, const std::function<int(const Text &)> &width)
{
    std::vector<Text> pieces;
    size_t from = 0;
    while (from < line.size()) {
        size_t length = FittingLength(line, from, room, width);
        if (from + length < line.size()) {
            // Break after the last blank of the piece, unless that leaves it short.
            size_t blank = line.find_last_of(Text{' ', '\t'}, from + length - 1);
            if (blank != Text::npos && blank >= from && blank + 1 - from > length / 2)
                length = blank + 1 - from;
        }
        // Half a character drawn alone is no character at all.
        if (CutsPair(line, from + length)) {
            if (length > 1)
                --length;
            else
                ++length;
        }
        pieces.push_back(line.substr(from, length));
        from += length;
    }
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

} // namespace

std::vector<std::string> WrapToWidth(const std::string &line, int room,
                                     const std::function<int(const std::string &)> &width)
{
    return Wrap(line, room, width);
}

std::vector<std::wstring> WrapToWidth(const std::wstring &line, int room,
                                      const std::function<int(const std::wstring &)> &width)
{
    return Wrap(line, room, width);
}

std::string SnapshotCommandLine(const std::string &command, const std::string &file)
{
    // A Windows file name cannot hold a double quote, so quoting is all it takes.
    bool quote = file.empty() || file.find_first_of(" \t&|<>^()%!;,=") != std::string::npos;
    return command + " " + (quote ? "\"" + file + "\"" : file);
}

std::string SnapshotFilePath(const std::string &snapFile, const std::string &tempFolder)
{
    bool placed = (snapFile.size() >= 2 && snapFile[1] == ':') ||
                  (!snapFile.empty() && (snapFile[0] == '\\' || snapFile[0] == '/'));
    if (placed || tempFolder.empty())
        return snapFile;
    char last = tempFolder.back();
    return tempFolder + (last == '\\' || last == '/' ? "" : "\\") + snapFile;
}
