// The default printer, as the settings file's "device" entry of section
// "windows" names it: "device,driver,port".
#pragma once

#include <string>

#include "platform/handles.h"

struct PrinterEntry {
    std::string device;
    std::string driver;
    std::string port;
    bool complete = false;  // all three fields present
};

// Splits an entry at each comma, trimming nothing.
PrinterEntry SplitPrinterEntry(const std::string& entry);
// The entry as read now (at most 63 characters).
PrinterEntry ReadPrinterEntry();

// A surface on the default printer, or null when the entry lacks a field or
// the driver cannot open it.
HDC CreatePrinterDC();
