// Page arithmetic of printing and the snapshot's command line: values in, values
// out, so that they are tested without a printer.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The printer font's height: the screen font's measured height carried over to
// the printer's resolution.
int PrinterFontHeight(int printerDpi, int measuredHeight, int screenDpi);

// Whole lines on a page of `pageHeight` raster lines whose first line's room stays
// empty. Never 0: a font taller than the page still prints, one line to a page.
int LinesPerPage(int pageHeight, int lineHeight);

// Whether row `row` of the printout (0 based) opens a new page.
bool StartsNewPage(int row, int linesPerPage);

// "%d%% Completed" for line `line` of `count`.
std::string ProgressText(int line, int count);

// A line cut into pieces that each fit `room` by `width` (the drawn width of a
// piece), broken after a blank where one is near enough; the pieces put
// together give the line back unchanged. An empty line gives one empty piece.
std::vector<std::string> WrapToWidth(const std::string &line, int room,
                                     const std::function<int(const std::string &)> &width);
// The same for UTF-16 text, which is never cut inside a surrogate pair.
std::vector<std::wstring> WrapToWidth(const std::wstring &line, int room,
                                      const std::function<int(const std::wstring &)> &width);

// SnapComm, a blank and SnapFile, the file quoted when it holds a blank or a
// character that a command interpreter would act on.
std::string SnapshotCommandLine(const std::string &command, const std::string &file);

// Where the snapshot is written: a relative SnapFile inside the TEMP folder, one
// with a drive or a leading backslash where it says.
std::string SnapshotFilePath(const std::string &snapFile, const std::string &tempFolder);
