// The program's entry routine: start-up, the message loop, the end.
#include "shell/entry.h"

#include "platform/windowing/menu.h"
#include "shell/init.h"
#include "state/app.h"

#include <clocale>
#include <string>

namespace {

// The command line names at most one drawing; surrounding blanks and quotes
// are not part of its name.
std::string FileNamed(const char* commandLine) {
    std::string s = commandLine ? commandLine : "";
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t");
    s = s.substr(first, last - first + 1);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        s = s.substr(1, s.size() - 2);
    }
    return s;
}

}  // namespace

int QuillmarMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show) {
    // Numbers are written and read with a decimal point whatever the
    // user's language: the dialogs' spacings, the status window's inches.
    std::setlocale(LC_NUMERIC, "C");
    app.commandLineFile = FileNamed(commandLine);
    // A second instance uses the classes of the first.
    if (!previous && !RegisterWindowClasses(instance)) {
        return 0;
    }
    if (!InitInstance(instance, show)) {
        return 0;
    }
    MSG msg;
    while (GetMessage(&msg, HWND(), 0, 0)) {
        if (!TranslateAccelerator(app.hwndMain, app.hAccel, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    Shutdown();
    return static_cast<int>(msg.wParam);
}
