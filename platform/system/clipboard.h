// The clipboard, on the desktop's own clipboard.
//
// Formats are numbers: the standard ones below, and the program's own,
// registered by name, which travel between programs as a MIME type of their
// own. A bitmap is offered to other programs as an image (PNG and whatever
// other image types the desktop can convert to) and a metafile picture as
// SVG. A format announced without data (delayed rendering) is asked of the
// owner with WM_RENDERFORMAT only when some program reads it; when the
// owner's window is destroyed while it owns the clipboard, the owner gets
// WM_RENDERALLFORMATS first, and what it rendered stays on the desktop's
// clipboard, handed over to a clipboard manager where one runs. When
// another program takes the clipboard over, the owner gets
// WM_DESTROYCLIPBOARD (posted), and GetClipboardOwner no longer names it.
#pragma once

#include <cstddef>

#include "platform/handles.h"

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;

// A picture on the clipboard: its mapping mode, its size in hundredths of
// a millimetre and its recording. The clipboard owns the recording once the
// block is handed to it.
struct METAFILEPICT {
    LONG mm = 0;
    LONG xExt = 0;
    LONG yExt = 0;
    HMETAFILE hMF;
};

// Names give numbers from 0xC000 up, the same number for the same name
// (without regard to case) for the life of the process; 0 for an empty or
// null name.
UINT RegisterClipboardFormat(const char* name);
// The MIME type a registered format travels as; empty for other numbers.
const char* ClipboardFormatMimeType(UINT format);

// One opener at a time; FALSE when the clipboard is already open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Drops what the clipboard holds; the opener becomes the owner. FALSE when
// the clipboard is not open.
BOOL EmptyClipboard();
HWND GetClipboardOwner();

// Hands data to the clipboard, which owns it from then on: a movable
// global block for the registered formats and CF_METAFILEPICT (a block
// holding a METAFILEPICT), a bitmap for CF_BITMAP. Null announces the format
// for delayed rendering. Allowed while the clipboard is open after
// EmptyClipboard, or while the owner answers WM_RENDERFORMAT or
// WM_RENDERALLFORMATS. FALSE when refused (the data is then still the
// caller's).
BOOL SetClipboardData(UINT format, HGLOBAL data);
BOOL SetClipboardData(UINT format, HBITMAP data);
BOOL SetClipboardData(UINT format, std::nullptr_t);

BOOL IsClipboardFormatAvailable(UINT format);
// Needs the clipboard open. The data stays the clipboard's: valid until the
// clipboard is closed; the caller must not free it. A delayed format is
// rendered by its owner first. Null when the format is not there or cannot
// be read.
HGLOBAL GetClipboardData(UINT format);
// CF_BITMAP: a picture of any type the desktop can read, as a colour
// bitmap (white where it is transparent).
HBITMAP GetClipboardBitmap();
// CF_BITMAP's size in pixels, read without decoding the picture, so that a
// huge picture can be refused before anything large is allocated.
BOOL GetClipboardBitmapSize(SIZE* size);
