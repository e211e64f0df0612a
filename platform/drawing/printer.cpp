// The built-in printer drivers: the factory CreateDC asks, the pages our
// drawing layer paints for them, and their setup dialog.
//
// A page is one band: the first NEXTBAND of a page hands out the whole
// printable area over a white page, the next one an empty band and ends the
// page. A finished page is kept as compressed 1-bit rows until ENDDOC, when
// the driver sends all pages at once; ABORTDOC drops them, so an aborted
// document never reaches a file or a queue.
#include "platform/drawing/printer.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include <zlib.h>

#include "platform/drawing/internal/printer_internal.h"
#include "platform/drawing/internal/raster_internal.h"
#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

namespace platform::detail {

namespace {

// Pages beyond this many dots are refused: the page is drawn as 32-bit
// pixels before it becomes 1-bit.
constexpr std::int64_t kMaxPageDots = std::int64_t{1} << 28;
// Device units are 16-bit words in the program.
constexpr int kMaxPaperDots = 32767;
// The resolutions a driver may be given.
constexpr int kMinDpi = 36;
constexpr int kMaxDpi = 1200;

// One process-wide record: the setups the user chose, keyed by KeyOf, and the scripted answers for
// the dialogs, which are taken from the front in the order they were pushed. ResetPrinterState
// replaces all of it at once.
struct PrinterState {
    std::map<std::string, PrinterSetup> kept;
    std::deque<std::string> outputFiles;
    int outputQuestions = 0;
    std::deque<ScriptedSetup> setups;
    int setupDialogs = 0;
};

// The state is built on the first call, so code running during static initialisation can use it
// too.
PrinterState& P() {
    static PrinterState state;
    return state;
}

// Folds only A to Z, whatever the locale, so the bytes of UTF-8 characters pass through unchanged.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

enum class Driver { None, Pdf, Queue };

// A null name counts as an empty one and gives None. Case does not matter: "PDF" and "pdf" are the
// same driver.
Driver DriverOf(const char* name) {
    const std::string lower = Lower(name != nullptr ? name : "");
    if (lower == "pdf") {
        return Driver::Pdf;
    }
    if (lower == "cups") {
        return Driver::Queue;
    }
    return Driver::None;
}

// The newline keeps the driver and device parts apart. Any driver but Pdf gets the "cups" prefix,
// None included, so callers have to refuse None themselves. The device name is matched with its
// case.
std::string KeyOf(Driver driver, const std::string& device) {
    return (driver == Driver::Pdf ? "pdf\n" : "cups\n") + device;
}

// Rounds to the nearest dot: A4's 210 mm are 8.2677 inches, which at 300 dpi make 2480.3 and so
// 2480 dots.
int Dots(double inches, int dpi) {
    return static_cast<int>(std::lround(inches * dpi));
}

// Inches per unit, exactly; 0 where Qt's own conversion serves.
double InchesPer(QPageLayout::Unit unit) {
    switch (unit) {
        case QPageLayout::Millimeter:
            return 1 / 25.4;
        case QPageLayout::Point:
            return 1 / 72.0;
        case QPageLayout::Inch:
            return 1;
        case QPageLayout::Pica:
            return 1 / 6.0;
        default:
            return 0;
    }
}

// The paper as it is defined, in inches: Qt's conversions between units
// round to two decimals, which is a dot or two on a page.
QSizeF PaperInches(const QPageLayout& layout) {
    const QPageSize size = layout.pageSize();
    // The cast relies on QPageSize and QPageLayout numbering their units alike.
    const double per = InchesPer(static_cast<QPageLayout::Unit>(size.definitionUnits()));
    QSizeF inches = per > 0 ? size.definitionSize() * per : size.size(QPageSize::Inch);
    // A definition size knows nothing of orientation, so landscape has to swap the sides here.
    if (layout.orientation() == QPageLayout::Landscape) {
        inches.transpose();
    }
    return inches;
}

// Unlike the paper size, the margins are used as the layout gives them, with no swap for
// landscape.
QMarginsF MarginInches(const QPageLayout& layout) {
    const double per = InchesPer(layout.units());
    return per > 0 ? layout.margins() * per : layout.margins(QPageLayout::Inch);
}

}  // namespace

// Works in dots from the paper's top left corner, rounding each margin by itself. Letter at 300
// dpi with half-inch margins gives a paper of 2550 by 3300 and a printable area of 2250 by 3000 at
// (150, 150). Margins wider than the paper give an empty area, not a negative one, and UsableSetup
// refuses that.
PageGeometry GeometryOf(const PrinterSetup& setup) {
    const QSizeF paper = PaperInches(setup.layout);
    const QMarginsF m = MarginInches(setup.layout);
    const int dpi = setup.dpi;
    PageGeometry g;
    g.paper = QSize(Dots(paper.width(), dpi), Dots(paper.height(), dpi));
    const int left = Dots(m.left(), dpi);
    const int top = Dots(m.top(), dpi);
    g.printable = QRect(left, top, std::max(0, g.paper.width() - left - Dots(m.right(), dpi)),
                        std::max(0, g.paper.height() - top - Dots(m.bottom(), dpi)));
    return g;
}

// Reports only a setup that was stored earlier and never falls back on a default as CurrentSetup
// does. When it returns false, *out is left alone.
bool KeptSetup(const std::string& driver, const std::string& device, PrinterSetup* out) {
    const Driver d = DriverOf(driver.c_str());
    const auto it = P().kept.find(KeyOf(d, device));
    if (d == Driver::None || it == P().kept.end()) {
        return false;
    }
    *out = it->second;
    return true;
}

// Undoes the packing at the end of NextBand, so row size and bit meaning must stay the same in
// both. A null image means that memory ran out or the data did not unpack to exactly one page.
QImage UnpackPage(const StoredPage& page) {
    QImage image(page.size, QImage::Format_Mono);
    if (image.isNull()) {
        return image;
    }
    // Index 1 is white because NextBand sets a bit for each white dot.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const std::size_t row = (static_cast<std::size_t>(page.size.width()) + 7) / 8;
    std::vector<Bytef> bits(row * static_cast<std::size_t>(page.size.height()));
    uLongf length = static_cast<uLongf>(bits.size());
    // uncompress replaces length with the number of bytes it wrote, so data that unpacks cleanly
    // but comes out short is caught by the second test.
    if (uncompress(bits.data(), &length, reinterpret_cast<const Bytef*>(page.rows.constData()),
                   static_cast<uLong>(page.rows.size())) != Z_OK ||
        length != bits.size()) {
        return QImage();
    }
    // Rows are copied one at a time because QImage pads its scan lines to four bytes: a page 2481
    // dots wide has 311 bytes a row here, but 312 in the image.
    for (int y = 0; y < page.size.height(); ++y) {
        std::memcpy(image.scanLine(y), bits.data() + row * static_cast<std::size_t>(y), row);
    }
    return image;
}

// ---- Pages -----------------------------------------------------------------

RasterPrinter::RasterPrinter(const PrinterSetup& setup)
    : setup_(setup), geometry_(GeometryOf(setup)) {}

// Null between pages. The pointer is to a member whose pixels are dropped when the page ends, so
// it should be asked for again on each page.
QImage* RasterPrinter::Page() {
    return inPage_ ? &page_ : nullptr;
}

// The sizes are those of the printable area; the whole paper is reported by GETPHYSPAGESIZE.
// Indexes not listed answer 0.
int RasterPrinter::DeviceCaps(int index) {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return setup_.dpi;
        case HORZRES:
            return geometry_.printable.width();
        case VERTRES:
            return geometry_.printable.height();
        case BITSPIXEL:
        case PLANES:
            return 1;
        case NUMCOLORS:
            return 2;
        default:
            return 0;
    }
}

// Carries the document protocol: STARTDOC, then two NEXTBAND calls for each page, then ENDDOC or
// ABORTDOC. Success is positive, errors are negative SP_ codes, and 0 means the escape is not
// supported.
int RasterPrinter::Escape(int escape, int inCount, const void* in, void* out) {
    if (ending_ && escape != ABORTDOC) {
        return SP_ERROR;  // from the program's loop while the pages go out
    }
    switch (escape) {
        case SETABORTPROC:
            // The argument points to a variable holding the procedure, it is not the procedure
            // itself. Null removes the one set before.
            abortProc_ = in != nullptr ? *static_cast<const ABORTPROC*>(in) : nullptr;
            return 1;
        case STARTDOC: {
            if (docOpen_) {
                return SP_ERROR;
            }
            std::string name;
            if (in != nullptr && inCount > 0) {
                const char* text = static_cast<const char*>(in);
                // The name ends at the first zero byte, at inCount or at 4096 bytes, whichever
                // comes first, so it need not be terminated.
                name.assign(text, strnlen(text, static_cast<std::size_t>(std::min(inCount, 4096))));
            }
            // The program's file names are UTF-8.
            docName_ = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
            const int started = BeginDocument(docName_);
            // A refusal leaves no document open. A negative code reaches the program unchanged,
            // while 0 is turned into SP_ERROR so that it does not read as an unsupported escape.
            if (started <= 0) {
                return started < 0 ? started : SP_ERROR;
            }
            docOpen_ = true;
            pages_.clear();
            return 1;
        }
        case NEXTBAND:
            return NextBand(static_cast<RECT*>(out));
        case ENDDOC:
            return EndDocument();
        case ABORTDOC:
            // The pages are already with FinishDocument, so the request is only noted. KeepGoing
            // reports it, and EndDocument clears up once the sending returns.
            if (ending_) {
                abortAsked_ = true;
                return 1;
            }
            if (!docOpen_) {
                return SP_ERROR;
            }
            Abandon();
            return 1;
        case SETCOPYCOUNT: {
            const int asked = in != nullptr ? *static_cast<const int*>(in) : 1;
            // A missing or smaller count is raised to 1. GrantCopies may settle on another number,
            // and that one is kept and handed back.
            copies_ = GrantCopies(std::max(1, asked));
            if (out != nullptr) {
                *static_cast<int*>(out) = copies_;
            }
            return 1;
        }
        case DRAFTMODE:
            // Every page is drawn at the full resolution; draft changes nothing.
            return 1;
        case GETPHYSPAGESIZE:
            if (out != nullptr) {
                *static_cast<POINT*>(out) =
                    POINT{geometry_.paper.width(), geometry_.paper.height()};
            }
            return 1;
        default:
            return 0;
    }
}

// Calls alternate, with inPage_ telling which half is due: the first prepares a white page and
// returns its full rectangle, the second packs the drawing into pages_ and returns an empty
// rectangle.
int RasterPrinter::NextBand(RECT* band) {
    if (!docOpen_ || band == nullptr) {
        return SP_ERROR;
    }
    const QSize size = geometry_.printable.size();
    if (!inPage_) {
        const int allowed = BeginPage();
        if (allowed <= 0) {
            return allowed < 0 ? allowed : SP_ERROR;
        }
        // Sides within 16 bits are not enough: 32767 by 32767 is about 1.07 billion dots, four
        // times the limit. The product is taken in 64 bits.
        if (size.isEmpty() ||
            static_cast<std::int64_t>(size.width()) * size.height() > kMaxPageDots) {
            return SP_ERROR;
        }
        // Pages are black and white: a byte a dot is a quarter of the
        // drawing's memory traffic.
        page_ = QImage(size, QImage::Format_Grayscale8);
        if (page_.isNull()) {
            return SP_OUTOFMEMORY;
        }
        page_.fill(0xFF);
        inPage_ = true;
        *band = RECT{0, 0, size.width(), size.height()};
        return 1;
    }
    // The page is done: down to one bit per dot.
    inPage_ = false;
    *band = RECT{};
    const std::size_t row = (static_cast<std::size_t>(size.width()) + 7) / 8;
    // Everything starts as 0, which is black, so the loop only has to set the white dots. Unused
    // bits at the end of a row stay 0.
    std::vector<Bytef> bits(row * static_cast<std::size_t>(size.height()), 0);
    // Drawing that is not grey-aware may have made the page 32 bits.
    const bool grey = page_.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < size.height(); ++y) {
        // Both pointers look at the same row; only the one that fits the page's format is read.
        const auto* src = reinterpret_cast<const std::uint32_t*>(page_.constScanLine(y));
        const uchar* greys = page_.constScanLine(y);
        Bytef* dst = bits.data() + row * static_cast<std::size_t>(y);
        for (int x = 0; x < size.width(); ++x) {
            if (grey ? greys[x] >= 128 : MonoOf(src[x] & kWhitePixel) != 0) {
                // The leftmost dot takes the top bit: dot 10 lands in byte 1 under the mask 0x20.
                dst[x >> 3] = static_cast<Bytef>(dst[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    // The drawing is released before compression so that both do not take up memory at once.
    page_ = QImage();
    // compressBound gives the worst case, so the output always has room; the array is cut to the
    // real length afterwards.
    uLongf length = compressBound(static_cast<uLong>(bits.size()));
    QByteArray packed(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, bits.data(),
                  static_cast<uLong>(bits.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
        return SP_OUTOFMEMORY;
    }
    packed.truncate(static_cast<qsizetype>(length));
    pages_.push_back(StoredPage{size, std::move(packed)});
    return 1;
}

int RasterPrinter::EndDocument() {
    if (!docOpen_) {
        return SP_ERROR;
    }
    // A program may end the document without asking for the closing band. With inPage_ set, this
    // NextBand call packs the last page instead of starting a new one, and its rectangle is not
    // needed.
    if (inPage_) {
        RECT band;
        if (NextBand(&band) < 0) {
            Abandon();
            return SP_OUTOFMEMORY;
        }
    }
    // Set around FinishDocument so that an Escape arriving meanwhile is refused, or for ABORTDOC
    // only noted. An abort request left from earlier is cleared first.
    ending_ = true;
    abortAsked_ = false;
    const std::vector<StoredPage> pages = std::move(pages_);
    const int result = FinishDocument(docName_, pages);
    ending_ = false;
    // Runs after success as well as failure, so STARTDOC can open the next document either way.
    Abandon();
    return result;
}

// Drops the document and its pages but keeps the abort procedure and the copy count, which a later
// document on this printer still uses.
void RasterPrinter::Abandon() {
    docOpen_ = false;
    inPage_ = false;
    page_ = QImage();
    pages_.clear();
}

// The program's procedure is called first because it may itself send ABORTDOC, which sets the flag
// read afterwards. A return of 0 from it stops the job as well.
bool RasterPrinter::KeepGoing() {
    if (abortProc_ != nullptr && abortProc_(hdc_, 0) == 0) {
        return false;
    }
    return !abortAsked_;
}

// ---- Scripts ---------------------------------------------------------------

void ScriptOutputFile(const std::string& path) {
    P().outputFiles.push_back(path);
}

// Each call counts as a question, answered or not. An empty scripted path is taken off the queue
// and returns false, so it stands for a cancelled question.
bool TakeScriptedOutputFile(std::string* path) {
    PrinterState& p = P();
    ++p.outputQuestions;
    if (p.outputFiles.empty()) {
        return false;
    }
    *path = p.outputFiles.front();
    p.outputFiles.pop_front();
    return !path->empty();
}

int OutputFileQuestions() {
    return P().outputQuestions;
}

void ScriptSetup(const ScriptedSetup& answer) {
    P().setups.push_back(answer);
}

int SetupDialogsShown() {
    return P().setupDialogs;
}

void ResetPrinterState() {
    P() = PrinterState{};
    ForgetDefaultPrinterEntry();
}

// ---- The setup dialog ------------------------------------------------------

namespace {

// A stored setup wins over the driver's default. The PDF driver always has one; a queue may have
// none, and then this fails.
bool CurrentSetup(Driver driver, const std::string& device, PrinterSetup* setup) {
    const auto it = P().kept.find(KeyOf(driver, device));
    if (it != P().kept.end()) {
        *setup = it->second;
        return true;
    }
    if (driver == Driver::Pdf) {
        *setup = PdfDefaultSetup();
        return true;
    }
    return QueueDefaultSetup(device, setup);
}

}  // namespace

// May change the setup as well as judge it, so callers must read dpi again afterwards.
bool UsableSetup(PrinterSetup* setup) {
    if (!setup->layout.isValid() || setup->dpi <= 0) {
        return false;
    }
    const QSizeF paper = PaperInches(setup->layout);
    const double longest = std::max(paper.width(), paper.height());
    if (longest <= 0) {
        return false;
    }
    // Lowers the resolution until the longest side fits 16 bits. Paper 50 inches long gets at most
    // 655 dpi, which is 32750 dots; the cast cuts 655.34 down, as rounding up could pass the
    // limit.
    setup->dpi = std::min(setup->dpi, static_cast<int>(kMaxPaperDots / longest));
    return setup->dpi >= kMinDpi && !GeometryOf(*setup).printable.isEmpty();
}

namespace {

// Works on a copy of the layout, so a refused answer leaves the setup as it was.
bool ApplyScripted(const ScriptedSetup& answer, PrinterSetup* setup) {
    if (!answer.ok) {
        return false;
    }
    QPageLayout layout = setup->layout;
    if (answer.paper) {
        const QPageSize size(answer.paperInches, QPageSize::Inch);
        if (!size.isValid()) {
            return false;
        }
        layout = QPageLayout(size, QPageLayout::Portrait, QMarginsF(), QPageLayout::Inch);
        // Full page mode accepts margins that the standard mode would hold to its limits. Margins
        // too large for the paper are left for UsableSetup to refuse.
        layout.setMode(QPageLayout::FullPageMode);
        if (!answer.margins) {
            layout.setMargins(setup->layout.margins(QPageLayout::Inch));
        }
    }
    if (answer.margins) {
        // setMargins reads its numbers in the layout's current units, so the units have to be set
        // first.
        layout.setUnits(QPageLayout::Inch);
        layout.setMode(QPageLayout::FullPageMode);
        if (!layout.setMargins(answer.marginInches)) {
            return false;
        }
    }
    setup->layout = layout;
    if (answer.dpi > 0) {
        setup->dpi = answer.dpi;
    }
    return true;
}

// Null when the owner has no window record; the dialog then opens without a parent.
QWidget* OwnerWidget(HWND owner) {
    const WindowRec* w = FindWindowRec(TopLevelOf(owner));
    return w != nullptr ? w->top.data() : nullptr;
}

// Qt's page setup for a printer configured as the driver prints, with the
// driver's resolutions below it.
bool RealSetup(HWND owner, Driver driver, const std::string& device, PrinterSetup* setup) {
    const std::shared_ptr<QPrinter> made = MakeSetupPrinter(driver == Driver::Pdf, device);
    if (made == nullptr) {
        return false;
    }
    QPrinter& printer = *made;
    std::vector<int> resolutions =
        driver == Driver::Pdf ? PdfResolutions() : QueueResolutions(device);
    printer.setFullPage(true);
    printer.setPageLayout(setup->layout);

    // The dialog can be destroyed while the modal loop runs, for instance along with its parent.
    // The guarded pointer then turns null, which ends the loop and skips the clean-up below.
    QPointer<QPageSetupDialog> dialog = new QPageSetupDialog(&printer, OwnerWidget(owner));
    dialog->setWindowTitle(driver == Driver::Pdf ? QStringLiteral("PDF Setup")
                                                 : QStringLiteral("Printer Setup"));
    QComboBox* dpi = nullptr;
    // Without a box layout there is no place for the resolution row; dpi stays null and the setup
    // keeps its resolution.
    if (auto* box = qobject_cast<QBoxLayout*>(dialog->layout())) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Resolution:")));
        dpi = new QComboBox;
        // The current resolution is added if the driver does not list it, so that accepting the
        // dialog untouched does not change it.
        if (std::find(resolutions.begin(), resolutions.end(), setup->dpi) == resolutions.end()) {
            resolutions.push_back(setup->dpi);
            std::sort(resolutions.begin(), resolutions.end());
        }
        for (int r : resolutions) {
            dpi->addItem(QStringLiteral("%1 dpi").arg(r), r);
            if (r == setup->dpi) {
                dpi->setCurrentIndex(dpi->count() - 1);
            }
        }
        row->addWidget(dpi, 1);
        box->insertLayout(std::max(0, box->count() - 1), row);
    }
    // Stays Rejected if the dialog goes away without finishing, so that case counts as a cancel.
    int result = QDialog::Rejected;
    bool done = false;
    QObject::connect(dialog, &QDialog::finished, [&](int r) {
        result = r;
        done = true;
    });
    const HWND disabled = DisableOwner(owner);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->open();
    RunModalLoop([&] { return done || dialog.isNull(); });
    RestoreOwner(disabled);
    if (!dialog.isNull()) {
        if (result == QDialog::Accepted) {
            setup->layout = printer.pageLayout();
            if (dpi != nullptr) {
                setup->dpi = dpi->currentData().toInt();
            }
        }
        dialog->hide();
        dialog->deleteLater();
    }
    return result == QDialog::Accepted;
}

// Layouts are compared by what they describe, so the same page expressed in other units is not a
// change.
bool SameSetup(const PrinterSetup& a, const PrinterSetup& b) {
    return a.dpi == b.dpi && a.layout.isEquivalentTo(b.layout);
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

void InstallPrinterDrivers() {
    // Only the PDF driver is given the port. An unknown driver name yields a null surface.
    SetPrinterFactory([](const std::string& driver, const std::string& device,
                         const std::string& port) -> std::shared_ptr<PrinterSurface> {
        switch (DriverOf(driver.c_str())) {
            case Driver::Pdf:
                return MakePdfPrinter(device, port);
            case Driver::Queue:
                return MakeQueuePrinter(device);
            case Driver::None:
                break;
        }
        return nullptr;
    });
}

// Edits a copy and stores it only when it is accepted, usable and different. Accepting without a
// change still returns TRUE, but stores nothing and sends no message.
BOOL PrinterSetupDialog(HWND owner, const char* driver, const char* device, const char*) {
    const Driver d = DriverOf(driver);
    const std::string name = device != nullptr ? device : "";
    PrinterSetup before;
    if (d == Driver::None || !CurrentSetup(d, name, &before)) {
        return FALSE;
    }
    PrinterSetup chosen = before;
    ++P().setupDialogs;
    bool ok = false;
    // In test mode no dialog opens: the next scripted answer is used, and an empty queue acts as a
    // cancel.
    if (TestMode()) {
        if (!P().setups.empty()) {
            const ScriptedSetup answer = P().setups.front();
            P().setups.pop_front();
            ok = ApplyScripted(answer, &chosen);
        }
    } else {
        ok = RealSetup(owner, d, name, &chosen);
    }
    if (!ok || !UsableSetup(&chosen)) {
        return FALSE;
    }
    if (!SameSetup(before, chosen)) {
        // Stored before the message goes out, so a window that looks up the setup while handling
        // it finds the new one.
        P().kept[KeyOf(d, name)] = chosen;
        if (IsWindow(owner)) {
            SendMessage(owner, WM_DEVMODECHANGE, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
    }
    return TRUE;
}

// Sets the resolution without a dialog and without WM_DEVMODECHANGE. The rest of the setup comes
// from the stored one or the driver's default.
BOOL SetPrinterResolution(const char* driver, const char* device, int dpi) {
    const Driver d = DriverOf(driver);
    const std::string name = device != nullptr ? device : "";
    PrinterSetup setup;
    if (d == Driver::None || dpi < kMinDpi || dpi > kMaxDpi || !CurrentSetup(d, name, &setup)) {
        return FALSE;
    }
    setup.dpi = dpi;
    // A resolution the paper would need lowered is refused, not changed.
    if (!UsableSetup(&setup) || setup.dpi != dpi) {
        return FALSE;
    }
    P().kept[KeyOf(d, name)] = setup;
    return TRUE;
}
