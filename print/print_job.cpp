/*
 * Prints the chosen sheets, each cut into page-sized tiles, on a printer that takes its pages in
 * bands. PrintCommand runs the dialog, fits the sheet, refreshes the page counts and offsets and
 * then calls RunPrintJob, which walks sheets, columns and rows and hands each tile to
 * PrintPageTile. That draws the whole tile again for each band the driver asks for. The shared
 * printJob carries the abort flag: the drawing code keeps calling PrintAbortProc, which dispatches
 * waiting messages, so a command in the progress window can set the flag and the loops stop.
 */
#include "print/print_job.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "files/document_name.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/selection.h"
#include "model/units.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "print/print_dialog.h"
#include "print/print_messages.h"
#include "print/printer.h"
#include "render/draw_object.h"
#include "resources/print_dialogs.h"
#include "state/app.h"

// The page offsets must be set by ComputePageOffsets before a job; the abort flag and the progress
// window are set up anew by RunPrintJob.
PrintJobState printJob;

namespace {

void ReportFailure() {
    MessageBox(app.hwndMain, kMsgCouldNotPrint, kPrintCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Posted, not sent: the progress window shows the value when PrintAbortProc next empties the
// queue. Without a progress window this does nothing.
void PostToProgress(UINT msg, int value) {
    if (printJob.hwndPrinting) {
        PostMessage(printJob.hwndPrinting, msg, static_cast<WPARAM>(value), 0);
    }
}

// Undoes the cast in PostToProgress by way of a signed type, so that a negative value survives: a
// range from 5 to 3 posts a total of -1.
int WParamValue(WPARAM wParam) {
    return static_cast<int>(static_cast<std::intptr_t>(wParam));
}

// The pen the tile draws its outlines with, replaced step by step; the one
// it replaces is deleted.
class TilePen {
  public:
    explicit TilePen(HDC printer) : printer_(printer) {
        oldBrush_ = SelectObject(printer, GetStockObject(NULL_BRUSH));
        pen_ = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
        oldPen_ = SelectObject(printer, pen_);
    }
    // The old pen goes back into the device context first, since a pen must not be deleted while
    // it is selected.
    ~TilePen() {
        SelectObject(printer_, oldBrush_);
        SelectObject(printer_, oldPen_);
        DeleteObject(pen_);
    }
    TilePen(const TilePen&) = delete;
    TilePen& operator=(const TilePen&) = delete;

    // The new pen is selected before the old one is deleted, for the same reason as in the
    // destructor.
    void Replace(int style) {
        const HPEN next = CreatePen(style, 1, RGB(0, 0, 0));
        SelectObject(printer_, next);
        DeleteObject(pen_);
        pen_ = next;
    }
    // Stock brushes are not owned, so nothing is deleted here; the destructor restores the brush
    // found at the start.
    void Brush(int stock) { SelectObject(printer_, GetStockObject(stock)); }

  private:
    HDC printer_;
    HGDIOBJ oldBrush_;
    HGDIOBJ oldPen_;
    HPEN pen_;
};

// "Sheet 03, Page (01, 02)." and its shorter forms; empty without numbers.
std::string TileLabel(int sheet, int column, int row) {
    std::string label;
    char part[64];
    if (printOptions.sheetNumbers) {
        std::snprintf(part, sizeof part, "Sheet %1.2d", sheet);
        label += part;
        if (printOptions.pageNumbers) {
            label += ", ";
        }
    }
    if (printOptions.pageNumbers) {
        std::snprintf(part, sizeof part, "Page (%1.2d, %1.2d)", column, row);
        label += part;
    }
    // The full stop is added only to a label that has text, so that PrintPageTile can skip an
    // empty one.
    if (printOptions.sheetNumbers || printOptions.pageNumbers) {
        label += ".";
    }
    return label;
}

// Every record of the sheet through DrawObject, the band as clip. The
// block is locked for one record at a time, since the abort procedure
// dispatches messages between records; a record that does not fit ends
// the walk.
void DrawSheetObjects(HDC printer, const RECT& clip, int sheet, ABORTPROC abortProc) {
    std::uint32_t offset = 0;
    for (;;) {
        BYTE* block = GlobalLock(objects.hObjects);
        if (block == nullptr) {
            return;
        }
        // Taken afresh for each record, because messages dispatched since the last one may have
        // changed the block.
        const std::uint32_t limit = ObjectRecordLimit(GlobalSize(objects.hObjects));
        const std::uint32_t next = NextRecordOffset(block, limit, offset);
        if (next != 0) {
            DrawObject(printer, block + offset, clip, 1, 1.0, 0, 0,
                       static_cast<std::int16_t>(sheet), 0);
        }
        // Unlocked before either way out of this pass, and before the abort procedure runs.
        GlobalUnlock(objects.hObjects);
        if (next == 0) {
            return;
        }
        offset = next;
        abortProc(printer, 0);
        if (printJob.printAborted) {
            return;
        }
    }
}

// The sheets the range asks for; last < first when there are none.
void ChooseSheets(int* first, int* last) {
    // Starts from the whole document and narrows it. A typed bound outside 1..count is ignored:
    // with 5 sheets, 0 to 9 prints 1 to 5. Bounds in the wrong order, such as 4 to 2, are kept and
    // give no sheets.
    const int count = settings.sheetCount;
    *first = 1;
    *last = count;
    if (printOptions.printCurrentSheet) {
        *first = *last = current.currentSheet;
    } else if (printOptions.printSelectedSheet) {
        *first = *last =
            selection.selectedCount != 0 ? selection.selectionSheet : current.currentSheet;
    } else if (printOptions.printSheetRange) {
        if (printOptions.fromSheet >= 1 && printOptions.fromSheet <= count) {
            *first = printOptions.fromSheet;
        }
        if (printOptions.toSheet >= 1 && printOptions.toSheet <= count) {
            *last = printOptions.toSheet;
        }
    }
}

}  // namespace

// Centres the page area in the printable area: 2400 printable and 2000 used give an offset of 200.
void ComputePageOffsets() {
    printJob.pageOffsetX =
        static_cast<std::int16_t>((metrics.printableWidth - metrics.pageAreaWidth) / 2);
    printJob.pageOffsetY =
        static_cast<std::int16_t>((metrics.printableHeight - metrics.pageAreaHeight) / 2);
}

void PrintCommand(HWND) {
    if (RunPrintDialog(app.hwndMain) != IDOK) {
        return;
    }
    FitSheetToPrinter();
    // The fit may have changed the sheet since the dialog counted its pages.
    ComputePageCounts();
    // PrintPageTile only reads the offsets, so they must be in place before the job starts.
    ComputePageOffsets();
    RunPrintJob();
}

// Column and row count from 1. Returns 1 when the driver fails to supply a band, else 0; an abort
// also gives 0, and the caller tells it by the flag.
int PrintPageTile(int sheet, int column, int row, ABORTPROC abortProc, HDC printer) {
    const std::string label = TileLabel(sheet, column, row);
    TilePen pen(printer);

    RECT band;
    if (Escape(printer, NEXTBAND, 0, nullptr, &band) <= 0) {
        return 1;
    }

    // Wider than 16 bits: a tile past the last addressable unit stays
    // where it is instead of wrapping to the sheet's other side.
    const int areaW = metrics.pageAreaWidth;
    const int areaH = metrics.pageAreaHeight;
    const int offX = printJob.pageOffsetX;
    const int offY = printJob.pageOffsetY;
    // The tile's edges in sheet units: with an area 800 wide, column 2 runs from 800 to 1600.
    const int L = (column - 1) * areaW;
    const int T = (row - 1) * areaH;
    const int R = L + areaW;
    const int B = T + areaH;
    const int sheetW = UnitsOf(settings.sheetWidth, metrics.xScale);
    const int sheetH = UnitsOf(settings.sheetHeight, metrics.yScale);
    // Widths of the strips around the page area that are blanked later: the unused printable space
    // on that side plus 10 units of overlap. With 2400 printable, 2000 used and an offset of 200,
    // left and right are both 210.
    int left = offX + 10;
    int top = offY + 10;
    int right = metrics.printableWidth - offX - areaW + 10;
    int bottom = metrics.printableHeight - offY - areaH + 10;
    // On the sheet's outer edges there is no neighbouring tile to hide; a width of 0 turns that
    // strip off below.
    if (column == 1) {
        left = 0;
    }
    if (row == 1) {
        top = 0;
    }
    if (column == tiling.pagesAcross) {
        right = 0;
    }
    if (row == tiling.pagesDown) {
        bottom = 0;
    }
    // Window and viewport extents are equal, so the mapping shifts without scaling: sheet point
    // (L, T) lands on (offX, offY). With L = 800 and offX = 200, sheet x 850 prints at 250.
    SetMapMode(printer, MM_ANISOTROPIC);
    SetViewportOrg(printer, offX, offY);
    SetViewportExt(printer, areaW, areaH);
    SetWindowOrg(printer, L, T);
    SetWindowExt(printer, areaW, areaH);

    int result = 0;
    // The same drawing is repeated for each band; an empty band marks the end of the page.
    while (!IsRectEmpty(&band) && !printJob.printAborted) {
        abortProc(printer, 0);
        pen.Replace(PS_DOT);
        if (!label.empty()) {
            // The label stands in the lower left corner, just inside the page area. The old
            // alignment is put back so that text in the objects is not shifted.
            const UINT oldAlign = SetTextAlign(printer, TA_BOTTOM);
            TextOut(printer, L + 1, B - 1, label.c_str(), static_cast<int>(label.size()));
            SetTextAlign(printer, oldAlign);
        }
        abortProc(printer, 0);

        // The band is in device units but the objects are in sheet units, so the clip reverses the
        // mapping: with L = 800 and offX = 200, a band from 0 to 2400 becomes 600 to 3000.
        RECT clip = band;
        clip.left += L - offX;
        clip.right += L - offX;
        clip.top += T - offY;
        clip.bottom += T - offY;
        DrawSheetObjects(printer, clip, sheet, abortProc);
        abortProc(printer, 0);

        if (printOptions.sheetBorders) {
            pen.Brush(NULL_BRUSH);
            pen.Replace(PS_SOLID);
            // Outlines the whole sheet in each tile. It comes before the blanking, so that parts
            // in a neighbour's strip are removed with the rest.
            Rectangle(printer, 0, 0, sheetW, sheetH);
            abortProc(printer, 0);
        }

        // White outline and inside over what belongs to the neighbours.
        pen.Brush(LTGRAY_BRUSH);
        pen.Replace(PS_SOLID);
        // R2_WHITE turns whatever pen and brush touch white, so the grey never shows; the brush
        // just has to be a filling one, or the inside of the strips would stay.
        const int oldRop2 = SetROP2(printer, R2_WHITE);
        abortProc(printer, 0);
        if (top != 0) {
            Rectangle(printer, L - left, T - top, R + right, T);
            abortProc(printer, 0);
        }
        if (left != 0) {
            Rectangle(printer, L - left, T - top, L, B + bottom);
            abortProc(printer, 0);
        }
        if (right != 0) {
            Rectangle(printer, R, T - top, R + right, B + bottom);
            abortProc(printer, 0);
        }
        if (bottom != 0) {
            Rectangle(printer, L - left, B, R + right, B + bottom);
            abortProc(printer, 0);
        }
        // Without this the page border and the next band would be drawn in white too.
        SetROP2(printer, oldRop2);

        if (printOptions.pageBorders) {
            pen.Brush(NULL_BRUSH);
            pen.Replace(PS_SOLID);
            Rectangle(printer, L, T, R, B);
            abortProc(printer, 0);
        }

        // Hands over the finished band and fetches the next. An abort during the band still comes
        // through here, and the loop condition then ends the tile.
        if (Escape(printer, NEXTBAND, 0, nullptr, &band) < 0) {
            result = 1;
            break;
        }
    }
    return result;
}

PrintResult RunPrintJob() {
    const HWND frame = app.hwndMain;
    // False when there is no main window; the job then runs without progress window or message
    // boxes.
    const bool windows = IsWindow(frame) != FALSE;
    const HDC printer = CreatePrinterDC();
    if (!printer) {
        if (windows) {
            ReportFailure();
        }
        return PrintResult::NoPrinter;
    }
    if (windows) {
        // The abort procedure dispatches messages during the job, so the frame is disabled to keep
        // the user from working in it meanwhile.
        EnableWindow(frame, FALSE);
    }
    // Cleared before the progress window exists, since that window's commands set it.
    printJob.printAborted = 0;
    printJob.hwndPrinting =
        windows ? CreateDialog(app.hInstance, "PrintingDlgBox", frame, PRINTINGDLGPROC) : HWND();

    ABORTPROC abortProc = PrintAbortProc;
    // The escape takes the address of a variable holding the procedure, hence the local copy. It
    // is installed before STARTDOC so that it covers the whole document.
    Escape(printer, SETABORTPROC, sizeof abortProc, &abortProc, nullptr);

    const std::string name =
        std::string("Quillmar - ") + (currentFileName.empty() ? kUntitled : currentFileName);
    bool failed = false;
    const bool started =
        Escape(printer, STARTDOC, static_cast<int>(name.size()), name.c_str(), nullptr) > 0;
    if (started) {
        // The copies are left to the driver; the loops below go through the sheets once.
        int copies = printOptions.copies;
        int granted = 0;
        Escape(printer, SETCOPYCOUNT, sizeof copies, &copies, &granted);
        WORD draft = printOptions.draftMode ? 1 : 0;
        Escape(printer, DRAFTMODE, sizeof draft, &draft, nullptr);

        int first = 1;
        int last = 1;
        ChooseSheets(&first, &last);
        // The totals go first: the messages for single sheets and pages are shown against the
        // stored totals.
        PostToProgress(UM_PRINTINGSHEETTOTAL, last - first + 1);
        PostToProgress(UM_PRINTINGPAGETOTAL, tiling.pagesAcross * tiling.pagesDown);
        for (int s = first; s <= last && !printJob.printAborted; ++s) {
            // Counts within the job, not the document: sheets 3 to 5 are reported as 1 to 3.
            PostToProgress(UM_PRINTINGSHEET, s - first + 1);
            int page = 1;
            for (int i = 1; i <= tiling.pagesAcross && !printJob.printAborted; ++i) {
                // Pages run down each column before moving right: with 2 across and 3 down, column
                // 2, row 1 is page 4.
                for (int j = 1; j <= tiling.pagesDown && !printJob.printAborted; ++j) {
                    // After a failure the loops run out without printing, so the user gets a
                    // single message.
                    if (!failed) {
                        PostToProgress(UM_PRINTINGPAGE, page);
                        if (PrintPageTile(s, i, j, abortProc, printer) == 1) {
                            if (windows) {
                                ReportFailure();
                            }
                            failed = true;
                        }
                    }
                    ++page;
                }
            }
        }
    }
    // A failed tile aborts too: no half job stays queued, no damaged file.
    bool ended = true;
    if (failed || printJob.printAborted) {
        Escape(printer, ABORTDOC, 0, nullptr, nullptr);
    } else if (Escape(printer, ENDDOC, 0, nullptr, nullptr) <= 0 && started) {
        // The drivers put the whole document out here, asking the abort
        // procedure meanwhile: a Cancel then is no failure. After a refused
        // STARTDOC the driver has no document, and says so: no failure either.
        ended = false;
        if (windows && !printJob.printAborted) {
            ReportFailure();
        }
    }

    if (windows) {
        // Enabled before the progress window is destroyed, so that the frame can become active
        // again.
        EnableWindow(frame, TRUE);
    }
    if (printJob.hwndPrinting) {
        DestroyWindow(printJob.hwndPrinting);
        printJob.hwndPrinting = HWND();
    }
    DeleteDC(printer);
    // Tested before the abort flag, so a job that both failed and was cancelled counts as failed.
    if (failed) {
        return PrintResult::Failed;
    }
    if (printJob.printAborted) {
        return PrintResult::Cancelled;
    }
    return ended ? PrintResult::Printed : PrintResult::NotEnded;
}

// Returns nonzero to go on and 0 to stop. It is called by the driver and directly by the drawing
// code, and empties the message queue so that the progress window stays responsive.
BOOL PrintAbortProc(HDC, int) {
    // Printing from the shell: no window to keep alive, no loop to run.
    if (!IsWindow(app.hwndMain)) {
        return printJob.printAborted ? 0 : 1;
    }
    MSG msg;
    while (!printJob.printAborted && PeekMessage(&msg, HWND(), 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // The program is ending: the quit stays for the main loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Also stops the job, so that the nested calls return and the main loop gets to see
            // the quit.
            printJob.printAborted = 1;
            break;
        }
        // Lets the progress window handle its own keys; a message it has taken must not be
        // dispatched again.
        if (printJob.hwndPrinting && IsDialogMessage(printJob.hwndPrinting, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return printJob.printAborted ? 0 : 1;
}

BOOL PRINTINGDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    char text[64];
    switch (msg) {
        case WM_INITDIALOG:
            SetDlgItemFileName(dlg, kPrintingFileName,
                               currentFileName.empty() ? std::string(kUntitled) : currentFileName);
            return TRUE;
        case UM_PRINTINGSHEETTOTAL:
            printJob.jobSheetTotal = WParamValue(wParam);
            return TRUE;
        case UM_PRINTINGPAGETOTAL:
            printJob.jobPageTotal = WParamValue(wParam);
            return TRUE;
        case UM_PRINTINGSHEET:
            std::snprintf(text, sizeof text, "sheet %d of %d", WParamValue(wParam),
                          printJob.jobSheetTotal);
            SetDlgItemText(dlg, kPrintingSheet, text);
            return TRUE;
        case UM_PRINTINGPAGE:
            std::snprintf(text, sizeof text, "(page %d of %d)", WParamValue(wParam),
                          printJob.jobPageTotal);
            SetDlgItemText(dlg, kPrintingPage, text);
            return TRUE;
        case WM_COMMAND:
            // Whatever command arrives means cancel. The window stays up until RunPrintJob has
            // left its loops and destroys it.
            printJob.printAborted = 1;
            return TRUE;
        default:
            return FALSE;
    }
}
