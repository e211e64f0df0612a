// Device contexts and drawing objects: surfaces, mapping, pens, brushes,
// fonts, bitmaps, the drawing primitives, text and metafiles.
//
// The codes of brushes, pen styles, background modes and raster operations
// are those stored in drawings, so their values are fixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/handles.h"

using COLORREF = DWORD;
constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(COLORREF c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// Stock objects. The brush numbers are also the brush codes of drawings.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Binary raster operations (P pen or brush, D destination).
inline constexpr int R2_BLACK = 1;         // 0
inline constexpr int R2_NOTMERGEPEN = 2;   // ~(P | D)
inline constexpr int R2_MASKNOTPEN = 3;    // ~P & D
inline constexpr int R2_NOTCOPYPEN = 4;    // ~P
inline constexpr int R2_MASKPENNOT = 5;    // P & ~D
inline constexpr int R2_NOT = 6;           // ~D
inline constexpr int R2_XORPEN = 7;        // P ^ D
inline constexpr int R2_NOTMASKPEN = 8;    // ~(P & D)
inline constexpr int R2_MASKPEN = 9;       // P & D
inline constexpr int R2_NOTXORPEN = 10;    // ~(P ^ D)
inline constexpr int R2_NOP = 11;          // D
inline constexpr int R2_MERGENOTPEN = 12;  // ~P | D
inline constexpr int R2_COPYPEN = 13;      // P
inline constexpr int R2_MERGEPENNOT = 14;  // P | ~D
inline constexpr int R2_MERGEPEN = 15;     // P | D
inline constexpr int R2_WHITE = 16;        // 1

// Raster operations of the block transfers.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD SRCPAINT = 0x00EE0086;
inline constexpr DWORD SRCAND = 0x008800C6;
inline constexpr DWORD SRCINVERT = 0x00660046;
inline constexpr DWORD NOTSRCCOPY = 0x00330008;
inline constexpr DWORD DSTINVERT = 0x00550009;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// Mapping modes.
inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ANISOTROPIC = 8;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// How StretchBlt merges the source pixels a reduction drops: AND (black on
// white survives), OR (white on black survives), or not at all.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;

// Clip regions, as GetClipBox and IntersectClipRect report them.
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Text alignment.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// DrawText formats.
inline constexpr UINT DT_TOP = 0x0000;
inline constexpr UINT DT_LEFT = 0x0000;
inline constexpr UINT DT_CENTER = 0x0001;
inline constexpr UINT DT_RIGHT = 0x0002;
inline constexpr UINT DT_VCENTER = 0x0004;
inline constexpr UINT DT_BOTTOM = 0x0008;
inline constexpr UINT DT_WORDBREAK = 0x0010;
inline constexpr UINT DT_SINGLELINE = 0x0020;
inline constexpr UINT DT_EXPANDTABS = 0x0040;
inline constexpr UINT DT_TABSTOP = 0x0080;
inline constexpr UINT DT_NOCLIP = 0x0100;
inline constexpr UINT DT_EXTERNALLEADING = 0x0200;
inline constexpr UINT DT_CALCRECT = 0x0400;
inline constexpr UINT DT_NOPREFIX = 0x0800;

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Fonts.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE SYMBOL_CHARSET = 2;
inline constexpr BYTE OEM_CHARSET = 255;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE FIXED_PITCH = 1;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_ROMAN = 0x10;
inline constexpr BYTE FF_SWISS = 0x20;
inline constexpr BYTE FF_MODERN = 0x30;
inline constexpr BYTE FF_SCRIPT = 0x40;
inline constexpr BYTE FF_DECORATIVE = 0x50;
inline constexpr int LF_FACESIZE = 32;

// Font types given to EnumFonts callbacks.
inline constexpr int RASTER_FONTTYPE = 0x0001;
inline constexpr int DEVICE_FONTTYPE = 0x0002;

struct LOGFONT {
    int lfHeight = 0;  // logical units; negative: character height without leading
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = ANSI_CHARSET;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    BYTE tmItalic = 0;
    BYTE tmUnderlined = 0;
    BYTE tmStruckOut = 0;
    BYTE tmFirstChar = 0;
    BYTE tmLastChar = 0;
    BYTE tmDefaultChar = 0;
    BYTE tmBreakChar = 0;
    BYTE tmPitchAndFamily = 0;
    BYTE tmCharSet = 0;
    int tmOverhang = 0;
    int tmDigitizedAspectX = 0;
    int tmDigitizedAspectY = 0;
};

struct LOGPEN {
    UINT lopnStyle = PS_SOLID;
    POINT lopnWidth;  // x is the width in logical units
    COLORREF lopnColor = 0;
};

struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;  // bytes per row, even
    BYTE bmPlanes = 1;
    BYTE bmBitsPixel = 1;
    void* bmBits = nullptr;
};

// Returns nonzero to go on enumerating.
using FONTENUMPROC = int (*)(const LOGFONT* font, const TEXTMETRIC* metrics, int fontType,
                             void* data);

// Surfaces.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// A printer surface (the printing code supplies printers); null when the
// driver, device or port is unknown.
HDC CreateDC(const char* driver, const char* device, const char* port, const void* init);
// An information context; "DISPLAY" describes the screen.
HDC CreateIC(const char* driver, const char* device, const char* port, const void* init);
// A memory surface like hdc (the screen when hdc is null), holding a 1 by 1
// monochrome bitmap until another is selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
// Printer escapes; 0 when the surface does not know the escape.
int Escape(HDC hdc, int escape, int inCount, const void* in, void* out);
inline constexpr int ABORTDOC = 2;
inline constexpr int NEXTBAND = 3;      // out: the band's RECT; empty after the page
inline constexpr int DRAFTMODE = 7;     // in: a WORD, 1 on
inline constexpr int SETABORTPROC = 9;  // in: an ABORTPROC
inline constexpr int STARTDOC = 10;     // in: the document's name, inCount bytes
inline constexpr int ENDDOC = 11;
inline constexpr int GETPHYSPAGESIZE = 12;  // out: a POINT, the paper in device units
inline constexpr int SETCOPYCOUNT = 17;     // in: an int, out: the count granted
// Asked by the driver while it works, and by the job between drawing
// steps: nonzero to go on, 0 to stop.
using ABORTPROC = BOOL (*)(HDC hdc, int code);

// Mapping. device = (logical - window origin) x viewport extent / window
// extent + viewport origin.
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
DWORD SetWindowExt(HDC hdc, int x, int y);
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD SetViewportExt(HDC hdc, int x, int y);
DWORD SetViewportOrg(HDC hdc, int x, int y);
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// Clipping. The clip box holds every logical unit that covers a pixel that
// may be drawn; a metafile surface has none (ERROR) until a clip rectangle
// is set on it.
int GetClipBox(HDC hdc, RECT* rect);
// Narrows what may be drawn to a logical rectangle, right and bottom edge
// excluded.
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);

// Objects and state.
HGDIOBJ GetStockObject(int index);
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONT* font);
// bits: rows padded to 16 bits (1 bit per pixel, 1 white, 0 black, for a
// monochrome bitmap); null leaves the bitmap black.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// Fills a BITMAP, LOGPEN or LOGFONT; returns the bytes written.
int GetObject(HGDIOBJ object, int size, void* out);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
// Returns what was selected before, so callers can put it back.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Stock objects are never deleted.
BOOL DeleteObject(HGDIOBJ object);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
// BLACKONWHITE on a new surface; 0 for a mode it does not know.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
DWORD SetMapperFlags(HDC hdc, DWORD flags);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);

// Primitives. Closed shapes exclude their right and bottom edge; lines
// exclude their end point; within one primitive each pixel is painted once.
DWORD MoveTo(HDC hdc, int x, int y);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// Counterclockwise from the direction of (x3, y3) to that of (x4, y4).
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x3, int y3, int x4, int y4);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
// Negative widths or heights mirror. Enlarging repeats source pixels;
// reducing merges the dropped ones by the surface's stretching mode.
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy,
                int sourceWidth, int sourceHeight, DWORD rop);

// Text.
BOOL TextOut(HDC hdc, int x, int y, const char* text, int count);
// Width in the low word, height in the high word.
DWORD GetTextExtent(HDC hdc, const char* text, int count);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics);
int GetTextFace(HDC hdc, int count, char* face);
// count -1: up to the terminating zero. Returns the height of the text.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format);
// Faces (face null: one call per face) or the sizes of one face.
int EnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, void* data);

// Metafiles: a surface that records every call; closing it gives the
// recording, which plays back onto any surface.
HDC CreateMetaFile(const char* fileName);
HMETAFILE CloseMetaFile(HDC hdc);
BOOL PlayMetaFile(HDC hdc, HMETAFILE metafile);
BOOL DeleteMetaFile(HMETAFILE metafile);
// The recording as an SVG document of width by height user units (the
// logical units the recording used, after its own mapping).
std::string MetaFileToSvg(HMETAFILE metafile, int width, int height);

// A bitmap for a picture the program writes out (a rendered sheet, a
// clipboard picture): CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr)
// in every call's results, kept in eight bits a pixel while only greys are
// drawn on it.
HBITMAP CreateGreyBitmap(int width, int height, BOOL mono);
// A bitmap as the bytes of a PNG file; FALSE when it cannot be encoded.
BOOL EncodeBitmapAsPng(HBITMAP bitmap, std::vector<BYTE>* png);
// Writes a bitmap as a PNG file through SaveFileSafely; FALSE when it
// cannot be written.
BOOL SaveBitmapAsPng(HBITMAP bitmap, const char* path);

// Rectangles.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dest, const RECT* source);
BOOL IsRectEmpty(const RECT* r);
// False, and dest empty, when they do not overlap.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
