// qmdtool print: a drawing printed to a PDF file by the program's own print
// job, through the PDF driver, without a window.
#pragma once

#include <string>
#include <vector>

#include "files/drawing_file.h"

// The sheets to print: all of them, or first to last.
struct SheetRange {
    bool all = true;
    int first = 1;
    int last = 1;
};

// Prints the records (current layout) laid out by header to the PDF file
// out at dpi dots per inch, every tile of every chosen sheet as the Print
// command with its start-up options prints them. Returns the exit status;
// messages go to stderr, naming drawing (as the user gave it) or out.
int PrintDrawing(const DrawingHeader& header, const std::vector<BYTE>& records,
                 const SheetRange& sheets, int dpi, const std::string& out,
                 const std::string& drawing);
