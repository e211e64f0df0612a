// Whole scenes drawn through DrawObject and compared pixel for pixel with
// reference images in tests/data/scenes. The references are checked by eye;
// QUILLMAR_WRITE_SCENES=1 rewrites them from the current renderer and
// QUILLMAR_WRITE_DOCS=1 writes a contact sheet of them to docs/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "render/attributes.h"
#include "render/draw_object.h"
#include "tests/render/render_fixture.h"
#include "view/view_transform.h"

namespace {

namespace fs = std::filesystem;

// Every cell is 120 by 105 device units (1.2 by 1.05 inches at 100 units
// per inch): the object's ground above, a caption strip below, a light grey
// grid line on the right and bottom.
constexpr int kCellW = 120;
// Splits into 88 units of ground, 16 of caption and 1 of grid line.
constexpr int kCellH = 105;
constexpr int kCaptionH = 16;
// Black, white and grey stripes repeat every 24 units, so an object several stripes wide meets all
// three.
constexpr int kStripe = 8;

// What lies under the object. Grey and stripes show where a transparent gap or a raster operation
// lets the ground through, which white alone would hide.
enum class Ground { kWhite, kGrey, kStripes };

// One object to draw and what surrounds it. The defaults describe an unselected light grey
// rectangle with a thin black outline, so a scene sets just the fields it is about.
struct Cell {
    BYTE kind = OB_RECTANGLE;
    std::int16_t angle = 0;
    WORD penStyle = PS_SOLID;
    WORD penWidth = 1;
    WORD brush = LTGRAY_BRUSH;
    WORD rop2 = R2_COPYPEN;
    WORD bkMode = TRANSPARENT;
    Ground ground = Ground::kWhite;
    WORD selected = 0;
    // Handed to DrawObject as an argument, like textScale; MakeRecord does not store either of
    // them in the record.
    WORD suppressMarks = 0;
    double textScale = 1.0;
    std::string caption;
};

// A titled grid of cells, filled row by row from the left. The name serves as the reference's file
// name and as the test's name, so it must be unique and hold only letters, digits and underscores.
struct Scene {
    const char* name;
    const char* title;
    int columns;
    RECT frame;  // device units within the cell, for angle 0
    bool guide;  // the unrotated frame in grey under the object
    std::vector<Cell> cells;
};

// Rotated shapes turn about the first corner, so that corner sits left of
// the cell's middle and the shape has room to swing down and left.
constexpr RECT kTurnFrame{45, 12, 109, 52};
// 90 by 68 units, centred in the ground: 15 units are free left and right, 10 above and below.
constexpr RECT kPlainFrame{15, 10, 105, 78};

struct KindName {
    BYTE kind;
    const char* name;
};
// Nine entries, matching the nine columns of the "kinds" and "marks" scenes, so that one pass over
// the table fills one row. A new entry needs those column counts changed too.
constexpr KindName kKinds[] = {
    {OB_TEXT, "text"},
    {OB_LINE, "line"},
    {OB_RECTANGLE, "rectangle"},
    {OB_RRECTANGLE, "rounded"},
    {OB_ELLIPSE, "ellipse"},
    {OB_ARC, "arc"},
    {OB_PIE, "pie"},
    {OB_CHORD, "chord"},
    {OB_BITMAP, "bitmap"},
};

// The cells start empty; the caller appends them and then copies the finished scene into the list.
Scene NewScene(const char* name, int columns, RECT frame, bool guide, const char* title) {
    return Scene{name, title, columns, frame, guide, {}};
}

// Starts from a std::string because two character pointers cannot be added; with it a caption can
// be joined from two literals.
std::string Str(const char* a, const std::string& b) {
    return std::string(a) + b;
}

// Built once, at the first call, and constant from then on. The tests refer to scenes by index and
// keep references into the vector, so the order and the addresses must hold for the whole run.
const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes = [] {
        std::vector<Scene> s;

        Scene kinds = NewScene("kinds", 9, kTurnFrame, true,
                               "Every kind at 0, 30 and 90 degrees (grey: the unrotated frame)");
        // The angle is the outer loop, so each row shows one angle and each column one kind: 3 by
        // 9 cells.
        for (std::int16_t angle : {0, 30, 90}) {
            for (const KindName& k : kKinds) {
                Cell c;
                c.kind = k.kind;
                c.angle = angle;
                c.caption = Str(k.name, " " + std::to_string(angle));
                kinds.cells.push_back(c);
            }
        }
        // This copies the scene, so cells added to the local variable after this line would not be
        // drawn.
        s.push_back(kinds);

        struct PenRow {
            BYTE kind;
            std::int16_t angle;
            WORD width;
            const char* what;
        };
        // Each entry is drawn once with every style in kPenStyles. The three widths show how a
        // style changes with a wider pen, and the turned ellipse and the line take the styles
        // through other drawing paths.
        const PenRow penRows[] = {
            {OB_RECTANGLE, 0, 1, " w1"}, {OB_RECTANGLE, 0, 2, " w2"},
            {OB_RECTANGLE, 0, 3, " w3"}, {OB_ELLIPSE, 30, 1, " ell 30"},
            {OB_LINE, 0, 1, " line"},
        };
        Scene pens = NewScene("pens", 6, kPlainFrame, false,
                              "Pen styles and widths (null brush, transparent)");
        for (const PenRow& row : penRows) {
            for (const AttributeEntry& style : kPenStyles) {
                Cell c;
                c.kind = row.kind;
                c.angle = row.angle;
                c.penStyle = style.value;
                c.penWidth = row.width;
                // Without a fill only the outline is drawn, and the gaps of a broken pen show the
                // ground.
                c.brush = NULL_BRUSH;
                c.caption = Str(style.name, row.what);
                pens.cells.push_back(c);
            }
        }
        s.push_back(pens);

        Scene brushes = NewScene("brushes", 6, kPlainFrame, false,
                                 "Stock brushes over stripes: rectangle, ellipse at 30 degrees");
        for (std::int16_t angle : {0, 30}) {
            for (const AttributeEntry& brush : kBrushes) {
                Cell c;
                // The rectangle covers the native path and the ellipse at 30 degrees the polygon
                // path, so each brush is seen through both.
                c.kind = angle == 0 ? OB_RECTANGLE : OB_ELLIPSE;
                c.angle = angle;
                c.brush = brush.value;
                c.ground = Ground::kStripes;
                c.caption = Str(brush.name, angle == 0 ? "" : " 30");
                brushes.cells.push_back(c);
            }
        }
        s.push_back(brushes);

        Scene rops = NewScene(
            "rops", 4, kPlainFrame, false,
            "Raster operations in the program's order: light grey brush, black pen 3 wide, "
            "over stripes");
        // The kind and the brush are the cell's defaults. Over black, white and grey stripes, each
        // operation shows its result for three destinations, for the pen as well as for the brush.
        for (const AttributeEntry& rop : kRop2s) {
            Cell c;
            c.penWidth = 3;
            c.rop2 = rop.value;
            c.ground = Ground::kStripes;
            c.caption = rop.name;
            rops.cells.push_back(c);
        }
        s.push_back(rops);

        struct BkCase {
            BYTE kind;
            std::int16_t angle;
            WORD penStyle;
            double textScale;
            Ground ground;
            const char* what;
        };
        // Five cases for five columns, so each background mode fills one row and the two modes of
        // a case stand one above the other. The broken pens and the text are what the mode
        // affects: it decides whether gaps and letter backgrounds are painted.
        const BkCase bkCases[] = {
            {OB_LINE, 0, PS_DASH, 1.0, Ground::kGrey, "dash line"},
            {OB_RECTANGLE, 0, PS_DOT, 1.0, Ground::kGrey, "dot rect"},
            {OB_ELLIPSE, 30, PS_DASHDOT, 1.0, Ground::kGrey, "dash-dot 30"},
            {OB_TEXT, 0, PS_SOLID, 1.0, Ground::kStripes, "text"},
            {OB_TEXT, 0, PS_SOLID, 1.5, Ground::kStripes, "text tiles"},
        };
        Scene bkModes = NewScene("bkmodes", 5, kPlainFrame, false,
                                 "Background mode: transparent (top) and opaque (bottom)");
        for (const AttributeEntry& mode : kBkModes) {
            for (const BkCase& b : bkCases) {
                Cell c;
                c.kind = b.kind;
                c.angle = b.angle;
                c.penStyle = b.penStyle;
                c.brush = NULL_BRUSH;
                c.bkMode = mode.value;
                c.ground = b.ground;
                // The last two cases differ in this value alone: the same text at scale 1.0 and at
                // 1.5.
                c.textScale = b.textScale;
                c.caption = Str(mode.value == OPAQUE ? "opq " : "trn ", b.what);
                bkModes.cells.push_back(c);
            }
        }
        s.push_back(bkModes);

        Scene marks = NewScene(
            "marks", 9, kTurnFrame, false,
            "Marks of selected objects at 0 and 30 degrees; suppressed, unselected, hollow");
        // Two full rows of nine; the three single cells added after the loop begin a third row.
        for (std::int16_t angle : {0, 30}) {
            for (const KindName& k : kKinds) {
                Cell c;
                c.kind = k.kind;
                c.angle = angle;
                c.selected = 1;
                c.caption = Str(k.name, " " + std::to_string(angle));
                marks.cells.push_back(c);
            }
        }
        // These three are default rectangles at angle 0. The first is selected but has its marks
        // suppressed by the argument, the second is not selected, and the third has no fill to
        // cover the inner part of its marks.
        Cell suppressed;
        suppressed.selected = 1;
        suppressed.suppressMarks = 1;
        suppressed.caption = "suppressed";
        Cell unselected;
        unselected.caption = "not selected";
        Cell hollow;
        hollow.selected = 1;
        hollow.brush = NULL_BRUSH;
        hollow.caption = "null brush";
        marks.cells.insert(marks.cells.end(), {suppressed, unselected, hollow});
        s.push_back(marks);
        return s;
    }();
    return scenes;
}

// A float whose device position at 100 units per inch is exactly the
// unit (units / 100 alone can truncate to the unit below), so that every
// cell lands on the same pixel grid.
float Inches(int units) {
    // 29 / 100 as a float is about 0.28999999, which times 100 truncates to 28; the next float up
    // gives 29. The quotient is rounded to the nearest float, so one step is enough. This holds
    // for units of zero or more, as the scenes use.
    float f = static_cast<float>(units) / 100.0f;
    while (std::trunc(static_cast<double>(f) * 100.0) < units) {
        f = std::nextafter(f, 1e9f);
    }
    return f;
}

// Each edge goes through Inches on its own, so the renderer gets back exactly the whole units of
// the rectangle.
rec::FRect InchRect(const RECT& r) {
    return {Inches(r.left), Inches(r.top), Inches(r.right), Inches(r.bottom)};
}

// 16 by 10, '#' black: an F and an arrow pointing right, so that a mirrored
// or turned copy shows.
constexpr const char* kBitmapRows[] = {
    "################", "#..............#", "#.#####..#.....#", "#.#......##....#",
    "#.####...###...#", "#.#......####..#", "#.#......###...#", "#.#......##....#",
    "#........#.....#", "################",
};
constexpr int kBitmapW = 16;
constexpr int kBitmapH = 10;
// 16 pixels of one bit are 2 bytes, which is already the 16-bit row alignment CreateBitmap
// expects, so rows need no padding.
constexpr int kBitmapRowBytes = 2;

constexpr const char* kSampleText = "Text is never rotated";

// The record is allocated at exactly this length, so it must cover everything MakeRecord writes
// for the kind. For text and bitmaps that means the fixed part plus the characters or the rows of
// bits.
std::uint16_t LengthOf(BYTE kind) {
    switch (kind) {
        case OB_TEXT:
            return static_cast<std::uint16_t>(rec::kTextBaseLength + std::strlen(kSampleText));
        case OB_RRECTANGLE:
            return rec::kRRectLength;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            return rec::kArcLength;
        case OB_BITMAP:
            return rec::kBitmapBaseLength + kBitmapRowBytes * kBitmapH;
        default:
            return rec::kPlainLength;
    }
}

// frame and cell in device units of the whole surface.
std::vector<BYTE> MakeRecord(const Cell& c, const RECT& frame, const RECT& cell) {
    // The zero frame is a placeholder: both rectangles are set below, because bounds and frame
    // differ here while Record makes them equal.
    std::vector<BYTE> r = rendertest::Record(c.kind, 0, 0, 0, 0, c.angle, LengthOf(c.kind));
    BYTE* p = r.data();
    rec::SetWord(p, rec::kSelected, c.selected);
    rec::SetWord(p, rec::kBrush, c.brush);
    rec::SetWord(p, rec::kPenStyle, c.penStyle);
    rec::SetWord(p, rec::kPenWidth, c.penWidth);
    rec::SetWord(p, rec::kBkMode, c.bkMode);
    rec::SetWord(p, rec::kRop2, c.rop2);
    rec::SetFloat(p, rec::kReserved33, 1.0f);
    // The whole cell: a rotated shape stays inside it, and the clip test
    // passes for every cell.
    rec::SetRect(p, rec::kBounds, InchRect(cell));
    rec::SetRect(p, rec::kFrame, InchRect(frame));
    switch (c.kind) {
        case OB_RRECTANGLE:
            // At 100 units per inch the corner ellipse is 25 units wide and 12.5 high, so swapped
            // width and height would show.
            rec::SetFloat(p, rec::kCornerWidth, 0.25f);
            rec::SetFloat(p, rec::kCornerHeight, 0.125f);
            break;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD: {
            // From 3 o'clock counterclockwise to 6 o'clock: three quarters,
            // the bottom right quarter open.
            const float start = 0.0f;
            // Angles count half turns, so 0.5 is a quarter of a circle; with y growing downward it
            // points to 6 o'clock.
            const float end = 0.5f;
            const double cx = (frame.left + frame.right) / 2.0;
            const double cy = (frame.top + frame.bottom) / 2.0;
            const double rx = (frame.right - frame.left) / 2.0;
            const double ry = (frame.bottom - frame.top) / 2.0;
            // Writes the point on the frame's ellipse at that angle as x and, four bytes on, y.
            // For kTurnFrame in the first cell the centre is (77, 32) and the radii are 32 and 20,
            // so the start is (109, 32) and the end (77, 52). Rounding to whole units keeps the
            // points on the pixel grid.
            const auto at = [&](std::uint32_t off, float halfTurns) {
                const double a = halfTurns * 3.141592654;
                rec::SetFloat(p, off, Inches(static_cast<int>(std::lround(cx + rx * std::cos(a)))));
                rec::SetFloat(p, off + 4,
                              Inches(static_cast<int>(std::lround(cy + ry * std::sin(a)))));
            };
            at(rec::kArcStart, start);
            at(rec::kArcEnd, end);
            // The span is stored twice, as points and as angles. GDI's arc calls take points,
            // while the rotated outline is built from the angles, so the two forms must describe
            // the same span or the shape would change when it is turned.
            rec::SetFloat(p, rec::kStartAngle, start);
            rec::SetFloat(p, rec::kEndAngle, end);
            break;
        }
        case OB_TEXT:
            std::strcpy(reinterpret_cast<char*>(p + rec::kFaceName), "Helv");
            rec::SetWord(p, rec::kPointSize8, std::uint16_t{80});
            rec::SetWord(p, rec::kJustifyLeft, std::uint16_t{1});
            // Copies the characters without a terminator; LengthOf counts the same number, so both
            // must change together.
            std::memcpy(p + rec::kText, kSampleText, std::strlen(kSampleText));
            break;
        case OB_BITMAP:
            rec::SetWord(p, rec::kBmWidth, static_cast<std::uint16_t>(kBitmapW));
            rec::SetWord(p, rec::kBmHeight, static_cast<std::uint16_t>(kBitmapH));
            // One plane of one bit is the format the renderer draws; a record with another one is
            // left out.
            rec::SetByte(p, rec::kBmPlanes, 1);
            rec::SetByte(p, rec::kBmBitsPixel, 1);
            for (int y = 0; y < kBitmapH; ++y) {
                for (int x = 0; x < kBitmapW; ++x) {
                    // A set bit is white, so only the pixels that are not '#' need one; the zeroed
                    // buffer already makes the others black. The leftmost pixel is the top bit: x
                    // = 9 is byte 1 of its row, bit 0x80 >> 1 = 0x40.
                    if (kBitmapRows[y][x] != '#') {
                        p[rec::kBits + static_cast<std::uint32_t>(y * kBitmapRowBytes + x / 8)] |=
                            static_cast<BYTE>(0x80 >> (x % 8));
                    }
                }
            }
            break;
        default:
            break;
    }
    return r;
}

// The caller deletes the font. A positive height is that of the character cell, so the captions'
// 12 units, placed 2 below the ground, fit the strip of 16.
HFONT CaptionFont(int height, int weight) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strcpy(lf.lfFaceName, "Helv");
    return CreateFontIndirect(&lf);
}

// Like FillRect, leaves out the right and bottom edges; the grid lines of DrawScene rely on that.
void Fill(HDC dc, int left, int top, int right, int bottom, int brush) {
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(brush)));
}

// Division rounded up, so a part-filled last row counts: 21 cells in 9 columns give (21 + 8) / 9 =
// 3 rows.
int Rows(const Scene& s) {
    return (static_cast<int>(s.cells.size()) + s.columns - 1) / s.columns;
}

// Draws the scene onto a white surface of the scene's size.
void DrawScene(HDC dc, const Scene& s) {
    const int width = s.columns * kCellW;
    const int height = Rows(s) * kCellH;
    // The grid lines are what remains of this grey: each cell is filled one unit short on the
    // right and at the bottom. Unused places in the last row stay grey as well.
    Fill(dc, 0, 0, width, height, LTGRAY_BRUSH);
    const RECT clip{0, 0, width, height};
    const HFONT font = CaptionFont(12, FW_NORMAL);
    const HPEN guidePen = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
    for (std::size_t i = 0; i < s.cells.size(); ++i) {
        const Cell& c = s.cells[i];
        // Evaluated left to right: the column or row number first, then the cell size. In 9
        // columns, cell 10 is in column 1 and row 1, at (120, 105).
        const int left = static_cast<int>(i) % s.columns * kCellW;
        const int top = static_cast<int>(i) / s.columns * kCellH;
        const int groundBottom = top + kCellH - 1 - kCaptionH;
        // Whites the whole cell, caption strip included; a grey or striped ground then covers just
        // the part above the strip.
        Fill(dc, left, top, left + kCellW - 1, top + kCellH - 1, WHITE_BRUSH);
        if (c.ground == Ground::kGrey) {
            Fill(dc, left, top, left + kCellW - 1, groundBottom, GRAY_BRUSH);
        } else if (c.ground == Ground::kStripes) {
            constexpr int stripeBrushes[] = {BLACK_BRUSH, WHITE_BRUSH, GRAY_BRUSH};
            // The stripes stop at the grid line: the last one starts at 112 and is cut from 8 to 7
            // units by the std::min.
            for (int x = 0, n = 0; x < kCellW - 1; x += kStripe, ++n) {
                Fill(dc, left + x, top, std::min(left + x + kStripe, left + kCellW - 1),
                     groundBottom, stripeBrushes[n % 3]);
            }
        }
        // A turned object gets kTurnFrame whatever the scene's own frame is. At 90 degrees its 64
        // by 40 units swing about (45, 12) to cover x 5 to 45 and y 12 to 76, inside the ground;
        // kPlainFrame would swing out of the cell.
        const RECT& f = c.angle == 0 ? s.frame : kTurnFrame;
        const RECT frame{left + f.left, top + f.top, left + f.right, top + f.bottom};
        // Drawn before the object, so the object covers the guide where they meet and the guide
        // shows how far it has turned.
        if (s.guide) {
            const HGDIOBJ oldPen = SelectObject(dc, guidePen);
            const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
            // The old objects go back in so that the pen is free to be deleted after the loop and
            // the object does not inherit the guide's pen.
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
        }
        // The bounds are the cell without its grid lines, in units of the whole surface, since the
        // origins passed to DrawObject are 0.
        const std::vector<BYTE> record =
            MakeRecord(c, frame, RECT{left, top, left + kCellW - 1, top + kCellH - 1});
        DrawObject(dc, record.data(), clip, c.suppressMarks, c.textScale, 0, 0, 1, 0);

        // The caption comes after the object, in a font and background mode that are put back
        // afterwards, so that they do not carry over into the next cell's object.
        const HGDIOBJ oldFont = SelectObject(dc, font);
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        TextOut(dc, left + 4, groundBottom + 2, c.caption.c_str(),
                static_cast<int>(c.caption.size()));
        SetBkMode(dc, oldMode);
        SelectObject(dc, oldFont);
    }
    // Both were selected out again within the loop, which DeleteObject needs.
    DeleteObject(guidePen);
    DeleteObject(font);
}

fs::path ReferencePath(const Scene& s) {
    return fs::path(QUILLMAR_TEST_DATA) / "scenes" / (std::string(s.name) + ".png");
}

// Six hex digits; the mask drops a fourth byte, so the text with its terminator takes 8 of the 16
// characters.
std::string Hex(std::uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06X", c & 0xFFFFFFu);
    return buf;
}

class SceneTest : public rendertest::RenderTest, public ::testing::WithParamInterface<std::size_t> {
  protected:
    // The base call comes first because it resets the metrics and the view and would undo the
    // values set here.
    void SetUp() override {
        RenderTest::SetUp();
        metrics.logPixelsX = metrics.logPixelsY = 100;
        view.handleHalfWidth = view.handleHalfHeight = 3;  // the view's at zoom 1
        view.zoom = 1.0;
    }
};

// Draws the scene in memory and then either writes it as the new reference or compares it with the
// stored one. In the comparing mode a failure leaves the drawing next to the run for a look by
// eye.
TEST_P(SceneTest, MatchesReference) {
    const Scene& s = Scenes()[GetParam()];
    const int width = s.columns * kCellW;
    const int height = Rows(s) * kCellH;
    rendertest::Surface surface(width, height);
    DrawScene(surface.dc(), s);
    // A record that the renderer reports as corrupt fails the test in the rewriting mode too,
    // though this check alone does not stop the write.
    EXPECT_EQ(TakeCorruptPosts(), 0) << s.name;
    const harness::Image actual = harness::SurfaceImage(surface.dc());
    ASSERT_EQ(actual.width, width);
    ASSERT_EQ(actual.height, height);

    const fs::path reference = ReferencePath(s);
    // Being set is what counts, not the value: an empty or zero value also rewrites.
    if (std::getenv("QUILLMAR_WRITE_SCENES") != nullptr) {
        fs::create_directories(reference.parent_path());
        ASSERT_TRUE(harness::WritePng(actual, reference.string())) << reference;
        // Reported as skipped and not as passed, because nothing was compared.
        GTEST_SKIP() << "QUILLMAR_WRITE_SCENES is set: wrote the reference " << reference
                     << " instead of comparing; look at it before committing it";
    }

    // Goes to the current directory under another suffix, so a failing run leaves the reference as
    // it was.
    const fs::path actualPath = fs::current_path() / (std::string(s.name) + ".actual.png");
    harness::Image expected;
    if (!harness::ReadPng(reference.string(), &expected)) {
        harness::WritePng(actual, actualPath.string());
        FAIL() << "no reference image " << reference << "; the drawing is in " << actualPath
               << "; QUILLMAR_WRITE_SCENES=1 writes the references";
    }
    // Checked ahead of the comparison, which takes one width and height for both images.
    if (expected.width != width || expected.height != height) {
        harness::WritePng(actual, actualPath.string());
        FAIL() << s.name << ": the reference is " << expected.width << " by " << expected.height
               << ", the scene " << width << " by " << height << "; actual image in " << actualPath;
    }
    const harness::Difference d = harness::CompareImages(actual, expected, width, height);
    const long differing = d.count;
    const int firstX = d.firstX;
    const int firstY = d.firstY;
    if (differing != 0) {
        ASSERT_TRUE(harness::WritePng(actual, actualPath.string())) << actualPath;
        // Turns the first differing pixel into a cell index: in 9 columns, pixel (250, 110) is in
        // row 1 and column 2, so cell 11. In an unfilled last row the index can lie past the end,
        // hence the bounds check in the message.
        const std::size_t cell =
            static_cast<std::size_t>(firstY / kCellH * s.columns + firstX / kCellW);
        FAIL() << s.name << ": " << differing << " of " << width * height << " pixels differ from "
               << reference << "; the first at (" << firstX << ", " << firstY << ") in cell \""
               << (cell < s.cells.size() ? s.cells[cell].caption : std::string("(none)"))
               << "\": expected " << Hex(expected.at(firstX, firstY)) << ", drawn "
               << Hex(actual.at(firstX, firstY)) << "; the drawing is in " << actualPath;
    }
}

// The pictures the program writes out are drawn on grey surfaces: the same
// pixels and the same PNG file as on 32-bit ones, for colour and for
// monochrome bitmaps.
TEST_P(SceneTest, GreySurfacesDrawItAsThirtyTwoBitOnesDo) {
    // Draws the scene twice with the same code, onto an ordinary bitmap and onto a grey one, and
    // expects equal pixels and equal encoded bytes.
    const Scene& s = Scenes()[GetParam()];
    const int width = s.columns * kCellW;
    const int height = Rows(s) * kCellH;
    for (const bool mono : {false, true}) {
        const std::string what = std::string(s.name) + (mono ? ", monochrome" : "");
        // Index 0 is the ordinary bitmap and index 1 the grey one; the checks after the loop
        // depend on this order.
        const HBITMAP bitmaps[] = {CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr),
                                   CreateGreyBitmap(width, height, mono ? TRUE : FALSE)};
        harness::Image pixels[2];
        std::vector<BYTE> png[2];
        for (int i = 0; i < 2; ++i) {
            const HDC dc = CreateCompatibleDC(HDC());
            const HGDIOBJ old = SelectObject(dc, bitmaps[i]);
            // The ordinary bitmap is created without initial bits and so has no defined content
            // until it is painted here.
            PatBlt(dc, 0, 0, width, height, WHITENESS);
            DrawScene(dc, s);
            pixels[i] = harness::SurfaceImage(dc);
            // The bitmap leaves the context before it is encoded and, further down, deleted; the
            // pixels were read while it was still selected.
            SelectObject(dc, old);
            DeleteDC(dc);
            EXPECT_TRUE(EncodeBitmapAsPng(bitmaps[i], &png[i])) << what;
        }
        // Asked after the drawing, so it also shows that the scene did not turn the bitmap into a
        // coloured one.
        EXPECT_TRUE(harness::BitmapIsGrey(bitmaps[1])) << what << ": drawn in greys only";
        const harness::Difference d = harness::CompareImages(pixels[0], pixels[1], width, height);
        EXPECT_EQ(d.count, 0) << what << ": the first at (" << d.firstX << ", " << d.firstY << ")";
        // Compares the encoded files byte for byte, which is stricter than equal pixels: the
        // encoder must also choose the same format for both.
        EXPECT_EQ(png[0], png[1]) << what;
        for (const HBITMAP b : bitmaps) {
            DeleteObject(b);
        }
    }
}

// The tests are parameterised by index and not by scene, so that a parameter is a plain number;
// the name function below turns it back into the scene's name.
std::vector<std::size_t> SceneIndexes() {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < Scenes().size(); ++i) {
        v.push_back(i);
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneTest, ::testing::ValuesIn(SceneIndexes()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(Scenes()[info.param].name);
                         });

// A colour bitmap holding an image, as the contact sheet copies it.
HBITMAP BitmapOf(HDC like, const harness::Image& image) {
    // Takes its format from the context it is given, which must be a colour one. The caller owns
    // the bitmap.
    const HBITMAP bitmap = CreateCompatibleBitmap(like, image.width, image.height);
    std::vector<BYTE> bits;
    bits.reserve(image.pixels.size() * 4);
    for (std::uint32_t px : image.pixels) {
        // Blue, green, red and an unused byte, lowest byte of the pixel first. SetBitmapBits takes
        // the device's own layout, so this relies on a display of 32 bits per pixel; rows of
        // 4-byte pixels need no padding.
        bits.push_back(static_cast<BYTE>(px));
        bits.push_back(static_cast<BYTE>(px >> 8));
        bits.push_back(static_cast<BYTE>(px >> 16));
        bits.push_back(0);
    }
    SetBitmapBits(bitmap, static_cast<DWORD>(bits.size()), bits.data());
    return bitmap;
}

class SceneSheetTest : public rendertest::RenderTest {};

// Assembles the sheet from the stored reference files and not from new drawings, so it shows what
// the comparison test accepts.
TEST_F(SceneSheetTest, WriteContactSheet) {
    if (std::getenv("QUILLMAR_WRITE_DOCS") == nullptr) {
        GTEST_SKIP() << "set QUILLMAR_WRITE_DOCS to write docs/render_scenes.png";
    }
    constexpr int kMargin = 12;
    constexpr int kTitleH = 26;
    std::vector<harness::Image> images;
    int width = 0;
    // Starts with the top margin; each image then adds its title, its height and a margin below.
    // The drawing loop further down moves y by the same amounts, so the two must change together.
    int height = kMargin;
    for (const Scene& s : Scenes()) {
        harness::Image image;
        // The files are read before any drawing object exists, so that stopping here leaves no
        // handle behind.
        ASSERT_TRUE(harness::ReadPng(ReferencePath(s).string(), &image)) << ReferencePath(s);
        width = std::max(width, image.width + 2 * kMargin);
        height += kTitleH + image.height + kMargin;
        images.push_back(image);
    }

    const HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC sheet = CreateCompatibleDC(display);
    const HDC source = CreateCompatibleDC(display);
    // Made to match the display, since the new memory context would give a monochrome bitmap.
    const HBITMAP sheetBitmap = CreateCompatibleBitmap(display, width, height);
    const HGDIOBJ oldSheet = SelectObject(sheet, sheetBitmap);
    const RECT all{0, 0, width, height};
    const HBRUSH backdrop = CreateSolidBrush(RGB(208, 208, 208));
    FillRect(sheet, &all, backdrop);
    const HFONT font = CaptionFont(16, FW_BOLD);
    const HGDIOBJ oldFont = SelectObject(sheet, font);
    SetBkMode(sheet, TRANSPARENT);
    int y = kMargin;
    // The images were collected in the order of Scenes(), so one index serves both.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const Scene& s = Scenes()[i];
        const std::string caption = std::string(s.name) + ".png - " + s.title;
        TextOut(sheet, kMargin, y + 4, caption.c_str(), static_cast<int>(caption.size()));
        y += kTitleH;
        const HBITMAP bitmap = BitmapOf(display, images[i]);
        const HGDIOBJ oldSource = SelectObject(source, bitmap);
        BitBlt(sheet, kMargin, y, images[i].width, images[i].height, source, 0, 0, SRCCOPY);
        // The image's bitmap is selected out before its deletion, and the source context is free
        // for the next one.
        SelectObject(source, oldSource);
        DeleteObject(bitmap);
        y += images[i].height + kMargin;
    }
    SelectObject(sheet, oldFont);
    DeleteObject(font);
    DeleteObject(backdrop);
    // Two levels up from the test data directory. The path must not end in a slash, or the first
    // step would remove just that.
    const fs::path docs = fs::path(QUILLMAR_TEST_DATA).parent_path().parent_path() / "docs";
    fs::create_directories(docs);
    // The sheet's bitmap leaves its context before it is saved.
    SelectObject(sheet, oldSheet);
    EXPECT_TRUE(SaveBitmapAsPng(sheetBitmap, (docs / "render_scenes.png").string().c_str()));
    DeleteObject(sheetBitmap);
    DeleteDC(source);
    DeleteDC(sheet);
    DeleteDC(display);
}

}  // namespace
