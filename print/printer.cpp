/*
 * Finds the default printer's entry and opens surfaces on it. An entry comes from an override if
 * one is set, otherwise from the settings file or the platform's default, and is split into three
 * fields; without all three, neither a surface nor the setup dialog is opened. The metrics source
 * opens a surface afresh for each reading, so it follows a changed entry. InstallPrinting hands
 * out this source and the two command functions.
 */
#include "print/printer.h"

#include <optional>

#include "model/document.h"
#include "platform/drawing/gdi.h"
#include "platform/drawing/printer.h"
#include "platform/system/profile.h"
#include "print/print_job.h"
#include "state/command_seams.h"

namespace {

// The settings file's entry is read into this many bytes.
constexpr int kEntryBuffer = 64;

// While this holds a value, ReadPrinterEntry returns it and does not look at the settings file.
std::optional<PrinterEntry> entryOverride;

// The metrics of whatever CreatePrinterDC opens.
class PrinterDcSource : public PrinterSource {
  public:
    bool Read(PrinterInfo* info) override {
        const HDC dc = CreatePrinterDC();
        if (!dc) {
            return false;
        }
        info->logPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
        info->logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
        info->printableWidth = GetDeviceCaps(dc, HORZRES);
        info->printableHeight = GetDeviceCaps(dc, VERTRES);
        POINT paper;
        if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &paper) > 0) {
            info->physPageWidth = paper.x;
            info->physPageHeight = paper.y;
        } else {
            // A driver that cannot tell its paper prints on all of it.
            info->physPageWidth = info->printableWidth;
            info->physPageHeight = info->printableHeight;
        }
        DeleteDC(dc);
        return true;
    }
};
PrinterDcSource printerDcSource;

}  // namespace

PrinterEntry SplitPrinterEntry(const std::string& entry) {
    PrinterEntry out;
    std::string* fields[] = {&out.device, &out.driver, &out.port};
    std::size_t start = 0;
    int n = 0;
    // "A,B,C,D" gives A, B and C, the rest being dropped; "A,B" ends the loop early, leaves the
    // port empty and so is not complete.
    while (n < 3) {
        const std::size_t comma = entry.find(',', start);
        *fields[n++] = entry.substr(start, comma == std::string::npos ? comma : comma - start);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // An empty field names nothing.
    out.complete = !out.device.empty() && !out.driver.empty() && !out.port.empty();
    return out;
}

std::string PrinterEntryText() {
    // Two different defaults tell a missing entry from any present one.
    char first[kEntryBuffer];
    char second[kEntryBuffer];
    GetProfileString("windows", "device", "\x01", first, kEntryBuffer);
    GetProfileString("windows", "device", "\x02", second, kEntryBuffer);
    // A missing entry returns the two defaults, which differ; a present one, even empty, reads the
    // same twice.
    if (std::string(first) != second) {
        return DefaultPrinterEntry();
    }
    return first;
}

PrinterEntry ReadPrinterEntry() {
    if (entryOverride) {
        return *entryOverride;
    }
    return SplitPrinterEntry(PrinterEntryText());
}

// Keeps a copy, so the caller's entry need not outlive the call.
void UsePrinterEntry(const PrinterEntry* entry) {
    entryOverride = entry ? std::optional<PrinterEntry>(*entry) : std::nullopt;
}

HDC CreatePrinterDC() {
    const PrinterEntry e = ReadPrinterEntry();
    if (!e.complete) {
        return HDC();
    }
    // CreateDC wants the driver before the device, the reverse of their order in the entry.
    return CreateDC(e.driver.c_str(), e.device.c_str(), e.port.c_str(), nullptr);
}

void SetupPrinter(HWND frame) {
    const PrinterEntry e = ReadPrinterEntry();
    if (!e.complete) {
        return;
    }
    PrinterSetupDialog(frame, e.driver.c_str(), e.device.c_str(), e.port.c_str());
}

void InstallPrinting() {
    // A source put in place before start-up (a test's printer) stays.
    if (InstalledPrinterSource() == nullptr) {
        SetPrinterSource(&printerDcSource);
    }
    printCommand = PrintCommand;
    setupPrinterCommand = SetupPrinter;
}
