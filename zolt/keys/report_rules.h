// The report window's reading of PGP's output.
#pragma once
#include <string>

// The eight characters after "Key matching expected Key ID " when the output also
// says "not found in file"; else empty.
std::string ExpectedKeyIdFrom(const std::string &output);

// The output as the report field shows it: every BEL a blank, and bare line
// feeds made CR LF so that the edit control breaks the lines.
std::string ReportFieldText(const std::string &output);
bool HasBell(const std::string &output);
