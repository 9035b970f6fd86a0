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

// The longest length from `from` whose piece still fits: grows by doubling and
// then halves back, so a long line costs about as much as the pieces it gives.
size_t FittingLength(const std::string &line, size_t from, int room,
                     const std::function<int(const std::string &)> &width)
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

} // namespace

std::vector<std::string> WrapToWidth(const std::string &line, int room,
                                     const std::function<int(const std::string &)> &width)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from < line.size()) {
        size_t length = FittingLength(line, from, room, width);
        if (from + length < line.size()) {
            // Break after the last blank of the piece, unless that leaves it short.
            size_t blank = line.find_last_of(" \t", from + length - 1);
            if (blank != std::string::npos && blank >= from && blank + 1 - from > length / 2)
                length = blank + 1 - from;
        }
        pieces.push_back(line.substr(from, length));
        from += length;
    }
    if (pieces.empty())
        pieces.emplace_back();
    return pieces;
}

std::string SnapshotCommandLine(const std::string &command, const std::string &file)
{
    // A Windows file name cannot hold a double quote, so quoting is all it takes.
    bool quote = file.empty() || file.find_first_of(" \t&|<>^()%!;,=") != std::string::npos;
    return command + " " + (quote ? "\"" + file + "\"" : file);
}
