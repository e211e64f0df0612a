// The harness's faces on the layer's own state: disk-full and out-of-memory
// faults, the file calls' log, the help window as a test sees it, and the
// screen's resolution.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/handles.h"
#include "platform/system/internal/help_internal.h"

namespace platform::test {

// From now on all writes together transfer at most bytes more, as on a
// disk that is full; a negative value lifts the limit.
void FailWritesAfter(long bytes);
void ResetFileFaults();
// The count asked for by every FileRead and FileWrite since the last clear
// (the first 65536 of each).
std::vector<UINT> FileReadSizes();
std::vector<UINT> FileWriteSizes();
void ClearFileLog();

// The next count calls of GlobalAlloc and GlobalReAlloc fail.
void FailNextAllocations(int count);
void ResetMemoryFaults();
std::size_t LiveGlobalBlocks();

using HelpCall = platform::detail::HelpCall;
// Every WinHelp call, in order; in test mode no window is made, but the
// open state and page are tracked the same way.
const std::vector<HelpCall>& HelpCalls();
void ClearHelpCalls();
bool HelpWindowOpen();
// The file name of the page shown ("index.html"); empty when closed.
std::string HelpPageShown();

// Whether the help pages ship a file of that name ("index.html",
// "toolbox_states.png").
bool HelpFileShipped(const std::string& name);

// A shipped page as the help window lays it out.
struct HelpPageContents {
    bool loaded = false;
    // The words the window shows, tables and lists included.
    std::string text;
    // Link targets and picture names as the page writes them, in order
    // (a link once per piece of its text).
    std::vector<std::string> links;
    std::vector<std::string> pictures;
    // Pictures the window could not load from the page's directory.
    std::vector<std::string> missingPictures;
};
HelpPageContents ReadHelpPage(const std::string& page);

// The resolution window surfaces report; 0 goes back to the screen's own.
void SetScreenDpi(int dpi);

}  // namespace platform::test
