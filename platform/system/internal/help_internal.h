// What the help module keeps for the harness's probes. Not for the
// program.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "platform/handles.h"

class QTextBrowser;
class QWidget;

namespace platform::detail {

struct HelpCall {
    std::string file;
    UINT command = 0;
    DWORD data = 0;
};

struct HelpState {
    // Every WinHelp call, in order.
    std::vector<HelpCall> calls;
    // The window, when not in test mode.
    QPointer<QWidget> window;
    QPointer<QTextBrowser> browser;
    // Test mode has no window; these stand in for it.
    bool testOpen = false;
    std::string testPage;
};
HelpState& TheHelpState();

}  // namespace platform::detail
