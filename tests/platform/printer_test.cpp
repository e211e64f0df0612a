// The built-in printer drivers: found by name, their metrics and setup,
// pages drawn by our layer and read back from the PDF with poppler's tools.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageSetupDialog>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/printer.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_printer.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

namespace {

// No print server at all: the machine's own queues, if it has any, stay
// out of these tests. Set before anything asks CUPS.
const bool kNoPrintServer = [] {
    // Runs as a static initializer, before main, and the last argument replaces any value already
    // in the environment.
    setenv("CUPS_SERVER", "/nonexistent-quillmar-test/cups.sock", 1);
    return true;
}();

// A raster face (a one-glyph BDF font), so that the printers' faces can be
// told from the screen's.
class RasterFace : public ::testing::Environment {
  public:
    // The font holds a single blank glyph, the space, in a 6 by 10 cell. Qt returns -1 for data it
    // cannot load, so the check stops the font tests from running without the face.
    void SetUp() override {
        static const char kBdf[] =
            "STARTFONT 2.1\n"
            "FONT -qm-Pixelface-Medium-R-Normal--10-100-75-75-C-60-ISO8859-1\n"
            "SIZE 10 75 75\nFONTBOUNDINGBOX 6 10 0 -2\n"
            "STARTPROPERTIES 3\nFAMILY_NAME \"Pixelface\"\nFONT_ASCENT 8\nFONT_DESCENT 2\n"
            "ENDPROPERTIES\nCHARS 1\nSTARTCHAR space\nENCODING 32\nSWIDTH 600 0\nDWIDTH 6 0\n"
            "BBX 6 10 0 -2\nBITMAP\n00\n00\n00\n00\n00\n00\n00\n00\n00\n00\nENDCHAR\nENDFONT\n";
        ASSERT_GE(QFontDatabase::addApplicationFontFromData(QByteArray(kBdf)), 0);
    }
};
// Registered during static initialization, ahead of the test run, and gtest takes ownership of the
// object. The variable exists just to make the call happen.
const auto* const kRasterFace = ::testing::AddGlobalTestEnvironment(new RasterFace);

constexpr const char* kPixelface = "Pixelface";

// ---- Outside tools ---------------------------------------------------------

struct ToolRun {
    // The defaults describe a program that never started, so callers test finished together with
    // exitCode.
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// Waits up to 60 seconds for the start and 300 for the end. Standard output alone is kept, and
// exitCode means something only when finished is true.
ToolRun RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    ToolRun run;
    if (!p.waitForStarted(60000)) {
        return run;
    }
    run.finished = p.waitForFinished(300000);
    run.exitCode = p.exitCode();
    run.output = p.readAllStandardOutput();
    return run;
}

// A page of a PDF rendered by pdftoppm: one grey byte per dot.
struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> grey;
    // The images are 1-bit: the reader smooths their edges a little.
    bool Black(int x, int y) const {
        // Rows are stored one after another without padding, so the index is y * width + x;
        // callers keep x and y inside the picture.
        return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)] < 128;
    }
};

// Reads the four header fields and then demands exactly width * height bytes, so a cut or padded
// file is refused. *out may already hold the new sizes when false is returned.
bool ReadPgm(const QString& path, Raster* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray data = f.readAll();
    // "P5" width height maxval, each after white space, then the bytes.
    std::vector<QByteArray> fields;
    qsizetype i = 0;
    while (fields.size() < 4 && i < data.size()) {
        while (i < data.size() && QChar(data[i]).isSpace()) {
            ++i;
        }
        const qsizetype start = i;
        while (i < data.size() && !QChar(data[i]).isSpace()) {
            ++i;
        }
        fields.push_back(data.mid(start, i - start));
    }
    // Too few fields means the file ended inside its header. A maxval other than 255 would change
    // the meaning of the 128 threshold in Raster::Black.
    if (fields.size() != 4 || fields[0] != "P5" || fields[3] != "255") {
        return false;
    }
    // Steps over the one white-space byte after maxval. More must not be skipped, because a dot's
    // value can itself look like white space.
    ++i;
    out->width = fields[1].toInt();
    out->height = fields[2].toInt();
    const qsizetype bytes = static_cast<qsizetype>(out->width) * out->height;
    // toInt gives 0 for text that is no number, so a broken size is rejected here too.
    if (out->width <= 0 || out->height <= 0 || data.size() - i != bytes) {
        return false;
    }
    out->grey.assign(data.begin() + i, data.end());
    return true;
}

// Page n of a PDF as pdftoppm renders it at dpi.
bool RenderPage(const QString& pdf, int page, int dpi, Raster* out) {
    // The directory is removed when the function returns, so the picture is read into *out before
    // that.
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Giving the same number as first and last page selects one page, and -singlefile keeps the
    // page number out of the output name, which is then the prefix plus ".pgm".
    const ToolRun run =
        RunTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                 QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                 QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    EXPECT_TRUE(run.finished && run.exitCode == 0)
        << "pdftoppm (poppler-utils) failed on " << pdf.toStdString();
    return run.finished && run.exitCode == 0 && ReadPgm(prefix + QStringLiteral(".pgm"), out);
}

// What pdfinfo says after "key:".
std::string PdfInfo(const QString& pdf, const std::string& key) {
    // The colon is part of the match, so a longer key that merely begins with this one is not
    // taken. The value is trimmed, and a key that is not found gives an empty string.
    const ToolRun run = RunTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(run.finished && run.exitCode == 0) << "pdfinfo failed on " << pdf.toStdString();
    for (const QByteArray& line : run.output.split('\n')) {
        if (line.startsWith(QByteArray::fromStdString(key + ":"))) {
            return line.mid(static_cast<qsizetype>(key.size()) + 1).trimmed().toStdString();
        }
    }
    return {};
}

// Dots whose black and white differ between a page image drawn by our layer
// (placed at offset on the paper, white around it) and the rendered paper.
struct Mismatch {
    // firstX and firstY stay -1 while count is 0.
    long count = 0;
    int firstX = -1;
    int firstY = -1;
};

// Walks the paper rather than the page, so black in the margins counts as a difference. With
// offset (25, 10), paper dot (25, 10) is compared with page dot (0, 0), while (24, 10) lies
// outside the page and must be white. Page dots beyond the paper's edge are not visited, so
// callers check the sizes first.
Mismatch Compare(const harness::Image& page, int offsetX, int offsetY, const Raster& paper) {
    Mismatch m;
    for (int y = 0; y < paper.height; ++y) {
        for (int x = 0; x < paper.width; ++x) {
            const int px = x - offsetX;
            const int py = y - offsetY;
            const bool inside = px >= 0 && py >= 0 && px < page.width && py < page.height;
            // The mask drops the top byte, leaving just the colour to be compared with black.
            const bool black = inside && (page.at(px, py) & 0xFFFFFFu) == 0;
            if (black != paper.Black(x, y)) {
                if (m.count++ == 0) {
                    m.firstX = x;
                    m.firstY = y;
                }
            }
        }
    }
    return m;
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failure leaves this helper but not the calling
// test. The bytes are flushed when f goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Hidden entries are listed too, so a leftover temporary file with a leading dot would show.
// Sorting by name lets whole lists be compared.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// ---- Printing --------------------------------------------------------------

HGDIOBJ Stock(int index) {
    return GetStockObject(index);
}

// The length in bytes is passed beside the text and does not count the terminating zero. A
// positive result means the document has started.
int StartDoc(HDC dc, const std::string& name = "Quillmar - test") {
    return Escape(dc, STARTDOC, static_cast<int>(name.size()), name.c_str(), nullptr);
}

// The rectangle starts as -1 in each field, so a call that leaves it untouched cannot pass for a
// full page or for the empty band that ends one.
RECT Band(HDC dc, int* result = nullptr) {
    RECT band{-1, -1, -1, -1};
    const int r = Escape(dc, NEXTBAND, 0, nullptr, &band);
    if (result != nullptr) {
        *result = r;
    }
    return band;
}

// One page: draw on the band, keep what our layer drew, end the page.
harness::Image PrintPage(HDC dc, void (*draw)(HDC)) {
    // A page takes two NEXTBAND calls: the first hands out the whole printable area, the second
    // returns an empty rectangle and ends the page.
    int result = 0;
    const RECT band = Band(dc, &result);
    EXPECT_GT(result, 0);
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.top, 0);
    EXPECT_EQ(band.right, GetDeviceCaps(dc, HORZRES));
    EXPECT_EQ(band.bottom, GetDeviceCaps(dc, VERTRES));
    if (draw != nullptr) {
        draw(dc);
    }
    // Has to be taken before the next band, which finishes this page; the tests later compare the
    // copy with the rendered paper.
    const harness::Image page = harness::SurfaceImage(dc);
    const RECT end = Band(dc, &result);
    EXPECT_GT(result, 0);
    EXPECT_EQ(end, RECT{}) << "the second band of a page is empty";
    return page;
}

// The rectangle lies within the first 60 by 40 dots, so it fits on the page that SmallPaper sets
// up.
void SimplePage(HDC dc) {
    SelectObject(dc, Stock(NULL_PEN));
    SelectObject(dc, Stock(BLACK_BRUSH));
    Rectangle(dc, 10, 10, 60, 40);
}

// Black, then inverted across black and white, a dither and the corners.
void FirstPage(HDC dc) {
    const int w = GetDeviceCaps(dc, HORZRES);
    const int h = GetDeviceCaps(dc, VERTRES);
    SelectObject(dc, Stock(NULL_PEN));
    SelectObject(dc, Stock(BLACK_BRUSH));
    Rectangle(dc, 100, 100, 400, 300);
    // R2_NOT inverts what is already there and ignores the brush: the overlap, x 300 to 400 and y
    // 200 to 300, turns white and the rest of this rectangle black.
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 300, 200, 600, 500);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, Stock(GRAY_BRUSH));
    Rectangle(dc, 700, 100, 764, 164);
    // The outermost dots would be lost or displaced if the page were shifted, scaled or cropped on
    // its way to the PDF.
    for (const POINT p : {POINT{0, 0}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}}) {
        SetPixel(dc, p.x, p.y, RGB(0, 0, 0));
    }
}

// An ellipse inverting a rectangle where they overlap, a dotted line, text.
void SecondPage(HDC dc) {
    SelectObject(dc, Stock(NULL_PEN));
    SelectObject(dc, Stock(BLACK_BRUSH));
    Rectangle(dc, 200, 200, 1000, 600);
    // This mode stores NOT (pen XOR destination). With a black brush the XOR changes nothing, so
    // the destination is simply inverted: black becomes white and white becomes black.
    SetROP2(dc, R2_NOTXORPEN);
    Ellipse(dc, 600, 400, 1400, 1000);
    SetROP2(dc, R2_COPYPEN);
    const HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    const HGDIOBJ old = SelectObject(dc, dotted);
    MoveTo(dc, 100, 1200);
    LineTo(dc, 2000, 1300);
    // The old pen goes back in before the dotted one is deleted, since a GDI object should not be
    // deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(dotted);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 300, 1500, "Quillmar prints", 15);
}

bool IsBlack(const harness::Image& page, int x, int y) {
    return (page.at(x, y) & 0xFFFFFFu) == 0;
}

// The abort procedure's view of the job.
struct AbortProbe {
    // Counts from zero and is compared before it grows, so stopAt = 0 acts on the first call and
    // -1 on none.
    int calls = 0;
    HDC seen;
    int stopAt = -1;  // the call that answers stop
    bool abortDoc = false;
    bool deleteDc = false;
};
// Global because the abort procedure is a plain function that receives just the surface and a
// code. SetUp resets it, and a test that loops over several jobs must do so itself.
AbortProbe probe;

// Stops the job in one of three ways at call number stopAt. With abortDoc or deleteDc it still
// answers TRUE, so any effect on the job comes from the escape or the deletion and not from the
// answer. abortDoc is tested first.
BOOL ProbeAbortProc(HDC hdc, int code) {
    EXPECT_EQ(code, 0);
    probe.seen = hdc;
    const int call = probe.calls++;
    if (call == probe.stopAt) {
        if (probe.abortDoc) {
            Escape(hdc, ABORTDOC, 0, nullptr, nullptr);
            return TRUE;
        }
        if (probe.deleteDc) {
            DeleteDC(hdc);
            return TRUE;
        }
        return FALSE;
    }
    return TRUE;
}

// WM_DEVMODECHANGE as the owner of a setup dialog gets it.
std::vector<std::string> devModeChanges;

LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DEVMODECHANGE) {
        // Copied into a string, so the record does not depend on the sender's buffer after the
        // message has been handled.
        devModeChanges.push_back(reinterpret_cast<const char*>(lParam));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class Printers : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        InstallPrinterDrivers();
        ASSERT_TRUE(dir_.isValid());
        // Clears the globals that ProbeAbortProc and OwnerProc write to, so nothing carries over
        // from an earlier test.
        probe = AbortProbe{};
        devModeChanges.clear();
    }
    // Takes the printer factory away, so CreateDC finds no printer driver after the test until the
    // next SetUp installs the drivers again.
    void TearDown() override {
        platform::detail::SetPrinterFactory(nullptr);
        harness::Stop();
    }

    QString Path(const QString& name) const { return dir_.filePath(name); }
    // CreateDC takes the port as bytes, so the path is converted to the file system's encoding.
    static std::string Port(const QString& path) { return QFile::encodeName(path).toStdString(); }

    // The caller owns the surface: it calls DeleteDC or hands the surface to ExpectMetrics, which
    // does.
    HDC Pdf(const QString& path, const char* device = "PDF") {
        return CreateDC("pdf", device, Port(path).c_str(), nullptr);
    }

    HWND Owner() {
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "PrinterOwner";
        RegisterClass(&wc);
        return CreateWindow("PrinterOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, HWND(),
                            HMENU(), HINSTANCE(), nullptr);
    }

    // A small page makes a quick document: 2 by 1.5 inches at 100 dpi.
    void SmallPaper(const char* device = "PDF") {
        // Queues one scripted answer and uses it up at once through the dialog. The settings are
        // kept for the device, so a surface opened afterwards gets 200 by 150 dots of paper.
        // Fields left unset in the answer do not change the setup.
        harness::PrinterSetupAnswer a;
        a.paperWidth = 2;
        a.paperHeight = 1.5;
        a.dpi = 100;
        harness::AnswerPrinterSetup(a);
        ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", device, "FILE:"));
    }

    // A document of n simple pages.
    int PrintSimple(HDC dc, int pages) {
        // Only the result of ENDDOC is returned, positive for a written file and negative for a
        // failure, while StartDoc and each page are expected to succeed on their own.
        EXPECT_GT(StartDoc(dc), 0);
        for (int i = 0; i < pages; ++i) {
            PrintPage(dc, SimplePage);
        }
        return Escape(dc, ENDDOC, 0, nullptr, nullptr);
    }

    QTemporaryDir dir_;
};

// ---- The drivers by name ---------------------------------------------------

TEST_F(Printers, DriversAreFoundByNameInAnyCaseAndNothingElseIs) {
    const std::string port = Port(Path("x.pdf"));
    struct Case {
        const char* driver;
        const char* device;
        const char* port;
        bool opens;
    };
    // The driver name must match as a whole apart from case, so an added letter, suffix or path is
    // refused. The PDF driver accepts a device name it has not seen before, but it wants a port:
    // "FILE:" opens without naming a file yet, an empty one does not.
    const Case cases[] = {
        {"pdf", "PDF", port.c_str(), true},
        {"PDF", "PDF", port.c_str(), true},
        {"Pdf", "Anything", "FILE:", true},
        {"pdf", "PDF", "", false},  // no file named
        {"cups", "NoSuchQueue", "NoSuchQueue", false},
        {"CUPS", "", "", false},
        {"", "PDF", port.c_str(), false},
        {"pdfx", "PDF", port.c_str(), false},
        {"pdf.drv", "PDF", port.c_str(), false},
        {"./pdf", "PDF", port.c_str(), false},
        {"/usr/lib/x86_64-linux-gnu/libc.so.6", "PDF", port.c_str(), false},
        {"HPPCL", "HP LaserJet", "LPT1:", false},
    };
    for (const Case& c : cases) {
        const HDC dc = CreateDC(c.driver, c.device, c.port, nullptr);
        EXPECT_EQ(static_cast<bool>(dc), c.opens) << c.driver << "," << c.device << "," << c.port;
        if (dc) {
            DeleteDC(dc);
        }
    }
    EXPECT_TRUE(Entries(dir_.path()).isEmpty()) << "opening a printer writes nothing";
    // With the factory gone, the same three names that opened above no longer do.
    platform::detail::SetPrinterFactory(nullptr);
    EXPECT_FALSE(CreateDC("pdf", "PDF", port.c_str(), nullptr)) << "only once installed";
}

TEST_F(Printers, WithoutQueuesTheDefaultIsThePdfDriverAskingForItsFile) {
    EXPECT_TRUE(SystemPrintQueues().empty());
    // The entry is built as device, driver, port. The empty queue list above follows from
    // CUPS_SERVER naming a socket that does not exist.
    EXPECT_EQ(DefaultPrinterEntry(), "PDF,pdf,FILE:");
    EXPECT_FALSE(CreateDC("cups", "NoSuchQueue", "NoSuchQueue", nullptr));
    EXPECT_FALSE(PrinterSetupDialog(HWND(), "cups", "NoSuchQueue", "NoSuchQueue"));
    EXPECT_FALSE(PrinterSetupDialog(HWND(), "HPPCL", "HP LaserJet", "LPT1:"));
    // The calls above fail before the dialog is counted, so an unknown printer never reaches the
    // user.
    EXPECT_EQ(harness::PrinterSetupDialogs(), 0) << "no dialog for a printer that is not there";
}

// ---- Metrics and setup -----------------------------------------------------

struct Metrics {
    int dpiX = 0;
    int dpiY = 0;
    POINT paper;
    int printableWidth = 0;
    int printableHeight = 0;
};

// The paper size comes from an escape and the printable size from the device capabilities. They
// differ by the margins, so both are recorded.
Metrics MetricsOf(HDC dc) {
    Metrics m;
    m.dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    m.dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    EXPECT_GT(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &m.paper), 0);
    m.printableWidth = GetDeviceCaps(dc, HORZRES);
    m.printableHeight = GetDeviceCaps(dc, VERTRES);
    return m;
}

// Deletes the surface at the end, which lets callers pass a freshly created one; they must not use
// it afterwards. A null surface fails the first check and ends just this helper.
void ExpectMetrics(HDC dc, int dpi, POINT paper, int printableWidth, int printableHeight) {
    ASSERT_TRUE(dc);
    const Metrics m = MetricsOf(dc);
    EXPECT_EQ(m.dpiX, dpi);
    EXPECT_EQ(m.dpiY, dpi);
    EXPECT_EQ(m.paper, paper);
    EXPECT_EQ(m.printableWidth, printableWidth);
    EXPECT_EQ(m.printableHeight, printableHeight);
    DeleteDC(dc);
}

TEST_F(Printers, PdfPrintsLetterPaperAt300DotsPerInchInBlackAndWhite) {
    const HDC dc = Pdf(Path("x.pdf"));
    ASSERT_TRUE(dc);
    // One bit in one plane with two colours is how a monochrome device describes itself.
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 2);
    // Letter paper is 8.5 by 11 inches, and 300 times that is 2550 by 3300 dots. With no margins
    // the printable area is the same.
    ExpectMetrics(dc, 300, POINT{2550, 3300}, 2550, 3300);
}

TEST_F(Printers, SetupChangesAreKeptForTheDeviceAndReported) {
    const HWND owner = Owner();
    ASSERT_TRUE(owner);
    // The printer of the Print dialog's examples: 1200 by 1575 printable
    // dots at 150 dots per inch.
    harness::PrinterSetupAnswer a;
    // 8.4 by 10.9 inches at 150 dpi is 1260 by 1635 dots. Two margins of 0.2 inch take 2 * 30 = 60
    // dots from each direction, leaving 1200 by 1575.
    a.paperWidth = 8.4;
    a.paperHeight = 10.9;
    a.marginLeft = a.marginTop = a.marginRight = a.marginBottom = 0.2;
    a.dpi = 150;
    harness::AnswerPrinterSetup(a);
    EXPECT_TRUE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    EXPECT_EQ(harness::PrinterSetupDialogs(), 1);
    // The owner gets one message, and its text is the device name.
    EXPECT_EQ(devModeChanges, std::vector<std::string>{"PDF"});
    ExpectMetrics(Pdf(Path("x.pdf")), 150, POINT{1260, 1635}, 1200, 1575);
    // Another device name of the same driver still has the defaults, so settings belong to the
    // device and not to the driver as a whole.
    ExpectMetrics(Pdf(Path("x.pdf"), "Other"), 300, POINT{2550, 3300}, 2550, 3300);

    // Cancel, no answer at all, and OK without a change: nothing reported.
    harness::PrinterSetupAnswer cancel;
    cancel.ok = false;
    // A resolution that must not be taken over: after the cancelled dialog the metrics below still
    // show 150.
    cancel.dpi = 600;
    harness::AnswerPrinterSetup(cancel);
    // The first call uses the cancelling answer and the second finds none left; both count as
    // cancelled.
    EXPECT_FALSE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    EXPECT_FALSE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    // A default answer says OK but changes nothing, so the dialog returns TRUE without telling the
    // owner.
    harness::AnswerPrinterSetup(harness::PrinterSetupAnswer{});
    EXPECT_TRUE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    EXPECT_EQ(devModeChanges.size(), 1u);
    ExpectMetrics(Pdf(Path("x.pdf")), 150, POINT{1260, 1635}, 1200, 1575);

    // The resolution alone; then the margins alone.
    harness::PrinterSetupAnswer dpi;
    dpi.dpi = 200;
    harness::AnswerPrinterSetup(dpi);
    // The driver name is in capitals here yet changes the same settings. Paper becomes 8.4 * 200 =
    // 1680 by 2180 dots, and the margins, still 0.2 inch, take 2 * 40 dots, leaving 1600 by 2100.
    EXPECT_TRUE(PrinterSetupDialog(owner, "PDF", "PDF", "FILE:"));
    ExpectMetrics(Pdf(Path("x.pdf")), 200, POINT{1680, 2180}, 1600, 2100);
    harness::PrinterSetupAnswer margins;
    margins.marginLeft = 0;
    margins.marginTop = 0.5;
    margins.marginRight = 0.2;
    margins.marginBottom = 0;
    harness::AnswerPrinterSetup(margins);
    EXPECT_TRUE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    // Left and right take 0 + 40 dots from 1680, top and bottom 100 + 0 from 2180. Unequal margins
    // show that opposite sides are added up and not doubled.
    ExpectMetrics(Pdf(Path("x.pdf")), 200, POINT{1680, 2180}, 1640, 2080);
    // One report for the first setup, one for the resolution and one for the margins; the
    // cancelled and unchanged dialogs added none.
    EXPECT_EQ(devModeChanges.size(), 3u);

    // A fresh run knows nothing of it.
    harness::Stop();
    harness::Start();
    ExpectMetrics(Pdf(Path("x.pdf")), 300, POINT{2550, 3300}, 2550, 3300);
}

TEST_F(Printers, PaperIsMeasuredAsItIsDefined) {
    // A4, 210 by 297 mm: 2480.3 by 3507.9 dots at 300 dpi.
    harness::PrinterSetupAnswer a;
    a.paperWidth = 210 / 25.4;
    a.paperHeight = 297 / 25.4;
    a.marginLeft = a.marginTop = a.marginRight = a.marginBottom = 0;
    a.dpi = 300;
    harness::AnswerPrinterSetup(a);
    ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", "PDF", "FILE:"));
    // The dots are rounded to the nearest: 3507.9 gives 3508, where cutting off the fraction would
    // give 3507.
    ExpectMetrics(Pdf(Path("x.pdf")), 300, POINT{2480, 3508}, 2480, 3508);
}

TEST_F(Printers, PaperTooLargeForDeviceUnitsLowersTheResolution) {
    harness::PrinterSetupAnswer a;
    // At 600 dpi this paper would be 60000 dots wide, beyond the 32767 that fit in a signed 16-bit
    // unit. The resolution drops to 327, the whole part of 327.67, for both directions, so the
    // height is 50 * 327 = 16350.
    a.paperWidth = 100;
    a.paperHeight = 50;
    a.marginLeft = a.marginTop = a.marginRight = a.marginBottom = 0;
    a.dpi = 600;
    harness::AnswerPrinterSetup(a);
    ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", "PDF", "FILE:"));
    // 32767 dots over 100 inches.
    ExpectMetrics(Pdf(Path("x.pdf")), 327, POINT{32700, 16350}, 32700, 16350);
}

TEST_F(Printers, AResolutionCanBeSetWithoutTheDialog) {
    struct Case {
        const char* driver;
        const char* device;
        int dpi;
        bool set;
    };
    // Both limits, 36 and 1200, are accepted and their neighbours refused. The order counts: 36 is
    // the last value that is set, and the refused rows after it must leave it alone.
    const Case cases[] = {
        {"pdf", "PDF", 150, true},    {"PDF", "PDF", 1200, true},          {"pdf", "PDF", 36, true},
        {"pdf", "PDF", 35, false},    {"pdf", "PDF", 1201, false},         {"pdf", "PDF", 0, false},
        {"HPPCL", "PDF", 300, false}, {"cups", "NoSuchQueue", 300, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetPrinterResolution(c.driver, c.device, c.dpi), c.set ? TRUE : FALSE)
            << c.driver << " at " << c.dpi;
    }
    // 8.5 * 36 = 306 and 11 * 36 = 396.
    ExpectMetrics(Pdf(Path("x.pdf")), 36, POINT{306, 396}, 306, 396);
    EXPECT_EQ(harness::PrinterSetupDialogs(), 0);
    // A resolution the paper cannot take is refused, not lowered.
    harness::PrinterSetupAnswer a;
    // 100 inches at 300 dpi is 30000 dots, which fits. At 600 it would be 60000 and the call
    // fails, where the dialog would have picked a lower value; 200 gives 20000 and is accepted.
    a.paperWidth = 100;
    a.paperHeight = 50;
    a.dpi = 300;
    harness::AnswerPrinterSetup(a);
    ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", "PDF", "FILE:"));
    EXPECT_FALSE(SetPrinterResolution("pdf", "PDF", 600));
    EXPECT_TRUE(SetPrinterResolution("pdf", "PDF", 200));
    ExpectMetrics(Pdf(Path("x.pdf")), 200, POINT{20000, 10000}, 20000, 10000);
}

// ---- Pages -----------------------------------------------------------------

TEST_F(Printers, PdfPagesAreTheDotsOurLayerDrew) {
    const QString pdf = Path("two.pdf");
    const HDC dc = Pdf(pdf);
    ASSERT_TRUE(dc);
    ASSERT_GT(StartDoc(dc), 0);
    // Set to 3 so that a granted value of 1 has to come from the driver and cannot be the request
    // echoed back.
    int copies = 3;
    int granted = 0;
    EXPECT_GT(Escape(dc, SETCOPYCOUNT, sizeof copies, &copies, &granted), 0);
    EXPECT_EQ(granted, 1) << "a file holds one copy";
    WORD draft = 1;
    EXPECT_GT(Escape(dc, DRAFTMODE, sizeof draft, &draft, nullptr), 0);
    // Drawing has no page to go to until NEXTBAND has been called, so the call must report failure
    // and not be dropped silently.
    EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10)) << "no page before the first band";
    const harness::Image first = PrintPage(dc, FirstPage);
    EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10)) << "no page between pages";
    const harness::Image second = PrintPage(dc, SecondPage);
    // Both pages are complete here, yet the target appears only once ENDDOC has run.
    EXPECT_FALSE(QFile::exists(pdf)) << "nothing is written before the document ends";
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    // What our layer drew: black, inverted to white over black and to black
    // over white, the dither of a grey brush, the corners.
    ASSERT_EQ(first.width, 2550);
    ASSERT_EQ(first.height, 3300);
    // The first point lies in the first rectangle alone and the second in the overlap, where black
    // was inverted to white. The next two lie only in the inverting rectangle, on paper that was
    // white, and the last is outside both.
    EXPECT_TRUE(IsBlack(first, 150, 150));
    EXPECT_FALSE(IsBlack(first, 350, 250));
    EXPECT_TRUE(IsBlack(first, 450, 250));
    EXPECT_TRUE(IsBlack(first, 350, 350));
    EXPECT_FALSE(IsBlack(first, 650, 550));
    // Neighbours to the right and below differ from the first dot, as they do in a dither, while a
    // solid fill would make them equal.
    EXPECT_NE(IsBlack(first, 700, 100), IsBlack(first, 701, 100));
    EXPECT_NE(IsBlack(first, 700, 100), IsBlack(first, 700, 101));
    EXPECT_TRUE(IsBlack(first, 0, 0) && IsBlack(first, 2549, 3299));
    EXPECT_FALSE(IsBlack(first, 1, 1));
    // The ellipse is centred on (1000, 700) with radii 400 and 300. Point (900, 550) is inside it
    // and inside the black rectangle, so it turned white; (1300, 700) is inside the ellipse alone
    // and turned black.
    EXPECT_FALSE(IsBlack(second, 900, 550)) << "the ellipse inverts the rectangle";
    EXPECT_TRUE(IsBlack(second, 1300, 700));

    EXPECT_EQ(PdfInfo(pdf, "Pages"), "2");
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Quillmar - test");
    // rfind with position 0 tests for a prefix, as pdfinfo may add a paper name after the size.
    // 612 by 792 points is 8.5 by 11 inches at 72 points an inch.
    EXPECT_EQ(PdfInfo(pdf, "Page size").rfind("612 x 792 pts", 0), 0u);
    for (int page = 1; page <= 2; ++page) {
        Raster paper;
        // Rendering at the device's own 300 dpi gives one picture dot for one printed dot, so the
        // comparison can ask for no differences at all.
        ASSERT_TRUE(RenderPage(pdf, page, 300, &paper));
        ASSERT_EQ(paper.width, 2550);
        ASSERT_EQ(paper.height, 3300);
        const Mismatch m = Compare(page == 1 ? first : second, 0, 0, paper);
        EXPECT_EQ(m.count, 0) << "page " << page << ", first at (" << m.firstX << ", " << m.firstY
                              << ")";
    }
}

TEST_F(Printers, PdfPagesAreCompactOneBitImages) {
    const QString pdf = Path("two.pdf");
    const HDC dc = Pdf(pdf);
    ASSERT_TRUE(dc);
    ASSERT_GT(StartDoc(dc), 0);
    PrintPage(dc, FirstPage);
    PrintPage(dc, SecondPage);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    // Read as raw bytes so that the size and the image dictionaries can be checked. The limit
    // below, 2550 * 3300 / 8 = 1051875 bytes, is what one page takes at one bit a dot, and the
    // file with its two pages has to stay under it.
    const QByteArray bytes = ReadAll(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF-"));
    // Far below a single page at 8 bits a dot.
    EXPECT_LT(bytes.size(), 2550 * 3300 / 8);
    int images = 0;
    for (qsizetype at = bytes.indexOf("/Subtype /Image"); at >= 0;
         at = bytes.indexOf("/Subtype /Image", at + 1)) {
        // The dictionary is the text between the nearest "<<" before the match and the nearest
        // ">>" after it, which works as long as the image dictionary has no other nested in it.
        const qsizetype open = bytes.lastIndexOf("<<", at);
        const qsizetype close = bytes.indexOf(">>", at);
        ASSERT_TRUE(open >= 0 && close > at);
        const QByteArray dict = bytes.mid(open, close - open);
        EXPECT_TRUE(dict.contains("/BitsPerComponent 1")) << dict.toStdString();
        EXPECT_TRUE(dict.contains("/Width 2550")) << dict.toStdString();
        EXPECT_TRUE(dict.contains("/Height 3300")) << dict.toStdString();
        EXPECT_FALSE(dict.contains("DCTDecode")) << "never lossy";
        ++images;
    }
    EXPECT_EQ(images, 2) << "one image a page";
}

// A grey dither over the whole page inside a black outline: every dot out
// of place shows.
void EdgeToEdge(HDC dc) {
    // No pen is selected, so the outline comes from the black pen a new surface starts with, and
    // the grey brush fills the inside.
    SelectObject(dc, Stock(GRAY_BRUSH));
    Rectangle(dc, 0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
}

TEST_F(Printers, PagesLandDotForDotOnThePaperAtAnyResolution) {
    // A 2 by 1.5 inch paper.
    struct Case {
        int dpi;
        double left, top, right, bottom;  // margins, inches
        QSize paper;                      // dots
        QRect printable;
    };
    // The printable rectangle is left, top, width and height in dots. In the first row 0.25 and
    // 0.1 inch give (25, 10), the width is 200 - 25 - 5 = 170 and the height 150 - 10 - 30 = 110.
    // At 327 dpi the paper is 490.5 dots high, which rounds to 491.
    const Case cases[] = {
        {100, 0.25, 0.1, 0.05, 0.3, {200, 150}, {25, 10, 170, 110}},
        {72, 0.25, 0.5, 0, 0, {144, 108}, {18, 36, 126, 72}},
        {300, 0, 0, 0, 0, {600, 450}, {0, 0, 600, 450}},
        {327, 0, 0, 0, 0, {654, 491}, {0, 0, 654, 491}},
        {600, 0.1, 0.2, 0.3, 0.4, {1200, 900}, {60, 120, 960, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi");
        harness::PrinterSetupAnswer a;
        a.paperWidth = 2;
        a.paperHeight = 1.5;
        a.marginLeft = c.left;
        a.marginTop = c.top;
        a.marginRight = c.right;
        a.marginBottom = c.bottom;
        a.dpi = c.dpi;
        harness::AnswerPrinterSetup(a);
        ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", "PDF", "FILE:"));
        // A file name for each resolution, so a picture from an earlier case cannot be mistaken
        // for this one.
        const QString pdf = Path(QStringLiteral("at%1.pdf").arg(c.dpi));
        const HDC dc = Pdf(pdf);
        ASSERT_TRUE(dc);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), c.printable.width());
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), c.printable.height());
        ASSERT_GT(StartDoc(dc), 0);
        const harness::Image page = PrintPage(dc, EdgeToEdge);
        ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
        DeleteDC(dc);
        Raster paper;
        ASSERT_TRUE(RenderPage(pdf, 1, c.dpi, &paper));
        ASSERT_EQ(paper.width, c.paper.width());
        ASSERT_EQ(paper.height, c.paper.height());
        const QPoint first = c.printable.topLeft();
        // QRect's bottomRight is the last dot inside the rectangle: for the first case (25 + 170 -
        // 1, 10 + 110 - 1) = (194, 119). The black outline must reach exactly that far.
        const QPoint last = c.printable.bottomRight();
        EXPECT_TRUE(paper.Black(first.x(), first.y()) && paper.Black(last.x(), last.y()));
        // The offset puts the page at its margins. As Compare expects white outside the page,
        // stray dots in the margins fail as well.
        const Mismatch m = Compare(page, first.x(), first.y(), paper);
        EXPECT_EQ(m.count, 0) << "first at (" << m.firstX << ", " << m.firstY << ")";
    }
}

TEST_F(Printers, TheAbortProcedureIsAskedBetweenPagesWhileWriting) {
    SmallPaper();
    const HDC dc = Pdf(Path("three.pdf"));
    ASSERT_TRUE(dc);
    ABORTPROC proc = ProbeAbortProc;
    // The escape takes the address of a variable that holds the function pointer, not the function
    // itself, hence the local proc.
    EXPECT_GT(Escape(dc, SETABORTPROC, sizeof proc, &proc, nullptr), 0);
    EXPECT_GT(PrintSimple(dc, 3), 0);
    // A lower bound, so the driver may ask more often than once a page.
    EXPECT_GE(probe.calls, 3);
    EXPECT_EQ(probe.seen, dc);
    DeleteDC(dc);
    EXPECT_EQ(PdfInfo(Path("three.pdf"), "Pages"), "3");
}

// ---- Nothing left behind ---------------------------------------------------

TEST_F(Printers, AnAbortedDocumentLeavesNoFileAndAnOldOneUntouched) {
    // The four ways a document can end early: an explicit abort, the surface deleted without
    // ENDDOC, the abort procedure answering FALSE, and ABORTDOC called from inside that procedure
    // while ENDDOC is running.
    enum class Stop { AbortDoc, DeleteDc, AbortProcSaysStop, AbortDocFromTheLoop };
    for (const Stop stop :
         {Stop::AbortDoc, Stop::DeleteDc, Stop::AbortProcSaysStop, Stop::AbortDocFromTheLoop}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "stop " << static_cast<int>(stop) << ", existing " << existing);
            // A fresh directory for each combination lets the listing at the end be compared
            // exactly.
            QTemporaryDir dir;
            const QString target = dir.filePath(QStringLiteral("out.pdf"));
            const QByteArray old("an earlier file, kept");
            if (existing) {
                WriteFile(target, old);
            }
            SmallPaper();
            const HDC dc = CreateDC("pdf", "PDF", Port(target).c_str(), nullptr);
            ASSERT_TRUE(dc);
            // SetUp runs once for the whole test, so the settings and the call count of the
            // previous round are cleared here.
            probe = AbortProbe{};
            ABORTPROC proc = ProbeAbortProc;
            Escape(dc, SETABORTPROC, sizeof proc, &proc, nullptr);
            ASSERT_GT(StartDoc(dc), 0);
            PrintPage(dc, SimplePage);
            PrintPage(dc, SimplePage);
            switch (stop) {
                case Stop::AbortDoc:
                    EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
                    // The abort has already ended the document, so a later ENDDOC is an error and
                    // does not write the pages after all.
                    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0) << "no document left";
                    DeleteDC(dc);
                    break;
                case Stop::DeleteDc:
                    DeleteDC(dc);
                    break;
                case Stop::AbortProcSaysStop:
                    // Set after the pages are drawn and counted from the first call, so it relies
                    // on the procedure not having been asked before ENDDOC. If it had been,
                    // nothing would stop the job and the check below would fail.
                    probe.stopAt = 0;
                    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
                    DeleteDC(dc);
                    break;
                case Stop::AbortDocFromTheLoop:
                    probe.stopAt = 0;
                    // The procedure answers TRUE here, so ENDDOC has to notice by itself that its
                    // document was aborted during the call.
                    probe.abortDoc = true;
                    EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
                    DeleteDC(dc);
                    break;
            }
            // Either nothing or just the earlier file may remain, so a temporary file left beside
            // the target fails this too.
            EXPECT_EQ(Entries(dir.path()),
                      existing ? QStringList{QStringLiteral("out.pdf")} : QStringList{});
            if (existing) {
                EXPECT_EQ(ReadAll(target), old);
            }
        }
    }
}

TEST_F(Printers, TheSurfaceDeletedWhileWritingFinishesTheFile) {
    SmallPaper();
    const QString target = Path("out.pdf");
    const HDC dc = Pdf(target);
    ASSERT_TRUE(dc);
    // The surface is deleted at the first question, in the middle of ENDDOC. The job must not
    // depend on it from there on: the call still succeeds and both pages are in the file.
    probe.stopAt = 0;
    probe.deleteDc = true;
    ABORTPROC proc = ProbeAbortProc;
    Escape(dc, SETABORTPROC, sizeof proc, &proc, nullptr);
    EXPECT_GT(PrintSimple(dc, 2), 0);
    // A capability of a handle that no longer exists reads as 0. The test has no DeleteDC of its
    // own because the abort procedure has already made that call.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 0) << "the surface is gone";
    EXPECT_EQ(PdfInfo(target, "Pages"), "2");
}

TEST_F(Printers, AnOldFileIsReplacedOnlyByAWholeNewOne) {
    SmallPaper();
    const QString target = Path("out.pdf");
    WriteFile(target, "an earlier file");
    // Read and write for the owner and read for the group. The new file must end up with the same
    // permissions, although its content is replaced as a whole.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const HDC dc = Pdf(target);
    ASSERT_TRUE(dc);
    EXPECT_GT(PrintSimple(dc, 1), 0);
    DeleteDC(dc);
    EXPECT_TRUE(ReadAll(target).startsWith("%PDF-"));
    EXPECT_EQ(PdfInfo(target, "Pages"), "1");
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("out.pdf")});
    // The mask keeps just the bits under test, since Qt also reports what the current user may do.
    // ReadOther is included to show that it has not been added.
    EXPECT_EQ(QFileInfo(target).permissions() &
                  (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
}

TEST_F(Printers, AnUnwritableTargetFailsAndLeavesNothing) {
    WriteFile(Path("plain.txt"), "a file, not a directory");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("adir")));
    const QStringList before = Entries(dir_.path());
    // A missing directory, or a plain file in the place of one, shows up only when the document is
    // written, after its page has been drawn. A target that is itself a directory is refused at
    // the first band.
    const struct {
        const char* name;
        bool pageRefused;  // known at once: no page is drawn for it
    } cases[] = {{"missing/out.pdf", false}, {"plain.txt/out.pdf", false}, {"adir", true}};
    for (const auto& c : cases) {
        const char* name = c.name;
        SCOPED_TRACE(name);
        SmallPaper();
        const HDC dc = Pdf(Path(QString::fromLatin1(name)));
        ASSERT_TRUE(dc);
        if (c.pageRefused) {
            // Starting the document still succeeds; the failure is reported by the band, and the
            // job then has to be aborted, which works.
            EXPECT_GT(StartDoc(dc), 0);
            int result = 0;
            Band(dc, &result);
            EXPECT_LT(result, 0);
            EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
        } else {
            EXPECT_LT(PrintSimple(dc, 1), 0);
        }
        DeleteDC(dc);
        // The listing is compared with the one taken before the loop, so neither a partial file
        // nor a newly made "missing" directory may be there.
        EXPECT_EQ(Entries(dir_.path()), before);
        EXPECT_TRUE(Entries(Path(QStringLiteral("adir"))).isEmpty());
        EXPECT_EQ(ReadAll(Path(QStringLiteral("plain.txt"))), "a file, not a directory");
    }
}

TEST_F(Printers, APageThatCannotBeMadeFailsItsBand) {
    harness::PrinterSetupAnswer a;
    // 200 inches at 150 dpi is 30000 dots each way. That is below 32767, so the resolution is not
    // lowered, but the page would have 900 million dots, and the band must report that it cannot
    // be had.
    a.paperWidth = 200;
    a.paperHeight = 200;
    a.marginLeft = a.marginTop = a.marginRight = a.marginBottom = 0;
    a.dpi = 150;
    harness::AnswerPrinterSetup(a);
    ASSERT_TRUE(PrinterSetupDialog(HWND(), "pdf", "PDF", "FILE:"));
    const HDC dc = Pdf(Path("huge.pdf"));
    ASSERT_TRUE(dc);
    ASSERT_GT(StartDoc(dc), 0);
    int result = 0;
    Band(dc, &result);
    EXPECT_LT(result, 0);
    // The failed band left no page behind, so drawing fails just as it does before a first band.
    EXPECT_FALSE(Rectangle(dc, 0, 0, 10, 10));
    Escape(dc, ABORTDOC, 0, nullptr, nullptr);
    DeleteDC(dc);
    EXPECT_TRUE(Entries(dir_.path()).isEmpty());
}

// A pipe or a directory is never replaced, whether it is there when the
// document starts (no page is drawn) or appears before it ends.
TEST_F(Printers, OnlyARegularFileIsReplaced) {
    enum class Node { Fifo, LinkToFifo, Directory };
    for (const Node node : {Node::Fifo, Node::LinkToFifo, Node::Directory}) {
        for (const bool beforeStart : {true, false}) {
            SCOPED_TRACE(testing::Message() << "node " << static_cast<int>(node)
                                            << (beforeStart ? ", there at the start" : ", later"));
            QTemporaryDir dir;
            const std::string target = Port(dir.filePath(QStringLiteral("out.pdf")));
            const std::string fifo = Port(dir.filePath(QStringLiteral("pipe")));
            // Builds the obstacle at the target path, either before StartDoc or after a page has
            // been drawn. An assertion inside leaves the lambda, not the test; the lstat below
            // still fails if the target was not made.
            const auto make = [&] {
                switch (node) {
                    case Node::Fifo:
                        ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
                        break;
                    case Node::LinkToFifo:
                        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
                        // The target is a link to the pipe. It must neither be replaced nor
                        // followed and written through.
                        ASSERT_EQ(symlink(fifo.c_str(), target.c_str()), 0);
                        break;
                    case Node::Directory:
                        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out.pdf")));
                        break;
                }
            };
            SmallPaper();
            const HDC dc = CreateDC("pdf", "PDF", target.c_str(), nullptr);
            ASSERT_TRUE(dc);
            if (beforeStart) {
                make();
                ASSERT_GT(StartDoc(dc), 0) << "the job reports the failure";
                int result = 0;
                Band(dc, &result);
                EXPECT_LT(result, 0) << "no page for a target that takes none";
                // As the job does after a failed band.
                EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
            } else {
                // The path is still free here, so the page is accepted. The obstacle appears
                // afterwards and has to be noticed by ENDDOC, just before the file would take its
                // place.
                ASSERT_GT(StartDoc(dc), 0);
                PrintPage(dc, SimplePage);
                make();
                EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
            }
            DeleteDC(dc);
            struct stat st;
            // lstat does not follow links, so a link that had been replaced by a regular file
            // would be seen.
            ASSERT_EQ(lstat(target.c_str(), &st), 0);
            switch (node) {
                case Node::Fifo:
                    EXPECT_TRUE(S_ISFIFO(st.st_mode));
                    break;
                case Node::LinkToFifo:
                    EXPECT_TRUE(S_ISLNK(st.st_mode));
                    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
                    EXPECT_TRUE(S_ISFIFO(st.st_mode));
                    break;
                case Node::Directory:
                    EXPECT_TRUE(S_ISDIR(st.st_mode));
                    EXPECT_TRUE(Entries(dir.filePath(QStringLiteral("out.pdf"))).isEmpty());
                    break;
            }
            // Counts with the standard iterator because Entries does not ask Qt for system files
            // and would leave out pipes. The link case has two entries, the link and its pipe; the
            // others have one.
            const std::filesystem::directory_iterator all(Port(dir.path()));
            EXPECT_EQ(std::distance(begin(all), end(all)), node == Node::LinkToFifo ? 2 : 1)
                << "nothing left beside it";
        }
    }
}

// The document's name is the program's, in UTF-8.
TEST_F(Printers, TheTitleIsTheDocumentNameInUtf8) {
    SmallPaper();
    const QString target = Path("title.pdf");
    const HDC dc = Pdf(target);
    ASSERT_TRUE(dc);
    // The literal is split after \x9F because a hex escape takes as many hex digits as follow, and
    // the "e" would become part of it.
    ASSERT_GT(StartDoc(dc,
                       "Quillmar - Gr\xC3\xBC\xC3\x9F"
                       "e.qmd"),
              0);
    PrintPage(dc, SimplePage);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    EXPECT_EQ(PdfInfo(target, "Title"),
              "Quillmar - Gr\xC3\xBC\xC3\x9F"
              "e.qmd");
}

// ---- Ports -----------------------------------------------------------------

TEST_F(Printers, APortIsAFileNameAndNothingElse) {
    // Remembers the working directory when it is created and restores it when the test is left,
    // also through a failed assertion. It is destroyed before the fixture's directory is removed.
    struct Current {
        QString before = QDir::currentPath();
        ~Current() { QDir::setCurrent(before); }
    } current;
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    WriteFile(Path("x.pdf"), "keep");
    // Names with spaces, a leading dash and characters that a shell would act on. They are
    // relative, so they land in the directory made current above, and the first would delete x.pdf
    // if a shell ever ran it.
    const char* ports[] = {
        "out; rm -rf x.pdf", "$(touch y)", "`touch z`",        "a|b&c>d",
        "-rf.pdf",           "*.pdf",      "name with spaces",
    };
    for (const char* port : ports) {
        SCOPED_TRACE(port);
        SmallPaper();
        const HDC dc = CreateDC("pdf", "PDF", port, nullptr);
        ASSERT_TRUE(dc);
        EXPECT_GT(PrintSimple(dc, 1), 0);
        DeleteDC(dc);
        // The file must exist under the literal port name, so "*.pdf" is a name here and not a
        // pattern.
        EXPECT_TRUE(ReadAll(Path(QString::fromLatin1(port))).startsWith("%PDF-"));
    }
    EXPECT_EQ(ReadAll(Path("x.pdf")), "keep");
    // Names that parts of the ports would produce if they were run or split: "$(touch y)" would
    // make y, and "a|b&c>d" would make d.
    for (const char* made : {"y", "z", "d", "c", "b"}) {
        EXPECT_FALSE(QFile::exists(Path(QString::fromLatin1(made)))) << made;
    }
    // One file for each of the seven ports plus x.pdf, eight in all.
    EXPECT_EQ(Entries(dir_.path()).size(), static_cast<qsizetype>(std::size(ports)) + 1);
}

TEST_F(Printers, PortFileAsksForTheFile) {
    SmallPaper();
    const QString chosen = Path("chosen.pdf");
    // Good for one question; the later documents need an answer of their own.
    harness::AnswerPrintFile(Port(chosen));
    HDC dc = CreateDC("pdf", "PDF", "FILE:", nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(harness::PrintFileQuestions(), 0) << "asked only when the document starts";
    EXPECT_GT(PrintSimple(dc, 1), 0);
    EXPECT_EQ(harness::PrintFileQuestions(), 1);
    EXPECT_EQ(PdfInfo(chosen, "Pages"), "1");
    DeleteDC(dc);

    // Cancelled, by an empty answer and by none: no document, no file.
    harness::AnswerPrintFile("");
    // The first round uses the empty answer and the second, with the port in small letters, finds
    // none. Both count as cancelled, and the band and ENDDOC then fail because no document was
    // started.
    for (const char* port : {"FILE:", "file:"}) {
        dc = CreateDC("pdf", "PDF", port, nullptr);
        ASSERT_TRUE(dc);
        EXPECT_LT(StartDoc(dc), 0);
        int result = 0;
        Band(dc, &result);
        EXPECT_LT(result, 0);
        EXPECT_LT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
        DeleteDC(dc);
    }
    // One question for the printed document and one for each cancelled one, so a question without
    // an answer is counted too.
    EXPECT_EQ(harness::PrintFileQuestions(), 3);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("chosen.pdf")});
}

// ---- The real dialogs ------------------------------------------------------

// Outside test mode the drivers ask with Qt's own dialogs, run in our loop;
// the user's part is played from the event loop once a dialog is up.
class RealDialogs : public Printers {
  protected:
    // The base class starts the harness and installs the drivers, then stopping the harness
    // switches to the real dialogs. The drivers have to stay installed through that.
    void SetUp() override {
        Printers::SetUp();
        harness::Stop();
    }

    template <typename Dialog>
    static void WhenShown(std::function<void(Dialog*)> user) {
        // Must be queued before the call that opens the dialog, since that call blocks and the
        // timer fires inside the dialog's loop. Callbacks may capture the test's locals by
        // reference because the test is still waiting in that call when they run.
        QTimer::singleShot(0, [user] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<Dialog*>(w); d != nullptr && d->isVisible()) {
                    user(d);
                    return;
                }
            }
            ADD_FAILURE() << "no dialog";
            PostQuitMessage(0);  // ends the dialog's loop
        });
    }
};

TEST_F(RealDialogs, PageSetupWithTheResolutionBelowIt) {
    const HWND owner = Owner();
    ASSERT_TRUE(owner);
    std::vector<std::string> offered;
    WhenShown<QPageSetupDialog>([&](QPageSetupDialog* d) {
        QComboBox* dpi = nullptr;
        for (QComboBox* box : d->findChildren<QComboBox*>()) {
            // The dialog may hold several combo boxes, so the one for the resolution is recognized
            // by its "300 dpi" entry.
            if (box->findText(QStringLiteral("300 dpi")) >= 0) {
                dpi = box;
            }
        }
        ASSERT_NE(dpi, nullptr);
        EXPECT_EQ(dpi->currentText(), QStringLiteral("300 dpi"));
        for (int i = 0; i < dpi->count(); ++i) {
            offered.push_back(dpi->itemText(i).toStdString());
        }
        dpi->setCurrentIndex(dpi->findText(QStringLiteral("150 dpi")));
        d->accept();
    });
    EXPECT_TRUE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(devModeChanges, std::vector<std::string>{"PDF"});
    // The owner must be usable again once the dialog has closed.
    EXPECT_TRUE(IsWindowEnabled(owner));
    // Letter paper again, now at the chosen resolution: 8.5 * 150 = 1275 and 11 * 150 = 1650.
    ExpectMetrics(Pdf(Path("x.pdf")), 150, POINT{1275, 1650}, 1275, 1650);

    // Rejecting the dialog returns FALSE, reports nothing to the owner and leaves the 150 dpi from
    // before in force.
    WhenShown<QPageSetupDialog>([](QPageSetupDialog* d) { d->reject(); });
    EXPECT_FALSE(PrinterSetupDialog(owner, "pdf", "PDF", "FILE:"));
    EXPECT_EQ(devModeChanges.size(), 1u);
    ExpectMetrics(Pdf(Path("x.pdf")), 150, POINT{1275, 1650}, 1275, 1650);
}

TEST_F(RealDialogs, PortFileAsksWithASaveDialog) {
    const QString chosen = Path("chosen.pdf");
    // Set without a dialog, so no callback is needed for it. At 72 dpi a letter page is just 612
    // by 792 dots, which keeps the document small.
    ASSERT_TRUE(SetPrinterResolution("pdf", "PDF", 72));
    WhenShown<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        d->selectFile(chosen);
        // accept is protected in QFileDialog, so it is called by name through Qt's meta object
        // system.
        QMetaObject::invokeMethod(d, "accept");
    });
    HDC dc = CreateDC("pdf", "PDF", "FILE:", nullptr);
    ASSERT_TRUE(dc);
    EXPECT_GT(PrintSimple(dc, 1), 0);
    DeleteDC(dc);
    EXPECT_EQ(PdfInfo(chosen, "Pages"), "1");

    WhenShown<QFileDialog>([](QFileDialog* d) { d->reject(); });
    dc = CreateDC("pdf", "PDF", "FILE:", nullptr);
    ASSERT_TRUE(dc);
    // Rejecting the save dialog makes StartDoc fail, and the listing below shows that no second
    // file was made.
    EXPECT_LT(StartDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(Entries(dir_.path()), QStringList{QStringLiteral("chosen.pdf")});
}

// ---- Fonts -----------------------------------------------------------------

struct Faces {
    // The two lists run in parallel: types[i] belongs to names[i].
    std::vector<std::string> names;
    std::vector<int> types;
};

int CollectFace(const LOGFONT* lf, const TEXTMETRIC*, int type, void* data) {
    auto* faces = static_cast<Faces*>(data);
    faces->names.emplace_back(lf->lfFaceName);
    faces->types.push_back(type);
    // A nonzero answer asks for the next face; 0 would end the enumeration early.
    return 1;
}

bool Lists(const Faces& faces, const std::string& name) {
    return std::find(faces.names.begin(), faces.names.end(), name) != faces.names.end();
}

TEST_F(Printers, PdfOffersTheInstalledScalableFaces) {
    const HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_TRUE(screen);
    Faces onScreen;
    EnumFonts(screen, nullptr, CollectFace, &onScreen);
    // A precondition: if the raster face were missing from the screen, its absence from the
    // printer's list below would prove nothing.
    ASSERT_TRUE(Lists(onScreen, kPixelface)) << "the raster face is installed";

    const HDC dc = Pdf(Path("x.pdf"));
    ASSERT_TRUE(dc);
    Faces faces;
    EnumFonts(dc, nullptr, CollectFace, &faces);
    EXPECT_FALSE(Lists(faces, kPixelface));
    for (std::size_t i = 0; i < faces.names.size(); ++i) {
        EXPECT_EQ(faces.types[i], 0) << faces.names[i] << ": scalable, not a device font";
    }
    for (const QString& family : QFontDatabase::families()) {
        // Qt adds a foundry in brackets, as in "Name [Foundry]", when a family name is ambiguous.
        // Without a bracket indexOf gives -1, and left(-1) returns the whole name.
        const QString name = family.left(family.indexOf(QLatin1String(" [")));
        // Faces that are not scalable, that Qt marks as private, or whose names do not fit in
        // LF_FACESIZE with the terminating zero are not expected in the list.
        if (QFontDatabase::isScalable(family) && !QFontDatabase::isPrivateFamily(family) &&
            name.toLatin1().size() < LF_FACESIZE) {
            EXPECT_TRUE(Lists(faces, name.toStdString())) << name.toStdString();
        }
    }
    EXPECT_TRUE(Lists(faces, "Helv"));

    Faces sizes;
    // EnumFonts returns the callback's last answer, so 0 here agrees with the callback never
    // having been called.
    EXPECT_EQ(EnumFonts(dc, kPixelface, CollectFace, &sizes), 0);
    EXPECT_TRUE(sizes.names.empty()) << "a raster face has no sizes on the printer";
    EnumFonts(dc, "Helv", CollectFace, &sizes);
    // sizes was still empty before this call, so the 14 entries come from "Helv" alone.
    EXPECT_EQ(sizes.names.size(), 14u);
    DeleteDC(dc);
    DeleteDC(screen);
}

}  // namespace
