// qmdtool render: one sheet of a drawing as a PNG or SVG file.
#pragma once

#include <string>
#include <vector>

#include "files/drawing_file.h"

// Draws the sheet of records (current layout) laid out by header at dpi
// device units per inch, as the view shows it at zoom 1, into out (.png or
// .svg). Returns the exit status; messages go to stderr, naming drawing
// (the file the records came from, as the user gave it) or out.
int RenderSheet(const DrawingHeader& header, const std::vector<BYTE>& records, int sheet, int dpi,
                const std::string& out, const std::string& drawing = "the drawing");
