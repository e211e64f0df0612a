// The commands whose work belongs to the file, printing, clipboard,
// document setup and font menu pieces, which put their own in place at
// start-up. The frame's dispatcher calls them; they sit down here so that
// the pieces never include the frame.
#pragma once

#include <string>

#include "platform/handles.h"
#include "platform/windowing/window.h"

// Until a piece puts its own in place (as tests may), each of these does
// nothing visible.
extern void (*newCommand)(HWND hwnd);             // 100
extern void (*openCommand)(HWND hwnd);            // 101
extern LRESULT (*saveCommand)(HWND hwnd);         // 102, 1 saved, 0 not
extern LRESULT (*saveAsCommand)(HWND hwnd);       // 103, 1 saved, 0 not
extern void (*printCommand)(HWND hwnd);           // 104, the dialog and the job
extern int (*setupDocumentDialog)(HWND owner);    // 105's dialog, 1 on OK
extern void (*setupPrinterCommand)(HWND hwnd);    // 106
extern void (*copyCommand)(HWND hwnd);            // 202
extern void (*pasteCommand)(HWND hwnd);           // 203
extern void (*clearClipboardCommand)(HWND hwnd);  // 235
// 400 to 439 faces, 440 "Any Size...", 441 to 590 sizes.
extern void (*fontMenuCommand)(HWND hwnd, UINT command);

// Whether Paste has something to take: the clipboard holds a bitmap or the
// program's own format. False until the clipboard piece arrives.
extern bool (*clipboardHasPastable)();

// The font menus: rebuilt where needed after every message the frame
// handles itself, forgotten when the system's fonts or printer change, and
// their check marks set when the Fonts (2) or Sizes (3) popup opens.
extern void (*refreshFontMenus)(HWND frame);
extern void (*forgetSizesMenuFace)();
extern void (*fontMenuCheckMarks)(HMENU popup, int position);

// The frame's clipboard messages: render one format on request, render all
// before the program ends while it owns the clipboard, and let go of the
// private data when another program takes the clipboard.
extern void (*renderClipboardFormat)(HWND frame, UINT format);
extern void (*renderAllClipboardFormats)(HWND frame);
extern void (*clipboardDestroyed)(HWND frame);

// The question before unsaved changes are lost: IDYES, IDNO or IDCANCEL.
// Asked only while the document is dirty; answers IDNO, asking nothing,
// until the file commands arrive.
extern int (*askSaveChanges)(HWND owner, const std::string& name);
