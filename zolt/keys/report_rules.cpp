/*
 * Reads PGP's captured output for the report window: the expected key ID of a missing-key message,
 * the text for its edit field, and whether a BEL character is present.
 */
#include "keys/report_rules.h"

std::string ExpectedKeyIdFrom(const std::string &output)
{
    static const std::string lead = "Key matching expected Key ID ";
    size_t at = output.find(lead);
    if (at == std::string::npos || output.find("not found in file") == std::string::npos)
        return "";
    return output.substr(at + lead.size(), 8);
}

std::string ReportFieldText(const std::string &output)
{
    std::string text;
    for (size_t i = 0; i < output.size(); ++i) {
        char c = output[i];
        if (c == '\x07')
            c = ' ';
        // A CR LF pair keeps its one CR, so "a\r\nb" stays as it is while "a\nb" becomes "a\r\nb".
        if (c == '\n' && (i == 0 || output[i - 1] != '\r'))
            text += '\r';
        text += c;
    }
    return text;
}

bool HasBell(const std::string &output)
{
    return output.find('\x07') != std::string::npos;
}
