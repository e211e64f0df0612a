// What printing tells the user.
#pragma once

// Holds the caption, the error texts and the name for an untitled document as inline constants, so
// every file including them shares one definition.
inline constexpr const char* kPrintCaption = "Quillmar";
inline constexpr const char* kMsgNoPrinter = "No printer is installed!";
inline constexpr const char* kMsgCouldNotPrint = "Could not print the document";
inline constexpr const char* kMsgMarginsLeaveNoRoom = "Page Margins leave no room on the page!";
inline constexpr const char* kMsgPageHasNoRoom = "The printer page leaves no room to print on!";
inline constexpr const char* kUntitled = "(untitled)";
