// What the dialogs tell the user.
#pragma once

inline constexpr const char* kDialogErrorCaption = "Quillmar - ERROR";

inline constexpr const char* kMsgTextNoMemory = "Low on Memory,\nUnable to change the text.";
inline constexpr const char* kMsgBadSpacing =
    "Please enter every spacing as a number of inches greater than 0.";
