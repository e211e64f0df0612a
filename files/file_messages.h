// What the file routines tell the user. Each text has one %s for the name
// of the file as the user gave it.
#pragma once

inline constexpr const char* kFileCaption = "Quillmar";

inline constexpr const char* kMsgCannotOpen = "Cannot open the file %s.";
inline constexpr const char* kMsgCannotAllocate = "Cannot allocate memory for %s";
inline constexpr const char* kMsgNotInFormat = "The file %s is not in a Quillmar format.";
inline constexpr const char* kMsgCannotConvert =
    "Not enough memory to convert %s to the current file format.";
inline constexpr const char* kMsgDamaged = "The file %s is damaged and cannot be read.";
inline constexpr const char* kMsgTooLarge = "The file %s is too large for a drawing.";
inline constexpr const char* kMsgCannotCreate = "Cannot create file %s";
inline constexpr const char* kMsgCannotWrite = "Cannot write file %s to disk";

// Questions, caption kFileCaption.
inline constexpr const char* kMsgReplaceExisting = "Replace existing %s";
inline constexpr const char* kMsgSaveChanges = "Save current changes: %s";
inline constexpr const char* kUntitledName = "(untitled)";
