// Process entry: the Qt application under our windowing layer, then the
// program's own entry routine.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <string>
#include <thread>

#include "platform/drawing/printer.h"
#include "resources/resources.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    // Reading the font configuration is most of the first font's cost; it
    // runs while Qt connects to the display, and Qt's font database then
    // finds it loaded. Fontconfig guards its own initialisation, so Qt may
    // reach for it meanwhile.
    std::thread fontConfiguration([] { FcInit(); });
    QApplication app(argc, argv);
    fontConfiguration.join();
    QApplication::setQuitOnLastWindowClosed(false);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            commandLine += ' ';
        }
        commandLine += argv[i];
    }
    RegisterProgramResources();
    // Tests start the program without them and put printers of their own.
    InstallPrinterDrivers();
    return QuillmarMain(HINSTANCE(1), HINSTANCE(), commandLine.c_str(), SW_SHOWNORMAL);
}
