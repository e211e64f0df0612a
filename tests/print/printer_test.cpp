// The default printer as the settings file names it: the entry split into
// device, driver and port, and the printer opened from it.
#include <string>

#include "platform/drawing/printer.h"
#include "print/printer.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

// Checks the path from a printer entry's text to an open device context. SplitPrinterEntry cuts
// the text at its commas, ReadPrinterEntry yields the parts of the entry in force, and
// CreatePrinterDC opens a printer from them. The fixture's tests share that entry, set through
// SetDevice or overridden through UsePrinterEntry, so each sets it before reading. An entry is
// complete only when device, driver and port are all non-empty; text after a third comma is
// dropped, so "a,b,c,d" gives port "c".
TEST(PrinterEntries, SplitAtEachCommaWithNothingTrimmed) {
    const struct {
        const char* entry;
        const char* device;
        const char* driver;
        const char* port;
        bool complete;
    } cases[] = {
        {"Fake Printer,fake,LPT1:", "Fake Printer", "fake", "LPT1:", true},
        {" Fake , fake ,LPT1: ", " Fake ", " fake ", "LPT1: ", true},
        {"a,b,c,d", "a", "b", "c", true},
        {"Fake Printer", "Fake Printer", "", "", false},
        {"Fake Printer,fake", "Fake Printer", "fake", "", false},
        {"Fake Printer,fake,", "Fake Printer", "fake", "", false},
        {",fake,LPT1:", "", "fake", "LPT1:", false},
        {"a,,c", "a", "", "c", false},
        {"", "", "", "", false},
        {",,", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const PrinterEntry e = SplitPrinterEntry(c.entry);
        EXPECT_EQ(e.device, c.device);
        EXPECT_EQ(e.driver, c.driver);
        EXPECT_EQ(e.port, c.port);
        EXPECT_EQ(e.complete, c.complete);
    }
}

class PrinterEntryTest : public PrintTest {};

TEST_F(PrinterEntryTest, AMissingEntryMeansTheSystemsPrinterAnEmptyOneNone) {
    SetDevice(nullptr);
    // The expected parts come from the system's own entry, so no printer name is fixed here; that
    // entry must still have three non-empty parts, or the check of complete fails.
    const PrinterEntry fallback = SplitPrinterEntry(DefaultPrinterEntry());
    const PrinterEntry missing = ReadPrinterEntry();
    EXPECT_EQ(missing.device, fallback.device);
    EXPECT_EQ(missing.driver, fallback.driver);
    EXPECT_EQ(missing.port, fallback.port);
    EXPECT_TRUE(missing.complete);

    // Empty text is kept and not replaced by the system's printer; being incomplete, it opens
    // nothing.
    SetDevice("");
    EXPECT_EQ(PrinterEntryText(), "");
    EXPECT_FALSE(ReadPrinterEntry().complete);
    EXPECT_FALSE(CreatePrinterDC());
    EXPECT_EQ(rig.surfacesAlive, 0);

    SetDevice(kFakeEntry);
    const HDC dc = CreatePrinterDC();
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 150);
    // The caller owns the context: the surface lives until DeleteDC.
    EXPECT_EQ(rig.surfacesAlive, 1);
    DeleteDC(dc);
    EXPECT_EQ(rig.surfacesAlive, 0);
}

// The entry is read into 64 bytes: a longer one loses its end.
TEST_F(PrinterEntryTest, TheEntryIsCutAt63Characters) {
    const std::string port(60, 'p');
    SetDevice(("Fake,fake," + port).c_str());
    EXPECT_EQ(PrinterEntryText().size(), 63u);
    // "Fake,fake," takes 10 of the 63 characters, which leaves 53 for the port.
    EXPECT_EQ(ReadPrinterEntry().port, std::string(53, 'p'));
    SetDevice(std::string(70, 'd').c_str());
    EXPECT_EQ(PrinterEntryText(), std::string(63, 'd'));
}

// Printing from the shell names its printer itself, commas and all.
TEST_F(PrinterEntryTest, AnotherPrinterCanStandInForTheEntry) {
    // The fields are filled directly because splitting joined text would end the device at "Fake".
    PrinterEntry other;
    other.device = "Fake, second";
    other.driver = "fake";
    other.port = "/tmp/a,b.pdf";
    other.complete = true;
    UsePrinterEntry(&other);
    const PrinterEntry e = ReadPrinterEntry();
    EXPECT_EQ(e.device, "Fake, second");
    EXPECT_EQ(e.port, "/tmp/a,b.pdf");
    const HDC dc = CreatePrinterDC();
    EXPECT_TRUE(dc);
    DeleteDC(dc);
    // Null ends the override, so reading goes back to the settings entry.
    UsePrinterEntry(nullptr);
    EXPECT_EQ(ReadPrinterEntry().device, "Fake Printer");
}

}  // namespace
}  // namespace printtest
