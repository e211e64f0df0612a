// qmdtool render as the sheet lies on paper: unit 0 at pixel 0, a white
// sheet under the SVG's objects, one file per sheet.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/drawing_file.h"
#include "model/document.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "tests/tools/tool_path.h"

namespace {

using tooltest::ShellQuoted;
using tooltest::ToolPath;

namespace fs = std::filesystem;

// A power of two: every unit is an exact number of inches.
constexpr int kDpi = 128;
// The sheet, 2 by 1 inches.
constexpr int kW = 2 * kDpi;
constexpr int kH = kDpi;

// Converts a position in pixels at kDpi to inches, the unit the records store. The power of two
// keeps this exact: In(255) is 1.9921875, so a line meant for column 255 enters the file without
// rounding.
float In(int units) {
    return static_cast<float>(units) / kDpi;
}

// Appends one fixed-length record, with frame in inches and sheet counted from 1. The buffer
// starts as zeros, so a field not set below stays zero. The defaults give a black brush and
// R2_COPYPEN; the inversion test passes R2_NOT.
void Add(std::vector<BYTE>* records, BYTE kind, int sheet, rec::FRect frame, int rop2 = R2_COPYPEN,
         int brush = BLACK_BRUSH) {
    std::vector<BYTE> r(rec::kPlainLength, 0);
    rec::SetByte(r.data(), rec::kKind, kind);
    rec::SetLength(r.data(), static_cast<std::uint16_t>(r.size()));
    rec::SetWord(r.data(), rec::kBrush, static_cast<std::uint16_t>(brush));
    rec::SetWord(r.data(), rec::kPenStyle, static_cast<std::uint16_t>(PS_SOLID));
    rec::SetWord(r.data(), rec::kPenWidth, std::uint16_t{1});
    rec::SetWord(r.data(), rec::kBkMode, static_cast<std::uint16_t>(TRANSPARENT));
    rec::SetWord(r.data(), rec::kRop2, static_cast<std::uint16_t>(rop2));
    rec::SetWord(r.data(), rec::kSheet, static_cast<std::uint16_t>(sheet));
    rec::SetFloat(r.data(), rec::kReserved33, 1.0f);
    rec::SetRect(r.data(), rec::kFrame, frame);
    // The bounds reach 0.04 inches past the frame on each side, about 5 units (0.04 * 128 = 5.12).
    // A straight line's frame has no width or no height, so without this its bounds would have no
    // area.
    rec::SetRect(r.data(), rec::kBounds,
                 {frame.x1 - 0.04f, frame.y1 - 0.04f, frame.x2 + 0.04f, frame.y2 + 0.04f});
    records->insert(records->end(), r.begin(), r.end());
}

// One-unit lines on the sheet's first and last columns and rows.
void AddEdgeLines(std::vector<BYTE>* records) {
    // A vertical line on column 0 from row 32 to 96, clear of the corners; the probes look at row
    // 64, its middle.
    Add(records, OB_LINE, 1, {In(0), In(32), In(0), In(96)});
    Add(records, OB_LINE, 1, {In(kW - 1), In(32), In(kW - 1), In(96)});
    Add(records, OB_LINE, 1, {In(64), In(0), In(192), In(0)});
    Add(records, OB_LINE, 1, {In(64), In(kH - 1), In(192), In(kH - 1)});
}

// A place to look at and whether it must be black there; if not, it must show the white sheet.
struct Probe {
    int x;
    int y;
    bool black;
};

// Where the edge lines are, and the units just inside them.
const Probe kEdgeProbes[] = {
    {0, 64, true},       {1, 64, false},       {kW - 1, 64, true},
    {kW - 2, 64, false}, {128, 0, true},       {128, 1, false},
    {128, kH - 1, true}, {128, kH - 2, false}, {kW / 2, kH / 2, false},
};

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsBlack(std::uint32_t p) {
    return (p & 0xFFFFFFu) == 0;
}
bool IsWhite(std::uint32_t p) {
    return (p & 0xFFFFFFu) == 0xFFFFFFu;
}

// Each test gets a temporary directory of its own, builds a drawing there with Add and Drawing,
// runs the tool on it with Render and reads the results back.
class QmdtoolExport : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(ToolPath())) << ToolPath();
        char pattern[] = "/tmp/qmdtool_export_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Returns the path of the drawing it writes. The name is fixed, so a second call in one test
    // replaces the first drawing. A width of 0 makes sheets without area.
    std::string Drawing(const std::vector<BYTE>& records, int sheets, float width = 2.0f) const {
        DocumentSettings s;
        s.sheetWidth = width;
        s.sheetHeight = 1.0f;
        s.sheetCount = static_cast<WORD>(sheets);
        const std::vector<BYTE> file =
            BuildDrawingFile(s, records.data(), static_cast<std::uint32_t>(records.size()));
        const std::string path = Path("drawing.qmd");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the tool opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        return path;
    }

    // The exit status; what the tool said on stderr goes to *err.
    int Render(const std::vector<std::string>& args, std::string* err = nullptr) const {
        // Each word is quoted, so paths pass through the shell unchanged. The fixed resolution
        // makes one output pixel one unit of the probes. XDG_RUNTIME_DIR keeps Qt from warning on
        // stderr, which matters where a test counts the lines there.
        std::string cmd = "XDG_RUNTIME_DIR=" + ShellQuoted(dir_) + " " + ShellQuoted(ToolPath()) +
                          " --dpi " + std::to_string(kDpi) + " render";
        for (const std::string& a : args) {
            cmd += " " + ShellQuoted(a);
        }
        const std::string errFile = dir_ + "/.stderr";
        cmd += " >/dev/null 2>" + ShellQuoted(errFile);
        const int status = std::system(cmd.c_str());
        if (err != nullptr) {
            *err = Slurp(errFile);
        }
        fs::remove(errFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir_;
};

// An off-by-one in the mapping from inches to pixels would push an edge line off the picture or
// move it inwards. The probes catch both: (255, 64) must be black and (254, 64) white.
TEST_F(QmdtoolExport, PngHoldsUnitsZeroToTheLastOfTheSheet) {
    std::vector<BYTE> records;
    AddEdgeLines(&records);
    const std::string png = Path("sheet.png");
    ASSERT_EQ(Render({Drawing(records, 1), png}), 0);
    harness::Image image;
    ASSERT_TRUE(harness::ReadPng(png, &image));
    ASSERT_EQ(image.width, kW);
    ASSERT_EQ(image.height, kH);
    for (const Probe& p : kEdgeProbes) {
        const std::uint32_t pixel = image.at(p.x, p.y);
        EXPECT_TRUE(p.black ? IsBlack(pixel) : IsWhite(pixel))
            << "pixel " << p.x << "," << p.y << " is " << std::hex << pixel;
    }
}

// The SVG drawn by Qt's renderer into the middle of a dark image.
QImage OnDark(const std::string& svg, int margin) {
    // With a margin of 8 the image is 272 by 144, and unit (x, y) of the sheet lands on pixel (8 +
    // x, 8 + y).
    QImage image(kW + 2 * margin, kH + 2 * margin, QImage::Format_RGB32);
    // The dark ground tells a painted white sheet from one that is merely left transparent.
    image.fill(QColor(32, 32, 32));
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    EXPECT_TRUE(renderer.isValid());
    QPainter painter(&image);
    renderer.render(&painter, QRectF(margin, margin, kW, kH));
    painter.end();
    return image;
}

// Names and attributes of the elements that paint, in document order.
std::vector<QXmlStreamAttributes> DrawnElements(const std::string& svg,
                                                std::vector<QString>* names) {
    std::vector<QXmlStreamAttributes> drawn;
    QXmlStreamReader xml(QString::fromStdString(svg));
    // Counts the definition elements now open. They can nest, so a flag would not do: inside a
    // clipPath within defs the depth is 2, and after the clipPath closes it is 1, so shapes there
    // still do not count as painted.
    int inDefinition = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        const bool definition = name == QLatin1String("clipPath") ||
                                name == QLatin1String("mask") || name == QLatin1String("defs");
        if (xml.isStartElement()) {
            if (definition) {
                ++inDefinition;
            } else if (inDefinition == 0 && name != QLatin1String("svg") &&
                       name != QLatin1String("g")) {
                names->push_back(name);
                drawn.push_back(xml.attributes());
            }
        } else if (xml.isEndElement() && definition) {
            --inDefinition;
        }
    }
    // The reader also reports its end after an error, so malformed XML leaves the loop quietly and
    // is told here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return drawn;
}

// Checks the SVG in two ways: its elements, for the sheet's rectangle and the blend mode, and its
// look on a dark ground, for the edge lines and the extent of the sheet.
TEST_F(QmdtoolExport, SvgHasTheWhiteSheetUnderObjectsFromUnitZero) {
    std::vector<BYTE> records;
    AddEdgeLines(&records);
    // Inverting over the white sheet: black in any viewer.
    Add(&records, OB_RECTANGLE, 1, {In(20), In(20), In(40), In(40)}, R2_NOT);
    const std::string out = Path("sheet.svg");
    ASSERT_EQ(Render({Drawing(records, 1), out}), 0);
    const std::string svg = Slurp(out);

    std::vector<QString> names;
    const std::vector<QXmlStreamAttributes> drawn = DrawnElements(svg, &names);
    ASSERT_FALSE(drawn.empty());
    const auto value = [&](const char* name) {
        return drawn[0].value(QString::fromLatin1(name)).toString().toLower().toStdString();
    };
    EXPECT_EQ(names[0].toStdString(), "rect");
    EXPECT_EQ(value("x"), "0");
    EXPECT_EQ(value("y"), "0");
    EXPECT_EQ(value("width"), std::to_string(kW));
    EXPECT_EQ(value("height"), std::to_string(kH));
    EXPECT_EQ(value("fill"), "#ffffff");

    constexpr int kMargin = 8;
    const QImage image = OnDark(svg, kMargin);
    const auto grey = [&](int x, int y) { return qGray(image.pixel(kMargin + x, kMargin + y)); };
    // Limits of 64 and 192 instead of pure black and white leave room for antialiasing. The ground
    // has grey 32, so a missing sheet fails at the light probes.
    for (const Probe& p : kEdgeProbes) {
        if (p.black) {
            EXPECT_LT(grey(p.x, p.y), 64) << "unit " << p.x << "," << p.y;
        } else {
            EXPECT_GT(grey(p.x, p.y), 192) << "unit " << p.x << "," << p.y;
        }
    }
    // Qt's renderer leaves blend modes out, so the inversion is checked in
    // the document: it blends with the sheet drawn before it.
    bool inverted = false;
    // Starts after element 0, the sheet itself, because the blend has to be on something drawn
    // over it.
    for (std::size_t i = 1; i < drawn.size(); ++i) {
        inverted = inverted || drawn[i]
                                   .value(QString::fromLatin1("style"))
                                   .toString()
                                   .contains(QLatin1String("mix-blend-mode:difference"));
    }
    EXPECT_TRUE(inverted) << "the inverted rectangle";
    EXPECT_GT(grey(150, 64), 250) << "the empty sheet";
    // The sheet stops at its edge.
    EXPECT_EQ(image.pixel(kMargin / 2, kMargin / 2), QColor(32, 32, 32).rgb());
    // This is pixel (268, 140), 4 pixels past the sheet's far corner; the check above looks at (4,
    // 4), before its near corner.
    EXPECT_EQ(image.pixel(kMargin + kW + kMargin / 2, kMargin + kH + kMargin / 2),
              QColor(32, 32, 32).rgb());
}

// Sheet 1 holds a block at the left, sheet 3 one at the right, sheet 2
// nothing.
std::vector<BYTE> ThreeSheets() {
    // Both blocks span rows 10 to 50, so (30, 30) is inside the left one, (220, 30) inside the
    // right one, and (128, 100) clear of both.
    std::vector<BYTE> records;
    Add(&records, OB_RECTANGLE, 1, {In(10), In(10), In(50), In(50)});
    Add(&records, OB_RECTANGLE, 3, {In(200), In(10), In(240), In(50)});
    return records;
}

TEST_F(QmdtoolExport, SheetAllWritesEveryFileWithItsOwnObjects) {
    struct Case {
        const char* out;
        std::vector<std::string> files;  // sheet 1, 2, 3
    };
    // The number goes before the last extension of the file name. Earlier dots, in the name or in
    // a directory, stay as they are: out.v2.png becomes out.v2-1.png.
    const Case cases[] = {
        {"out.png", {"out-1.png", "out-2.png", "out-3.png"}},
        {"a.b/out.v2.png", {"a.b/out.v2-1.png", "a.b/out.v2-2.png", "a.b/out.v2-3.png"}},
        // A name that is only the extension still gets it after the number.
        {"d.v/.png", {"d.v/-1.png", "d.v/-2.png", "d.v/-3.png"}},
    };
    const std::string drawing = Drawing(ThreeSheets(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        fs::create_directories(fs::path(Path(c.out)).parent_path());
        std::string err;
        ASSERT_EQ(Render({drawing, Path(c.out), "--sheet", "all"}, &err), 0) << err;
        EXPECT_FALSE(fs::exists(Path(c.out)));
        // Index 0 is sheet 1. Sheet 2 expects neither block: an empty sheet still gets its file,
        // and the other sheets' objects must not show on it.
        const bool leftBlock[] = {true, false, false};
        const bool rightBlock[] = {false, false, true};
        for (int i = 0; i < 3; ++i) {
            harness::Image image;
            ASSERT_TRUE(harness::ReadPng(Path(c.files[i]), &image)) << c.files[i];
            EXPECT_EQ(IsBlack(image.at(30, 30)), leftBlock[i]) << c.files[i];
            EXPECT_EQ(IsBlack(image.at(220, 30)), rightBlock[i]) << c.files[i];
            EXPECT_TRUE(IsWhite(image.at(128, 100))) << c.files[i];
        }
    }
}

// One failed sheet makes the exit status 1 but must not end the run: sheet 3 comes after the
// failing one and still has to be written whole.
TEST_F(QmdtoolExport, SheetAllGoesOnPastASheetItCannotWrite) {
    const std::string drawing = Drawing(ThreeSheets(), 3);
    // A directory where sheet 2's file would go.
    fs::create_directory(Path("out-2.svg"));
    std::string err;
    EXPECT_EQ(Render({drawing, Path("out.svg"), "--sheet", "all"}, &err), 1);
    EXPECT_NE(err.find(Path("out-2.svg")), std::string::npos) << err;
    EXPECT_EQ(err.find("out-1.svg"), std::string::npos) << err;
    for (const char* written : {"out-1.svg", "out-3.svg"}) {
        const std::string svg = Slurp(Path(written));
        EXPECT_NE(svg.find("</svg>"), std::string::npos) << written;
    }
    EXPECT_TRUE(fs::is_directory(Path("out-2.svg")));
}

// A header may claim 65535 sheets; only those a number can name (1 to
// 32767) are drawn. Sheets without area fail at once, so the count of
// messages shows how far the tool went without writing thousands of files.
TEST_F(QmdtoolExport, SheetAllStopsAtTheLastSheetANumberCanName) {
    // No records are needed, since the width of 0 makes a sheet fail before drawing. 0xFFFF is the
    // largest count a WORD can hold.
    const std::string drawing = Drawing({}, 0xFFFF, 0.0f);
    std::string err;
    EXPECT_EQ(Render({drawing, Path("out.png"), "--sheet", "all"}, &err), 1);
    // Each failed sheet gives one line, so 32767 lines stand for sheets 1 to 32767. Trying the
    // claimed 65535 would give twice as many and one more.
    const auto lines = std::count(err.begin(), err.end(), '\n');
    EXPECT_EQ(lines, 32767) << err.substr(0, 200);
    EXPECT_NE(err.find("no area"), std::string::npos) << err.substr(0, 200);
}

}  // namespace
