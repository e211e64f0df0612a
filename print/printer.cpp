#include "print/printer.h"

#include "platform/gdi.h"
#include "platform/profile.h"

PrinterEntry SplitPrinterEntry(const std::string& entry) {
    PrinterEntry out;
    std::string* fields[] = {&out.device, &out.driver, &out.port};
    std::size_t start = 0;
    int n = 0;
    for (; n < 3; ++n) {
        const std::size_t comma = entry.find(',', start);
        if (comma == std::string::npos) {
            if (start < entry.size() || n > 0) {
                *fields[n] = entry.substr(start);
                ++n;
            }
            break;
        }
        *fields[n] = entry.substr(start, comma - start);
        start = comma + 1;
    }
    out.complete = n == 3;
    return out;
}

PrinterEntry ReadPrinterEntry() {
    char buffer[64];
    GetProfileString("windows", "device", "", buffer, sizeof buffer);
    return SplitPrinterEntry(buffer);
}

HDC CreatePrinterDC() {
    const PrinterEntry e = ReadPrinterEntry();
    if (!e.complete) {
        return nullptr;
    }
    return CreateDC(e.driver.c_str(), e.device.c_str(), e.port.c_str(), nullptr);
}
