// Armor repair's line work: what a mailer did to an armored block, undone.
#pragma once
#include <string>
#include <vector>

// The block file as the C library's text-mode line reading delivers it: CR LF
// read as LF, lines in pieces of at most 98 characters (a longer line gives
// several pieces), each piece without its line end.
std::vector<std::string> ReadLinePieces(const std::string &fileBytes);

// Drops "Comment" lines from the armor header, joins wrapped armor lines back to
// 64 characters and splits a checksum joined to the last armor line. false when
// the lines hold no "----BEGIN" or no "----END" (nothing to repair).
bool RepairArmorLines(const std::vector<std::string> &lines, std::vector<std::string> &repaired);

// Both steps, with the repaired lines ended by CR LF.
bool RepairArmorText(const std::string &fileBytes, std::string &repaired);
