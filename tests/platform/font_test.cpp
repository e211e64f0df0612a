// Logical fonts on surfaces: cell heights through the mapping, styles,
// the classic face names, stock fonts and font enumeration.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/font_internal.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace {

using platform::detail::FindDc;
using platform::detail::SurfaceImage;

// Sets the three fields that the tests vary most; tests that need italic, underline, a character
// set or a pitch set those on the returned copy. The copy stops one byte short of the array, so a
// name of LF_FACESIZE characters or more is cut.
LOGFONT Font(int height, const char* face, int weight = FW_NORMAL) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

// A white colour memory surface with a font selected.
class Surface {
  public:
    // The bitmap is made from the display context and not from dc_, because a new memory context
    // holds a one-pixel monochrome bitmap and a bitmap compatible with that would be monochrome
    // too. The surface is filled with white and text is drawn transparent, so that any non-white
    // pixel counts as ink in InkRows and InkCount.
    Surface(int width, int height) {
        HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(ic);
        bitmap_ = CreateCompatibleBitmap(ic, width, height);
        DeleteDC(ic);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
        SetBkMode(dc_, TRANSPARENT);
    }
    // The order matters: the test's font is replaced and deleted first, then the bitmap is taken
    // out of the context, since a bitmap must not be deleted while it is selected, and the context
    // goes last.
    ~Surface() {
        Select(HFONT());
        SelectObject(dc_, oldBitmap_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    // Selects a new font made from lf (null: the system font) and deletes
    // the one it replaces (stock fonts survive that).
    void Select(const LOGFONT* lf) { Select(lf ? CreateFontIndirect(lf) : HFONT()); }
    // Takes ownership of font. The new font is selected before the old one is deleted, so the
    // deleted handle is no longer in use by the context. For that reason a created font must not
    // be passed a second time while it is still selected.
    void Select(HFONT font) {
        DeleteObject(SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT)));
    }
    // Uses EXPECT and not ASSERT because the fatal form returns without a value, which a function
    // with a result does not allow.
    TEXTMETRIC Metrics() const {
        TEXTMETRIC tm;
        EXPECT_TRUE(GetTextMetrics(dc_, &tm));
        return tm;
    }
    // Goes to the image behind the context through the internal lookup, so coordinates here are
    // image pixels whatever mapping the context has.
    const QImage& Image() const { return *SurfaceImage(*FindDc(dc_)); }
    // Rows [first, last] that hold any non-white pixel; first > last when none.
    std::pair<int, int> InkRows() const {
        const QImage& img = Image();
        // The starting values, height and -1, are what an entirely white image returns, which
        // gives callers the first > last test for no ink.
        int first = img.height();
        int last = -1;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) != qRgb(255, 255, 255)) {
                    first = std::min(first, y);
                    // Rows are visited from the top down, so the latest row with ink is the last
                    // one, and one pixel settles a row.
                    last = y;
                    break;
                }
            }
        }
        return {first, last};
    }
    int InkCount() const {
        int n = 0;
        const QImage& img = Image();
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                n += img.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
        }
        return n;
    }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ oldBitmap_;
};

// GetTextExtent packs the height in the high word and the width in the low word: 0x0018003C is 24
// high and 60 wide.
int TextHeight(HDC dc, const char* text) {
    return static_cast<int>(GetTextExtent(dc, text, static_cast<int>(std::strlen(text))) >> 16);
}
// The mask drops the height from the packed extent, so widths of 65536 or more cannot be told
// apart from smaller ones.
int TextWidth(HDC dc, const char* text) {
    return static_cast<int>(GetTextExtent(dc, text, static_cast<int>(std::strlen(text))) & 0xFFFF);
}

TEST(FontRealising, PositiveHeightIsTheCellNegativeTheCharacterHeight) {
    Surface s(8, 8);
    for (const char* face : {"Helv", "Tms Rmn", "Courier", "Script", "Symbol"}) {
        for (int h : {8, 10, 13, 16, 24, 50}) {
            SCOPED_TRACE(std::string(face) + " " + std::to_string(h));
            LOGFONT lf = Font(h, face);
            s.Select(&lf);
            TEXTMETRIC tm = s.Metrics();
            EXPECT_EQ(tm.tmHeight, h);
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
            EXPECT_GE(tm.tmInternalLeading, 0);
            // The extent of a run reports the full cell height, not the height of the letters
            // drawn.
            EXPECT_EQ(TextHeight(s.dc(), "Hg"), h);

            // With a negative height the cell is free to grow: what must equal h is the cell less
            // its internal leading, so the cell itself is h or more.
            lf.lfHeight = -h;
            s.Select(&lf);
            tm = s.Metrics();
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, h);
            EXPECT_GE(tm.tmHeight, h);
        }
    }
    // Height 0 is twelve points.
    LOGFONT lf = Font(0, "Helv");
    s.Select(&lf);
    // At 96 dots per inch, 12 points are 12 * 96 / 72 = 16 pixels.
    EXPECT_EQ(s.Metrics().tmHeight, 16);
}

// The pixel size is the largest whose cell fits, and the widest character
// is what laying out each character of the code page alone gives.
TEST(FontRealising, TheLargestFittingPixelSizeAndTheWidestCharacter) {
    struct Case {
        const char* face;
        int weight;
        BYTE italic;
    };
    const Case cases[] = {
        {"Helv", FW_NORMAL, 0},   {"Tms Rmn", FW_BOLD, 0}, {"Courier", FW_NORMAL, 1},
        {"Script", FW_NORMAL, 0}, {"Symbol", FW_BOLD, 1},  {"DejaVu Sans", FW_NORMAL, 0},
    };
    // The font is taken by value, so trying another pixel size leaves the caller's font as it was.
    const auto cellAt = [](QFont f, int px) {
        f.setPixelSize(px);
        const QFontMetrics m(f);
        return m.ascent() + m.descent();
    };
    Surface s(8, 8);
    for (const Case& c : cases) {
        for (int h : {1, 2, 3, 7, 13, 33, 100, 777, 5000}) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(h));
            LOGFONT lf = Font(h, c.face, c.weight);
            lf.lfItalic = c.italic;
            s.Select(&lf);
            // The mapping is left at its default, where one logical unit is one pixel, so the
            // realised pixel size can be compared with h directly.
            const auto rf = platform::detail::SelectedFont(*FindDc(s.dc()));
            const int px = rf.font.pixelSize();
            // One pixel is the smallest size a font can have, so its cell may exceed a tiny h such
            // as 1 and the upper bound is not checked there. The lower bound still is: the next
            // size up must be too tall, otherwise a larger font would have fitted.
            if (px > 1) {
                EXPECT_LE(cellAt(rf.font, px), h);
            }
            EXPECT_GT(cellAt(rf.font, px + 1), h);

            const QFontMetrics m(rf.font);
            int widest = 0;
            for (int b = 0x20; b <= 0xFF; ++b) {
                const QString ch = platform::detail::FromAnsi(std::string(1, static_cast<char>(b)));
                // Leaves out U+007F to U+009F, the delete and control characters. The test is on
                // the decoded character and not on the byte, so a byte from 0x80 to 0x9F is still
                // measured when it decodes to something outside that range.
                if (ch[0] < QChar(0x7F) || ch[0] >= QChar(0xA0)) {
                    widest = std::max(widest, m.horizontalAdvance(ch));
                }
            }
            EXPECT_EQ(s.Metrics().tmMaxCharWidth, widest);
        }
    }
}

// Every installed family keeps the metrics that measuring a Qt font of the
// chosen size gives, whatever the fonts are measured on: the cell, the
// leadings, the pitch and the average and widest characters.
TEST(FontRealising, EveryFamilyMeasuresAsItsQtFontOfThatSize) {
    struct Style {
        int weight;
        BYTE italic;
    };
    const Style styles[] = {{FW_NORMAL, 0}, {FW_BOLD, 1}, {600, 0}};
    const auto cellAt = [](QFont f, int px) {
        f.setPixelSize(px);
        const QFontMetrics m(f);
        return m.ascent() + m.descent();
    };
    // The characters to measure are decoded once, as they do not depend on the font. Besides the
    // control range, the soft hyphen U+00AD is left out here.
    QString codePage;
    for (int b = 0x20; b <= 0xFF; ++b) {
        const QChar ch = platform::detail::FromAnsi(std::string(1, static_cast<char>(b)))[0];
        if ((ch < QChar(0x7F) || ch >= QChar(0xA0)) && ch != QChar(0xAD)) {
            codePage += ch;
        }
    }
    std::set<QString> families;
    for (const QString& f : QFontDatabase::families()) {
        if (!QFontDatabase::isPrivateFamily(f)) {
            // Qt adds the foundry in brackets when several supply one family. Cutting at the
            // bracket and collecting in a set tests such a family once. Without a bracket indexOf
            // gives -1, and left(-1) returns the whole name.
            families.insert(f.left(f.indexOf(QLatin1String(" ["))));
        }
    }
    // Guards against a machine with hardly any fonts, where the loop below would pass without
    // having checked much.
    ASSERT_GT(families.size(), 10u);
    Surface s(8, 8);
    for (const QString& family : families) {
        const std::string name = platform::detail::ToAnsi(family);
        // A name of this length leaves no room for its terminator, so Font would cut it and the
        // request would be for a different face.
        if (name.size() >= LF_FACESIZE) {
            continue;
        }
        for (const Style& style : styles) {
            for (int h : {5, 7, 12, 16, 33, 50, 100, -9, -40}) {
                SCOPED_TRACE(name + " " + std::to_string(style.weight) + " " + std::to_string(h));
                LOGFONT lf = Font(h, name.c_str(), style.weight);
                lf.lfItalic = style.italic;
                s.Select(&lf);
                const TEXTMETRIC tm = s.Metrics();
                const QFont font = platform::detail::SelectedFont(*FindDc(s.dc())).font;
                const int px = font.pixelSize();
                // A positive h is a cell to fill, so the chosen size is bracketed as in the
                // previous test. A negative h names the pixel size outright: -40 must give exactly
                // 40.
                if (h > 0) {
                    if (px > 1) {
                        EXPECT_LE(cellAt(font, px), h);
                    }
                    EXPECT_GT(cellAt(font, px + 1), h);
                } else {
                    EXPECT_EQ(px, -h);
                }
                const QFontMetrics m(font);
                const int natural = m.ascent() + m.descent();
                // The font's own cell may fall short of the height asked for, and the missing rows
                // are added to the ascent, leaving the descent alone. With h 16, an ascent of 12
                // and a descent of 3, natural is 15, so tmHeight is 16 and tmAscent 13. When even
                // the smallest size is too tall, natural wins over h.
                const int height = h > 0 ? std::max(h, natural) : natural;
                EXPECT_EQ(tm.tmHeight, height);
                EXPECT_EQ(tm.tmAscent, m.ascent() + height - natural);
                // Clamped because a font's ascent and descent can add up to less than its pixel
                // size, which would make the leading negative.
                EXPECT_EQ(tm.tmInternalLeading, std::max(0, height - px));
                EXPECT_EQ(tm.tmExternalLeading, std::max(0, m.leading()));
                int sum = 0;
                for (char c = 'a'; c <= 'z'; ++c) {
                    sum += m.horizontalAdvance(QChar(c));
                }
                // Adding half of 26 rounds the mean to the nearest unit: a sum of 200 gives 213 /
                // 26 = 8, where plain division would give 7.
                EXPECT_EQ(tm.tmAveCharWidth, (sum + 13) / 26);
                int widest = 0;
                for (const QChar c : codePage) {
                    widest = std::max(widest, m.horizontalAdvance(c));
                }
                EXPECT_EQ(tm.tmMaxCharWidth, widest);
                // The low four bits hold the pitch; the family bits above them are masked off and
                // not compared here.
                EXPECT_EQ(tm.tmPitchAndFamily & 0x0F,
                          QFontInfo(font).fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH);
            }
        }
    }
}

// A run measures as its font shapes it, however often and in whatever order
// fonts are measured: the joined letters of faces with ligatures (narrower
// than their letters apart), fonts of one face that differ in size or
// style only, and runs too long to keep.
TEST(FontRealising, RunsMeasureAsTheirFontShapesThem) {
    std::vector<QString> runs = {QStringLiteral("office"), QStringLiteral("ffi fl"),
                                 QStringLiteral("Quarterly plan"), QStringLiteral("WAVE"),
                                 QStringLiteral(" ")};
    // Repeated three times this is 132 characters, the long run of the set.
    runs.push_back(
        QString(QLatin1String("The last words fill the buffer to the brim. ")).repeated(3));
    // The C059 entries differ from the first in just one property, height or weight, so a width
    // remembered for one and handed out for another would show up as a mismatch.
    struct Style {
        const char* face;
        int height;
        int weight;
        BYTE italic;
    } const styles[] = {
        {"C059", 33, FW_NORMAL, 0},    {"C059", 34, FW_NORMAL, 0},
        {"C059", 33, FW_BOLD, 0},      {"Nimbus Roman", 20, FW_NORMAL, 1},
        {"Tms Rmn", 20, FW_NORMAL, 0}, {"Helv", 20, FW_NORMAL, 0},
        {"Courier", 13, FW_NORMAL, 0}, {"URW Bookman", 27, FW_NORMAL, 0},
    };
    Surface s(8, 8);
    bool joined = false;
    // The second pass measures each font again after all the others have been used, which catches
    // widths that change with the history of measuring.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Style& style : styles) {
            LOGFONT lf = Font(style.height, style.face, style.weight);
            lf.lfItalic = style.italic;
            s.Select(&lf);
            const QFont font = platform::detail::SelectedFont(*FindDc(s.dc())).font;
            const QFontMetrics m(font);
            for (const QString& run : runs) {
                SCOPED_TRACE(std::string(style.face) + " " + std::to_string(style.height) + " " +
                             run.toStdString());
                const std::string bytes = platform::detail::ToAnsi(run);
                // The run goes through the code page and back into the platform, while the
                // expected width comes straight from Qt for the same realised font.
                const int width = TextWidth(s.dc(), bytes.c_str());
                EXPECT_EQ(width, m.horizontalAdvance(run));
                // The letters measured one by one ignore ligatures and kerning, so a total that
                // differs from the run's width proves that shaping took part. One such run among
                // all the styles is enough.
                int letters = 0;
                for (const QChar c : run) {
                    letters += m.horizontalAdvance(c);
                }
                joined = joined || width != letters;
            }
        }
    }
    // Else the faces here no longer join letters and the runs show nothing.
    EXPECT_TRUE(joined);
}

TEST(FontRealising, TheMappingScalesTheFontAndMetricsStayLogical) {
    struct Case {
        int window;
        int viewport;
    };
    // The one-to-one case has to stay first: it sets plainInk, which the scaled cases compare
    // against.
    const Case cases[] = {{1, 1}, {256, 512}, {256, 64}};
    int plainInk = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport);
        Surface s(200, 120);
        // The mode is set before the extents, because extents are ignored while the context is in
        // a mode with fixed ones such as MM_TEXT.
        SetMapMode(s.dc(), MM_ANISOTROPIC);
        SetWindowExt(s.dc(), c.window, c.window);
        SetViewportExt(s.dc(), c.viewport, c.viewport);
        LOGFONT lf = Font(24, "Helv");
        s.Select(&lf);
        const TEXTMETRIC tm = s.Metrics();
        // Metrics and extents are given in logical units, so 24 is expected under every viewport
        // even though the font drawn differs in size.
        EXPECT_EQ(tm.tmHeight, 24);
        EXPECT_EQ(TextHeight(s.dc(), "H"), 24);
        TextOut(s.dc(), 0, 0, "H", 1);
        const auto [first, last] = s.InkRows();
        ASSERT_LE(first, last);
        const int ink = last - first + 1;
        // The logical cell in device pixels: 24 * 512 / 256 = 48 for the enlarged case and 24 * 64
        // / 256 = 6 for the reduced one.
        const int device = 24 * c.viewport / c.window;
        EXPECT_LE(last, device);  // inside the device cell
        if (c.viewport == c.window) {
            plainInk = ink;
        } else {
            // The capital's height scales with the viewport.
            const double scale = double(c.viewport) / c.window;
            // The slack of one pixel plus the scale covers rounding of both measurements: were
            // plainInk 16, the doubled case would have to lie within 32 plus or minus 3 and the
            // quartered one within 4 plus or minus 1.25.
            EXPECT_NEAR(ink, plainInk * scale, 1 + scale);
        }
    }
}

TEST(FontRealising, WeightAndStylesShowInTheInk) {
    Surface plain(240, 40);
    LOGFONT lf = Font(24, "Helv");
    plain.Select(&lf);
    TextOut(plain.dc(), 2, 2, "Hello world", 11);
    const int plainWidth = TextWidth(plain.dc(), "Hello world");
    const TEXTMETRIC plainTm = plain.Metrics();

    Surface bold(240, 40);
    LOGFONT b = Font(24, "Helv", FW_BOLD);
    bold.Select(&b);
    TextOut(bold.dc(), 2, 2, "Hello world", 11);
    EXPECT_GT(TextWidth(bold.dc(), "Hello world"), plainWidth);
    // Bold has to add more than a quarter to the ink, so a flag that changes the metrics but not
    // the drawing fails here.
    EXPECT_GT(bold.InkCount(), plain.InkCount() * 5 / 4);
    EXPECT_EQ(bold.Metrics().tmWeight, FW_BOLD);

    // Underline and strikeout: a row of ink across most of the text, below
    // the baseline or in the middle of the capitals.
    struct Style {
        // Pointers to members pair the request in LOGFONT with the flag reported in TEXTMETRIC, so
        // one loop body serves both styles.
        BYTE LOGFONT::*field;
        BYTE TEXTMETRIC::*flag;
        bool belowBaseline;
    };
    const Style styles[] = {{&LOGFONT::lfUnderline, &TEXTMETRIC::tmUnderlined, true},
                            {&LOGFONT::lfStrikeOut, &TEXTMETRIC::tmStruckOut, false}};
    for (const Style& st : styles) {
        Surface s(240, 40);
        LOGFONT l = Font(24, "Helv");
        l.*st.field = 1;
        s.Select(&l);
        TextOut(s.dc(), 2, 2, "Hello world", 11);
        EXPECT_EQ(s.Metrics().*st.flag, 1);
        int lineRow = -1;
        for (int y = 0; y < 40; ++y) {
            int run = 0;
            for (int x = 2; x < 2 + plainWidth; ++x) {
                run += s.Image().pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            }
            // A row counts as the line when at least nine tenths of the text's width is inked, far
            // more than letters alone would fill. The text starts at y 2, so subtracting 2 gives
            // the row within the cell. With a line several rows thick, the lowest one is kept.
            if (run >= plainWidth * 9 / 10) {
                lineRow = y - 2;
            }
        }
        ASSERT_GE(lineRow, 0) << "no line drawn";
        // Rows of the cell count from 0 at the top, so those from tmAscent to tmHeight - 1 lie
        // below the baseline. A strikeout must instead fall above the baseline yet below the
        // internal leading.
        if (st.belowBaseline) {
            EXPECT_GE(lineRow, plainTm.tmAscent);
            EXPECT_LT(lineRow, plainTm.tmHeight);
        } else {
            EXPECT_LT(lineRow, plainTm.tmAscent);
            EXPECT_GT(lineRow, plainTm.tmInternalLeading);
        }
    }

    Surface italic(240, 40);
    LOGFONT i = Font(24, "Helv");
    i.lfItalic = 1;
    italic.Select(&i);
    TextOut(italic.dc(), 2, 2, "Hello world", 11);
    EXPECT_EQ(italic.Metrics().tmItalic, 1);
    // The reported flag alone would not show that the letters slant, so the pixels are compared as
    // well.
    EXPECT_NE(italic.Image(), plain.Image());
    EXPECT_EQ(plainTm.tmItalic, 0);
}

TEST(FontRealising, TextIsAliasedPureInkOnMonochromeAndColour) {
    for (bool mono : {false, true}) {
        HDC dc = CreateCompatibleDC(HDC());
        HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP bmp =
            mono ? CreateBitmap(120, 40, 1, 1, nullptr) : CreateCompatibleBitmap(ic, 120, 40);
        DeleteDC(ic);
        HGDIOBJ old = SelectObject(dc, bmp);
        PatBlt(dc, 0, 0, 120, 40, WHITENESS);
        LOGFONT lf = Font(30, "Tms Rmn");
        lf.lfItalic = 1;
        HFONT font = CreateFontIndirect(&lf);
        HFONT oldFont = SelectObject(dc, font);
        // On the monochrome bitmap the text colour is a dark blue, which has no pixel value of its
        // own there and still has to come out as plain black.
        SetTextColor(dc, mono ? RGB(40, 40, 200) : RGB(0, 0, 0));
        TextOut(dc, 2, 2, "Ragwo", 5);
        const QImage& img = *SurfaceImage(*FindDc(dc));
        int black = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Drops the alpha byte, so that the comparison looks at colour alone. Any grey or
                // tinted edge pixel from smoothing would fail the check below.
                const QRgb p = img.pixel(x, y) & 0xFFFFFF;
                ASSERT_TRUE(p == 0 || p == 0xFFFFFF) << x << "," << y << " mono " << mono;
                black += p == 0 ? 1 : 0;
            }
        }
        // Without a minimum of ink, a surface left blank would satisfy the black-or-white check.
        EXPECT_GT(black, 100);
        // Each object is taken out of the context before it is deleted, and the context is deleted
        // last.
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

// Asks QFontInfo for the family Qt really matched, not the one requested, and cuts off a foundry
// suffix such as " [name]".
QString FamilyOf(const QFont& f) {
    QString family = QFontInfo(f).family();
    const qsizetype bracket = family.indexOf(QLatin1String(" ["));
    return bracket < 0 ? family : family.left(bracket);
}

TEST(FontFaces, ClassicNamesMapToInstalledFaces) {
    struct Case {
        const char* face;
        BYTE charSet;
        BYTE pitchAndFamily;
        const char* family;
        // A requested name is reported back as it was written, even in lower case or when no such
        // face exists. The empty name is the exception: it reports the family that was chosen.
        const char* reported;  // GetTextFace
    };
    const Case cases[] = {
        {"System", ANSI_CHARSET, 0, "Liberation Sans", "System"},
        {"Helv", ANSI_CHARSET, 0, "Liberation Sans", "Helv"},
        {"tms rmn", ANSI_CHARSET, 0, "Liberation Serif", "tms rmn"},
        {"Roman", ANSI_CHARSET, 0, "Liberation Serif", "Roman"},
        {"Courier", ANSI_CHARSET, 0, "Liberation Mono", "Courier"},
        {"Modern", ANSI_CHARSET, 0, "Liberation Mono", "Modern"},
        {"Symbol", SYMBOL_CHARSET, 0, "Standard Symbols PS", "Symbol"},
        {"Script", ANSI_CHARSET, 0, "Z003", "Script"},
        // Installed faces are themselves; unknown ones follow the family
        // hint, then the sans; a symbol character set wants the symbols.
        {"DejaVu Serif", ANSI_CHARSET, 0, "DejaVu Serif", "DejaVu Serif"},
        {"Nimbus Mono PS", ANSI_CHARSET, 0, "Nimbus Mono PS", "Nimbus Mono PS"},
        {"No Such Face", ANSI_CHARSET, 0, "Liberation Sans", "No Such Face"},
        {"No Such Face", ANSI_CHARSET, VARIABLE_PITCH | FF_ROMAN, "Liberation Serif",
         "No Such Face"},
        {"No Such Face", ANSI_CHARSET, FIXED_PITCH, "Liberation Mono", "No Such Face"},
        {"Helv", SYMBOL_CHARSET, 0, "Standard Symbols PS", "Helv"},
        {"", ANSI_CHARSET, 0, "Liberation Sans", "Liberation Sans"},
    };
    Surface s(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT lf = Font(16, c.face);
        lf.lfCharSet = c.charSet;
        lf.lfPitchAndFamily = c.pitchAndFamily;
        s.Select(&lf);
        const auto rf = platform::detail::SelectedFont(*FindDc(s.dc()));
        EXPECT_EQ(FamilyOf(rf.font).toStdString(), c.family);
        char name[LF_FACESIZE] = {};
        // The result counts the characters copied without the terminator.
        EXPECT_EQ(GetTextFace(s.dc(), LF_FACESIZE, name),
                  static_cast<int>(std::strlen(c.reported)));
        EXPECT_STREQ(name, c.reported);
        EXPECT_EQ(s.Metrics().tmCharSet, c.charSet);
    }
    // A short buffer gets what fits, terminated.
    LOGFONT lf = Font(16, "Tms Rmn");
    s.Select(&lf);
    // Filled with x so that the terminator must come from the call: four bytes hold "Tms" and a
    // zero, and the result is 3.
    char shortName[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(GetTextFace(s.dc(), 4, shortName), 3);
    EXPECT_STREQ(shortName, "Tms");
}

TEST(FontFaces, StockFontsCarryTheirLogicalFonts) {
    struct Case {
        int index;
        int height;
        int weight;
        const char* face;
    };
    const Case cases[] = {{ANSI_VAR_FONT, 13, FW_NORMAL, "Helv"},
                          {SYSTEM_FONT, 16, FW_BOLD, "System"}};
    Surface s(8, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        LOGFONT lf;
        ASSERT_TRUE(platform::detail::StockFontLogFont(c.index, &lf));
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_STREQ(lf.lfFaceName, c.face);
        EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);

        LOGFONT got;
        // GetObject returns the number of bytes it wrote, so a full LOGFONT is expected.
        ASSERT_EQ(GetObject(GetStockObject(c.index), sizeof got, &got), int(sizeof got));
        EXPECT_EQ(got.lfHeight, c.height);
        EXPECT_STREQ(got.lfFaceName, c.face);

        s.Select(GetStockObject(c.index));
        const TEXTMETRIC tm = s.Metrics();
        EXPECT_EQ(tm.tmHeight, c.height);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_GT(tm.tmAveCharWidth, 3);
        EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
        EXPECT_EQ(tm.tmPitchAndFamily & 0x0F, VARIABLE_PITCH);
        // Puts the system font back, which the height check after the loop relies on.
        s.Select(HFONT());
    }
    // An index that is no font must be refused before the output pointer is used, as it is null
    // here.
    EXPECT_FALSE(platform::detail::StockFontLogFont(WHITE_BRUSH, nullptr));
    // A fresh surface starts with the system font.
    EXPECT_EQ(s.Metrics().tmHeight, 16);
}

// One call of the enumeration callback. The structures are held by value, so they can be examined
// after the enumeration has returned.
struct Seen {
    std::string face;
    LOGFONT lf;
    TEXTMETRIC tm;
    int type;
};

// State passed to Collect through the data pointer. stopAt counts calls from 0; the default of -1
// matches no call, so the enumeration runs to its end.
struct Collector {
    std::vector<Seen> seen;
    int stopAt = -1;  // answer 0 at this call
    int answer = 1;
};

// The call is recorded before the answer is chosen, so the call that stops the enumeration is in
// the list too: stopAt 2 leaves three entries.
int Collect(const LOGFONT* lf, const TEXTMETRIC* tm, int type, void* data) {
    auto* c = static_cast<Collector*>(data);
    c->seen.push_back({lf->lfFaceName, *lf, *tm, type});
    return static_cast<int>(c->seen.size()) - 1 == c->stopAt ? 0 : c->answer;
}

TEST(FontEnumeration, FacesClassicNamesFirstEachOnce) {
    Surface s(8, 8);
    Collector all;
    all.answer = 7;
    // EnumFonts returns the last answer of the callback, so an unusual value such as 7 shows that
    // it is passed through.
    EXPECT_EQ(EnumFonts(s.dc(), nullptr, Collect, &all), 7);
    const std::vector<std::string> classic = {"System", "Helv",  "Tms Rmn", "Courier",
                                              "Symbol", "Roman", "Script",  "Modern"};
    ASSERT_GT(all.seen.size(), classic.size());
    for (std::size_t i = 0; i < classic.size(); ++i) {
        EXPECT_EQ(all.seen[i].face, classic[i]);
    }
    std::set<QString> names;
    for (const Seen& f : all.seen) {
        SCOPED_TRACE(f.face);
        // Insertion fails when the lower-case name is already there, so this checks that no face
        // is listed twice, even in different case.
        EXPECT_TRUE(names.insert(QString::fromStdString(f.face).toLower()).second);
        EXPECT_EQ(f.type & RASTER_FONTTYPE, 0);  // all scalable
        EXPECT_EQ(f.type & DEVICE_FONTTYPE, 0);
        EXPECT_EQ(f.lf.lfHeight, 16);
        EXPECT_EQ(f.tm.tmHeight, 16);
        EXPECT_LT(f.face.size(), std::size_t(LF_FACESIZE));
    }
    // Positions follow the classic list above: 4 is Symbol and 3 is Courier.
    EXPECT_EQ(all.seen[4].lf.lfCharSet, SYMBOL_CHARSET);
    EXPECT_EQ(all.seen[3].lf.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
    for (const char* installed : {"Liberation Sans", "DejaVu Serif", "Nimbus Roman"}) {
        EXPECT_EQ(names.count(QString(installed).toLower()), 1u) << installed;
    }

    // A second run gives the same list; a zero answer stops at once.
    Collector again;
    EnumFonts(s.dc(), nullptr, Collect, &again);
    ASSERT_EQ(again.seen.size(), all.seen.size());
    EXPECT_EQ(again.seen.back().face, all.seen.back().face);
    Collector stop;
    stop.stopAt = 2;
    EXPECT_EQ(EnumFonts(s.dc(), nullptr, Collect, &stop), 0);
    EXPECT_EQ(stop.seen.size(), 3u);
}

TEST(FontEnumeration, SizesOfOneFaceAsCellHeights) {
    Surface s(8, 8);
    Collector sizes;
    EXPECT_EQ(EnumFonts(s.dc(), "Tms Rmn", Collect, &sizes), 1);
    std::vector<int> points;
    for (const Seen& f : sizes.seen) {
        EXPECT_EQ(f.face, "Tms Rmn");
        EXPECT_EQ(f.tm.tmHeight, f.lf.lfHeight);
        EXPECT_EQ(f.type, 0);
        // What the program makes of it: eighths of a point, then points.
        points.push_back(f.lf.lfHeight * 576 / 96 / 8);
    }
    EXPECT_EQ(points, (std::vector<int>{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}));
    EXPECT_EQ(sizes.seen[4].lf.lfHeight, 16);

    Collector stop;
    stop.stopAt = 0;
    EXPECT_EQ(EnumFonts(s.dc(), "Courier", Collect, &stop), 0);
    EXPECT_EQ(stop.seen.size(), 1u);

    Collector unknown;
    // With no matching face the callback is not called, and the result is 0, the same as for a
    // stopped enumeration. The empty list tells the two apart.
    EXPECT_EQ(EnumFonts(s.dc(), "No Such Face", Collect, &unknown), 0);
    EXPECT_TRUE(unknown.seen.empty());
}

// A printer with fonts of its own at 300 dpi.
class FakePrinter : public platform::detail::PrinterSurface {
  public:
    explicit FakePrinter(bool deviceFonts)
        : deviceFonts_(deviceFonts), page_(64, 64, QImage::Format_RGB32) {}
    // The page stays owned by this object, so the pointer is good for as long as the printer
    // surface lives.
    QImage* Page() override { return &page_; }
    int DeviceCaps(int index) override {
        // Just the two resolutions are given; any other capability reads as 0.
        return index == LOGPIXELSX || index == LOGPIXELSY ? 300 : 0;
    }
    int Escape(int, int, const void*, void*) override { return 0; }
    bool DeviceFonts() const override { return deviceFonts_; }

  private:
    bool deviceFonts_;
    QImage page_;
};

TEST(FontEnumeration, PrinterSurfacesOfferDeviceFontsAtTheirResolution) {
    for (bool deviceFonts : {true, false}) {
        platform::detail::SetPrinterFactory(
            [deviceFonts](const std::string&, const std::string&, const std::string&) {
                return std::make_shared<FakePrinter>(deviceFonts);
            });
        HDC printer = CreateDC("fake", "Fake", "LPT1:", nullptr);
        ASSERT_TRUE(printer);
        Collector faces;
        EnumFonts(printer, nullptr, Collect, &faces);
        ASSERT_FALSE(faces.seen.empty());
        EXPECT_EQ(faces.seen[0].type & DEVICE_FONTTYPE, deviceFonts ? DEVICE_FONTTYPE : 0);
        // 12 * 300 / 72 = 50, so the default height follows the resolution of the context passed
        // in and not that of the screen.
        EXPECT_EQ(faces.seen[0].lf.lfHeight, 50);  // twelve points at 300 dpi
        Collector sizes;
        EnumFonts(printer, "Helv", Collect, &sizes);
        // Fatal on a mismatch, because entry 9 is read below.
        ASSERT_EQ(sizes.seen.size(), 14u);
        std::vector<int> points;
        for (const Seen& f : sizes.seen) {
            // The same conversion as for the screen, with 300 in place of 96: 50 * 576 / 300 = 96
            // eighths, or 12 points. Eight points need a height of 34, since 33 would read as 7.
            points.push_back(f.lf.lfHeight * 576 / 300 / 8);
        }
        EXPECT_EQ(points, (std::vector<int>{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}));
        EXPECT_EQ(sizes.seen[9].lf.lfHeight, 100);  // 24 points
        DeleteDC(printer);
    }
    // The factory is shared by the whole process, so it is cleared to keep later tests from being
    // given the fake printer.
    platform::detail::SetPrinterFactory(nullptr);
}

}  // namespace
