// The Fonts and Sizes menus: built from the faces and sizes the default
// printer offers (the screen's when no printer opens), and the commands
// that make a face or size current and apply it to the selected text.
#pragma once

#include <cstdint>

#include "platform/drawing/gdi.h"
#include "platform/handles.h"

inline constexpr int kMaxMenuFaces = 40;
inline constexpr int kMaxMenuSizes = 150;

inline constexpr UINT kFirstFaceCommand = 400;
inline constexpr UINT kAnySizeCommand = 440;
inline constexpr UINT kFirstSizeCommand = 441;

struct FaceEntry {
    char name[LF_FACESIZE] = {};  // NUL-terminated
    WORD device = 0;              // 1 for a device font
    WORD vector = 0;              // 1 for a font that is not a raster font
    BYTE charSet = 0;
};

struct FaceTable {
    WORD faceCount = 0;
    FaceEntry faces[kMaxMenuFaces];
};

struct SizeEntry {
    WORD size = 0;    // eighths of a point
    WORD native = 0;  // 1: the font's own size; 0: a multiple it is scaled to
};

struct SizeTable {
    WORD sizeCount = 0;
    SizeEntry sizes[kMaxMenuSizes];
};

struct FontMenuState {
    FaceTable faceTable;
    SizeTable sizeTable;
    // The face the Sizes menu was last built for; empty until then.
    char sizesMenuFace[LF_FACESIZE] = {};
    UINT checkedFaceItem = 0;
    UINT checkedSizeItem = 0;
};

extern FontMenuState fontMenus;

// EnumFonts callbacks; data is the FaceTable or SizeTable to fill.
// Nonzero to go on.
int ENUMALLFACES(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, void* data);
int ENUMALLSIZES(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType, void* data);

// Rebuilds the Fonts menu unless it is up to date, and the Sizes menu when
// the current face is not the one it was built for; nothing while start-up
// defers the menus (app.fontMenusDeferred).
void RefreshFontMenus(HWND frame);
// 400 to 439 a face, 440 "Any Size...", 441 to 590 a size. Like the check
// marks, ends a deferral first, so they never see menus not yet built.
void FontMenuCommand(HWND frame, UINT command);
// The check marks of the Fonts (position 2) or Sizes (3) popup.
void FontMenuCheckMarks(HMENU popup, int position);
// The next refresh builds the Sizes menu again.
void ForgetSizesMenuFace();

// Where the menus get their fonts; EnumFonts unless a test puts its own.
extern int (*enumerateMenuFonts)(HDC hdc, const char* face, FONTENUMPROC proc, void* data);

// Puts the pieces above into the dispatcher's seams and the menus' state
// at its start-up values. Called once at start-up, before the frame exists.
void InstallFontMenus();
