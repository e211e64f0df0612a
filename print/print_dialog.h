// The Print dialog "PrintDlgBox": the job's options, the printer's name,
// the sheet and page sizes and the pages one sheet needs.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// Copies, draft and the range start afresh with every Print dialog; the
// four additions keep their state for the whole run. The numbers are kept
// as typed, so that a bound far outside the sheets never wraps into them.
struct PrintOptions {
    int copies = 1;
    WORD draftMode = 0;
    WORD printAllSheets = 1;
    WORD printCurrentSheet = 0;
    WORD printSelectedSheet = 0;
    WORD printSheetRange = 0;
    int fromSheet = 1;
    int toSheet = 1;
    WORD sheetBorders = 1;
    WORD pageBorders = 0;
    WORD sheetNumbers = 0;
    WORD pageNumbers = 0;
};
extern PrintOptions printOptions;

// The tiles one sheet takes, worked out by the dialog for the job.
struct PrintTiling {
    std::int16_t pagesAcross = 1;
    std::int16_t pagesDown = 1;
};
extern PrintTiling tiling;

// pagesAcross and pagesDown for the sheet and page area now: the tiles
// that cover the sheet, rounded up; 0 along an axis without page area.
void ComputePageCounts();
// The message when the page area leaves no room for a tile, else null.
const char* PageAreaRefusal();

// 1 for OK (copies and range read from the edits), 2 for Cancel.
BOOL PRINTDLGPROC(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
int RunPrintDialog(HWND owner);
