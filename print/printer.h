// The default printer, as the settings file's "device" entry of section
// "windows" names it: "device,driver,port"; the printer metrics read from
// it, and Setup Printer.
#pragma once

#include <string>

#include "platform/handles.h"

struct PrinterEntry {
    std::string device;
    std::string driver;
    std::string port;
    bool complete = false;  // all three fields present and not empty
};

// Splits an entry at each comma, trimming nothing: the first three fields
// are the device, the driver and the port.
PrinterEntry SplitPrinterEntry(const std::string& entry);

// The entry as read now: the settings file's (at most 63 characters; an
// entry that is present but empty means no printer), or the platform's
// default printer when the file has no entry at all.
std::string PrinterEntryText();
PrinterEntry ReadPrinterEntry();

// Another printer in place of the settings file's, for printing without
// the program's windows (its fields are taken whole, commas and all); null
// goes back to the settings file.
void UsePrinterEntry(const PrinterEntry* entry);

// A surface on the default printer, or null when the entry lacks a field or
// the driver cannot open it.
HDC CreatePrinterDC();

// Command 106: the driver's own setup dialog for the default printer. A
// change reaches the frame as WM_DEVMODECHANGE, which reads the metrics
// again; nothing happens without a complete entry.
void SetupPrinter(HWND frame);

// Puts the printer metrics (unless a source is in place already), Print and
// Setup Printer in the model's and the dispatcher's hands. Called once at
// start-up.
void InstallPrinting();
