// The print job: every chosen sheet as a grid of page tiles, sent to the
// default printer page by page and band by band, with a progress dialog
// whose Cancel stops it.
#pragma once

#include <cstdint>

#include "platform/drawing/gdi.h"
#include "platform/handles.h"
#include "platform/windowing/messages.h"

// The progress dialog's counters, posted by the job.
inline constexpr UINT UM_PRINTINGPAGE = WM_USER + 1;        // 1025, the page number
inline constexpr UINT UM_PRINTINGSHEET = WM_USER + 2;       // 1026, the sheet's place in the job
inline constexpr UINT UM_PRINTINGPAGETOTAL = WM_USER + 3;   // 1027
inline constexpr UINT UM_PRINTINGSHEETTOTAL = WM_USER + 4;  // 1028

struct PrintJobState {
    WORD printAborted = 0;
    HWND hwndPrinting;
    int jobSheetTotal = 0;
    int jobPageTotal = 0;
    // Where the tile lies on the paper: centred in the printable area.
    std::int16_t pageOffsetX = 0;
    std::int16_t pageOffsetY = 0;
};
extern PrintJobState printJob;

enum class PrintResult {
    Printed,    // the document was ended (also when the driver refused to start it)
    Cancelled,  // Cancel: the document was aborted
    Failed,     // a tile could not be sent: the document was aborted
    NotEnded,   // the driver could not put the ended document out
    NoPrinter,  // no printer surface
};

// Command 104: the Print dialog, then the job.
void PrintCommand(HWND hwnd);

// pageOffsetX and pageOffsetY from the page area and the printable area.
void ComputePageOffsets();

// Prints with the options, the tiling and the offsets as they stand. With
// a frame window it disables it, shows the progress dialog and reports
// failures in message boxes; without one (printing from the shell) it
// shows nothing and only returns what happened.
PrintResult RunPrintJob();

// 0 when the tile was sent, 1 when the printer failed.
int PrintPageTile(int sheet, int column, int row, ABORTPROC abortProc, HDC printer);

// The job's abort procedure: keeps the messages flowing while the printer
// works; nonzero to go on, 0 once Cancel was chosen.
BOOL PrintAbortProc(HDC printer, int code);

BOOL PRINTINGDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
