/*
 * Checks that GDI calls recorded in a metafile give the same result as the calls themselves. The
 * scene functions draw through an ordinary HDC, so the same function can paint a bitmap directly
 * or be recorded by Record and played back, after which Difference compares the two bitmaps pixel
 * by pixel. Further tests look at the drawing state after playback and at the lifetime of handles.
 * The SVG half converts recordings with MetaFileToSvg and examines the result as parsed elements,
 * as decoded embedded images, or as a picture rendered by an external program. Handles returned by
 * Record belong to the test that asked for them and are released with DeleteMetaFile.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_store.h"

namespace {

using platform::detail::BitmapImage;
using platform::detail::DcState;
using platform::detail::FindDc;
using platform::detail::LiveMetafileRecordings;

// The scenes are laid out to fit this size. In Shapes the lowest edge is logical y 90, which maps
// to (90 + 6) * 250 / 200 = 120, exactly the height; drawing that falls outside would not be
// compared.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// A memory surface over its own white bitmap.
class Surface {
  public:
    // Builds the surface in the order GDI needs: surface, bitmap, selection, then painting. The
    // bitmap is created without initial bits, so it is painted white to give direct drawing and
    // playback the same starting pixels.
    Surface(int width, int height, bool mono) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        if (mono) {
            bitmap_ = CreateBitmap(width, height, 1, 1, nullptr);
        } else {
            // In GDI a new memory surface holds a monochrome bitmap, and a bitmap made compatible
            // with it would be monochrome too. The screen's information context supplies the
            // colour format instead, and is needed just for this call.
            HDC screen = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
            bitmap_ = CreateCompatibleBitmap(screen, width, height);
            DeleteDC(screen);
        }
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, width, height, WHITENESS);
    }
    ~Surface() {
        // GDI does not delete a bitmap that is still selected, so the original one goes back in
        // before the surface and the bitmap are released.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // A copy would hold the same handles, and both destructors would release them.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    // Converting to one format lets monochrome and colour surfaces be compared by the same code,
    // and lets Blank use QImage's equality, which also takes the format into account.
    QImage Pixels() const {
        QImage image;
        BitmapImage(bitmap_, &image);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    bool Blank() const {
        QImage white(width_, height_, QImage::Format_RGB32);
        white.fill(Qt::white);
        return Pixels() == white;
    }

  private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    // The bitmap dc_ held when it was created, kept for the destructor to put back.
    HGDIOBJ old_;
};

// Returns an empty string for equal images, so tests can expect "" and a failure prints the
// reason, for example "3 pixels differ, first at (4, 2)". Sizes are compared first, so the loops
// never read outside the second image. Rows are scanned from the top, so the position reported is
// the leftmost one in the topmost differing row.
std::string Difference(const QImage& expected, const QImage& actual) {
    if (expected.size() != actual.size()) {
        return "sizes differ";
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            if (expected.pixel(x, y) != actual.pixel(x, y)) {
                // The count rises for each difference, but the position is stored while it is
                // still zero, so later differences do not replace it.
                if (count++ == 0) {
                    first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ, " + first;
}

// Runs the callback on a recording surface and returns the finished metafile, which the caller
// must delete. Closing uses up the surface, so the callback must not keep the HDC for later. The
// check is EXPECT because a fatal ASSERT returns without a value and cannot be used in a function
// that returns one.
HMETAFILE Record(const std::function<void(HDC)>& draw) {
    HDC dc = CreateMetaFile(nullptr);
    EXPECT_TRUE(dc);
    draw(dc);
    return CloseMetaFile(dc);
}

// ---- Scenes: calls a program makes, drawn directly or recorded -------------

// Shapes under a scaling anisotropic mapping, grey brushes and a dashed pen.
void Shapes(HDC dc) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // With these extents and the origin below, a logical point maps to ((x + 4) * 1.5, (y + 6) *
    // 1.25). The corner (40, 30) of the first rectangle lands on (66, 45), while y 4 gives 12.5,
    // so playback also has to round as direct drawing does.
    SetWindowExt(dc, 200, 200);
    SetViewportExt(dc, 300, 250);
    SetWindowOrg(dc, -4, -6);
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dashed);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, 4, 4, 40, 30);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Ellipse(dc, 44, 4, 96, 36);
    const POINT star[] = {{30, 40}, {42, 78}, {10, 54}, {50, 54}, {18, 78}};
    Polygon(dc, star, 5);
    MoveTo(dc, 0, 85);
    LineTo(dc, 100, 60);
    SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
    Pie(dc, 55, 40, 95, 80, 95, 60, 75, 40);
    Chord(dc, 0, 0, 30, 30, 0, 15, 30, 15);
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    SelectObject(dc, wide);
    // The dashed pen can go now because the wide one has replaced it in the surface. When
    // recording, this happens long before playback, so the metafile has to carry the pen's
    // description and not rely on the handle.
    DeleteObject(dashed);
    Arc(dc, 60, 10, 90, 30, 60, 20, 90, 20);
    RoundRect(dc, 5, 70, 45, 90, 10, 8);
    // Both original objects return before the wide pen is deleted, so no object made here stays
    // selected when the scene ends. The mapping is left changed.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(wide);
}

// Raster operations, background modes, fill modes and fills without a pen.
void Modes(HDC dc) {
    // The black rectangle comes first because the later steps need dark pixels beneath them: the
    // opaque gaps of the dotted line, the inversion and the white block all show up against it.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 10, 10, 70, 60);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, dotted);
    SetBkMode(dc, TRANSPARENT);
    MoveTo(dc, 0, 65);
    LineTo(dc, 150, 65);
    // In opaque mode the gaps of a dotted line are filled with the background colour. This line
    // crosses the black rectangle, where filled gaps look different from the untouched ones that
    // transparent mode leaves.
    SetBkMode(dc, OPAQUE);
    MoveTo(dc, 0, 30);
    LineTo(dc, 150, 30);
    // R2_NOT inverts what is there and ignores the colours of pen and brush. The rectangle runs
    // from x 40 to 100 while the black one ends at 70, so one part turns white and the other
    // black.
    SetROP2(dc, R2_NOT);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, 40, 20, 100, 50);
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Ellipse(dc, 50, 40, 120, 100);
    SetROP2(dc, R2_MERGEPEN);
    // Selecting the stock null pen leaves an area fill with no outline, and also takes the dotted
    // pen out of the surface so that it can be deleted at the end.
    SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 5, 70, 40, 110);
    SetROP2(dc, R2_COPYPEN);
    SetPolyFillMode(dc, WINDING);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    SelectObject(dc, oldPen);
    const POINT star[] = {{130, 5}, {145, 50}, {110, 22}, {150, 22}, {115, 50}};
    Polygon(dc, star, 5);
    HBRUSH solid = CreateSolidBrush(RGB(64, 64, 64));
    const RECT block{120, 70, 150, 90};
    // FillRect takes its brush as an argument instead of using the selected one, so a recording
    // has to carry a brush that was never selected, and that is deleted right afterwards.
    FillRect(dc, &block, solid);
    DeleteObject(solid);
    SetPixel(dc, 3, 3, RGB(0, 0, 0));
    // Cuts a white hole into the part of the black rectangle that the earlier steps left black, so
    // a lost or misplaced PatBlt changes pixels.
    PatBlt(dc, 20, 20, 10, 10, WHITENESS);
    DeleteObject(dotted);
}

// Block transfers from a surface deleted before playback, and text.
void TextAndBlits(HDC dc) {
    // A 16 by 8 checker of 2 by 2 squares; rows of 16 bits, 1 white.
    std::vector<BYTE> bits;
    for (int y = 0; y < 8; ++y) {
        // 0xCC is 11001100 and 0x33 is 00110011, so rows 0 and 1 begin with two white pixels and
        // rows 2 and 3 with two black ones. The byte is pushed twice because a row of 16 pixels at
        // one bit each takes two bytes.
        const BYTE row = (y / 2) % 2 == 0 ? 0xCC : 0x33;
        bits.push_back(row);
        bits.push_back(row);
    }
    HBITMAP checker = CreateBitmap(16, 8, 1, 1, bits.data());
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(source, checker);
    // The transfers cover different paths: a copy at equal size, an inverted copy at double size,
    // and one with a negative width, which runs leftward from x 60 and mirrors the checker.
    BitBlt(dc, 4, 4, 16, 8, source, 0, 0, SRCCOPY);
    StretchBlt(dc, 24, 4, 32, 16, source, 0, 0, 16, 8, NOTSRCCOPY);
    StretchBlt(dc, 60, 4, -32, 16, source, 0, 0, 16, 8, SRCCOPY);
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Rectangle(dc, 70, 2, 110, 30);
    // Enlarges an 8 by 4 part of the checker four times across and five times down. SRCAND keeps
    // the grey rectangle where the source is white and turns it black where the source is black,
    // so the result depends on what was drawn before.
    StretchBlt(dc, 74, 6, 32, 20, source, 4, 2, 8, 4, SRCAND);
    SelectObject(source, oldBitmap);
    DeleteDC(source);
    DeleteObject(checker);

    LOGFONT lf;
    // A negative height asks for a character height of 14 units, where a positive one would be the
    // height of the whole cell.
    lf.lfHeight = -14;
    lf.lfWeight = FW_BOLD;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Helv");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOut(dc, 4, 36, "Quillmar", 8);
    // With TA_BOTTOM the y of 60 is the lower edge of the text instead of its top. The alignment
    // goes back to TA_TOP before DrawText, which is meant to lay out its lines from the top of the
    // box.
    SetTextAlign(dc, TA_BOTTOM);
    TextOut(dc, 80, 60, "Base", 4);
    SetTextAlign(dc, TA_TOP);
    RECT box{4, 64, 150, 116};
    // One string exercises several layout rules: the ampersand underlines the F, the line break is
    // forced, the tab is expanded and long lines wrap at words. A length of -1 means the text ends
    // at its null character.
    DrawText(dc, "&File words that wrap\r\ninside a\tbox", -1, &box,
             DT_WORDBREAK | DT_CENTER | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    DeleteObject(font);
}

// Pairs a scene with the name shown in failure traces. The function takes nothing but an HDC,
// which is what allows the same scene to be drawn directly and passed to Record.
struct Scene {
    const char* name;
    void (*draw)(HDC);
};
constexpr Scene kScenes[] = {
    {"shapes", Shapes}, {"modes", Modes}, {"text and blits", TextAndBlits}};

// Rerecorded also plays onto a colour surface; what differs is that the metafile is a recording of
// another one's playback. Failure traces print these as 0, 1 and 2.
enum class Target { Colour, Mono, Rerecorded };

// Playback onto a surface gives the pixels of drawing the same calls on it,
// for each scene, on colour and monochrome surfaces, and after the recording
// has been played into a second metafile.
TEST(Metafile, PlaybackDrawsWhatDirectDrawingDraws) {
    for (const Scene& scene : kScenes) {
        for (Target target : {Target::Colour, Target::Mono, Target::Rerecorded}) {
            SCOPED_TRACE(std::string(scene.name) + " target " +
                         std::to_string(static_cast<int>(target)));
            const bool mono = target == Target::Mono;
            Surface direct(kWidth, kHeight, mono);
            scene.draw(direct.dc());
            // Two blank surfaces would compare equal, so a scene that drew nothing would pass
            // without proving anything.
            ASSERT_FALSE(direct.Blank()) << "the scene draws nothing";

            HMETAFILE metafile = Record(scene.draw);
            ASSERT_TRUE(metafile);
            if (target == Target::Rerecorded) {
                HDC again = CreateMetaFile(nullptr);
                EXPECT_TRUE(PlayMetaFile(again, metafile));
                // The first metafile is deleted before the second is closed and played, so the
                // second must hold its own copies of pens, fonts and bitmaps and not refer back to
                // the first.
                DeleteMetaFile(metafile);
                metafile = CloseMetaFile(again);
                ASSERT_TRUE(metafile);
            }
            Surface played(kWidth, kHeight, mono);
            EXPECT_TRUE(PlayMetaFile(played.dc(), metafile));
            EXPECT_EQ(Difference(direct.Pixels(), played.Pixels()), "");
            EXPECT_TRUE(DeleteMetaFile(metafile));
        }
    }
}

// The surface played onto keeps its objects, modes, mapping and position.
TEST(Metafile, PlaybackRestoresTheTargetState) {
    Surface target(kWidth, kHeight, false);
    HDC dc = target.dc();
    HPEN pen = CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0));
    LOGFONT lf;
    lf.lfHeight = 20;
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DKGRAY_BRUSH));
    HGDIOBJ oldFont = SelectObject(dc, font);
    // The values from here on differ from those of a new surface, so a playback that merely reset
    // the target to its defaults would fail the comparisons.
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, RGB(10, 20, 30));
    SetTextColor(dc, RGB(40, 50, 60));
    SetROP2(dc, R2_MASKPEN);
    SetPolyFillMode(dc, WINDING);
    SetTextAlign(dc, TA_BASELINE | TA_RIGHT);
    // The mapping mode is set before the extents because GDI ignores extents while the mode is
    // MM_TEXT.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 7, 9);
    SetViewportExt(dc, 11, 13);
    SetWindowOrg(dc, 2, 3);
    SetViewportOrg(dc, 5, 6);
    MoveTo(dc, 17, 19);
    // A copy is needed here, whereas `after` below can be a reference. Two references would name
    // the same state, and the comparisons would hold whatever playback did.
    const DcState before = *FindDc(dc);

    HMETAFILE all = Record([](HDC m) {
        Shapes(m);
        Modes(m);
        TextAndBlits(m);
        // Ends the recording with colours, mapper flags and a mapping mode that differ from the
        // target's, so that state left behind by playback cannot match by chance.
        SetTextColor(m, RGB(255, 0, 0));
        SetBkColor(m, RGB(0, 255, 0));
        SetMapperFlags(m, 1);
        SetMapMode(m, MM_TEXT);
    });
    ASSERT_TRUE(PlayMetaFile(dc, all));
    const DcState& after = *FindDc(dc);
    EXPECT_EQ(after.pen, before.pen);
    EXPECT_EQ(after.brush, before.brush);
    EXPECT_EQ(after.font, before.font);
    EXPECT_EQ(after.bkMode, before.bkMode);
    EXPECT_EQ(after.bkColor, before.bkColor);
    EXPECT_EQ(after.textColor, before.textColor);
    EXPECT_EQ(after.rop2, before.rop2);
    EXPECT_EQ(after.polyFillMode, before.polyFillMode);
    EXPECT_EQ(after.textAlign, before.textAlign);
    EXPECT_EQ(after.mapperFlags, before.mapperFlags);
    EXPECT_EQ(after.mapMode, before.mapMode);
    EXPECT_EQ(after.windowExt, before.windowExt);
    EXPECT_EQ(after.viewportExt, before.viewportExt);
    EXPECT_EQ(after.windowOrg, before.windowOrg);
    EXPECT_EQ(after.viewportOrg, before.viewportOrg);
    EXPECT_EQ(after.position, before.position);
    DeleteMetaFile(all);

    // The pen and font must leave the surface before they can be deleted. The checks on
    // DeleteObject confirm that playback has not kept them in use either.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(font));
}

// What a recording does not select is the target's own, as the clipboard's
// picture relies on for the records after the first.
TEST(Metafile, UnselectedObjectsAreTheTargets) {
    // The recording selects no pen or brush, so the rectangle takes whatever the surface played
    // onto has selected. One metafile serves both rounds, with a different brush each time.
    HMETAFILE square = Record([](HDC m) { Rectangle(m, 2, 2, 12, 12); });
    for (int brush : {BLACK_BRUSH, WHITE_BRUSH}) {
        Surface target(16, 16, false);
        PatBlt(target.dc(), 0, 0, 16, 16, BLACKNESS);
        SelectObject(target.dc(), GetStockObject(brush));
        PlayMetaFile(target.dc(), square);
        // The point (6, 6) lies well inside the square from 2 to 12, away from the outline, so it
        // shows the brush and not the pen.
        const QColor inside = target.Pixels().pixelColor(6, 6);
        EXPECT_EQ(inside, brush == BLACK_BRUSH ? QColor(Qt::black) : QColor(Qt::white));
        SelectObject(target.dc(), GetStockObject(WHITE_BRUSH));
    }
    DeleteMetaFile(square);
}

TEST(Metafile, SurfaceStartsInTheDefaultState) {
    HDC m = CreateMetaFile(nullptr);
    ASSERT_TRUE(m);
    EXPECT_EQ(GetBkMode(m), OPAQUE);
    EXPECT_EQ(GetROP2(m), R2_COPYPEN);
    EXPECT_EQ(GetMapMode(m), MM_TEXT);
    EXPECT_EQ(GetPolyFillMode(m), ALTERNATE);
    // SelectObject returns the object it replaces, so selecting another pen, brush and font
    // reveals which ones the surface started with. Stock objects need no clean-up.
    EXPECT_EQ(SelectObject(m, GetStockObject(NULL_PEN)), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(m, GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(m, GetStockObject(ANSI_VAR_FONT)), GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteMetaFile(CloseMetaFile(m)));
}

// Handles that are not metafiles are refused, recordings are freed whether
// closed and deleted or dropped with their surface, and nothing crashes.
TEST(Metafile, LifecycleAndBadHandles) {
    // The count is taken at the start and compared at the end, so recordings that were already
    // alive do not affect the result.
    const std::size_t live = LiveMetafileRecordings();
    Surface target(8, 8, false);

    // Giving a file name asks for a metafile on disk, which is refused; the other recordings here
    // pass null and stay in memory.
    EXPECT_FALSE(CreateMetaFile("picture.pic"));
    // An ordinary surface is refused and must survive the attempt, since the same target is used
    // again below.
    EXPECT_FALSE(CloseMetaFile(target.dc()));
    EXPECT_FALSE(CloseMetaFile(HDC(0xDEAD)));
    EXPECT_FALSE(PlayMetaFile(target.dc(), HMETAFILE(0xBEEF)));
    EXPECT_FALSE(DeleteMetaFile(HMETAFILE(0xBEEF)));
    EXPECT_EQ(MetaFileToSvg(HMETAFILE(0xBEEF), 10, 10), "");

    HDC m = CreateMetaFile(nullptr);
    Rectangle(m, 0, 0, 4, 4);
    HMETAFILE metafile = CloseMetaFile(m);
    ASSERT_TRUE(metafile);
    EXPECT_FALSE(CloseMetaFile(m)) << "the surface is gone once closed";
    EXPECT_FALSE(Rectangle(m, 0, 0, 4, 4));
    EXPECT_FALSE(PlayMetaFile(HDC(0xDEAD), metafile));
    // A width of zero gives an empty string even though the metafile is valid, the same answer as
    // for a bad handle.
    EXPECT_EQ(MetaFileToSvg(metafile, 0, 10), "");
    EXPECT_TRUE(DeleteMetaFile(metafile));
    // Once deleted, the handle is refused by both a second delete and a playback, the same as one
    // that never existed.
    EXPECT_FALSE(DeleteMetaFile(metafile));
    EXPECT_FALSE(PlayMetaFile(target.dc(), metafile));

    HDC dropped = CreateMetaFile(nullptr);
    Ellipse(dropped, 0, 0, 5, 5);
    // This recording is never closed, so no metafile handle exists for it. Deleting the surface
    // must free it, or the count below would be one too high.
    EXPECT_TRUE(DeleteDC(dropped));
    EXPECT_EQ(LiveMetafileRecordings(), live);
}

TEST(Metafile, EmptyRecordingDrawsNothing) {
    HMETAFILE empty = Record([](HDC) {});
    ASSERT_TRUE(empty);
    Surface target(20, 20, false);
    // One half is black and the other stays white, so stray drawing in either colour would change
    // some pixels.
    PatBlt(target.dc(), 0, 0, 10, 20, BLACKNESS);
    const QImage before = target.Pixels();
    EXPECT_TRUE(PlayMetaFile(target.dc(), empty));
    EXPECT_EQ(Difference(before, target.Pixels()), "");

    QXmlStreamReader xml(QString::fromStdString(MetaFileToSvg(empty, 20, 20)));
    int elements = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            ++elements;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, 1) << "only the root";
    DeleteMetaFile(empty);
}

// ---- SVG -------------------------------------------------------------------

struct Element {
    QString name;
    QXmlStreamAttributes attributes;
    QString text;  // character data inside, for text elements
};

// Flattens the document into a list in document order, which tests of drawing order rely on.
// Elements nested in a text element are not listed; their characters join the outer text, so a
// text holding "a" and a nested "b" becomes one entry with "ab". The error is written only when
// parsing fails, so callers pass an empty string, and the elements read up to that point are still
// returned.
std::vector<Element> ParseSvg(const std::string& svg, std::string* error) {
    std::vector<Element> out;
    QXmlStreamReader xml(QString::fromStdString(svg));
    int textDepth = 0;
    // atEnd is also true after a parse error, so malformed input ends the loop instead of
    // repeating it.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                if (textDepth == 0) {
                    out.push_back({xml.name().toString(), xml.attributes(), {}});
                }
                // The depth rises for the text element and for anything nested in it, and drops at
                // each end tag. It returns to zero exactly when the outer text closes, and after
                // that elements are listed again.
                if (xml.name() == u"text" || textDepth > 0) {
                    ++textDepth;
                }
                break;
            case QXmlStreamReader::EndElement:
                if (textDepth > 0) {
                    --textDepth;
                }
                break;
            case QXmlStreamReader::Characters:
                if (textDepth > 0) {
                    // A depth above zero means a text element has been added and nothing after it,
                    // so the last entry is the one the characters belong to.
                    out.back().text += xml.text();
                }
                break;
            default:
                break;
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString().toStdString();
    }
    return out;
}

// Text is escaped and converted from the ANSI code page; the document is
// well-formed whatever the text and face names hold.
TEST(MetafileSvg, TextIsEscapedAndConverted) {
    HMETAFILE metafile = Record([](HDC m) {
        LOGFONT lf;
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        lf.lfItalic = 1;
        // The face name holds a quote, angle brackets, an ampersand and an apostrophe, which would
        // break an attribute if written unescaped.
        std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Ti\"m<e>s&'");
        HFONT font = CreateFontIndirect(&lf);
        SelectObject(m, font);
        DeleteObject(font);
        // Besides markup characters the text has a control character that XML 1.0 does not allow,
        // two bytes above ASCII, and the sequence "]]>", which may not stand unescaped in
        // character data. The expected text below lacks the control character and has the bytes as
        // é and €, their meaning in Windows-1252.
        const char* text = "<a & b> \"q\" 'x'\x01\xE9\x80]]>";
        TextOut(m, 2, 2, text, static_cast<int>(std::strlen(text)));
        RECT box{0, 30, 200, 60};
        DrawText(m, "&&x&y", -1, &box, DT_LEFT);
    });
    std::string error;
    const std::vector<Element> elements = ParseSvg(MetaFileToSvg(metafile, 200, 60), &error);
    ASSERT_EQ(error, "");
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements[0].name, u"svg");
    EXPECT_EQ(elements[0].attributes.value("width"), u"200");
    EXPECT_EQ(elements[0].attributes.value("height"), u"60");
    EXPECT_EQ(elements[0].attributes.value("viewBox"), u"0 0 200 60");

    std::vector<const Element*> texts;
    for (const Element& e : elements) {
        if (e.name == u"text") {
            texts.push_back(&e);
        }
    }
    // TextOut was recorded first and gives entry 0. DrawText may be split into several pieces
    // because part of it is underlined, so the number is a minimum and the loop below joins
    // whatever follows.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, QString::fromUtf8("<a & b> \"q\" 'x'\u00E9\u20AC]]>"));
    EXPECT_EQ(texts[0]->attributes.value("font-weight"), u"bold");
    EXPECT_EQ(texts[0]->attributes.value("font-style"), u"italic");
    // The family is checked for containing the start of the name, which leaves room for fallback
    // fonts in the same attribute.
    EXPECT_TRUE(texts[0]->attributes.value("font-family").contains(u"Ti"));
    // DrawText: one & shown, the prefix underlines y.
    QString drawn;
    QString underlined;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        drawn += texts[i]->text;
        if (texts[i]->attributes.value("text-decoration") == u"underline") {
            underlined += texts[i]->text;
        }
    }
    EXPECT_EQ(drawn, u"&xy");
    EXPECT_EQ(underlined, u"y");
    DeleteMetaFile(metafile);
}

// Keeps a pen selected just while the callback runs. The old pen goes back before the new one is
// deleted, so the callback must finish its drawing before it returns.
void WithPen(HDC m, int style, int width, const std::function<void()>& draw) {
    HPEN pen = CreatePen(style, width, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(m, pen);
    draw();
    SelectObject(m, old);
    DeleteObject(pen);
}

// The pen, brush and fill mode of each primitive reach its element.
TEST(MetafileSvg, StateBecomesAttributes) {
    // Each case records one small drawing and names an element and attribute that must appear
    // together in its SVG.
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        const char* element;
        const char* attribute;
        const char* value;  // null: the attribute is present with any value
    };
    // The first two cases draw the same triangle and differ in the fill mode alone. The first sets
    // none, so it also shows that a recording starts with the alternate mode, written as evenodd.
    const Case cases[] = {
        {"even-odd polygon",
         [](HDC m) {
             const POINT p[] = {{0, 0}, {10, 0}, {5, 8}};
             Polygon(m, p, 3);
         },
         "polygon", "fill-rule", "evenodd"},
        {"winding polygon",
         [](HDC m) {
             SetPolyFillMode(m, WINDING);
             const POINT p[] = {{0, 0}, {10, 0}, {5, 8}};
             Polygon(m, p, 3);
         },
         "polygon", "fill-rule", "nonzero"},
        {"dashed pen",
         [](HDC m) {
             WithPen(m, PS_DASH, 1, [m] {
                 SetBkMode(m, TRANSPARENT);
                 MoveTo(m, 0, 0);
                 LineTo(m, 50, 0);
             });
         },
         "line", "stroke-dasharray", nullptr},
        {"null pen",
         [](HDC m) {
             SelectObject(m, GetStockObject(NULL_PEN));
             Ellipse(m, 0, 0, 9, 9);
         },
         "ellipse", "stroke", "none"},
        {"null brush",
         [](HDC m) {
             SelectObject(m, GetStockObject(NULL_BRUSH));
             Rectangle(m, 0, 0, 9, 9);
         },
         "rect", "fill", "none"},
        {"grey brush",
         [](HDC m) {
             SelectObject(m, GetStockObject(GRAY_BRUSH));
             Rectangle(m, 0, 0, 9, 9);
         },
         "rect", "fill", "#808080"},
        {"pen width in logical units",
         [](HDC m) {
             SetMapMode(m, MM_ANISOTROPIC);
             SetWindowExt(m, 1, 1);
             SetViewportExt(m, 2, 2);
             // The extents double logical units, so a pen three units wide becomes 3 * 2 = 6 in
             // the document.
             WithPen(m, PS_SOLID, 3, [m] { Rectangle(m, 0, 0, 9, 9); });
         },
         "rect", "stroke-width", "6"},
        {"R2_NOT inverts",
         [](HDC m) {
             // SVG has no raster operations. A difference blend with white turns a value v into
             // 255 - v, which is the inversion R2_NOT asks for.
             SetROP2(m, R2_NOT);
             Rectangle(m, 0, 0, 9, 9);
         },
         "rect", "style", "mix-blend-mode:difference"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HMETAFILE metafile = Record(c.draw);
        std::string error;
        const std::vector<Element> elements = ParseSvg(MetaFileToSvg(metafile, 50, 50), &error);
        EXPECT_EQ(error, "");
        bool found = false;
        for (const Element& e : elements) {
            const QString name = QLatin1String(c.attribute);
            // One matching element is enough, so the background or other helper elements in the
            // document do not disturb the case. The attribute's presence is tested separately
            // because a missing one would otherwise read as an empty value.
            found = found ||
                    (e.name == QLatin1String(c.element) && e.attributes.hasAttribute(name) &&
                     (c.value == nullptr || e.attributes.value(name) == QLatin1String(c.value)));
        }
        EXPECT_TRUE(found) << "no " << c.element << " with " << c.attribute << " "
                           << (c.value ? c.value : "");
        DeleteMetaFile(metafile);
    }
}

// The picture rendered by an independent SVG renderer shows the shapes
// where the recording's mapping puts them.
TEST(MetafileSvg, RendersWithRsvgConvert) {
    // The renderer is an optional program, so its absence skips the test instead of failing it.
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
    if (rsvg.isEmpty()) {
        GTEST_SKIP() << "rsvg-convert is not installed (Debian package librsvg2-bin)";
    }
    HMETAFILE metafile = Record([](HDC m) {
        SetMapMode(m, MM_ANISOTROPIC);
        // Logical 100 by 75 maps to 200 by 150, the size of the document, so device positions are
        // twice the logical ones. The probes further down depend on this factor.
        SetWindowExt(m, 100, 75);
        SetViewportExt(m, 200, 150);
        SelectObject(m, GetStockObject(BLACK_BRUSH));
        Rectangle(m, 5, 5, 40, 30);
        // A pentagram: even-odd leaves its centre empty.
        const POINT star[] = {{70, 2}, {82, 38}, {52, 16}, {88, 16}, {58, 38}};
        Polygon(m, star, 5);
        // From east counterclockwise to north: the upper right quarter.
        SelectObject(m, GetStockObject(DKGRAY_BRUSH));
        Pie(m, 5, 40, 35, 70, 35, 55, 20, 40);
        // Both directions the same: the whole ellipse.
        Chord(m, 88, 40, 98, 50, 98, 41, 98, 41);
        // Inverts the right part of the black rectangle.
        SetROP2(m, R2_NOT);
        // Lies wholly inside the black rectangle, so inverting it must show white. The copy mode
        // is restored next, or the following shapes would be drawn by inversion as well.
        Rectangle(m, 25, 10, 35, 25);
        SetROP2(m, R2_COPYPEN);
        // A row of 8 pixels needs one byte, but rows are padded to 16 bits, so the bitmap takes 2
        // * 8 bytes. Zero bits are black.
        std::vector<BYTE> black(2 * 8, 0);
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, black.data());
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, bitmap);
        StretchBlt(m, 50, 45, 20, 20, source, 0, 0, 8, 8, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
        LOGFONT lf;
        lf.lfHeight = -12;
        lf.lfWeight = FW_BOLD;
        HFONT font = CreateFontIndirect(&lf);
        SelectObject(m, font);
        DeleteObject(font);
        TextOut(m, 75, 50, "WWW", 3);
    });
    const std::string svg = MetaFileToSvg(metafile, 200, 150);
    DeleteMetaFile(metafile);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString in = dir.filePath("picture.svg");
    const QString out = dir.filePath("picture.png");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg.data(), static_cast<qint64>(svg.size()));
    // Closing writes out the buffered data before the other program opens the file.
    file.close();
    QProcess process;
    // The white background makes unpainted places read as light; without it they would be
    // transparent and the checks for empty spots would have no defined grey.
    process.start(rsvg, {"-b", "white", "-o", out, in});
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage png = QImage(out).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(200, 150));

    auto grey = [&](int x, int y) { return qGray(png.pixel(x, y)); };
    struct Probe {
        const char* what;
        int x, y;  // device pixels: logical times two
        bool dark;
    };
    // The points keep clear of edges, where smoothing gives intermediate greys. The star's centre
    // at (140, 44) is logical (70, 22), in the hole of the pentagram. The two chord points lie on
    // either side of its centre at logical x 93, so half an ellipse would fail one of them.
    const Probe probes[] = {
        {"black rectangle", 20, 30, true},
        {"inverted part of it", 60, 30, false},
        {"nothing drawn", 190, 140, false},
        {"between the shapes", 90, 70, false},
        {"star tip", 140, 20, true},
        {"star centre", 140, 44, false},
        {"pie, upper right quarter", 50, 100, true},
        {"pie, lower left quarter", 30, 125, false},
        {"blit", 120, 110, true},
        {"whole chord, left", 180, 90, true},
        {"whole chord, right", 192, 90, true},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(grey(p.x, p.y) < 128, p.dark) << p.what << " grey " << grey(p.x, p.y);
    }
    // The text starts at logical (75, 50), which is device (150, 100), the corner of the area
    // searched. Counting dark pixels against a low limit avoids depending on which font the
    // renderer finds.
    int textInk = 0;
    for (int y = 100; y < 130; ++y) {
        for (int x = 150; x < 200; ++x) {
            textInk += grey(x, y) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(textInk, 20) << "the text is drawn";
}

// ---- SVG images ------------------------------------------------------------

// A monochrome memory surface with black where the rows have '#'.
class MonoSource {
  public:
    // The first row sets the width, so the list must not be empty and no row may be shorter than
    // the first. The bitmap is whitened before drawing because it is created without contents;
    // after that just the '#' pixels need setting.
    explicit MonoSource(const std::vector<std::string>& rows) {
        const int w = static_cast<int>(rows[0].size());
        const int h = static_cast<int>(rows.size());
        bitmap_ = CreateBitmap(w, h, 1, 1, nullptr);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, w, h, WHITENESS);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#') {
                    SetPixel(dc_, x, y, RGB(0, 0, 0));
                }
            }
        }
    }
    ~MonoSource() {
        // As in Surface, the original bitmap returns before anything is deleted.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    MonoSource(const MonoSource&) = delete;
    MonoSource& operator=(const MonoSource&) = delete;
    HDC dc() const { return dc_; }

  private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
};

// Parses the document and keeps the elements of one name in document order. A parse error is
// reported here, so callers need not check for one. Moving out of the loop is sound because the
// parsed list is a temporary that lives until the loop ends.
std::vector<Element> Elements(const std::string& svg, const char* name) {
    std::string error;
    std::vector<Element> out;
    for (Element& e : ParseSvg(svg, &error)) {
        if (e.name == QLatin1String(name)) {
            out.push_back(std::move(e));
        }
    }
    EXPECT_EQ(error, "");
    return out;
}

// A missing or fractional attribute reads as 0, so the comparison with the expected rectangle
// fails instead of being rounded into a match.
QRect Place(const Element& e) {
    auto at = [&](const char* a) { return e.attributes.value(QLatin1String(a)).toInt(); };
    return QRect(at("x"), at("y"), at("width"), at("height"));
}

// Strips the data URI prefix and decodes the embedded PNG. The result has the same format as
// Surface::Pixels, so the two can be compared directly.
QImage Pixels(const Element& image) {
    const QString href = image.attributes.value(QLatin1String("xlink:href")).toString();
    const QString prefix = "data:image/png;base64,";
    EXPECT_TRUE(href.startsWith(prefix));
    return QImage::fromData(QByteArray::fromBase64(href.mid(prefix.size()).toLatin1()))
        .convertToFormat(QImage::Format_RGB32);
}

// Text tiles: SRCAND transfers one after another with nothing drawn in
// between become one image, cut to the document, with the pixels that
// playing them back gives; a transfer that misses the document is left out.
TEST(MetafileSvg, RunsOfSrcAndTransfersBecomeOneImage) {
    MonoSource tile({
        "#.........#.........#.........",
        ".#........................##..",
        "..#.....................####..",
        "...#........................#.",
        "...............#.............#",
    });
    auto draw = [&](HDC m) {
        for (const QPoint at :
             {QPoint(10, 10), QPoint(40, 10), QPoint(10, 15), QPoint(40, 15), QPoint(500, 500)}) {
            StretchBlt(m, at.x(), at.y(), 30, 5, tile.dc(), 0, 0, 30, 5, SRCAND);
        }
    };
    HMETAFILE mf = Record(draw);
    const std::string svg = MetaFileToSvg(mf, 60, 18);
    const std::vector<Element> images = Elements(svg, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Place(images[0]), QRect(10, 10, 50, 8));
    // For black and white sources SRCAND and multiplication agree: white leaves the background and
    // black gives black.
    EXPECT_TRUE(images[0].attributes.value(QLatin1String("style")).contains(u"multiply"));

    Surface played(60, 18, false);
    PlayMetaFile(played.dc(), mf);
    // The surface starts white, so what playback leaves in the area is the merged tiles alone and
    // can be compared with the image itself.
    EXPECT_EQ(Difference(played.Pixels().copy(10, 10, 50, 8), Pixels(images[0])), "");
    DeleteMetaFile(mf);
}

// What is drawn between two transfers, or a transfer that is not SRCAND,
// keeps them apart, so the order of drawing stays.
TEST(MetafileSvg, DrawingBetweenTransfersKeepsThemApart) {
    // One black and one white pixel are enough, since the test looks at which elements appear and
    // in what order, not at their contents.
    MonoSource dot({"#."});
    struct Case {
        const char* what;
        std::function<void(HDC)> between;
        DWORD second;
        std::vector<QString> order;
    };
    // The transfers are 2 wide and start at x 10 and 20, so they do not touch and yet are expected
    // to merge. A state change paints nothing and does not part them, while a rectangle must stay
    // between the two images.
    const Case cases[] = {
        {"a rectangle",
         [](HDC m) { Rectangle(m, 0, 0, 5, 5); },
         SRCAND,
         {"image", "rect", "image"}},
        {"a state change only", [](HDC m) { SetROP2(m, R2_NOT); }, SRCAND, {"image"}},
        {"a copy", [](HDC) {}, SRCCOPY, {"image", "image"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HMETAFILE mf = Record([&](HDC m) {
            StretchBlt(m, 10, 10, 2, 1, dot.dc(), 0, 0, 2, 1, SRCAND);
            c.between(m);
            StretchBlt(m, 20, 10, 2, 1, dot.dc(), 0, 0, 2, 1, c.second);
        });
        std::string error;
        std::vector<QString> order;
        for (const Element& e : ParseSvg(MetaFileToSvg(mf, 40, 20), &error)) {
            if (e.name != u"svg") {
                order.push_back(e.name);
            }
        }
        EXPECT_EQ(order, c.order);
        DeleteMetaFile(mf);
    }
}

// Reduced transfers merge what they drop by the recorded stretching mode, as
// the surfaces do: one-pixel lines halved stay black by default.
TEST(MetafileSvg, ReductionsFollowTheStretchingMode) {
    // Halving both directions makes each target pixel stand for a white column and a black one.
    // BLACKONWHITE combines them by AND and gives 0, while COLORONCOLOR drops the black columns
    // and gives 255.
    MonoSource lines({".#.#.#.#", ".#.#.#.#"});
    for (const auto& [mode, grey] : {std::pair{BLACKONWHITE, 0}, std::pair{COLORONCOLOR, 255}}) {
        SCOPED_TRACE(mode);
        HMETAFILE mf = Record([&](HDC m) {
            SetStretchBltMode(m, mode);
            StretchBlt(m, 0, 0, 4, 1, lines.dc(), 0, 0, 8, 2, SRCCOPY);
        });
        const std::vector<Element> images = Elements(MetaFileToSvg(mf, 4, 1), "image");
        ASSERT_EQ(images.size(), 1u);
        const QImage pixels = Pixels(images[0]);
        ASSERT_EQ(pixels.size(), QSize(4, 1));
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(qGray(pixels.pixel(x, 0)), grey) << x;
        }
        DeleteMetaFile(mf);
    }
}

// A clip rectangle clips everything drawn after it and cuts images to it.
TEST(MetafileSvg, ClipRectanglesClipWhatFollows) {
    MonoSource dot({"#."});
    HMETAFILE mf = Record([&](HDC m) {
        Rectangle(m, 0, 0, 5, 5);
        // The region from (10, 10) to (30, 20) is 20 by 10. Both later drawings are larger, so the
        // image must come out with exactly that place and size, while the earlier rectangle keeps
        // its own.
        IntersectClipRect(m, 10, 10, 30, 20);
        Ellipse(m, 0, 0, 40, 40);
        StretchBlt(m, 0, 0, 40, 40, dot.dc(), 0, 0, 2, 1, SRCCOPY);
    });
    const std::string svg = MetaFileToSvg(mf, 40, 40);
    DeleteMetaFile(mf);
    const std::vector<Element> rects = Elements(svg, "rect");
    ASSERT_EQ(rects.size(), 2u) << "the shape and the clip path's rectangle";
    EXPECT_EQ(Place(rects[1]), QRect(10, 10, 20, 10));
    const std::vector<Element> images = Elements(svg, "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(Place(images[0]), QRect(10, 10, 20, 10));
    // The shape before the clip stands outside the clipped group.
    const std::size_t rect = svg.find("<rect");
    const std::size_t group = svg.find("<g clip-path");
    const std::size_t ellipse = svg.find("<ellipse");
    EXPECT_LT(rect, group);
    EXPECT_LT(group, ellipse);
    // A failed search gives npos, the largest value, which would satisfy the comparison above, so
    // the ellipse's presence is checked on its own.
    EXPECT_NE(ellipse, std::string::npos);
}

}  // namespace
