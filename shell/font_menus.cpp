// The Fonts and Sizes menus and their commands.
#include "shell/font_menus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "dialogs/value_dialog.h"
#include "model/document.h"
#include "model/pending_changes.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "print/printer.h"
#include "shell/commands.h"
#include "shell/frame.h"
#include "state/app.h"

// The tables mirror the menus: an item's command number is its table index plus the first command
// of its range. A table and its menu must therefore be rebuilt together, or a choice would pick
// the wrong entry.
FontMenuState fontMenus;
int (*enumerateMenuFonts)(HDC, const char*, FONTENUMPROC, void*) = EnumFonts;

namespace {

// Zero-based places of the two popups in the main menu. GetSubMenu and the position that arrives
// with WM_INITMENUPOPUP both depend on them, so they must follow any reordering of the menu
// resource.
constexpr int kFontsPosition = 2;
constexpr int kSizesPosition = 3;

// Copies at most size - 1 characters of a name that need not be
// terminated, and terminates it.
void CopyName(char* out, const char* in, std::size_t size) {
    // With a size of 32, at most 31 characters are copied and the rest of the buffer is filled
    // with zeros, which gives at least one terminator.
    std::size_t n = 0;
    while (n + 1 < size && in[n] != '\0') {
        out[n] = in[n];
        ++n;
    }
    std::memset(out + n, 0, size - n);
}

// The comparison is case-sensitive and stops at the first terminator or after size characters,
// whichever comes first.
bool SameName(const char* a, const char* b, std::size_t size) {
    return std::strncmp(a, b, size) == 0;
}

// Enumerates on the default printer, or on the frame's screen when the
// printer cannot be opened, so the menus offer what will print.
void EnumerateFonts(HWND frame, const char* face, FONTENUMPROC proc, void* data) {
    if (const HDC printer = CreatePrinterDC()) {
        enumerateMenuFonts(printer, face, proc, data);
        // CreatePrinterDC made a context of its own, which is deleted, while the one from GetDC
        // below is handed back with ReleaseDC.
        DeleteDC(printer);
        return;
    }
    const HDC screen = GetDC(frame);
    enumerateMenuFonts(screen, face, proc, data);
    ReleaseDC(frame, screen);
}

void DeleteAllItems(HMENU menu) {
    // The loop only counts repetitions: after each deletion the remaining items move up, so the
    // next one to go is again at position 0.
    for (int n = GetMenuItemCount(menu); n > 0; --n) {
        DeleteMenu(menu, 0, MF_BYPOSITION);
    }
}

// Refills the face table through ENUMALLFACES, then makes one item per entry. The count is cleared
// first because the callback appends at faceCount and stops when the table is full.
void BuildFontsMenu(HWND frame) {
    FaceTable& table = fontMenus.faceTable;
    table.faceCount = 0;
    EnumerateFonts(frame, nullptr, ENUMALLFACES, &table);

    const HMENU menu = GetSubMenu(app.hMainMenu, kFontsPosition);
    DeleteAllItems(menu);
    // The new items carry no check mark.
    fontMenus.checkedFaceItem = 0;
    for (int i = 0; i < table.faceCount; ++i) {
        const FaceEntry& f = table.faces[i];
        // A face name takes at most 31 characters and the two marks 4 each, so 39 characters and
        // the terminator fit in the 48 bytes.
        char text[LF_FACESIZE + 16];
        std::snprintf(text, sizeof text, "%s%s%s", f.name, f.device ? " [D]" : "",
                      f.vector ? " [V]" : "");
        AppendMenu(menu, MF_STRING, kFirstFaceCommand + static_cast<UINT>(i), text);
    }
}

// Ascending by size; equal sizes keep their order.
void SortSizes(SizeTable* table) {
    // Passes repeat until one makes no exchange. The strict comparison keeps equal sizes in order
    // and also lets the loop end. An empty or one-entry table takes a single pass without
    // comparisons.
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 0; i + 1 < table->sizeCount; ++i) {
            SizeEntry& a = table->sizes[i];
            SizeEntry& b = table->sizes[i + 1];
            if (b.size < a.size) {
                const SizeEntry t = a;
                a = b;
                b = t;
                exchanged = true;
            }
        }
    }
}

// Rebuilds the Sizes menu for one face and records that face, which RefreshFontMenus later
// compares with the current one to see whether the menu still fits.
void BuildSizesMenu(HWND frame, const char* face) {
    CopyName(fontMenus.sizesMenuFace, face, sizeof fontMenus.sizesMenuFace);
    SizeTable& table = fontMenus.sizeTable;
    table.sizeCount = 0;
    EnumerateFonts(frame, fontMenus.sizesMenuFace, ENUMALLSIZES, &table);
    // Each scalable size is followed by its multiples, so the table arrives unordered. Sorting has
    // to come before the items are added, since their command numbers are indexes into the sorted
    // table.
    SortSizes(&table);

    const HMENU menu = GetSubMenu(app.hMainMenu, kSizesPosition);
    DeleteAllItems(menu);
    fontMenus.checkedSizeItem = 0;
    const int count = table.sizeCount;
    for (int i = 0; i < count; ++i) {
        const SizeEntry& s = table.sizes[i];
        char text[16];
        std::snprintf(text, sizeof text, s.native ? "%2d *" : "%2d", s.size / 8);
        // From 10 sizes on, the list is split into three columns. With 20 sizes, 20 / 3 is 6, so
        // new columns begin at indexes 6 and 12 and the last column takes the remaining 8.
        const bool newColumn = count >= 10 && (i == count / 3 || i == 2 * (count / 3));
        AppendMenu(menu, MF_STRING | (newColumn ? MF_MENUBARBREAK : 0),
                   kFirstSizeCommand + static_cast<UINT>(i), text);
    }
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, kAnySizeCommand, "Any Size...");
}

// Makes the face current before applying it, then refreshes, because the Sizes menu has to be
// built again when the face differs from the one it shows.
void ChooseFace(HWND frame, int i) {
    if (i >= fontMenus.faceTable.faceCount) {
        return;  // not in the menu as it stands
    }
    const FaceEntry& f = fontMenus.faceTable.faces[i];
    CopyName(current.curFaceName, f.name, sizeof current.curFaceName);
    current.curCharSet = f.charSet;
    pending.pendingFace = 1;
    ApplyPendingChanges(true, "Font");
    RefreshFontMenus(frame);
}

// The command range covers 150 sizes, but the table usually holds fewer, so an index past the end
// is ignored.
void ChooseSize(int i) {
    if (i >= fontMenus.sizeTable.sizeCount) {
        return;
    }
    const WORD size = fontMenus.sizeTable.sizes[i].size;
    current.curPointSize8 = size;
    pending.pendingPointSize8 = size;
    ApplyPendingChanges(true, "Size");
}

void AnySize(HWND frame) {
    valueDialog.valuePrompt = "Enter/Modify the desired point size.";
    // The dialog works in whole points, so a fraction is dropped: 100 eighths is offered as 12,
    // and accepting that gives 96.
    valueDialog.valueDialogValue = static_cast<std::int16_t>(current.curPointSize8 / 8);
    // A result other than 1 leaves both the current size and the pending changes as they were.
    if (DialogBox(app.hInstance, "ValueDlgBox", frame, VALUEDLGPROC) != 1) {
        return;
    }
    // A size word, as the records hold it; 0 leaves the selected text alone.
    const WORD size = static_cast<WORD>(8 * valueDialog.valueDialogValue);
    pending.pendingPointSize8 = size;
    ApplyPendingChanges(true, "Size");
    current.curPointSize8 = size;
}

// The menus are about to be read: what start-up put off is done now.
void EndDeferral() {
    if (!app.fontMenusDeferred) {
        return;
    }
    // The flag must be cleared before the refresh, which returns at once while it is set. Stopping
    // the timer spares a second end to the deferral.
    app.fontMenusDeferred = 0;
    KillTimer(app.hwndMain, kFontMenusTimer);
    RefreshFontMenus(app.hwndMain);
}

// Moves the check mark from the item last checked to item (0: none).
void MoveCheck(HMENU popup, UINT item, UINT* checked) {
    // Comparing with the remembered item avoids touching the menu when nothing moved. Both build
    // functions reset that memory to 0, so a number from the old menu is not unchecked in the new
    // one.
    if (item == *checked) {
        return;
    }
    if (*checked != 0) {
        CheckMenuItem(popup, *checked, MF_BYCOMMAND | MF_UNCHECKED);
    }
    if (item != 0) {
        CheckMenuItem(popup, item, MF_BYCOMMAND | MF_CHECKED);
    }
    *checked = item;
}

}  // namespace

// Appends one face per call. The table limit of 40 also keeps the last face command at 439, just
// below the Any Size command.
int ENUMALLFACES(const LOGFONT* font, const TEXTMETRIC*, int fontType, void* data) {
    auto* table = static_cast<FaceTable*>(data);
    if (font == nullptr || table == nullptr || table->faceCount >= kMaxMenuFaces) {
        return 0;
    }
    FaceEntry& f = table->faces[table->faceCount];
    CopyName(f.name, font->lfFaceName, sizeof f.name);
    f.charSet = font->lfCharSet;
    f.device = (fontType & DEVICE_FONTTYPE) ? 1 : 0;
    // A font without the raster bit counts as vector, so a device font can carry both marks.
    f.vector = (fontType & RASTER_FONTTYPE) ? 0 : 1;
    ++table->faceCount;
    if (table->faceCount == kMaxMenuFaces) {
        MessageBox(app.hwndMain, "Unable to show all of the available fonts.", "Quillmar - Warning",
                   MB_OK);
        return 0;
    }
    return 1;
}

// Adds the size the font reports and, unless it is a device font, its multiples from 2 to 6.
// Returning 0 at a full table ends the enumeration.
int ENUMALLSIZES(const LOGFONT* font, const TEXTMETRIC*, int fontType, void* data) {
    auto* table = static_cast<SizeTable*>(data);
    if (font == nullptr || table == nullptr || table->sizeCount >= kMaxMenuSizes) {
        return 0;
    }
    // A height is a 16-bit value, so the product fits 32 bits.
    std::int32_t height = font->lfHeight;
    height = height > INT16_MAX ? INT16_MAX : (height < INT16_MIN ? INT16_MIN : height);
    // A resolution that is not positive is replaced by 1 to avoid dividing by zero.
    const std::int32_t dpi = metrics.logPixelsY > 0 ? metrics.logPixelsY : 1;
    // An inch has 72 points of 8 eighths each, hence 576. A height of 16 at 96 dots per inch gives
    // 96 eighths, or 12 points, and the multiples below then run from 24 to 72 points.
    const std::int32_t s = height * 576 / dpi;
    auto append = [table](std::int32_t size, WORD native) {
        table->sizes[table->sizeCount] = {static_cast<WORD>(size), native};
        ++table->sizeCount;
        return table->sizeCount < kMaxMenuSizes;
    };
    if (!append(s, 1)) {
        return 0;
    }
    if (fontType & DEVICE_FONTTYPE) {
        return 1;  // a device font comes only in its own sizes
    }
    for (std::int32_t k = 2; k <= 6; ++k) {
        if (!append(k * s, 0)) {
            return 0;
        }
    }
    return 1;
}

void RefreshFontMenus(HWND frame) {
    // The frame may be told its size before its WM_CREATE; the menus start
    // with the frame itself.
    if (!app.hwndMain || app.fontMenusDeferred) {
        return;
    }
    if (!app.fontsMenuBuilt) {
        // Set before building, because the warning box in ENUMALLFACES lets messages through and
        // the frame ends many of them with another refresh, which would otherwise start a second
        // build.
        app.fontsMenuBuilt = 1;
        BuildFontsMenu(frame);
    }
    char face[LF_FACESIZE];
    CopyName(face, current.curFaceName, sizeof face);
    if (SameName(fontMenus.sizesMenuFace, face, sizeof face)) {
        return;
    }
    BuildSizesMenu(frame, face);
}

void FontMenuCommand(HWND frame, UINT command) {
    // Must come first: the handlers below look the command up in tables that may still be empty
    // during the deferral.
    EndDeferral();
    if (command >= kFirstFaceCommand && command < kFirstFaceCommand + kMaxMenuFaces) {
        ChooseFace(frame, static_cast<int>(command - kFirstFaceCommand));
    } else if (command == kAnySizeCommand) {
        AnySize(frame);
    } else if (command >= kFirstSizeCommand && command < kFirstSizeCommand + kMaxMenuSizes) {
        ChooseSize(static_cast<int>(command - kFirstSizeCommand));
    }
}

void FontMenuCheckMarks(HMENU popup, int position) {
    EndDeferral();
    if (position == kFontsPosition) {
        char face[LF_FACESIZE];
        CopyName(face, current.curFaceName, sizeof face);
        UINT item = 0;
        const FaceTable& t = fontMenus.faceTable;
        for (int i = 0; i < t.faceCount; ++i) {
            // The first matching entry gets the check mark. If the current face is not listed,
            // item stays 0 and MoveCheck only removes the old mark.
            if (SameName(t.faces[i].name, face, sizeof face)) {
                item = kFirstFaceCommand + static_cast<UINT>(i);
                break;
            }
        }
        MoveCheck(popup, item, &fontMenus.checkedFaceItem);
    } else if (position == kSizesPosition) {
        UINT item = 0;
        const SizeTable& t = fontMenus.sizeTable;
        for (int i = 0; i < t.sizeCount; ++i) {
            // Compares whole points, as the item texts show them, so a current size of 100 eighths
            // still checks the 12-point item at 96.
            if (t.sizes[i].size / 8 == current.curPointSize8 / 8) {
                item = kFirstSizeCommand + static_cast<UINT>(i);
                break;
            }
        }
        MoveCheck(popup, item, &fontMenus.checkedSizeItem);
    }
}

void ForgetSizesMenuFace() {
    std::memset(fontMenus.sizesMenuFace, 0, sizeof fontMenus.sizesMenuFace);
}

void InstallFontMenus() {
    // Resets the state before the handlers are connected, so the first refresh starts with empty
    // tables and no remembered face or check marks.
    fontMenus = FontMenuState{};
    fontMenuCommand = FontMenuCommand;
    refreshFontMenus = RefreshFontMenus;
    forgetSizesMenuFace = ForgetSizesMenuFace;
    fontMenuCheckMarks = FontMenuCheckMarks;
}
