// Text on surfaces: DrawText's layout (word breaks, alignment, tabs, the &
// prefix, line breaks, clipping), TextOut's reference point and
// background, and GetTextExtent against the ink actually drawn.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QImage>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace {

using platform::detail::FindDc;
using platform::detail::SurfaceImage;

// Renders text through the GDI-style calls and judges the result by pixels. In most tests the call
// under test draws on one Surface, a second Surface gets the same words through TextOut at
// positions worked out by hand, and Differences between the two must be empty. Others look at
// InkBox, at the returned height or at the measured extent. All of them rest on a white ground
// where a pixel of another colour counts as ink, so a Surface whitens its bitmap before anything
// is drawn.
constexpr QRgb kWhite = 0xFFFFFFFF;

// A white colour memory surface with a font selected, transparent text.
class Surface {
  public:
    Surface(int width, int height, int fontHeight = 16, const char* face = "Courier",
            int weight = FW_NORMAL) {
        HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(ic);
        // Compatible with the information context, not with dc_: a new memory DC holds a
        // one-by-one monochrome bitmap, and a bitmap made to match that would be monochrome too.
        bitmap_ = CreateCompatibleBitmap(ic, width, height);
        DeleteDC(ic);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        // A new bitmap's contents are not defined, and Ink, InkBox and Differences need a known
        // ground.
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
        SetBkMode(dc_, TRANSPARENT);
        LOGFONT lf;
        lf.lfHeight = fontHeight;
        lf.lfWeight = weight;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        font_ = CreateFontIndirect(&lf);
        oldFont_ = SelectObject(dc_, font_);
        // Read after the font is selected, and only here. A test that selects another font into
        // dc() still gets these metrics from tm(), so its font must have the same height for tm()
        // to hold.
        GetTextMetrics(dc_, &tm_);
    }
    ~Surface() {
        // Font and bitmap are deselected before they are deleted, since GDI objects must not be
        // deleted while a DC holds them; the DC goes last because both selections need it.
        SelectObject(dc_, oldFont_);
        DeleteObject(font_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    const TEXTMETRIC& tm() const { return tm_; }
    const QImage& Image() const { return *SurfaceImage(*FindDc(dc_)); }
    // The coordinates must lie inside the image; QImage gives no meaningful pixel beyond its
    // edges.
    bool Ink(int x, int y) const { return Image().pixel(x, y) != kWhite; }
    // The bounding box of non-white pixels (empty when none).
    QRect InkBox() const {
        QRect box;
        const QImage& img = Image();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) != kWhite) {
                    // Uniting with a null QRect yields the other operand, so the first inked pixel
                    // becomes the box. QRect edges are inclusive: right() is the last inked
                    // column, one less than a RECT's right for the same area.
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    }
    int Width(const char* text) const {
        // The extent packs the width in the low word and the height in the high word; the mask
        // drops the height.
        return static_cast<int>(GetTextExtent(dc_, text, static_cast<int>(std::strlen(text))) &
                                0xFFFF);
    }
    // The rectangle is passed by value, so what DT_CALCRECT writes into it is lost here. Tests
    // that want the measured rectangle call DrawText themselves. The length -1 means the text ends
    // at its null.
    int Draw(const char* text, RECT r, UINT format) { return DrawText(dc_, text, -1, &r, format); }
    void Out(int x, int y, const char* text) {
        TextOut(dc_, x, y, text, static_cast<int>(std::strlen(text)));
    }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_;
    HFONT font_;
    HFONT oldFont_;
    TEXTMETRIC tm_;
};

// Pixels that differ between two surfaces of one size, within area.
std::vector<QPoint> Differences(const Surface& a, const Surface& b, QRect area = QRect()) {
    std::vector<QPoint> diff;
    // A null area stands for the whole of a. Since b is read at the same coordinates, it must be
    // at least as large as the area compared.
    if (area.isNull()) {
        area = a.Image().rect();
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (a.Image().pixel(x, y) != b.Image().pixel(x, y)) {
                diff.emplace_back(x, y);
            }
        }
    }
    return diff;
}

RECT Rect(int left, int top, int right, int bottom) {
    return RECT{left, top, right, bottom};
}

TEST(DrawTextLayout, WordBreakStartsALineBeforeAWordThatWouldCross) {
    struct Case {
        const char* text;
        const char* fitsOnALine;  // the rectangle is this wide, plus extra
        int extra;
        std::vector<const char*> lines;
    };
    // The rectangle is measured from text, so the limits are exact: at the width of "aaa bbb" two
    // words share a line, and one pixel less puts each word on its own. The width of "one two t"
    // shows that a word which only begins to fit moves down whole.
    const Case cases[] = {
        {"aaa bbb ccc ddd", "aaa bbb", 0, {"aaa bbb", "ccc ddd"}},
        {"aaa bbb ccc ddd", "aaa bbb", -1, {"aaa", "bbb", "ccc", "ddd"}},
        {"aaa bbb ccc ddd", "aaa bbb ccc ddd", 50, {"aaa bbb ccc ddd"}},
        {"one two\r\nthree four", "one two t", 0, {"one two", "three", "four"}},
        // A word longer than the line is not broken; it is clipped.
        {"a verylongword b", "a ver", 0, {"a", "verylongword", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.extra));
        Surface wrapped(220, 100);
        const int width = wrapped.Width(c.fitsOnALine) + c.extra;
        const RECT r = Rect(4, 2, 4 + width, 100);
        const int h = wrapped.tm().tmHeight;
        // The return value is the height of all lines. With the 16-unit font, the four lines of
        // the second case start at 2, 18, 34 and 50 and return 64.
        EXPECT_EQ(wrapped.Draw(c.text, r, DT_LEFT | DT_WORDBREAK),
                  h * static_cast<int>(c.lines.size()));

        Surface expected(220, 100);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            expected.Out(4, 2 + static_cast<int>(i) * h, c.lines[i]);
        }
        // TextOut does not clip, so on the expected surface "verylongword" runs past the
        // rectangle. Only the inside is compared, and the ink box below checks separately that the
        // wrapped text stayed within.
        const QRect inside(4, 2, width, 98);
        EXPECT_TRUE(Differences(wrapped, expected, inside).empty());
        const QRect ink = wrapped.InkBox();
        EXPECT_TRUE(inside.contains(ink)) << ink.right() << " " << inside.right();
    }
}

TEST(DrawTextLayout, AlignsEveryLineOnItsOwn) {
    struct Case {
        UINT format;
        int lineOffset(int width) const {
            return format == DT_CENTER ? (100 - width) / 2 : format == DT_RIGHT ? 100 - width : 0;
        }
    };
    const char* lines[] = {"ab", "abcdef"};
    for (const Case c : {Case{DT_LEFT}, Case{DT_CENTER}, Case{DT_RIGHT}}) {
        SCOPED_TRACE(c.format);
        Surface drawn(130, 50);
        drawn.Draw("ab\r\nabcdef", Rect(10, 4, 110, 50), c.format);
        Surface expected(130, 50);
        const int h = drawn.tm().tmHeight;
        for (int i = 0; i < 2; ++i) {
            expected.Out(10 + c.lineOffset(drawn.Width(lines[i])), 4 + i * h, lines[i]);
            // The ink itself: centred on 60, or ending just before 110.
            QRect ink;
            // Each line's band of rows is scanned alone, because a box around both would show only
            // the longer line and hide a misplaced "ab".
            for (int y = 4 + i * h; y < 4 + (i + 1) * h; ++y) {
                for (int x = 0; x < 130; ++x) {
                    if (drawn.Ink(x, y)) {
                        ink |= QRect(x, y, 1, 1);
                    }
                }
            }
            ASSERT_FALSE(ink.isEmpty());
            if (c.format == DT_CENTER) {
                // The + 1 turns the inclusive right column into an edge, so the mean is the middle
                // of the ink. The tolerance leaves room for side bearings, as do the ranges below.
                EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 60, 3);
            } else if (c.format == DT_RIGHT) {
                EXPECT_LE(ink.right(), 109);
                EXPECT_GE(ink.right(), 106);
            } else {
                EXPECT_GE(ink.left(), 10);
                EXPECT_LE(ink.left(), 12);
            }
        }
        EXPECT_TRUE(Differences(drawn, expected).empty());
    }
}

TEST(DrawTextLayout, TabsAdvanceToMultiplesOfEightAverageWidths) {
    struct Case {
        const char* text;
        const char* before;  // what precedes the tab stop
        int stops;
    };
    // Eleven characters are past the first stop at eight average widths, so the tab after them
    // goes to the second, at sixteen.
    const Case cases[] = {
        {"\tX", "", 1}, {"ab\tX", "ab", 1}, {"\t\tX", "", 2}, {"abcdefghijk\tX", "abcdefghijk", 2}};
    for (const char* face : {"Courier", "Helv"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(face) + " " + c.before);
            Surface drawn(260, 30, 16, face);
            const int tab = 8 * drawn.tm().tmAveCharWidth;
            drawn.Draw(c.text, Rect(7, 2, 260, 30), DT_LEFT | DT_EXPANDTABS);
            Surface expected(260, 30, 16, face);
            expected.Out(7, 2, c.before);
            // Stops count from the rectangle's left edge at 7, not from the surface's, and not
            // from the end of the text before the tab.
            expected.Out(7 + c.stops * tab, 2, "X");
            EXPECT_TRUE(Differences(drawn, expected).empty());
        }
    }
    // Without expansion the tab is just a gap.
    Surface plain(260, 30);
    plain.Draw("\tX", Rect(7, 2, 260, 30), DT_LEFT);
    EXPECT_LT(plain.InkBox().left(), 7 + 8 * plain.tm().tmAveCharWidth - 4);
}

TEST(DrawTextPrefix, AmpersandUnderlinesTheNextCharacterTwoShowOne) {
    const RECT r = Rect(3, 2, 100, 30);
    struct Same {
        const char* text;
        UINT format;
        const char* as;
        UINT asFormat;
    };
    // A doubled ampersand draws one, and a single one at the end of the text draws nothing, having
    // no character to underline.
    const Same same[] = {
        {"a&&b", DT_LEFT, "a&b", DT_NOPREFIX},
        {"ab&", DT_LEFT, "ab", DT_LEFT},
        {"&&", DT_LEFT, "&", DT_NOPREFIX},
    };
    for (const Same& s : same) {
        SCOPED_TRACE(s.text);
        Surface a(100, 30), b(100, 30);
        a.Draw(s.text, r, s.format);
        b.Draw(s.as, r, s.asFormat);
        EXPECT_TRUE(Differences(a, b).empty());
        EXPECT_FALSE(a.InkBox().isEmpty());
    }

    // "&x": x with a line under it; nothing else changes.
    for (const char* face : {"Courier", "Helv", "Tms Rmn"}) {
        SCOPED_TRACE(face);
        Surface prefixed(100, 30, 16, face), plain(100, 30, 16, face);
        prefixed.Draw("a&xb", r, DT_LEFT);
        plain.Draw("axb", r, DT_LEFT);
        // The ampersand takes no room, so x starts right after "a", and its cell bounds where the
        // underline may fall.
        const int xLeft = 3 + plain.Width("a");
        const int xWidth = plain.Width("x");
        const std::vector<QPoint> diff = Differences(prefixed, plain);
        ASSERT_FALSE(diff.empty());
        std::vector<int> perRow(30, 0);
        for (const QPoint& p : diff) {
            // A differing pixel must be inked on the prefixed surface: the rule may add a line but
            // not move or erase a glyph. The checks below keep it between the baseline and the
            // foot of the cell, under x alone.
            EXPECT_TRUE(prefixed.Ink(p.x(), p.y()));
            EXPECT_GE(p.y(), 2 + plain.tm().tmAscent);
            EXPECT_LT(p.y(), 2 + plain.tm().tmHeight);
            EXPECT_GE(p.x(), xLeft);
            EXPECT_LT(p.x(), xLeft + xWidth);
            ++perRow[static_cast<std::size_t>(p.y())];
        }
        // At least one row must differ over nearly the full width of x, so scattered specks do not
        // pass for an underline.
        EXPECT_GE(*std::max_element(perRow.begin(), perRow.end()), xWidth - 1);

        // Without the prefix rule the ampersand shows.
        Surface literal(100, 30, 16, face);
        literal.Draw("a&xb", r, DT_LEFT | DT_NOPREFIX);
        EXPECT_GT(literal.InkBox().right(), plain.InkBox().right() + 3);

        // Measuring must follow the same prefix rule as drawing, or a calculated rectangle would
        // be too wide by one ampersand. The left edge is 0, so right is the width itself.
        RECT calc = Rect(0, 0, 0, 0);
        DrawText(plain.dc(), "a&xb", -1, &calc, DT_CALCRECT);
        EXPECT_EQ(calc.right, plain.Width("axb"));
    }
}

// Spaces leave no ink of their own, but a line through the font or an &
// prefix draws over them: in the gap between two words and past the last
// word of a line.
TEST(DrawTextPrefix, LinesRunUnderSpacesToo) {
    struct Case {
        const char* what;
        const char* text;
        BYTE underline, strikeOut;
        int gapFrom, gapTo;  // columns of the gap, in spaces after "ab"
    } const cases[] = {
        {"underlined font, between words", "ab      cd", 1, 0, 1, 5},
        {"struck font, past the last word", "ab      ", 0, 1, 1, 5},
        {"a prefixed space", "ab &    cd", 0, 0, 1, 2},
    };
    const RECT r = Rect(3, 2, 200, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface s(200, 30);
        LOGFONT lf;
        lf.lfHeight = 16;
        lf.lfUnderline = c.underline;
        lf.lfStrikeOut = c.strikeOut;
        std::strcpy(lf.lfFaceName, "Courier");
        const HFONT font = CreateFontIndirect(&lf);
        const HGDIOBJ old = SelectObject(s.dc(), font);
        const int ab = s.Width("ab");
        const int space = s.Width(" ");
        s.Draw(c.text, r, DT_LEFT);
        for (int x = 3 + ab + c.gapFrom * space; x < 3 + ab + c.gapTo * space; ++x) {
            bool inked = false;
            for (int y = 2; y < 2 + s.tm().tmHeight; ++y) {
                inked = inked || s.Ink(x, y);
            }
            EXPECT_TRUE(inked) << x;
        }
        // SelectObject returns the font it replaces, so this puts the Surface's own font back and
        // then deletes the test's font, no longer selected.
        DeleteObject(SelectObject(s.dc(), old));
    }
}

// A line draws what its words and spaces draw one by one at their places,
// in every installed face, plain, bold, italic, underlined and struck:
// faces that join letters, slant or swash do not join across a space.
TEST(DrawTextLayout, ALineDrawsWhatItsPiecesDrawSideBySide) {
    const char* const lines[] = {
        "office fluffy fjord",  "The last  words fill the buffer.",
        "WAVE To Ty  V.A.",     "J\xE9r\xF4me \xC5ngstr\xF6m \xDF\xE6",
        "12.5 mm  (7) [x] {y}", "  lead and trail  ",
    };
    // A set, so a face that is also among the installed families is drawn once, and these six are
    // tried even if Qt does not list them.
    std::set<std::string> faces = {"Helv", "Tms Rmn", "Courier", "System", "Script", "Symbol"};
    for (const QString& f : QFontDatabase::families()) {
        // Qt may add a foundry in brackets to a family name. Without one indexOf gives -1, and
        // left(-1) returns the whole name.
        const std::string name = platform::detail::ToAnsi(f.left(f.indexOf(QLatin1String(" ["))));
        // The name must be shorter than LF_FACESIZE to leave room for the terminating null; a cut
        // name would ask for another face.
        if (!QFontDatabase::isPrivateFamily(f) && name.size() < LF_FACESIZE) {
            faces.insert(name);
        }
    }
    struct Style {
        int weight;
        BYTE italic, underline, strikeOut;
    } const styles[] = {{FW_NORMAL, 0, 0, 0}, {FW_BOLD, 1, 0, 0}, {FW_NORMAL, 0, 1, 1}};
    for (const std::string& face : faces) {
        for (const Style& st : styles) {
            Surface line(400, 40), pieces(400, 40);
            LOGFONT lf;
            lf.lfHeight = 21;
            lf.lfWeight = st.weight;
            lf.lfItalic = st.italic;
            lf.lfUnderline = st.underline;
            lf.lfStrikeOut = st.strikeOut;
            std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            const HFONT a = CreateFontIndirect(&lf);
            const HFONT b = CreateFontIndirect(&lf);
            const HGDIOBJ oldA = SelectObject(line.dc(), a);
            const HGDIOBJ oldB = SelectObject(pieces.dc(), b);
            for (const char* text : lines) {
                SCOPED_TRACE(face + " " + std::to_string(st.weight) + " " + text);
                // Both surfaces serve several texts in turn, so the last one's ink is wiped first.
                PatBlt(line.dc(), 0, 0, 400, 40, WHITENESS);
                PatBlt(pieces.dc(), 0, 0, 400, 40, WHITENESS);
                // TextOut neither clips to a rectangle nor treats & as a prefix, so both are
                // switched off here to make the two sides comparable.
                line.Draw(text, Rect(4, 3, 400, 40),
                          DT_LEFT | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
                const std::string s = text;
                int x = 4;
                // Cuts the text into runs of spaces and runs of other characters: "12.5 mm  (7)"
                // gives "12.5", one space, "mm", two spaces, "(7)". A run holds at least s[i], so
                // end passes i and the loop ends. Runs of spaces are drawn too, as they carry the
                // underline and strike.
                for (std::size_t i = 0; i < s.size();) {
                    const bool space = s[i] == ' ';
                    std::size_t end = i;
                    while (end < s.size() && (s[end] == ' ') == space) {
                        ++end;
                    }
                    const std::string piece = s.substr(i, end - i);
                    pieces.Out(x, 3, piece.c_str());
                    // Pieces are placed by their measured widths, so this also demands that the
                    // line advances by exactly the sum of its pieces.
                    x += pieces.Width(piece.c_str());
                    i = end;
                }
                EXPECT_TRUE(Differences(line, pieces).empty());
            }
            DeleteObject(SelectObject(line.dc(), oldA));
            DeleteObject(SelectObject(pieces.dc(), oldB));
        }
    }
}

TEST(DrawTextClip, NothingLandsOutsideTheRectangle) {
    const char* text = "WWWWWWWWWW\r\nWW\r\nWWW\r\nWWWW";
    struct Case {
        UINT format;
        bool clipped;
    };
    for (const Case c : {Case{DT_LEFT, true}, Case{DT_CENTER, true}, Case{DT_RIGHT, true},
                         Case{DT_LEFT | DT_NOCLIP, false}}) {
        SCOPED_TRACE(c.format);
        Surface s(140, 100);
        // The same area as the RECT below: columns 40 to 79 and rows 20 to 49, with the RECT's
        // right and bottom excluded.
        const QRect inside(40, 20, 40, 30);
        s.Draw(text, Rect(40, 20, 80, 50), c.format);
        const QRect ink = s.InkBox();
        EXPECT_TRUE(ink.intersects(inside));
        // Without clipping the ink has to leave the rectangle, which shows the text really is too
        // big for it: four lines of 16 make 64 rows against 30.
        EXPECT_EQ(inside.contains(ink), c.clipped);
    }
}

TEST(DrawTextLayout, LineBreaksAndTheHeightReturned) {
    struct Case {
        const char* text;
        std::vector<const char*> lines;
    };
    // CR LF is one break, and a lone CR or LF is one as well, so LF CR makes two with an empty
    // line between. A break at the very end adds no line to the height.
    const Case cases[] = {
        {"A\r\nB\nC\rD", {"A", "B", "C", "D"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\r\n", {"A"}},
        {"A\n\rB", {"A", "", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Surface drawn(60, 100);
        const int h = drawn.tm().tmHeight;
        EXPECT_EQ(drawn.Draw(c.text, Rect(2, 1, 60, 100), DT_LEFT),
                  h * static_cast<int>(c.lines.size()));
        Surface expected(60, 100);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            expected.Out(2, 1 + static_cast<int>(i) * h, c.lines[i]);
        }
        EXPECT_TRUE(Differences(drawn, expected).empty());
    }
}

TEST(DrawTextLayout, SingleLinePlacementAndMeasuringOnly) {
    struct Case {
        UINT format;
        int offset(int h) const {
            // The rectangle is 40 high, so a 16-high line starts 24 down at the bottom and 12 down
            // when centred.
            return (format & DT_BOTTOM) ? 40 - h : (format & DT_VCENTER) ? (40 - h) / 2 : 0;
        }
    };
    for (const Case c :
         {Case{DT_SINGLELINE}, Case{DT_SINGLELINE | DT_VCENTER}, Case{DT_SINGLELINE | DT_BOTTOM}}) {
        SCOPED_TRACE(c.format);
        Surface drawn(80, 50);
        const int h = drawn.tm().tmHeight;
        // The height returned runs from the top of the rectangle to the foot of the text: 16, 28
        // and 40 for the three cases. With DT_SINGLELINE the line break draws nothing and the
        // letters close up to "ab".
        EXPECT_EQ(drawn.Draw("a\r\nb", Rect(5, 5, 80, 45), c.format), c.offset(h) + h);
        Surface expected(80, 50);
        expected.Out(5, 5 + c.offset(h), "ab");
        EXPECT_TRUE(Differences(drawn, expected).empty());
    }

    Surface s(100, 100);
    const int h = s.tm().tmHeight;
    RECT r = Rect(10, 20, 30, 25);
    EXPECT_EQ(DrawText(s.dc(), "Hello", -1, &r, DT_CALCRECT), h);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 10 + s.Width("Hello"));
    EXPECT_EQ(r.bottom, 20 + h);
    r = Rect(10, 20, 40, 25);
    // The count 8 ends the text after "ef", so "gh" must not add a fourth line to the three
    // expected in a width of 30.
    EXPECT_EQ(DrawText(s.dc(), "ab cd ef gh", 8, &r, DT_CALCRECT | DT_WORDBREAK), 3 * h);
    EXPECT_EQ(r.right, 40);  // several lines keep the width
    EXPECT_EQ(r.bottom, 20 + 3 * h);
    EXPECT_TRUE(s.InkBox().isEmpty());
}

TEST(DrawTextBackground, OpaqueFillsTheTextCellsOnly) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
        SCOPED_TRACE(mode);
        Surface s(120, 60);
        const RECT all = Rect(0, 0, 120, 60);
        // Black ground, grey text and the DC's default white background keep the three apart: a
        // white pixel can only come from the background fill.
        FillRect(s.dc(), &all, GetStockObject(BLACK_BRUSH));
        SetBkMode(s.dc(), mode);
        SetTextColor(s.dc(), RGB(128, 128, 128));
        const int h = s.tm().tmHeight;
        // Each line has a cell of its own width, so a fill that ran across the whole rectangle, or
        // as far as the longer line, would leave white outside "ab".
        const QRect cells[] = {QRect(10, 5, s.Width("ab"), h),
                               QRect(10, 5 + h, s.Width("abcdef"), h)};
        s.Draw("ab\r\nabcdef", Rect(10, 5, 110, 60), DT_LEFT);
        const QRect textOutCell(20, 5 + 2 * h, s.Width("xyz"), h);
        TextOut(s.dc(), 20, 5 + 2 * h, "xyz", 3);
        int white = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 120; ++x) {
                const QRgb p = s.Image().pixel(x, y) & 0xFFFFFF;
                const bool inCell = cells[0].contains(x, y) || cells[1].contains(x, y) ||
                                    textOutCell.contains(x, y);
                if (mode == OPAQUE && inCell) {
                    EXPECT_NE(p, 0u) << x << "," << y;  // nothing of the ground left
                } else {
                    EXPECT_NE(p, 0xFFFFFFu) << x << "," << y;
                }
                white += p == 0xFFFFFF ? 1 : 0;
            }
        }
        EXPECT_EQ(white > 0, mode == OPAQUE);
    }
}

TEST(TextOutAlignment, TheReferencePointMovesWithTheAlignment) {
    // Used only for measuring, so the bitmap may be smaller than the text.
    Surface probe(10, 10);
    const int w = probe.Width("Hxg");
    const int h = probe.tm().tmHeight;
    const int a = probe.tm().tmAscent;
    struct Case {
        UINT align;
        int dx;
        int dy;
    };
    // Each case gives the shift that makes default top-left drawing land where the aligned text
    // does: TA_BOTTOM lifts it by the full height, TA_BASELINE by the ascent only. For TA_CENTER
    // half the width is cut to a whole number, 13 for a width of 27.
    const Case cases[] = {
        {TA_BOTTOM, 0, -h},       {TA_BASELINE, 0, -a},           {TA_RIGHT, -w, 0},
        {TA_CENTER, -(w / 2), 0}, {TA_BOTTOM | TA_RIGHT, -w, -h}, {TA_TOP | TA_LEFT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Surface aligned(100, 80);
        SetTextAlign(aligned.dc(), c.align);
        aligned.Out(50, 40, "Hxg");
        Surface plain(100, 80);
        plain.Out(50 + c.dx, 40 + c.dy, "Hxg");
        EXPECT_FALSE(plain.InkBox().isEmpty());
        EXPECT_TRUE(Differences(aligned, plain).empty());
    }
    // TA_BOTTOM: the ink ends above the reference point.
    Surface bottom(100, 80);
    SetTextAlign(bottom.dc(), TA_BOTTOM);
    bottom.Out(10, 60, "Hxg");
    EXPECT_LT(bottom.InkBox().bottom(), 60);
    EXPECT_GE(bottom.InkBox().top(), 60 - h);
}

TEST(TextExtent, CoversTheInkDrawnAndReachesItsEnd) {
    struct Font {
        const char* face;
        int height;
        int weight;
    };
    const Font fonts[] = {{"Helv", 13, FW_NORMAL},
                          {"Helv", 30, FW_BOLD},
                          {"Tms Rmn", 20, FW_NORMAL},
                          {"Courier", 16, FW_NORMAL},
                          {"Roman", 9, FW_NORMAL}};
    for (const Font& f : fonts) {
        for (const char* text : {"Hello WorlD", "MMMMH", "il1|H", "x"}) {
            SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.height) + " " + text);
            Surface s(400, 60, f.height, f.face, f.weight);
            const DWORD extent = GetTextExtent(s.dc(), text, static_cast<int>(std::strlen(text)));
            const int w = static_cast<int>(extent & 0xFFFF);
            const int h = static_cast<int>(extent >> 16);
            EXPECT_EQ(h, s.tm().tmHeight);
            s.Out(10, 5, text);
            const QRect ink = s.InkBox();
            ASSERT_FALSE(ink.isEmpty());
            // A glyph may overhang its advance by a pixel (side bearings).
            EXPECT_TRUE(QRect(9, 5, w + 2, h).contains(ink))
                << ink.left() << " " << ink.right() << " w " << w;
            // The ink must also come near the end of the extent, or a width far too large would
            // pass. The slack is an eighth of the width but at least 2: 10 for a width of 80, 2
            // for a width of 10.
            EXPECT_GE(ink.right(), 10 + w - 1 - std::max(2, w / 8));
            RECT r = Rect(0, 0, 0, 0);
            DrawText(s.dc(), text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
            EXPECT_EQ(r.right, w);
        }
    }
}

TEST(DrawTextMapping, LaysOutInLogicalUnits) {
    struct Case {
        int window;
        int viewport;
    };
    int inkRows[2] = {0, 0};
    int i = 0;
    for (const Case c : {Case{1, 1}, Case{256, 512}}) {
        SCOPED_TRACE(c.viewport);
        Surface s(300, 160);
        // The mode is set first because the extents can be changed freely only in a mode such as
        // this; the fixed modes ignore them.
        SetMapMode(s.dc(), MM_ANISOTROPIC);
        SetWindowExt(s.dc(), c.window, c.window);
        SetViewportExt(s.dc(), c.viewport, c.viewport);
        // Logical units: room for "one two" and half an x, so "three" has to go to the second line
        // at either scale.
        const int width = s.Width("one two") + s.Width("x") / 2;
        // Two lines of 16 logical units whatever the scale.
        EXPECT_EQ(s.Draw("one two three", Rect(5, 5, 5 + width, 70), DT_LEFT | DT_WORDBREAK), 32);
        const QRect ink = s.InkBox();
        const int scale = c.viewport / c.window;
        EXPECT_GE(ink.top(), 5 * scale);
        // Ink is read in device pixels, so logical bounds are multiplied by the scale. At 2 the
        // text lies in rows 10 to 73, and the second line starts at 42.
        EXPECT_LT(ink.bottom(), (5 + 32) * scale);
        EXPECT_GE(ink.bottom(), (5 + 16) * scale);  // the second line is there
        EXPECT_LT(ink.right(), (5 + width) * scale);
        inkRows[i++] = ink.height();
    }
    EXPECT_NEAR(inkRows[1], 2 * inkRows[0], 3);
}

TEST(DrawTextMetafile, RecordsWhatPlaysBackAsDrawnDirectly) {
    const char* text = "one two three\r\nfour";
    const RECT r = Rect(4, 3, 70, 60);
    const UINT format = DT_CENTER | DT_WORDBREAK;
    Surface direct(80, 70);
    const int height = direct.Draw(text, r, format);
    direct.Out(2, 50, "&z");

    HDC meta = CreateMetaFile(nullptr);
    ASSERT_TRUE(meta);
    LOGFONT lf;
    lf.lfHeight = 16;
    std::strcpy(lf.lfFaceName, "Courier");
    HFONT font = CreateFontIndirect(&lf);
    // The metafile DC starts with its own defaults, so the font and background mode of the direct
    // surface are set on it as well, before the text that depends on them.
    SelectObject(meta, font);
    SetBkMode(meta, TRANSPARENT);
    RECT mr = r;
    // No surface lies behind this DC, yet the layout must wrap and measure as on a real one and
    // return the same height.
    EXPECT_EQ(DrawText(meta, text, -1, &mr, format), height);
    EXPECT_TRUE(TextOut(meta, 2, 50, "&z", 2));
    HMETAFILE mf = CloseMetaFile(meta);
    // Deleted before playback, so the picture has to come out right without this handle.
    DeleteObject(font);
    ASSERT_TRUE(mf);

    Surface played(80, 70);
    EXPECT_TRUE(PlayMetaFile(played.dc(), mf));
    EXPECT_TRUE(Differences(direct, played).empty());
    DeleteMetaFile(mf);
}

}  // namespace
