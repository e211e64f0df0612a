// Printing to a real print queue: a CUPS scheduler of the test's own with a
// queue of Debian's cups-pdf driver, whose PDF is read back with poppler's
// pdftoppm (and pdftocairo, for the comparison dot for dot).
// A daemon that cannot start fails the test with its log; it never passes
// without having printed.
#include <gtest/gtest.h>

#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drawing/printer.h"
#include "tests/print/print_fixture.h"
#include "tests/print_queue/private_cups.h"

namespace {

namespace fs = std::filesystem;
using printqueue::CommandResult;
using printqueue::PrivateCups;
using printqueue::RunCommand;

constexpr const char* kQueue = "TestPdf";

// A4 in points, the cups-pdf queue's default paper, so that no filter scales.
constexpr double kPageWidthPt = 595;
constexpr double kPageHeightPt = 842;

// A rectangle on a page, in inches from the page's top-left corner.
struct InchRect {
    double left, top, width, height;
};

// A PDF of filled black rectangles, one page each, written by hand so
// that the daemon's path is tested apart from our own drivers.
std::string RectanglesPdf(const std::vector<InchRect>& pages) {
    std::vector<std::string> objects;
    const std::size_t n = pages.size();
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t i = 0; i < n; ++i) {
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    }
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    for (std::size_t i = 0; i < n; ++i) {
        const InchRect& r = pages[i];
        char content[128];
        std::snprintf(content, sizeof content, "0 0 0 rg %.2f %.2f %.2f %.2f re f", r.left * 72,
                      kPageHeightPt - (r.top + r.height) * 72, r.width * 72, r.height * 72);
        char page[160];
        std::snprintf(page, sizeof page,
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.0f %.0f] /Contents %zu 0 R >>",
                      kPageWidthPt, kPageHeightPt, 4 + 2 * i);
        objects.push_back(page);
        objects.push_back("<< /Length " + std::to_string(std::string(content).size()) +
                          " >>\nstream\n" + content + "\nendstream");
    }
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", o);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The PDF's pages as grey images at dpi, rendered by one of poppler's
// tools (pdftoppm or pdftocairo); empty and why when they cannot be read.
std::vector<QImage> ReadPages(const std::string& pdf, int dpi, const std::string& scratch,
                              const std::string& tool, std::string* why) {
    const std::string dir = scratch + "/" + tool;
    fs::create_directory(dir);
    const CommandResult r =
        RunCommand({tool, "-png", "-gray", "-r", std::to_string(dpi), pdf, dir + "/page"});
    if (!r.ran || r.exitCode != 0) {
        *why = tool + " could not read " + pdf + ": " + (r.ran ? r.output : r.failure) +
               " (scripts/setup.sh installs poppler-utils)";
        return {};
    }
    std::vector<std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        files.push_back(e.path().string());
    }
    // The tools pad the page numbers to one width, so the names sort as the pages.
    std::sort(files.begin(), files.end());
    std::vector<QImage> pages;
    for (const std::string& f : files) {
        QImage image(QString::fromStdString(f));
        if (image.isNull()) {
            *why = "cannot load " + f;
            return {};
        }
        pages.push_back(image.convertToFormat(QImage::Format_Grayscale8));
    }
    return pages;
}

// The bounding box of the page's dark pixels within area (all of it when
// empty); empty when there are none.
QRect DarkBox(const QImage& image, QRect area = QRect()) {
    const QImage page = image.convertToFormat(QImage::Format_Grayscale8);
    area = area.isEmpty() ? page.rect() : area.intersected(page.rect());
    int left = area.right() + 1;
    int right = -1;
    int top = area.bottom() + 1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// pdftoppm's size of a page: every pixel the page touches.
int PagePixels(double points, int dpi) {
    return static_cast<int>(std::ceil(points * dpi / 72 - 1e-6));
}

QRect Pixels(const InchRect& r, int dpi) {
    const auto px = [dpi](double inches) { return static_cast<int>(inches * dpi + 0.5); };
    return QRect(px(r.left), px(r.top), px(r.left + r.width) - px(r.left),
                 px(r.top + r.height) - px(r.top));
}

std::string Text(const QRect& r) {
    return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ") " +
           std::to_string(r.width()) + " x " + std::to_string(r.height());
}

// Every edge within tolerance pixels of where it belongs.
::testing::AssertionResult Near(const QRect& actual, const QRect& expected, int tolerance) {
    const auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(actual.left(), expected.left()) && close(actual.top(), expected.top()) &&
        close(actual.right(), expected.right()) && close(actual.bottom(), expected.bottom())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "dark pixels at " << Text(actual) << ", expected " << Text(expected);
}

class PrintQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(cups_.Start(&why)) << "the test's own CUPS daemon cannot start: " << why;
        ASSERT_TRUE(cups_.AddPdfQueue(kQueue, &why)) << why;
        scratch_ = cups_.Socket().substr(0, cups_.Socket().rfind('/')) + "/scratch";
        fs::create_directory(scratch_);
    }

    PrivateCups cups_;
    std::string scratch_;
};

// The daemon, the queue and the reading back, with a PDF made by hand and
// printed with lp: two pages, each with its rectangle where it belongs.
TEST_F(PrintQueue, LpPrintsBothPagesOfAPdfWhereTheyBelong) {
    const std::vector<InchRect> rects = {{1.0, 1.5, 2.0, 1.0}, {4.0, 6.0, 1.5, 2.5}};
    const std::string input = scratch_ + "/two.pdf";
    std::ofstream(input, std::ios::binary) << RectanglesPdf(rects);

    const CommandResult lp = cups_.Client("lp", {"-d", kQueue, "-t", "two sheets", input});
    ASSERT_TRUE(lp.ran && lp.exitCode == 0) << (lp.ran ? lp.output : lp.failure);
    const std::string id = std::string(kQueue) + "-" + std::to_string(cups_.FirstJobId());
    ASSERT_NE(lp.output.find(id), std::string::npos) << lp.output;

    std::string why;
    const std::string pdf = cups_.WaitForPdf(cups_.FirstJobId(), &why);
    ASSERT_FALSE(pdf.empty()) << why;

    constexpr int kDpi = 150;
    const std::vector<QImage> pages = ReadPages(pdf, kDpi, scratch_, "pdftoppm", &why);
    ASSERT_EQ(pages.size(), 2u) << why << cups_.Logs();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(pages[i].width(), PagePixels(kPageWidthPt, kDpi));
        EXPECT_EQ(pages[i].height(), PagePixels(kPageHeightPt, kDpi));
        EXPECT_TRUE(Near(DarkBox(pages[i]), Pixels(rects[i], kDpi), 2));
    }
}

// How far, in dots, a printed page may lie from where our metrics put it:
// the driver has the paper and its margins from Qt in hundredths of an
// inch, the queue's paper is in whole points, and at 300 dpi the two
// differ by a dot or two (A4: 2481 by 3507 dots against 2480 by 3509).
constexpr int kSlackDots = 2;

// Where the paper of printed matches expected best, expected laid at
// (left + dx, top + dy) for each shift within kSlackDots; compared inside
// a border of the slack, which the shift may have moved out of sight.
struct Match {
    int dx = 0;
    int dy = 0;
    long differing = -1;
    QPoint first;  // in expected's pixels
};
Match BestMatch(const QImage& paper, int left, int top, const QImage& expected) {
    const QImage p = paper.convertToFormat(QImage::Format_Grayscale8);
    const QImage e = expected.convertToFormat(QImage::Format_Grayscale8);
    std::vector<QPoint> shifts;
    for (int dy = -kSlackDots; dy <= kSlackDots; ++dy) {
        for (int dx = -kSlackDots; dx <= kSlackDots; ++dx) {
            shifts.emplace_back(dx, dy);
        }
    }
    // The nearest first: a page in place is compared once.
    std::stable_sort(shifts.begin(), shifts.end(), [](const QPoint& a, const QPoint& b) {
        return a.manhattanLength() < b.manhattanLength();
    });
    Match best;
    for (const QPoint& shift : shifts) {
        Match m{shift.x(), shift.y(), 0, {}};
        for (int y = kSlackDots; y < e.height() - kSlackDots; ++y) {
            if (best.differing >= 0 && m.differing >= best.differing) {
                break;
            }
            const int py = top + shift.y() + y;
            const uchar* row = py >= 0 && py < p.height() ? p.constScanLine(py) : nullptr;
            const uchar* want = e.constScanLine(y);
            for (int x = kSlackDots; x < e.width() - kSlackDots; ++x) {
                const int px = left + shift.x() + x;
                const bool dark = row != nullptr && px >= 0 && px < p.width() && row[px] < 128;
                if (dark != (want[x] < 128) && m.differing++ == 0) {
                    m.first = QPoint(x, y);
                }
            }
        }
        if (best.differing < 0 || m.differing < best.differing) {
            best = m;
        }
        if (best.differing == 0) {
            break;
        }
    }
    return best;
}

// The program started with the queue as its printer ("device" entry
// "TestPdf,cups,TestPdf"): its metrics are the queue's, and the job goes
// through the system-queue driver and Qt's print support to the daemon.
class QueueJob : public printtest::PrintTest {
  protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(cups_.Start(&why)) << "the test's own CUPS daemon cannot start: " << why;
        ASSERT_TRUE(cups_.AddPdfQueue(kQueue, &why)) << why;
        // Before anything in this process asks CUPS: libcups takes the
        // server from the environment once.
        setenv("CUPS_SERVER", cups_.Socket().c_str(), 1);
        scratch_ = cups_.Socket().substr(0, cups_.Socket().rfind('/')) + "/scratch";
        fs::create_directory(scratch_);
        programUp_ = true;
        printtest::PrintTest::SetUp();
        // The built-in drivers in place of the fixture's fake printer.
        InstallPrinterDrivers();
        SetDevice((std::string(kQueue) + ",cups," + kQueue).c_str());
    }
    void TearDown() override {
        if (programUp_) {
            printtest::PrintTest::TearDown();
        }
    }

    PrivateCups cups_;
    std::string scratch_;
    bool programUp_ = false;
};

// A two-sheet drawing printed with File > Print and OK: one job of two
// pages in the queue, each page the sheet as our own layer draws it at the
// queue's resolution (objects, sheet outline), at the printable area's
// place on the paper, and nothing of the other sheet on it.
TEST_F(QueueJob, PrintsEachSheetOfATwoSheetDrawingOnItsOwnPage) {
    StartProgram();
    ASSERT_EQ(metrics.printerAvailable, 1) << "the queue's driver gave no metrics";
    const int dpi = metrics.logPixelsX;
    ASSERT_EQ(metrics.logPixelsY, dpi);
    settings.sheetCount = 2;
    Add(printtest::Shape(OB_RECTANGLE, 1.0f, 1.0f, 3.0f, 2.0f, 1));
    Add(printtest::Shape(OB_ELLIPSE, 2.5f, 4.0f, 5.5f, 8.0f, 2));
    PrintWithOk();
    // One page a sheet: the sheet fits the queue's page area.
    ASSERT_EQ(tiling.pagesAcross, 1);
    ASSERT_EQ(tiling.pagesDown, 1);
    ASSERT_TRUE(harness::MessageBoxes().empty()) << harness::MessageBoxes().front().text;

    std::string why;
    const std::string pdf = cups_.WaitForPdf(cups_.FirstJobId(), &why);
    ASSERT_FALSE(pdf.empty()) << why;
    // pdftoppm's reading: two pages, each with its sheet's object where it
    // belongs. Its renderer may widen an image drawn dot for dot by a dot.
    const std::vector<QImage> pages = ReadPages(pdf, dpi, scratch_, "pdftoppm", &why);
    ASSERT_EQ(pages.size(), 2u) << why << cups_.Logs();
    // pdftocairo places such an image exactly, for the comparison dot for dot.
    const std::vector<QImage> exact = ReadPages(pdf, dpi, scratch_, "pdftocairo", &why);
    ASSERT_EQ(exact.size(), 2u) << why;

    // The printable area's corner on the paper, from the queue's margins.
    const QMarginsF margins = QPrinter(QPrinterInfo::printerInfo(kQueue), QPrinter::HighResolution)
                                  .pageLayout()
                                  .margins(QPageLayout::Inch);
    const int left = static_cast<int>(std::lround(margins.left() * dpi));
    const int top = static_cast<int>(std::lround(margins.top() * dpi));
    for (int sheet = 1; sheet <= 2; ++sheet) {
        SCOPED_TRACE("sheet " + std::to_string(sheet));
        const std::size_t i = static_cast<std::size_t>(sheet - 1);
        EXPECT_NEAR(pages[i].width(), metrics.physPageWidth, kSlackDots);
        EXPECT_NEAR(pages[i].height(), metrics.physPageHeight, kSlackDots);
        const QImage expected = printtest::ExpectedPage(sheet, 1, 1, "");
        ASSERT_EQ(expected.width(), metrics.printableWidth);
        ASSERT_EQ(expected.height(), metrics.printableHeight);

        // Inside the sheet's outline only the sheet's own object is dark.
        const QRect outline = DarkBox(expected);
        ASSERT_FALSE(outline.isEmpty());
        const QRect interior = outline.adjusted(3, 3, -3, -3);
        const QRect inside = interior.translated(left, top);
        const QRect drawn = DarkBox(expected, interior).translated(left, top);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(Near(DarkBox(pages[i], inside), drawn, kSlackDots + 1));
        EXPECT_TRUE(Near(DarkBox(pages[i]), outline.translated(left, top), kSlackDots + 1))
            << " (the sheet's outline)";

        const Match m = BestMatch(exact[i], left, top, expected);
        EXPECT_EQ(m.differing, 0) << "at best (shifted by " << m.dx << ", " << m.dy
                                  << " dots) the first of " << m.differing << " differing dots is ("
                                  << m.first.x() << ", " << m.first.y()
                                  << ") of the printable area; dark dots printed at "
                                  << Text(DarkBox(exact[i])) << ", drawn at "
                                  << Text(outline.translated(left, top)) << " on the paper";
    }
}

}  // namespace
