// Test harness for the printer drivers: answers to the questions they ask.
#pragma once

#include <string>

namespace harness {

// The PDF driver's question for its output file (port "FILE:"): the next
// answers, in order; an empty name cancels. Without one it is cancelled.
void AnswerPrintFile(const std::string& path);
// How often it was asked since the harness started.
int PrintFileQuestions();

// A driver's setup dialog (PrinterSetupDialog): the next answers, in order.
// Without one the dialog is cancelled.
struct PrinterSetupAnswer {
    bool ok = true;  // false: Cancel
    // A new paper in inches, portrait; 0 keeps the paper.
    double paperWidth = 0;
    double paperHeight = 0;
    // New margins in inches; a negative left margin keeps them.
    double marginLeft = -1;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
    int dpi = 0;  // 0 keeps the resolution
};
void AnswerPrinterSetup(const PrinterSetupAnswer& answer);
// How often a setup dialog was shown since the harness started.
int PrinterSetupDialogs();

}  // namespace harness
