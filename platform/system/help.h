// The help window: the program's own help pages, shipped inside it.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

inline constexpr UINT HELP_CONTEXT = 0x0001;
inline constexpr UINT HELP_QUIT = 0x0002;
inline constexpr UINT HELP_INDEX = 0x0003;
inline constexpr UINT HELP_HELPONHELP = 0x0004;

// HELP_INDEX and HELP_CONTEXT open the help window, or raise it when it is
// open, on the first page of helpFile: the page about using help when the
// file's name is WINHELP.HLP (any case, any folder), else the program's
// index. Contexts are not mapped to pages yet, so HELP_CONTEXT shows that
// first page too. HELP_HELPONHELP shows the page about using help.
// HELP_QUIT closes the window. Returns FALSE for an unknown command or when
// the page cannot be shown.
BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);

namespace platform::test {

struct HelpCall {
    std::string file;
    UINT command = 0;
    DWORD data = 0;
};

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

}  // namespace platform::test
