// What the clipboard commands tell the user, all under kClipboardErrorCaption with
// an OK button.
#pragma once

inline constexpr const char* kClipboardErrorCaption = "Quillmar - ERROR";

inline constexpr const char* kMsgUnableToPaste = "Unable to PASTE.";
inline constexpr const char* kMsgNoRoomToPaste = "Running low on Memory,\nUnable to Paste.";
inline constexpr const char* kMsgBitmapTooLarge = "Bitmap too large\nUnable to Add.";
// Records in our format that do not chain soundly.
inline constexpr const char* kMsgDamagedClipboard = "Clipboard data is damaged,\nUnable to Paste.";
