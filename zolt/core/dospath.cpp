/*
 * Splits DOS paths the way _splitpath does and builds work-file paths and batch-file text from
 * them, with the standard library only; both path builders keep TEMP's drive and directory and
 * drop its last component.
 */
#include "core/dospath.h"

#include <cstring>

DosPathParts SplitDosPath(const std::string &path)
{
    DosPathParts parts;
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive = path.substr(0, 2);
        start = 2;
    }
    size_t lastSlash = path.find_last_of("\\/");
    size_t nameStart = start;
    if (lastSlash != std::string::npos && lastSlash >= start) {
        parts.directory = path.substr(start, lastSlash + 1 - start);
        nameStart = lastSlash + 1;
    }
    std::string last = path.substr(nameStart);
    size_t dot = last.rfind('.');
    if (dot == std::string::npos) {
        parts.name = last;
    } else {
        parts.name = last.substr(0, dot);
        parts.extension = last.substr(dot);
    }
    return parts;
}

std::string WorkFilePathFrom(const std::string &tempValue, const std::string &name,
                             const std::string &extension)
{
    DosPathParts parts = SplitDosPath(tempValue);
    return parts.drive + parts.directory + name + extension;
}

std::string FlagFilePathFrom(const std::string &tempValue)
{
    return WorkFilePathFrom(tempValue, "flagfile", SplitDosPath(tempValue).extension);
}

std::string QuotedBatchPath(const std::string &path)
{
    std::string out = "\"";
    for (char c : path) {
        // C:\100% comes out as "C:\100%%", quotes included.
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

std::string EscapedBatchText(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += '%';
        else if (std::strchr("&|<>^()", c))
            out += '^';
        out += c;
    }
    return out;
}
