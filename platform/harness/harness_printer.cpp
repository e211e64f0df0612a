/*
 * Passes scripted answers on to the printer module and reads back its question counts; the answers
 * themselves are kept there, and the setup answer is translated on the way.
 */
#include "platform/harness/harness_printer.h"

#include "platform/drawing/internal/printer_internal.h"

namespace harness {

void AnswerPrintFile(const std::string& path) {
    platform::detail::ScriptOutputFile(path);
}

int PrintFileQuestions() {
    return platform::detail::OutputFileQuestions();
}

void AnswerPrinterSetup(const PrinterSetupAnswer& answer) {
    platform::detail::ScriptedSetup s;
    s.ok = answer.ok;
    // Both sides must be positive: 8.5 by 0 keeps the paper.
    s.paper = answer.paperWidth > 0 && answer.paperHeight > 0;
    s.paperInches = QSizeF(answer.paperWidth, answer.paperHeight);
    // The left margin decides for the four: 0 sets them, -1 keeps them.
    s.margins = answer.marginLeft >= 0;
    s.marginInches =
        QMarginsF(answer.marginLeft, answer.marginTop, answer.marginRight, answer.marginBottom);
    s.dpi = answer.dpi;
    platform::detail::ScriptSetup(s);
}

int PrinterSetupDialogs() {
    return platform::detail::SetupDialogsShown();
}

}  // namespace harness
