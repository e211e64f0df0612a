// Pictures drawn on eight-bit grey surfaces against the same drawing on
// 32-bit ones: the bits, the decoded PNG and the printed page must be the
// same pixel for pixel, and drawing in colour makes the surface 32 bits
// instead of losing the colour.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/printer_internal.h"
#include "platform/drawing/internal/raster_internal.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_clipboard.h"
#include "platform/system/clipboard.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

namespace {

using platform::detail::MonoOf;
using platform::detail::PrinterSurface;
using platform::detail::RasterPrinter;
using platform::detail::StoredPage;

// The size leaves room for DrawEverything's fixed layout. Its 96 shape cells of 12 pixels stand 16
// to a row and reach x = 192, and its ten source transfers take 20 pixels each, exactly 200. A
// smaller surface would cut cells off, and those would no longer be compared.
constexpr int kW = 200;
constexpr int kH = 170;

HGDIOBJ Stock(int index) {
    return GetStockObject(index);
}

// 13 by 7, rows padded to 16 bits, 1 white: an F and a bar, so that a
// mirrored or shrunk copy shows.
HBITMAP MonoPicture() {
    // Each row is two bytes, its leftmost pixel in the highest bit and its last three bits
    // padding. The second row, 0x7F 0xF8, is 0111111111111 and 000: one black pixel, then twelve
    // white. The caller owns the bitmap and has to delete it.
    static const BYTE bits[] = {0x00, 0x00, 0x7F, 0xF8, 0x40, 0xF8, 0x7B,
                                0xF8, 0x43, 0xF8, 0x7B, 0x00, 0x7B, 0xF8};
    return CreateBitmap(13, 7, 1, 1, bits);
}

// Everything the layer draws, in greys: every raster operation with every
// brush, pen styles and widths and both background modes over a ground of
// every grey; pattern and source transfers with their operations and
// stretching modes, a surface onto itself; pixels; text; a mapping and a
// clip.
void DrawEverything(HDC dc) {
    // Forty stripes of 5 pixels repeat the five greys every 25. The shape cells lie 12 pixels
    // apart, so each raster operation meets several greys inside one cell.
    constexpr int kGround[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH};
    for (int x = 0, i = 0; x < kW; x += 5, ++i) {
        const RECT r{x, 0, x + 5, kH};
        FillRect(dc, &r, static_cast<HBRUSH>(Stock(kGround[i % 5])));
    }

    constexpr int kBrushes[] = {WHITE_BRUSH,  LTGRAY_BRUSH, GRAY_BRUSH,
                                DKGRAY_BRUSH, BLACK_BRUSH,  NULL_BRUSH};
    constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL};
    constexpr COLORREF kInks[] = {RGB(0, 0, 0), RGB(96, 96, 96), RGB(255, 255, 255)};
    const HGDIOBJ oldPen = SelectObject(dc, Stock(BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(dc, Stock(WHITE_BRUSH));
    // A grey background colour, because OPAQUE styled pens fill their gaps with it and a coloured
    // one would turn the surface into 32 bits.
    SetBkColor(dc, RGB(160, 160, 160));
    // k numbers the cells from 0 to 95 and picks everything but the operation and the brush. Cell
    // 20 lies at x = 4 * 12 + 1 = 49 and y = 13, and gets a dotted white pen of width 1, an opaque
    // background and, as 20 % 8 is 4, a chord. As there are six brushes, k % 6 is also the brush's
    // position, so a brush keeps the same pen style throughout.
    int k = 0;
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        for (const int brush : kBrushes) {
            const int x = k % 16 * 12 + 1;
            const int y = k / 16 * 12 + 1;
            const HPEN pen = CreatePen(kStyles[k % 6], 1 + k / 6 % 3, kInks[k % 3]);
            SelectObject(dc, pen);
            SelectObject(dc, Stock(brush));
            SetROP2(dc, rop);
            SetBkMode(dc, k % 2 == 0 ? OPAQUE : TRANSPARENT);
            const POINT triangle[] = {{x, y + 10}, {x + 5, y}, {x + 11, y + 9}};
            switch (k % 8) {
                case 0:
                    Rectangle(dc, x, y, x + 11, y + 10);
                    break;
                case 1:
                    Ellipse(dc, x, y, x + 11, y + 10);
                    break;
                case 2:
                    RoundRect(dc, x, y, x + 11, y + 10, 5, 4);
                    break;
                case 3:
                    Pie(dc, x, y, x + 11, y + 10, x + 11, y + 5, x + 5, y + 10);
                    break;
                case 4:
                    Chord(dc, x, y, x + 11, y + 10, x + 11, y, x, y + 10);
                    break;
                case 5:
                    Arc(dc, x, y, x + 11, y + 10, x + 11, y + 5, x, y);
                    break;
                case 6:
                    Polygon(dc, triangle, 3);
                    break;
                default:
                    MoveTo(dc, x, y);
                    LineTo(dc, x + 10, y + 9);
                    break;
            }
            // The stock pen goes back in first, because a pen must not be deleted while it is
            // selected.
            SelectObject(dc, Stock(BLACK_PEN));
            DeleteObject(pen);
            ++k;
        }
    }
    SetROP2(dc, R2_COPYPEN);

    // Pattern transfers: a row of each operation, one cell a brush.
    constexpr DWORD kPatternOps[] = {0x00F00021, 0x005A0049, DSTINVERT,  BLACKNESS,
                                     WHITENESS,  0x000A0329, 0x00FA0089, 0x00A000C9};
    // x runs on over both loops, so the eight operations stand side by side, 24 pixels each and
    // 192 in all. They start at y = 75, below the last row of shapes, whose cells begin at y = 61.
    int x = 0;
    for (const DWORD op : kPatternOps) {
        for (const int brush : kBrushes) {
            SelectObject(dc, Stock(brush));
            PatBlt(dc, x, 75, 4, 10, op);
            x += 4;
        }
    }

    // Source transfers from a monochrome picture, its 0 in the text colour
    // and its 1 in the background colour: as it is, stretched larger and
    // smaller in every stretching mode, mirrored, and with the pattern.
    const HDC source = CreateCompatibleDC(HDC());
    const HBITMAP picture = MonoPicture();
    const HGDIOBJ oldPicture = SelectObject(source, picture);
    // Two different greys, neither black nor white, so that a transfer which swaps the picture's 0
    // and 1 or ignores these colours gives other pixels.
    SetTextColor(dc, RGB(64, 64, 64));
    SetBkColor(dc, RGB(192, 192, 192));
    SelectObject(dc, Stock(GRAY_BRUSH));
    constexpr DWORD kSourceOps[] = {SRCCOPY,    SRCAND,     SRCPAINT,   SRCINVERT,  NOTSRCCOPY,
                                    0x00BB0226, 0x00440328, 0x00B8074A, 0x00E20746, 0x00990066};
    x = 0;
    // Each operation has a column 20 pixels wide: the plain copy at y = 88, the enlarged one at
    // 96, the two shrunk ones side by side at 108, and a third shrunk one at 113 beside the
    // mirrored one.
    for (const DWORD op : kSourceOps) {
        BitBlt(dc, x, 88, 13, 7, source, 0, 0, op);
        // The mode matters where 13 columns become 7 and 7 rows become 4. In GDI, BLACKONWHITE
        // joins the lost lines to the kept ones with AND, WHITEONBLACK joins them with OR, and
        // COLORONCOLOR drops them.
        SetStretchBltMode(dc, BLACKONWHITE);
        StretchBlt(dc, x, 96, 19, 11, source, 0, 0, 13, 7, op);
        StretchBlt(dc, x, 108, 7, 4, source, 0, 0, 13, 7, op);
        SetStretchBltMode(dc, WHITEONBLACK);
        StretchBlt(dc, x + 8, 108, 7, 4, source, 0, 0, 13, 7, op);
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, x, 113, 7, 4, source, 0, 0, 13, 7, op);
        // A negative width mirrors the picture: it is drawn leftwards from x + 18.
        StretchBlt(dc, x + 18, 113, -12, 5, source, 0, 0, 13, 7, op);
        x += 20;
    }
    SetStretchBltMode(dc, BLACKONWHITE);
    // The picture has to leave the surface before it is deleted, and the surface goes last.
    SelectObject(source, oldPicture);
    DeleteObject(picture);
    DeleteDC(source);
    // The surface onto itself, overlapping, plain and shrunk.
    BitBlt(dc, 7, 120, 60, 20, dc, 0, 110, SRCCOPY);
    StretchBlt(dc, 70, 120, 30, 20, dc, 60, 80, 50, 40, SRCINVERT);

    for (int i = 0; i < 40; ++i) {
        // Wraps at 256, so i = 7 gives 259 - 256 = 3. As 37 is odd, the forty values all differ,
        // and equal red, green and blue keep each of them grey.
        const BYTE v = static_cast<BYTE>(i * 37);
        SetPixel(dc, 100 + i, 120 + i % 7, RGB(v, v, v));
    }

    LOGFONT lf;
    lf.lfHeight = 12;
    std::strcpy(lf.lfFaceName, "Helv");
    const HFONT font = CreateFontIndirect(&lf);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 2, 142, "Grey text Wg", 12);
    SetTextColor(dc, RGB(128, 128, 128));
    SetBkColor(dc, RGB(64, 64, 64));
    SetBkMode(dc, OPAQUE);
    RECT box{90, 142, 190, 168};
    // The length -1 means the text ends at its null. DrawText takes the & as a prefix that
    // underlines the next letter, so a line is drawn here as well as letters, and the box, 100
    // pixels wide, gives the text a width to break at.
    DrawText(dc, "opaque lines &broken at words", -1, &box, DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, oldFont);
    DeleteObject(font);

    // Scaled and clipped, last: the clip stays.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    // The mode comes before the extents, which MM_TEXT would ignore, and the extents before the
    // clip, which is given in logical units. Each unit is then 2/3 of a pixel: the clip 0, 210,
    // 140, 255 becomes rows 140 to 169 and about 93 columns. The ellipse runs from about row 133
    // to 173, so the clip cuts it at the top and at the bottom.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 3, 3);
    SetViewportExt(dc, 2, 2);
    IntersectClipRect(dc, 0, 210, 140, 255);
    SelectObject(dc, Stock(LTGRAY_BRUSH));
    SetROP2(dc, R2_XORPEN);
    Ellipse(dc, 10, 200, 130, 260);
    SelectObject(dc, oldBrush);
    SetROP2(dc, R2_COPYPEN);
    SetMapMode(dc, MM_TEXT);
}

// A bitmap in a memory surface, white to start with, as the pictures are
// made.
class Picture {
  public:
    // Takes over the bitmap, which the destructor deletes. The bitmaps are created without bits,
    // so whitening them gives both sides of a comparison the same defined pixels to start from.
    explicit Picture(HBITMAP bitmap) : bitmap_(bitmap), dc_(CreateCompatibleDC(HDC())) {
        old_ = SelectObject(dc_, bitmap_);
        PatBlt(dc_, 0, 0, kW, kH, WHITENESS);
    }
    ~Picture() {
        // The order matters: the bitmap is taken out of the surface, then the surface goes, and
        // only then is the bitmap free to be deleted.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    // A copy would delete the same surface and bitmap a second time.
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    // A new surface for the bitmap, without the old one's clip and state.
    void Reopen() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        dc_ = CreateCompatibleDC(HDC());
        old_ = SelectObject(dc_, bitmap_);
    }

    std::vector<BYTE> Bits() const {
        // Room for four bytes a pixel, 136000 in all, which is the most either kind needs. The
        // vector is then cut to the count GetBitmapBits returns, so comparing two of them compares
        // their lengths too; a monochrome bitmap gives far fewer bytes.
        std::vector<BYTE> bits(static_cast<std::size_t>(kW) * kH * 4);
        bits.resize(static_cast<std::size_t>(
            GetBitmapBits(bitmap_, static_cast<LONG>(bits.size()), bits.data())));
        return bits;
    }
    // The PNG file of it, decoded.
    QImage Png() const {
        std::vector<BYTE> png;
        EXPECT_TRUE(EncodeBitmapAsPng(bitmap_, &png));
        QImage image;
        EXPECT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        // One format for both sides, so that pixels are compared and not the way the PNG stores
        // them.
        return image.convertToFormat(QImage::Format_RGB32);
    }

  private:
    HBITMAP bitmap_;
    HDC dc_;
    HGDIOBJ old_;
};

// The first pixel where two images differ, or "" when they are the same.
std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return "sizes differ";
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // The mask leaves out the top byte, which is alpha and no part of the colour. The
            // values in the message are decimal, so white reads 16777215.
            if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(a.pixel(x, y) & 0xFFFFFF) + " against " +
                       std::to_string(b.pixel(x, y) & 0xFFFFFF);
            }
        }
    }
    return "";
}

void ExpectSamePictures(const Picture& wide, const Picture& grey, const std::string& what) {
    // Three comparisons: the raw bits, the two decoded PNG files, and the wide bitmap's own image
    // against the grey one's PNG. The last one catches an encoder that changes both files in the
    // same way. The ASSERT leaves only this function, and the calling test goes on.
    EXPECT_EQ(wide.Bits(), grey.Bits()) << what;
    const QImage a = wide.Png();
    const QImage b = grey.Png();
    EXPECT_EQ(FirstDifference(a, b), "") << what;
    QImage drawn;
    ASSERT_TRUE(platform::detail::BitmapImage(wide.bitmap(), &drawn));
    EXPECT_EQ(FirstDifference(drawn, b), "") << what << ": the PNG against the drawing";
}

TEST(GreySurfaces, DrawEverythingAsThirtyTwoBitsDo) {
    for (const bool mono : {false, true}) {
        const std::string what = mono ? "monochrome" : "grey";
        Picture wide(CreateBitmap(kW, kH, 1, mono ? 1 : 32, nullptr));
        Picture grey(CreateGreyBitmap(kW, kH, mono ? TRUE : FALSE));
        DrawEverything(wide.dc());
        DrawEverything(grey.dc());
        // Without this check the comparison could pass on a surface that had quietly become 32
        // bits, and would then say nothing about grey drawing.
        EXPECT_TRUE(harness::BitmapIsGrey(grey.bitmap())) << what << ": nothing needed colour";
        ExpectSamePictures(wide, grey, what);
        BITMAP a;
        BITMAP b;
        ASSERT_NE(GetObject(wide.bitmap(), sizeof a, &a), 0);
        ASSERT_NE(GetObject(grey.bitmap(), sizeof b, &b), 0);
        // Callers size their buffers from these fields, so a grey bitmap has to describe itself as
        // the ordinary one does, whatever it stores.
        EXPECT_EQ(a.bmWidth, b.bmWidth) << what;
        EXPECT_EQ(a.bmHeight, b.bmHeight) << what;
        EXPECT_EQ(a.bmWidthBytes, b.bmWidthBytes) << what;
        EXPECT_EQ(a.bmPlanes, b.bmPlanes) << what;
        EXPECT_EQ(a.bmBitsPixel, b.bmBitsPixel) << what;
        // Read back through the layer, pixel by pixel.
        for (int i = 0; i < 500; ++i) {
            // Spreads the samples over the surface: i = 30 reads (10, 50). The pairs repeat only
            // after 3400 steps, so the 500 points all differ.
            const int x = i * 7 % kW;
            const int y = i * 13 % kH;
            EXPECT_EQ(GetPixel(wide.dc(), x, y), GetPixel(grey.dc(), x, y)) << what << x << y;
        }
    }
}

TEST(GreySurfaces, CopyToAndFromThirtyTwoBitSurfacesAsTheyDo) {
    for (const bool mono : {false, true}) {
        Picture wide(CreateBitmap(kW, kH, 1, mono ? 1 : 32, nullptr));
        Picture grey(CreateGreyBitmap(kW, kH, mono ? TRUE : FALSE));
        DrawEverything(wide.dc());
        DrawEverything(grey.dc());
        // DrawEverything leaves a clip on rows 140 to 169. The transfers onto these surfaces at
        // the end of the loop write rows 30 to 129 and would draw nothing through it.
        wide.Reopen();
        grey.Reopen();
        // Each copied onto a surface of either kind, 32-bit or grey, the
        // source's background colour (white on a monochrome destination)
        // grey or not...
        for (const bool intoMono : {false, true}) {
            for (const bool intoGrey : {false, true}) {
                // Going from a colour surface to a monochrome one, source pixels equal to the
                // source's background colour become white and the others black. With 64 the greys
                // of that value turn white; with red no grey matches and SRCCOPY gives black.
                for (const COLORREF back : {RGB(64, 64, 64), RGB(255, 0, 0)}) {
                    // The reference is an ordinary bitmap copied from an ordinary one. When
                    // intoGrey is false the other destination is ordinary too, so only the source
                    // differs.
                    Picture fromWide(CreateBitmap(kW, kH, 1, intoMono ? 1 : 32, nullptr));
                    Picture fromGrey(intoGrey
                                         ? CreateGreyBitmap(kW, kH, intoMono ? TRUE : FALSE)
                                         : CreateBitmap(kW, kH, 1, intoMono ? 1 : 32, nullptr));
                    SetBkColor(wide.dc(), back);
                    SetBkColor(grey.dc(), back);
                    for (const DWORD op : {SRCCOPY, SRCINVERT}) {
                        StretchBlt(fromWide.dc(), 0, 0, kW, kH, wide.dc(), 0, 0, kW, kH, op);
                        StretchBlt(fromGrey.dc(), 0, 0, kW, kH, grey.dc(), 0, 0, kW, kH, op);
                        // Shrinks 150 by 120 to 50 by 40, three source pixels to one each way, so
                        // reading a grey source in a stretching mode is covered as well as the
                        // plain copy.
                        StretchBlt(fromWide.dc(), 10, 10, 50, 40, wide.dc(), 5, 5, 150, 120, op);
                        StretchBlt(fromGrey.dc(), 10, 10, 50, 40, grey.dc(), 5, 5, 150, 120, op);
                    }
                    ExpectSamePictures(
                        fromWide, fromGrey,
                        std::string("copied from ") + (mono ? "monochrome" : "grey") + " into " +
                            (intoGrey ? "grey " : "") + (intoMono ? "monochrome" : "colour") +
                            ", background " + std::to_string(back));
                }
            }
        }
        // ...and 32-bit greys copied onto it.
        Picture ground(CreateBitmap(kW, kH, 1, 32, nullptr));
        DrawEverything(ground.dc());
        ground.Reopen();
        BitBlt(wide.dc(), 30, 30, 100, 100, ground.dc(), 0, 0, SRCAND);
        BitBlt(grey.dc(), 30, 30, 100, 100, ground.dc(), 0, 0, SRCAND);
        ExpectSamePictures(wide, grey, mono ? "monochrome" : "grey");
    }
}

TEST(GreySurfaces, ColourTurnsThemIntoThirtyTwoBitsFirst) {
    // Each drawn over everything; monochrome surfaces turn colours black
    // or white and stay grey, except for a colour source, whose pixels they
    // compare with its background colour.
    const HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
    struct Case {
        const char* what;
        std::function<void(HDC)> draw;
        // Concerns monochrome surfaces alone, as the others are expected to widen in every case.
        // Entries that leave it out get true; only the colour picture passes false.
        bool monoStaysGrey = true;
    };
    const Case cases[] = {
        {"a coloured pen",
         [](HDC dc) {
             const HPEN pen = CreatePen(PS_SOLID, 3, RGB(0, 120, 255));
             const HGDIOBJ old = SelectObject(dc, pen);
             // The result depends on the pixels underneath, so greys lost or changed while the
             // surface widens would show inside the ellipse's outline.
             SetROP2(dc, R2_XORPEN);
             Ellipse(dc, 10, 10, 150, 120);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"a coloured brush",
         [&](HDC dc) {
             const HGDIOBJ old = SelectObject(dc, red);
             Rectangle(dc, 20, 20, 120, 90);
             SelectObject(dc, old);
         }},
        {"a coloured gap of a styled pen",
         [](HDC dc) {
             const HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
             const HGDIOBJ old = SelectObject(dc, pen);
             // The pen itself is black. The colour comes in only through its gaps, which the
             // default OPAQUE mode fills with the background colour.
             SetBkColor(dc, RGB(0, 255, 0));
             MoveTo(dc, 0, 50);
             LineTo(dc, 199, 60);
             SelectObject(dc, old);
         }},
        {"a coloured pattern transfer",
         [&](HDC dc) {
             const HGDIOBJ old = SelectObject(dc, red);
             PatBlt(dc, 5, 5, 90, 60, 0x005A0049);
             SelectObject(dc, old);
         }},
        {"a coloured fill",
         [&](HDC dc) {
             const RECT r{40, 40, 160, 100};
             FillRect(dc, &r, red);
         }},
        {"a coloured pixel", [](HDC dc) { SetPixel(dc, 3, 4, RGB(1, 2, 3)); }},
        {"coloured text",
         [](HDC dc) {
             SetTextColor(dc, RGB(250, 0, 0));
             TextOut(dc, 10, 40, "red", 3);
         }},
        {"text on a coloured ground",
         [](HDC dc) {
             // The letters stay in the default black, so the ground behind them is the only
             // colour.
             SetBkColor(dc, RGB(0, 0, 90));
             TextOut(dc, 10, 40, "blue", 4);
         }},
        {"a monochrome picture in colours",
         [](HDC dc) {
             const HDC source = CreateCompatibleDC(HDC());
             const HBITMAP picture = MonoPicture();
             const HGDIOBJ old = SelectObject(source, picture);
             // Only the picture's 0 pixels turn red; its 1 pixels take the default white
             // background.
             SetTextColor(dc, RGB(255, 0, 0));
             StretchBlt(dc, 0, 0, 130, 70, source, 0, 0, 13, 7, SRCCOPY);
             SelectObject(source, old);
             DeleteObject(picture);
             DeleteDC(source);
         }},
        {"a colour picture",
         [](HDC dc) {
             Picture colour(CreateBitmap(kW, kH, 1, 32, nullptr));
             // One coloured pixel on white, inside the 30 by 30 pixels that are copied.
             SetPixel(colour.dc(), 5, 5, RGB(10, 200, 10));
             BitBlt(dc, 0, 0, 30, 30, colour.dc(), 0, 0, SRCINVERT);
         },
         false},
    };
    for (const Case& c : cases) {
        for (const bool mono : {false, true}) {
            const std::string what = std::string(c.what) + (mono ? ", monochrome" : "");
            Picture wide(CreateBitmap(kW, kH, 1, mono ? 1 : 32, nullptr));
            Picture grey(CreateGreyBitmap(kW, kH, mono ? TRUE : FALSE));
            DrawEverything(wide.dc());
            DrawEverything(grey.dc());
            // New surfaces, so that the clip and colours left by DrawEverything neither hide nor
            // alter what the case draws. The picture below stays, and widening has to carry it
            // over.
            wide.Reopen();
            grey.Reopen();
            c.draw(wide.dc());
            c.draw(grey.dc());
            // True is expected only for a monochrome surface in a case that allows it; an
            // eight-bit surface of greys must have widened by now.
            EXPECT_EQ(harness::BitmapIsGrey(grey.bitmap()), mono && c.monoStaysGrey) << what;
            ExpectSamePictures(wide, grey, what);
        }
    }
    DeleteObject(red);
}

TEST(GreySurfaces, SetBitmapBitsAndTheirPixelsAsThirtyTwoBitsDo) {
    for (const bool mono : {false, true}) {
        Picture wide(CreateBitmap(kW, kH, 1, mono ? 1 : 32, nullptr));
        Picture grey(CreateGreyBitmap(kW, kH, mono ? TRUE : FALSE));
        std::vector<BYTE> bits(static_cast<std::size_t>(kW) * kH * 4);
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // Scattered but repeatable bytes: i = 0 gives 0 and i = 1 gives 187. Taken four to a
            // pixel they are mostly not grey, so a surface that dropped colour here would differ.
            // A failure comes back the same on the next run.
            bits[i] = static_cast<BYTE>(i * 2654435761u >> 13);
        }
        EXPECT_EQ(SetBitmapBits(wide.bitmap(), static_cast<DWORD>(bits.size()), bits.data()),
                  SetBitmapBits(grey.bitmap(), static_cast<DWORD>(bits.size()), bits.data()));
        // The second drawing runs over arbitrary pixels instead of the white ground a Picture
        // starts with.
        DrawEverything(wide.dc());
        DrawEverything(grey.dc());
        ExpectSamePictures(wide, grey, mono ? "monochrome" : "colour");
    }
}

// ---- Clipboard pictures ----------------------------------------------------

// What another program reads of a picture the clipboard holds: every type
// offered, decoded where it is an image.
struct Offered {
    std::vector<std::string> types;
    QImage png;
};

Offered OfferedOnTheClipboard(HBITMAP bitmap) {
    harness::Start();
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GreyClipboardOwner";
    RegisterClass(&wc);
    const HWND owner = CreateWindow("GreyClipboardOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                    100, HWND(), HMENU(), HINSTANCE(), nullptr);
    Offered offered;
    // The order is the clipboard's own: emptying it makes the window that opened it the owner, and
    // only then is the bitmap handed over. From there on the clipboard owns the bitmap, and the
    // caller must not delete it. The types and the PNG are read after closing, while the harness
    // still runs.
    EXPECT_TRUE(OpenClipboard(owner));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_TRUE(SetClipboardData(CF_BITMAP, bitmap));
    EXPECT_TRUE(CloseClipboard());
    offered.types = harness::ClipboardMimeTypes();
    const std::vector<std::uint8_t> png = harness::ReadClipboard("image/png");
    EXPECT_TRUE(offered.png.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    offered.png = offered.png.convertToFormat(QImage::Format_RGB32);
    harness::Stop();
    return offered;
}

TEST(GreySurfaces, OfferTheSamePicturesOnTheClipboard) {
    for (const bool mono : {false, true}) {
        const std::string what = mono ? "monochrome" : "grey";
        // The clipboard keeps the bitmaps.
        const HBITMAP wide = CreateBitmap(kW, kH, 1, mono ? 1 : 32, nullptr);
        const HBITMAP grey = CreateGreyBitmap(kW, kH, mono ? TRUE : FALSE);
        // Drawn without Picture, whose destructor would delete a bitmap that the clipboard keeps.
        // Each bitmap leaves its surface before it is handed over.
        for (const HBITMAP bitmap : {wide, grey}) {
            const HDC dc = CreateCompatibleDC(HDC());
            const HGDIOBJ old = SelectObject(dc, bitmap);
            PatBlt(dc, 0, 0, kW, kH, WHITENESS);
            DrawEverything(dc);
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        const Offered a = OfferedOnTheClipboard(wide);
        const Offered b = OfferedOnTheClipboard(grey);
        EXPECT_EQ(a.types, b.types) << what;
        // Two images that both failed to load would be equally empty and pass as the same, so one
        // is held to the real size. FirstDifference then reports the other if its size differs.
        ASSERT_EQ(a.png.size(), QSize(kW, kH)) << what;
        EXPECT_EQ(FirstDifference(a.png, b.png), "") << what;
    }
}

// ---- Printer pages ---------------------------------------------------------

constexpr int kDpi = 100;

// The pages of a document as the drivers get them.
class KeptPages : public RasterPrinter {
  public:
    explicit KeptPages(const platform::detail::PrinterSetup& setup) : RasterPrinter(setup) {}
    // Empty until the document is finished; the test reads it after ENDDOC.
    std::vector<StoredPage> pages;

  protected:
    int BeginDocument(const QString&) override { return 1; }
    int FinishDocument(const QString&, const std::vector<StoredPage>& done) override {
        pages = done;
        return 1;
    }
    int GrantCopies(int asked) override { return asked; }
};

// A black and white printer with the same page in 32 bits.
class WidePage : public PrinterSurface {
  public:
    QImage page{kW, kH, QImage::Format_RGB32};
    // A new QImage has undefined pixels, and paper is white.
    WidePage() { page.fill(Qt::white); }
    QImage* Page() override { return &page; }
    int DeviceCaps(int index) override {
        switch (index) {
            case LOGPIXELSX:
            case LOGPIXELSY:
                return kDpi;
            case HORZRES:
                return kW;
            case VERTRES:
                return kH;
            default:
                return 0;
        }
    }
    int Escape(int, int, const void*, void*) override { return 0; }
    // Answers true although the page keeps 32 bits. The drawing lands there in full, and the test
    // itself reduces it to black and white with MonoOf.
    bool Monochrome() const override { return true; }
};

TEST(GreySurfaces, PrintPagesAsThirtyTwoBitPagesDo) {
    platform::detail::PrinterSetup setup;
    // The paper is 200 / 100 = 2 by 1.7 inches without margins, so at 100 dots an inch the page
    // comes to kW by kH pixels.
    setup.layout = QPageLayout(
        QPageSize(QSizeF(static_cast<double>(kW) / kDpi, static_cast<double>(kH) / kDpi),
                  QPageSize::Inch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    setup.dpi = kDpi;
    auto kept = std::make_shared<KeptPages>(setup);
    auto wide = std::make_shared<WidePage>();
    // The driver name picks the printer, and other names get none. The test keeps its own pointers
    // to both, so the pages can still be read after the surfaces are deleted. The factory refers
    // to local variables and is taken out before they go.
    platform::detail::SetPrinterFactory([&](const std::string& driver, const std::string&,
                                            const std::string&) -> std::shared_ptr<PrinterSurface> {
        if (driver == "KEPT") {
            return kept;
        }
        return driver == "WIDE" ? wide : nullptr;
    });
    const HDC printer = CreateDC("KEPT", "Printer", "LPT1:", nullptr);
    const HDC reference = CreateDC("WIDE", "Printer", "LPT1:", nullptr);
    ASSERT_TRUE(printer);
    ASSERT_TRUE(reference);
    ASSERT_EQ(GetDeviceCaps(printer, HORZRES), kW);
    ASSERT_EQ(GetDeviceCaps(printer, VERTRES), kH);
    // The 4 is the length of "test". The first NEXTBAND opens the page for drawing and the second
    // ends it, and ENDDOC hands the pages to FinishDocument. The reference needs none of this, as
    // it draws straight into its image.
    ASSERT_GT(Escape(printer, STARTDOC, 4, "test", nullptr), 0);
    RECT band;
    ASSERT_GT(Escape(printer, NEXTBAND, 0, nullptr, &band), 0);
    DrawEverything(printer);
    DrawEverything(reference);
    ASSERT_GT(Escape(printer, NEXTBAND, 0, nullptr, &band), 0);
    ASSERT_GT(Escape(printer, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(printer);
    DeleteDC(reference);
    platform::detail::SetPrinterFactory(nullptr);

    // One page exactly: the NEXTBAND that ended it must not have left a blank second one.
    ASSERT_EQ(kept->pages.size(), 1u);
    const QImage page = platform::detail::UnpackPage(kept->pages[0]);
    ASSERT_EQ(page.size(), QSize(kW, kH));
    long wrong = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const bool white = (page.pixel(x, y) & 0xFFFFFF) != 0;
            // The 32-bit pixel is reduced by MonoOf and compared as white or not. Mismatches are
            // counted, so a bad page gives one failure instead of up to 34000.
            wrong += white != (MonoOf(wide->page.pixel(x, y) & 0xFFFFFF) != 0);
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
