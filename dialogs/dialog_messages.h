// What the dialogs tell the user.
#pragma once

// Same wording as kClipboardErrorCaption but a separate constant, so a change to one has to be
// made in both.
inline constexpr const char* kDialogErrorCaption = "Quillmar - ERROR";

// Shown when the record buffer cannot grow for a longer text; the old text then stays. A shorter
// one asks for no room.
inline constexpr const char* kMsgTextNoMemory = "Low on Memory,\nUnable to change the text.";
inline constexpr const char* kMsgBadSpacing =
    "Please enter every spacing as a number of inches greater than 0.";

// Setup Document.
inline constexpr const char* kMsgWidthTooHigh = "Horizontal Pages are too high!";
inline constexpr const char* kMsgHeightTooHigh = "Vertical Pages are too high!";
inline constexpr const char* kMsgWidthTooSmall = "Horizontal Pages are too small!";
inline constexpr const char* kMsgHeightTooSmall = "Vertical Pages are too small!";
inline constexpr const char* kMsgBadSheetCount = "Sheets must be from 1 to 99!";
inline constexpr const char* kMsgNegativeMargin = "Page Margins can not be negative!";
inline constexpr const char* kMsgNoPageArea = "Page Margins leave no room on the page!";
