// The editor window's text rules: the sender of a shown message, and the font
// record kept in the settings file in the 16-bit program's 50-byte layout.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
// The Win32 font description, field for field, so that the conversion is tested
// where there is no windows.h.
struct LOGFONTA {
    int32_t lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
    uint8_t lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision, lfQuality,
        lfPitchAndFamily;
    char lfFaceName[32];
};
#endif

// The first "From: " line among the first ten lines as displayed.
struct SenderLine {
    bool found = false;
    std::string address, name;
};
// Each line is taken with at most 79 characters, as the editor hands it out.
SenderLine ScanSenderLine(const std::vector<std::string> &displayedLines);

// The 16-bit LOGFONT: five 16-bit little-endian fields, eight bytes, a 32-byte
// face name.
enum { FontRecordSize = 50, FaceNameRoom = 32 };
struct FontRecord {
    uint8_t bytes[FontRecordSize] = {};
};
FontRecord FontRecordOf(const LOGFONTA &font);
LOGFONTA LogFontOf(const FontRecord &record);

// ProcFont: a double quote, each byte in decimal followed by a blank, a quote.
std::string FontRecordText(const FontRecord &record);
// The n-th number into the n-th byte; what the text does not reach stays as it was.
void ReadFontRecordText(const std::string &text, FontRecord &record);
