/*
 * Prints a drawing to a PDF file by setting up the program's shared state and running its print
 * job. The header fills settings, the records fill the object blocks and the chosen printer entry
 * supplies metrics. The order matters: the entry is put in use before the metrics are read, and
 * pages are counted once sheet size and options are set. The status is 0 when printed, 1 for a
 * failure and 2 for a sheet range or resolution that cannot be met.
 */
#include "tools/qmdtool_print.h"

#include <cstdio>

#include "files/document_name.h"
#include "files/file_messages.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "platform/drawing/printer.h"
#include "platform/system/file.h"
#include "platform/system/module.h"
#include "print/print_dialog.h"
#include "print/print_job.h"
#include "print/print_messages.h"
#include "print/printer.h"

namespace {

// The PDF driver's device name: the key its settings are kept under.
constexpr const char* kPdfDevice = "PDF";

int FileError(const char* format, const std::string& name) {
    std::fprintf(stderr, "qmdtool: %s\n", FormatFileMessage(format, name).c_str());
    return 1;
}

// The text in what is joined into the format first, giving for example "%s: the drawing has no
// sheets", and name is filled in after that.
int Fail(const std::string& name, const std::string& what) {
    std::fprintf(stderr, "qmdtool: %s\n", FormatFileMessage(("%s: " + what).c_str(), name).c_str());
    return 1;
}

// Copies the records one by one into freshly allocated object blocks. A tail shorter than
// rec::kMinLength ends the walk without an error.
bool LoadRecords(const std::vector<BYTE>& records) {
    if (!AllocateObjectBlocks()) {
        return false;
    }
    std::size_t at = 0;
    while (at + rec::kMinLength <= records.size()) {
        const std::uint32_t length = rec::Length(records.data() + at);
        // The loop condition keeps at within the buffer, so the subtraction cannot wrap. The lower
        // bound on length also makes each pass move forward.
        if (length < rec::kMinLength || length > records.size() - at ||
            !AppendRecord(records.data() + at, length)) {
            return false;
        }
        at += length;
    }
    // Loading is not an edit, so the document starts out unchanged.
    objects.documentDirty = 0;
    return true;
}

// The metrics from the PDF driver and the page area from them, as the
// program's start-up reads them, but without the message a fitted sheet
// shows: the sheet takes the page area silently.
void ReadPrinterMetrics() {
    // The setting is switched off only while the metrics are read, then put back, since the job
    // should still see the caller's choice.
    const WORD fit = settings.usePrinterPageSize;
    settings.usePrinterPageSize = 0;
    UpdatePrinterMetrics();
    settings.usePrinterPageSize = fit;
    if (fit && metrics.pageAreaWidth > 0 && metrics.pageAreaHeight > 0) {
        // Device units divided by units per inch give inches: 2400 units at a scale of 300 make a
        // sheet 8 inches wide.
        settings.sheetWidth = static_cast<float>(metrics.pageAreaWidth) / metrics.xScale;
        settings.sheetHeight = static_cast<float>(metrics.pageAreaHeight) / metrics.yScale;
    }
    // Runs last because the sheet size and the scales may both have just changed.
    RecomputeSheetUnits();
}

}  // namespace

int PrintDrawing(const DrawingHeader& header, const std::vector<BYTE>& records,
                 const SheetRange& sheets, int dpi, const std::string& out,
                 const std::string& drawing) {
    TakeHeaderSettings(header, &settings);
    if (settings.sheetCount == 0) {
        return Fail(drawing, "the drawing has no sheets");
    }
    if (!sheets.all && (sheets.first < 1 || sheets.last > settings.sheetCount)) {
        std::fprintf(stderr, "qmdtool: the drawing has sheets 1 to %d, not %d to %d\n",
                     settings.sheetCount, sheets.first, sheets.last);
        return 2;
    }
    EnsureDrawingSupport();
    InstallPrinterDrivers();
    if (!SetPrinterResolution("pdf", kPdfDevice, dpi)) {
        std::fprintf(stderr, "qmdtool: the PDF driver cannot print at %d dots per inch\n", dpi);
        return 2;
    }
    OFSTRUCT of;
    // OF_PARSE only fills of with the full path; it neither opens nor creates the file.
    OpenFile(out.c_str(), &of, OF_PARSE);
    // The driver writes beside the file and renames it at the end: that
    // must be possible before anything is drawn.
    const std::string trial = TemporaryPathBeside(of.path);
    if (trial.empty()) {
        return FileError(kMsgCannotCreate, out);
    }
    // The trial has done its work once a name was obtained, so nothing is left behind if a later
    // step fails.
    DeleteFilePath(trial);
    PrinterEntry pdf;
    pdf.device = kPdfDevice;
    pdf.driver = "pdf";
    pdf.port = of.path;
    pdf.complete = true;
    // The entry is a local variable, so both returns below first call UsePrinterEntry(nullptr).
    UsePrinterEntry(&pdf);
    InstallPrinting();

    if (!LoadRecords(records)) {
        UsePrinterEntry(nullptr);
        return Fail(drawing, "no memory for its objects");
    }
    ReadPrinterMetrics();
    int status = 0;
    if (!metrics.printerAvailable) {
        status = Fail(out, "the PDF driver cannot write there");
    } else if (const char* refusal = PageAreaRefusal()) {
        status = Fail(drawing, refusal);
    } else {
        currentFileName = drawing;
        printOptions = PrintOptions{};
        printOptions.printAllSheets = sheets.all ? 1 : 0;
        // The two flags are opposites: either all sheets are printed or fromSheet to toSheet
        // apply.
        printOptions.printSheetRange = sheets.all ? 0 : 1;
        printOptions.fromSheet = sheets.first;
        printOptions.toSheet = sheets.last;
        ComputePageCounts();
        ComputePageOffsets();
        switch (RunPrintJob()) {
            case PrintResult::Printed:
                break;
            case PrintResult::NotEnded:
                status = FileError(kMsgCannotWrite, out);
                break;
            case PrintResult::Cancelled:
            case PrintResult::Failed:
            case PrintResult::NoPrinter:
                status = Fail(out, kMsgCouldNotPrint);
                break;
        }
    }
    FreeObjectBlocks();
    UsePrinterEntry(nullptr);
    return status;
}
