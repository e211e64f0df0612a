// The printer drivers built into the program, found by name through
// CreateDC(driver, device, port): never loaded from a path.
//
//  "pdf"   writes a PDF file. Port "FILE:" asks for the file with a save
//          dialog when the document starts; any other port is the output
//          path itself, used as a file name only. The file appears only once
//          the document is complete; an aborted document leaves nothing.
//  "cups"  prints to the system's print queue named by the device, through
//          Qt's print support.
//
// Pages are drawn by our own drawing layer at the driver's resolution, so
// every raster operation prints as it shows on screen.
#pragma once

#include <string>
#include <vector>

#include "platform/handles.h"

// Makes the built-in drivers known to CreateDC; once, at start-up.
void InstallPrinterDrivers();

// The "device,driver,port" entry to use when the settings file has none:
// the system's default queue when there is one, else the PDF driver asking
// for its file.
std::string DefaultPrinterEntry();
// The default is asked of the system once a run; this makes the next
// DefaultPrinterEntry ask again (the system's printers may have changed).
void RefreshDefaultPrinterEntry();

// The system's print queues, by name.
std::vector<std::string> SystemPrintQueues();

// The driver's own setup dialog (the page and printer setup) for the
// printer the entry names. When the user changes a setting, the driver
// keeps it for the rest of the run and WM_DEVMODECHANGE is sent to owner.
// FALSE when the driver is unknown or the dialog was cancelled.
BOOL PrinterSetupDialog(HWND owner, const char* driver, const char* device, const char* port);

// The resolution the driver prints with for the rest of the run, as its
// setup dialog would keep it, for printing without the dialog. FALSE when
// the driver is unknown or cannot print its paper at dpi.
BOOL SetPrinterResolution(const char* driver, const char* device, int dpi);
