// The program's side of the clipboard: Copy keeps a private copy of the
// selected records (clipData) and announces three formats, which are made
// from that copy only when some program asks for them; Paste takes records
// in our own format or a picture back into the drawing.
//
// clipData is objects.hClipboardData, allocated with the other record
// blocks at start-up: the copied records back to back, ended by a 0 byte.
#pragma once

#include <cstdint>

#include "platform/handles.h"

// The name our own format is registered under at start-up.
inline constexpr const char* kPrivateClipboardFormatName = "Quillmar V2";

struct ClipboardState {
    // Record bytes in clipData, the end byte not counted; 0 holds nothing.
    std::uint32_t clipDataSize = 0;
};

extern ClipboardState clipboard;

// A pasted picture whose monochrome bits would take more than this is
// refused.
inline constexpr std::uint64_t kMaxPastedBitmapBytes = 32768;

// Copies the selected records into clipData. When clipData cannot grow,
// it keeps what it held.
void CopyToClipData();

// Command 202: CopyToClipData, then the three formats announced on an
// emptied clipboard, to be rendered on request.
void CopyCommand();
// Command 203: our format or a picture from the clipboard, selected alone,
// as one step for Undo.
void PasteCommand();
// Command 235: empties the clipboard and lets go of clipData.
void ClearClipboardCommand();

// Takes one format from the clipboard: true when it was there and taken
// (whether or not anything could be added), false to try the next.
bool PasteFromClipboard(UINT format);
// Adds bitmap as a monochrome bitmap object with its top-left corner at
// topLeft (device units); true when a record was added.
bool PasteBitmap(POINT topLeft, HBITMAP bitmap);

// WM_RENDERFORMAT: makes the format from clipData and hands it to the
// clipboard, which is already open. Other formats are ignored.
void RenderClipboardFormat(UINT format);
// The renderings of a clipData block: a monochrome bitmap of the union of
// the records' bounds, one pixel per device unit, white where nothing is
// drawn; and a METAFILEPICT block around a recording of the records. Null
// when they cannot be made.
HBITMAP RenderClipboardBitmap(HGLOBAL clipData);
HGLOBAL RenderClipboardMetafile(HGLOBAL clipData);
// WM_RENDERALLFORMATS: all three formats, when anything is held.
void RenderAllClipboardFormats();
// WM_DESTROYCLIPBOARD: lets go of clipData once another program owns the
// clipboard.
void ClipboardDestroyed();

// Whether the clipboard holds our format or a picture.
bool ClipboardHasPastable();

// Puts the commands, the Edit menu's Paste test and the clipboard messages
// in the dispatcher's and the frame's hands. Called once at start-up.
void InstallClipboardCommands();
