// qmdtool render: sheets of a drawing as PNG or SVG files.
#pragma once

#include <string>
#include <vector>

#include "files/drawing_file.h"

// The sheet number that asks for every sheet, one file each.
inline constexpr int kAllSheets = 0;
// The last sheet a number can name.
inline constexpr int kLastSheet = 32767;

// out with "-sheet" before its extension (or at its end without one).
std::string SheetFileName(const std::string& out, int sheet);

// Draws the sheet of records (current layout) laid out by header at dpi
// device units per inch, as the view shows it at zoom 1, into out (.png or
// .svg), one device unit per pixel from the sheet's unit 0. For kAllSheets
// every sheet goes to SheetFileName(out, n); a sheet that fails is reported
// and the rest are still drawn. Returns the exit status; messages go to
// stderr, naming drawing (the file the records came from, as the user gave
// it) or the file written.
int RenderSheet(const DrawingHeader& header, const std::vector<BYTE>& records, int sheet, int dpi,
                const std::string& out, const std::string& drawing = "the drawing");
