// Bitmaps in the platform's bit layout and the block transfers between
// surfaces: raster operations, stretching and its modes, mirroring and the
// conversions between colour and monochrome.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/raster_internal.h"
#include "tests/platform/pixel_surface.h"

namespace {

using pixeltest::Picture;
using pixeltest::Selected;
using pixeltest::Surface;

// Checks bitmap storage and block transfers by making tiny bitmaps or surfaces, running one call
// and comparing raw bytes, single pixels or a picture with one character per pixel. PaintGreys and
// PaintRow lay down the source rows that the stretching tests transfer, and Pixels() turns the
// destination back into characters. The tables of transfers make a new destination for each case,
// so a stretching mode, colour or clip set in one case cannot reach the next. Bitmaps made by hand
// are selected into a memory context, read or transferred, then deselected before context and
// bitmap are deleted.
TEST(BitmapBits, MonochromeRowsArePaddedTo16Bits) {
    struct Case {
        int width;
        int rowBytes;
    };
    // Whole bytes of pixels with a byte of padding after them, too.
    for (const Case c : {Case{10, 2}, Case{16, 2}, Case{17, 4}, Case{1, 2}, Case{33, 6}, Case{8, 2},
                         Case{24, 4}, Case{40, 6}}) {
        SCOPED_TRACE(c.width);
        const int height = 3;
        // A different byte everywhere a pixel is, zero in the padding.
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(c.rowBytes * height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The pattern depends on x and y with different factors, so neighbouring rows
                // differ and a wrong row stride shows up as shifted bits. Padding bits are left at
                // zero because the comparison below covers whole rows, padding included.
                if ((x * 7 + y * 3) % 5 < 2) {
                    // Eight pixels share a byte and the leftmost has the highest bit: pixel 9 of a
                    // row is bit 0x40 of byte 1.
                    bits[static_cast<std::size_t>(y * c.rowBytes + x / 8)] |=
                        static_cast<std::uint8_t>(0x80 >> (x % 8));
                }
            }
        }
        const HBITMAP bmp = CreateBitmap(c.width, height, 1, 1, bits.data());
        BITMAP bm;
        ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, height);
        EXPECT_EQ(bm.bmWidthBytes, c.rowBytes);
        EXPECT_EQ(bm.bmPlanes, 1);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        // The buffer is 8 bytes longer than the bitmap and filled with a marker. At width 10 the
        // bitmap holds 3 rows of 2 bytes, so a request for 14 bytes must return 6 and leave byte 6
        // at 0xEE.
        std::vector<std::uint8_t> back(bits.size() + 8, 0xEE);
        EXPECT_EQ(GetBitmapBits(bmp, static_cast<LONG>(back.size()), back.data()),
                  static_cast<LONG>(bits.size()));
        EXPECT_EQ(std::vector<std::uint8_t>(back.begin(), back.begin() + bits.size()), bits);
        EXPECT_EQ(back[bits.size()], 0xEE) << "nothing written past the bits";
        DeleteObject(bmp);
    }
}

TEST(BitmapBits, OneIsWhiteAndTheHighBitComesFirst) {
    const std::uint8_t bits[] = {0x80, 0x40, 0x00, 0x00};  // pixels 0 and 9 of row 0
    const HBITMAP bmp = CreateBitmap(10, 2, 1, 1, bits);
    HDC dc = CreateCompatibleDC(HDC());
    const HGDIOBJ old = SelectObject(dc, bmp);
    std::string row0, row1;
    for (int x = 0; x < 10; ++x) {
        // Reading through GetPixel ties the stored bits to visible colours, which a round trip of
        // bytes alone would not do. Anything but pure white counts as black here.
        row0 += GetPixel(dc, x, 0) == RGB(255, 255, 255) ? '.' : '#';
        row1 += GetPixel(dc, x, 1) == RGB(255, 255, 255) ? '.' : '#';
    }
    EXPECT_EQ(row0, ".########.");
    EXPECT_EQ(row1, "##########");
    // The context gets its former bitmap back first, since GDI does not allow a bitmap to be
    // deleted while it is selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
    // Without bits a bitmap starts black.
    const HBITMAP blank = CreateBitmap(9, 1, 1, 1, nullptr);
    // Starting from 0xFF means the zeros checked below must have been written by GetBitmapBits.
    std::uint8_t got[2] = {0xFF, 0xFF};
    GetBitmapBits(blank, 2, got);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 0);
    DeleteObject(blank);
}

TEST(BitmapBits, ColourLayouts) {
    struct Case {
        UINT planes, bitsPixel;
        // Rows are padded to 16 bits in colour too: three 24-bit pixels take 9 bytes and are
        // rounded up to 10, while three 32-bit pixels fill 12 exactly.
        int rowBytes;  // for 3 pixels
        int bytesPerPixel;
    };
    for (const Case c : {Case{1, 32, 12, 4}, Case{1, 24, 10, 3}}) {
        SCOPED_TRACE(c.bitsPixel);
        // Blue, green, red per pixel.
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(c.rowBytes), 0);
        // The first pixel has three different channels, so a swap of red and blue is noticed:
        // bytes 10, 20, 30 must read back as RGB(30, 20, 10).
        const std::uint8_t pixels[3][3] = {{10, 20, 30}, {0, 0, 255}, {255, 255, 255}};
        for (int x = 0; x < 3; ++x) {
            for (int k = 0; k < 3; ++k) {
                bits[static_cast<std::size_t>(x * c.bytesPerPixel + k)] = pixels[x][k];
            }
        }
        const HBITMAP bmp = CreateBitmap(3, 1, c.planes, c.bitsPixel, bits.data());
        BITMAP bm;
        GetObject(bmp, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidthBytes, c.rowBytes);
        EXPECT_EQ(bm.bmBitsPixel, static_cast<BYTE>(c.bitsPixel));
        HDC dc = CreateCompatibleDC(HDC());
        const HGDIOBJ old = SelectObject(dc, bmp);
        EXPECT_EQ(GetPixel(dc, 0, 0), RGB(30, 20, 10));
        EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
        EXPECT_EQ(GetPixel(dc, 2, 0), RGB(255, 255, 255));
        std::vector<std::uint8_t> back(bits.size());
        EXPECT_EQ(GetBitmapBits(bmp, static_cast<LONG>(back.size()), back.data()),
                  static_cast<LONG>(bits.size()));
        // The comparison includes the bytes that carry no colour, the fourth of each 32-bit pixel
        // and the padding byte of the 24-bit row. They went in as zero and must come back as zero.
        EXPECT_EQ(back, bits);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

TEST(BitmapBits, PartialCountsAndBadInput) {
    const HBITMAP bmp = CreateBitmap(16, 3, 1, 1, nullptr);  // 2 bytes a row
    const std::uint8_t white[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(SetBitmapBits(bmp, 3, white), 3) << "one row and half of the next";
    std::uint8_t got[6] = {};
    EXPECT_EQ(GetBitmapBits(bmp, 6, got), 6);
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + 6),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00}));
    // The count of 100 also exceeds the array, so the call has to cut it down to the bitmap's 6
    // bytes before it reads anything.
    EXPECT_EQ(SetBitmapBits(bmp, 100, white), 6) << "no more than the bitmap holds";
    std::uint8_t two[2] = {};
    EXPECT_EQ(GetBitmapBits(bmp, 2, two), 2);
    EXPECT_EQ(GetBitmapBits(bmp, 0, got), 0);
    EXPECT_EQ(GetBitmapBits(bmp, 6, nullptr), 0);
    EXPECT_EQ(SetBitmapBits(bmp, 6, nullptr), 0);
    // Both a handle that names nothing and a valid handle to another kind of object, here a pen,
    // give a count of 0.
    EXPECT_EQ(GetBitmapBits(HGDIOBJ(0xDEAD), 6, got), 0);
    EXPECT_EQ(GetBitmapBits(GetStockObject(BLACK_PEN), 6, got), 0);
    DeleteObject(bmp);

    EXPECT_FALSE(CreateBitmap(-1, 5, 1, 1, nullptr));
    EXPECT_FALSE(CreateBitmap(5, 5, 0, 1, nullptr));
    // At one bit per pixel this would need 2^17 bytes a row times 2^20 rows, or 2^37 bytes, which
    // does not fit in 32 bits. The size must be refused and not wrap round to a small allocation.
    EXPECT_FALSE(CreateBitmap(1 << 20, 1 << 20, 1, 1, nullptr)) << "too big to hold";
    // An empty bitmap is a 1 by 1 monochrome one.
    const HBITMAP empty = CreateBitmap(0, 0, 1, 32, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObject(empty, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(empty);
}

// A source row of greys: black, light grey, grey, dark grey, white.
void PaintGreys(Surface& s) {
    const COLORREF greys[] = {RGB(0, 0, 0), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                              RGB(255, 255, 255)};
    // The surface must be at least 5 pixels wide. Columns from 5 on are not touched and keep the
    // surface's white.
    for (int x = 0; x < 5; ++x) {
        SetPixel(s.dc(), x, 0, greys[x]);
    }
}

TEST(StretchBlt, NearestPixelAndMirroring) {
    // Destination pixel i takes source pixel floor(i * sw / w), counted from
    // the far edge when exactly one width is negative; COLORONCOLOR drops
    // the other pixels of a reduction.
    struct Case {
        const char* name;
        int x, w;    // destination
        int sx, sw;  // source
        std::string want;
    };
    // Traced: shrinking 5 to 2 takes pixels 0 and floor(5 / 2) = 2, giving "#o". Mirrored growth
    // of 2 to 5 has offsets 0, 0, 0, 1, 1 counted from the far edge, so it gives "+++##" and not
    // the reversed picture "++###": mirroring happens in choosing the source pixel, not by
    // flipping the finished row.
    const Case cases[] = {
        {"copy", 0, 5, 0, 5, "#+o*......"},
        {"shrink 5 to 2", 0, 2, 0, 5, "#o........"},
        {"grow 2 to 5", 0, 5, 0, 2, "###++....."},
        {"grow 5 to 10", 0, 10, 0, 5, "##++oo**.."},
        {"negative destination width mirrors", 5, -5, 0, 5, ".*o+#....."},
        {"negative source width mirrors", 0, 5, 5, -5, ".*o+#....."},
        {"both negative do not", 5, -5, 5, -5, "#+o*......"},
        {"mirrored growth", 5, -5, 0, 2, "+++##....."},
        {"from the middle", 3, 2, 1, 2, "...+o....."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface src(5, 1);
        PaintGreys(src);
        Surface dest(10, 1);
        // The default mode would AND the skipped pixels into the result. The shrink from 5 to 2
        // would then give "##", because 128 & 64 & 255 is 0, where the plain choice of pixels
        // gives "#o".
        SetStretchBltMode(dest.dc(), COLORONCOLOR);
        EXPECT_TRUE(StretchBlt(dest.dc(), c.x, 0, c.w, 1, src.dc(), c.sx, 0, c.sw, 1, SRCCOPY));
        EXPECT_EQ(dest.Pixels()[0], c.want);
    }
    // Rows the same way: a column of three, stretched and flipped.
    Surface column(1, 3);
    SetPixel(column.dc(), 0, 0, RGB(0, 0, 0));
    SetPixel(column.dc(), 0, 2, RGB(128, 128, 128));
    Surface dest(1, 6);
    // A height of -6 from y = 6 covers rows 5 up to 0. With only the destination's height negative
    // the column is flipped, so the source's grey last row lands on top, each row twice.
    StretchBlt(dest.dc(), 0, 6, 1, -6, column.dc(), 0, 0, 1, 3, SRCCOPY);
    EXPECT_EQ(dest.Pixels(), (Picture{
                                 "o",
                                 "o",
                                 ".",
                                 ".",
                                 "#",
                                 "#",
                             }));
}

TEST(StretchBlt, SrcAndDarkensOnlyWhereTheSourceIsDark) {
    // A monochrome bitmap drawn with SRCAND: white leaves the surface alone.
    const std::uint8_t bits[] = {0x50, 0x00};  // 0101: "#.#."
    const HBITMAP bmp = CreateBitmap(4, 1, 1, 1, bits);
    HDC mem = CreateCompatibleDC(HDC());
    const HGDIOBJ old = SelectObject(mem, bmp);
    // A grey surface tells SRCAND from a plain copy: grey AND white stays grey, whereas SRCCOPY
    // would leave white there.
    Surface dest(8, 2, false, RGB(128, 128, 128));
    EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 8, 2, mem, 0, 0, 4, 1, SRCAND));
    EXPECT_EQ(dest.Pixels(), (Picture{
                                 "##oo##oo",
                                 "##oo##oo",
                             }));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

// A row of source pixels from its picture: '#' black, '.' white, '+' light
// grey, 'o' grey, '*' dark grey; monochrome when it holds only '#' and '.'.
void PaintRow(Surface& s, const std::string& row) {
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(192, 192, 192),
                                RGB(128, 128, 128), RGB(64, 64, 64)};
    // The position of a character here is the index of its colour above, so both lists must stay
    // in the same order. A row may hold only these five characters; for another one find returns
    // npos, which is no valid index.
    const std::string chars = "#.+o*";
    for (std::size_t x = 0; x < row.size(); ++x) {
        SetPixel(s.dc(), static_cast<int>(x), 0, colours[chars.find(row[x])]);
    }
}

// Reducing, the destination's stretching mode decides what becomes of the
// source pixels up to the next destination pixel's: BLACKONWHITE ANDs them
// (on the pixel values, so greys darken), WHITEONBLACK ORs them,
// COLORONCOLOR keeps the first. Enlarging repeats pixels in every mode.
TEST(StretchBlt, StretchingModes) {
    struct Case {
        int mode;
        std::string source;
        int x, w;  // destination
        std::string want;
    };
    // In ".#.#.#.#" halved, each destination pixel covers one white and one black pixel: AND gives
    // black, OR gives white, and COLORONCOLOR takes the first, white. The same row starting with
    // black turns only the COLORONCOLOR result round. In the mirrored 8 to 3 cases the last
    // destination pixel covers source pixels 2, 1, 0 in that order, so COLORONCOLOR keeps white
    // pixel 2 and drops the black pixel 0.
    const Case cases[] = {
        {BLACKONWHITE, ".#.#.#.#", 0, 4, "####"},
        {WHITEONBLACK, ".#.#.#.#", 0, 4, "...."},
        {COLORONCOLOR, ".#.#.#.#", 0, 4, "...."},
        {BLACKONWHITE, "#.#.#.#.", 0, 4, "####"},
        {WHITEONBLACK, "#.#.#.#.", 0, 4, "...."},
        {COLORONCOLOR, "#.#.#.#.", 0, 4, "####"},
        // 8 to 3: pixels 0-1, 2-4 and 5-7.
        {BLACKONWHITE, "......#.", 0, 3, "..#"},
        {BLACKONWHITE, ".#......", 0, 3, "#.."},
        {COLORONCOLOR, "......#.", 0, 3, "..."},
        {WHITEONBLACK, "#######.", 0, 3, "##."},
        {WHITEONBLACK, "#.######", 0, 3, ".##"},
        // Mirrored: the spans are counted from the far edge.
        {BLACKONWHITE, "#.......", 3, -3, "..#"},
        {COLORONCOLOR, "#.......", 3, -3, "..."},
        // On colour values: 192 & 128 = 128, 128 & 64 = 0, 128 | 64 = 192.
        {BLACKONWHITE, "+o", 0, 1, "o"},
        {BLACKONWHITE, "o*", 0, 1, "#"},
        {WHITEONBLACK, "o*", 0, 1, "+"},
        {COLORONCOLOR, "o*", 0, 1, "o"},
        {BLACKONWHITE, ".#", 0, 4, "..##"},
        {WHITEONBLACK, ".#", 0, 4, "..##"},
        {COLORONCOLOR, ".#", 0, 4, "..##"},
        {BLACKONWHITE, ".#.#", 0, 4, ".#.#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.source + " to " + std::to_string(c.w));
        // Rows of pure black and white go through a monochrome source, the others through a colour
        // one, because a monochrome surface could not hold the greys. The table thus covers the
        // reduction of both kinds.
        const bool mono = c.source.find_first_not_of("#.") == std::string::npos;
        Surface src(static_cast<int>(c.source.size()), 1, mono);
        PaintRow(src, c.source);
        Surface dest(static_cast<int>(c.want.size()), 1);
        // The setter returns the mode it replaces, so this also checks that a new surface starts
        // with BLACKONWHITE.
        EXPECT_EQ(SetStretchBltMode(dest.dc(), c.mode), BLACKONWHITE);
        EXPECT_TRUE(StretchBlt(dest.dc(), c.x, 0, c.w, 1, src.dc(), 0, 0,
                               static_cast<int>(c.source.size()), 1, SRCCOPY));
        EXPECT_EQ(dest.Pixels()[0], c.want);
    }
    // Rows the same way: a column of four, one black, halved.
    for (const auto& [mode, want] : {std::pair{BLACKONWHITE, "#."}, std::pair{WHITEONBLACK, ".."},
                                     std::pair{COLORONCOLOR, ".."}}) {
        SCOPED_TRACE(mode);
        Surface column(1, 4, true);
        // The black row is the second of its pair, so rows 0 and 1 give black only under AND;
        // COLORONCOLOR keeps row 0 and OR lets its white win.
        SetPixel(column.dc(), 0, 1, RGB(0, 0, 0));
        Surface dest(1, 2);
        SetStretchBltMode(dest.dc(), mode);
        StretchBlt(dest.dc(), 0, 0, 1, 2, column.dc(), 0, 0, 1, 4, SRCCOPY);
        const Picture got = dest.Pixels();
        EXPECT_EQ(got[0] + got[1], want);
    }
}

// A bitmap of one-pixel black lines on the odd columns keeps them at half
// its size in the default mode, onto colour and monochrome surfaces, by a
// smaller destination or by the destination's mapping, as the view shrinks
// bitmap objects and text tiles below zoom 1.
TEST(StretchBlt, HalvingKeepsOnePixelLines) {
    std::vector<std::uint8_t> bits;
    for (int y = 0; y < 4; ++y) {
        // Each destination pixel at half size covers one white even column and one black odd one.
        // AND makes it black, so the lines merge into a solid block; keeping only the first pixel
        // would pick the white columns and lose every line.
        bits.insert(bits.end(), {0xAA, 0xAA});  // 1010...: white on even columns
    }
    const HBITMAP lines = CreateBitmap(16, 4, 1, 1, bits.data());
    HDC mem = CreateCompatibleDC(HDC());
    const HGDIOBJ old = SelectObject(mem, lines);
    struct Case {
        const char* what;
        bool mono;
        bool mapped;
        DWORD rop;
    };
    for (const Case& c :
         {Case{"colour", false, false, SRCAND}, Case{"mono", true, false, SRCAND},
          Case{"colour, mapped", false, true, SRCAND}, Case{"mono, mapped", true, true, SRCCOPY}}) {
        SCOPED_TRACE(c.what);
        Surface dest(10, 3, c.mono);
        // Here the transfer is 16 by 4 to 16 by 4 in logical units, and the reduction comes from
        // the mapping alone: 16 * 128 / 256 = 8 pixels by 2. Whether it is a reduction must
        // therefore be decided on device sizes, after mapping.
        if (c.mapped) {
            SetMapMode(dest.dc(), MM_ANISOTROPIC);
            SetWindowExt(dest.dc(), 256, 256);
            SetViewportExt(dest.dc(), 128, 128);
            EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 16, 4, mem, 0, 0, 16, 4, c.rop));
        } else {
            EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 8, 2, mem, 0, 0, 16, 4, c.rop));
        }
        EXPECT_EQ(dest.Pixels(), (Picture{
                                     "########..",
                                     "########..",
                                     "..........",
                                 }));
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(lines);
}

TEST(StretchBlt, ModeIsKeptPerSurfaceAndRefusesUnknownModes) {
    Surface a(2, 2);
    Surface b(2, 2);
    EXPECT_EQ(GetStretchBltMode(a.dc()), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(a.dc(), WHITEONBLACK), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(a.dc(), COLORONCOLOR), WHITEONBLACK);
    EXPECT_EQ(GetStretchBltMode(b.dc()), BLACKONWHITE) << "another surface keeps its own";
    // The whole value has to be tested: 0x10001 cut to 16 bits would be 1 and pass for a valid
    // mode. A refused call returns 0 and leaves the last accepted mode in place, as checked after
    // the loop.
    for (const int bad : {0, 4, -1, 0x10001}) {
        EXPECT_EQ(SetStretchBltMode(a.dc(), bad), 0) << bad;
    }
    EXPECT_EQ(GetStretchBltMode(a.dc()), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(HDC(), BLACKONWHITE), 0);
    EXPECT_EQ(GetStretchBltMode(HDC()), 0);
    HDC fresh = CreateCompatibleDC(HDC());
    EXPECT_EQ(GetStretchBltMode(fresh), BLACKONWHITE);
    DeleteDC(fresh);
}

// A recording keeps the mode; playback reduces by it and leaves the
// target's own mode afterwards.
TEST(StretchBlt, RecordedModeIsPlayedBack) {
    Surface src(8, 1, true);
    PaintRow(src, ".#.#.#.#");
    for (const auto& [mode, want] :
         {std::pair{BLACKONWHITE, "####"}, std::pair{COLORONCOLOR, "...."}}) {
        SCOPED_TRACE(mode);
        HDC m = CreateMetaFile(nullptr);
        EXPECT_EQ(SetStretchBltMode(m, mode), BLACKONWHITE);
        StretchBlt(m, 0, 0, 4, 1, src.dc(), 0, 0, 8, 1, SRCCOPY);
        // Closing ends the recording and yields the handle that is played and later deleted; the
        // recording context m is not used after this.
        HMETAFILE mf = CloseMetaFile(m);
        Surface dest(4, 1);
        // The target gets a mode different from both recorded ones. With it the BLACKONWHITE
        // recording would come out as "....", so "####" shows that the recorded mode did the
        // reducing.
        SetStretchBltMode(dest.dc(), WHITEONBLACK);
        EXPECT_TRUE(PlayMetaFile(dest.dc(), mf));
        EXPECT_EQ(dest.Pixels()[0], want);
        EXPECT_EQ(GetStretchBltMode(dest.dc()), WHITEONBLACK);
        DeleteMetaFile(mf);
    }
}

TEST(BitBlt, RasterOperations) {
    struct Case {
        const char* name;
        DWORD rop;
        std::function<std::uint32_t(std::uint32_t, std::uint32_t)> f;  // (source, dest)
    };
    const Case cases[] = {
        {"SRCCOPY", SRCCOPY, [](std::uint32_t s, std::uint32_t) { return s; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](std::uint32_t s, std::uint32_t) { return ~s; }},
        {"SRCAND", SRCAND, [](std::uint32_t s, std::uint32_t d) { return s & d; }},
        {"SRCPAINT", SRCPAINT, [](std::uint32_t s, std::uint32_t d) { return s | d; }},
        {"SRCINVERT", SRCINVERT, [](std::uint32_t s, std::uint32_t d) { return s ^ d; }},
        {"DSTINVERT", DSTINVERT, [](std::uint32_t, std::uint32_t d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](std::uint32_t, std::uint32_t) { return 0u; }},
        {"WHITENESS", WHITENESS, [](std::uint32_t, std::uint32_t) { return 0xFFFFFFu; }},
    };
    // Black and white drive every bit to 0 and to 1, which with the same two destinations covers
    // all four combinations of a bitwise operation. The mixed colours have a different byte in
    // each channel, so exchanged channels are noticed.
    const COLORREF sources[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56)};
    const COLORREF dests[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0xF0, 0x0F, 0x55)};
    for (const Case& c : cases) {
        for (COLORREF sc : sources) {
            for (COLORREF dc : dests) {
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(sc) + " " +
                             std::to_string(dc));
                Surface src(2, 2, false, sc);
                Surface dest(4, 2, false, dc);
                EXPECT_TRUE(BitBlt(dest.dc(), 1, 0, 2, 2, src.dc(), 0, 0, c.rop));
                // Bitwise on the colour value; COLORREF and pixel order agree
                // bit for bit on each channel.
                EXPECT_EQ(dest.At(1, 1), c.f(sc, dc) & 0xFFFFFF);
                EXPECT_EQ(dest.At(0, 0), dc) << "outside the rectangle";
                EXPECT_EQ(dest.At(3, 1), dc) << "outside the rectangle";
            }
        }
    }
}

TEST(BitBlt, OntoItselfReadsBeforeWriting) {
    Surface s(7, 1);
    PaintGreys(s);
    // Source and destination overlap, shifted by one pixel. Copying in place from left to right
    // would read pixels already overwritten and smear the first black one into "######."; the
    // expected row needs the source read beforehand or copied from the right.
    EXPECT_TRUE(BitBlt(s.dc(), 1, 0, 5, 1, s.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(s.Pixels()[0], "##+o*..");
}

TEST(BitBlt, ColourToMonochromeAndBack) {
    // Colour to monochrome: the source's background colour is white,
    // everything else by luminance: at least 128 is white.
    struct Case {
        COLORREF colour;
        char mono;
    };
    // The greys 128 and 127 sit on either side of the threshold. Full red is dark by luminance
    // while yellow is light, so the channels are weighed together and one channel at 255 is not
    // enough.
    const Case cases[] = {
        {RGB(255, 255, 255), '.'}, {RGB(192, 192, 192), '.'}, {RGB(128, 128, 128), '.'},
        {RGB(127, 127, 127), '#'}, {RGB(64, 64, 64), '#'},    {RGB(0, 0, 0), '#'},
        {RGB(255, 0, 0), '#'},     {RGB(255, 255, 0), '.'},   {RGB(0, 0, 255), '#'},
    };
    const int n = static_cast<int>(std::size(cases));
    Surface src(n, 1);
    std::string want;
    for (int i = 0; i < n; ++i) {
        SetPixel(src.dc(), i, 0, cases[i].colour);
        want += cases[i].mono;
    }
    Surface mono(n, 1, true);
    BitBlt(mono.dc(), 0, 0, n, 1, src.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(mono.Pixels()[0], want);
    // With red as the source's background colour, red becomes white too.
    SetBkColor(src.dc(), RGB(255, 0, 0));
    BitBlt(mono.dc(), 0, 0, n, 1, src.dc(), 0, 0, SRCCOPY);
    // Index 6 is the red entry of the table and must follow it if entries move. The other results
    // stay, white included, since the background colour is an extra way to become white and does
    // not replace the luminance test.
    want[6] = '.';
    EXPECT_EQ(mono.Pixels()[0], want);

    // Monochrome to colour: 0 in the destination's text colour, 1 in its
    // background colour.
    Surface colour(n, 1);
    // Neither colour is black or white, so the result can only come from the destination's own
    // text and background colours. The source is the monochrome row left by the second copy, hence
    // the comparison with the changed want.
    SetTextColor(colour.dc(), RGB(0, 0, 255));
    SetBkColor(colour.dc(), RGB(255, 255, 0));
    BitBlt(colour.dc(), 0, 0, n, 1, mono.dc(), 0, 0, SRCCOPY);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(colour.At(i, 0), want[i] == '.' ? RGB(255, 255, 0) : RGB(0, 0, 255)) << i;
    }
}

TEST(PatBlt, FillsWithTheBrushOrALimitedOperation) {
    struct Case {
        const char* name;
        DWORD rop;
        int x, w;
        std::string want;  // on ".#o.#o"
    };
    // Only the pattern copy depends on the selected brush. The '?' stands for a colour outside the
    // picture's characters: inverting grey 128 gives 127. A width of -2 from x = 4 covers pixels 2
    // and 3, so pixel 4 itself is excluded, like the right edge of a positive width.
    const Case cases[] = {
        {"WHITENESS", WHITENESS, 1, 4, ".....o"},
        {"BLACKNESS", BLACKNESS, 1, 4, ".####o"},
        {"DSTINVERT", DSTINVERT, 0, 6, "#.?#.?"},
        {"pattern copy", 0x00F00021, 1, 2, ".**.#o"},
        {"negative width", BLACKNESS, 4, -2, ".####o"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(6, 1);
        const COLORREF start[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)};
        for (int x = 0; x < 6; ++x) {
            SetPixel(s.dc(), x, 0, start[x % 3]);
        }
        Selected brush(s.dc(), GetStockObject(DKGRAY_BRUSH), false);
        EXPECT_TRUE(PatBlt(s.dc(), c.x, 0, c.w, 1, c.rop));
        EXPECT_EQ(s.Pixels()[0], c.want);
    }
    Surface s(4, 1);
    EXPECT_FALSE(PatBlt(s.dc(), 0, 0, 4, 1, SRCCOPY)) << "a pattern has no source";
    EXPECT_FALSE(PatBlt(HDC(0xDEAD), 0, 0, 4, 1, WHITENESS));
    // On a monochrome bitmap.
    Surface mono(16, 16, true);
    EXPECT_TRUE(PatBlt(mono.dc(), 0, 0, 16, 16, WHITENESS));
    EXPECT_EQ(mono.Count(RGB(255, 255, 255)), 256);
}

// Every operation of pattern and destination, filled row by row, against
// the operation's truth table pixel by pixel: solid and patterned brushes,
// rows longer than the pattern starting at odd columns, clipped and not.
TEST(PatBlt, EveryPatternOperationAgreesWithItsTruthTable) {
    struct Case {
        const char* name;
        bool mono;
        int brush;  // a stock brush
        bool clipped;
    };
    const Case cases[] = {
        {"colour, solid", false, GRAY_BRUSH, false},
        {"colour, solid, clipped", false, LTGRAY_BRUSH, true},
        {"mono, grey pattern", true, GRAY_BRUSH, false},
        {"mono, dark grey pattern, clipped", true, DKGRAY_BRUSH, true},
        {"mono, solid white", true, WHITE_BRUSH, false},
        {"mono, hollow", true, NULL_BRUSH, false},
    };
    for (const Case& c : cases) {
        for (DWORD f = 0; f < 16; ++f) {
            // f's bit p * 2 + d is the result for pattern p and destination d.
            DWORD code = 0;
            for (DWORD i = 0; i < 8; ++i) {
                // Bit i of the 8-bit code is the result for pattern i >> 2, source (i >> 1) & 1
                // and destination i & 1. The source bit is left out of the index into f, so both
                // its values get the same result. For f = 12, where the result is the pattern,
                // bits 4 to 7 are set and the code is 0xF0.
                code |= ((f >> (((i >> 1) & 2) | (i & 1))) & 1) << i;
            }
            // The code goes into bits 16 to 23 and the low word stays zero, so the operation has
            // to be recognised from the code alone.
            const DWORD rop = code << 16;
            SCOPED_TRACE(std::string(c.name) + ", code " + std::to_string(code));
            Surface s(29, 5, c.mono);
            QImage* img = s.Image();
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 29; ++x) {
                    const std::uint32_t v =
                        c.mono
                            ? ((x * 7 + y * 3) % 5 < 2 ? 0xFFFFFFu : 0u)
                            : static_cast<std::uint32_t>((x * 37 + y * 91) * 0x10305) & 0xFFFFFFu;
                    img->setPixel(x, y, 0xFF000000u | v);
                }
            }
            // PatBlt changes the image in place, so the destination values for the truth table
            // must be saved first; QImage::copy makes a separate deep copy.
            const QImage before = img->copy();
            if (c.clipped) {
                IntersectClipRect(s.dc(), 5, 0, 17, 3);
            }
            const HGDIOBJ brush = GetStockObject(c.brush);
            Selected selected(s.dc(), brush, false);
            // The expected pattern depends on the surface as well as the brush, which is why
            // c.mono is passed along.
            const platform::detail::BrushPaint paint =
                platform::detail::PaintOf(platform::detail::FindGdiObject(brush), c.mono);
            const bool usesPattern = platform::detail::RopUsesPattern(rop);
            EXPECT_EQ(PatBlt(s.dc(), 3, 1, 23, 3, rop), TRUE);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 29; ++x) {
                    // The rectangle covers columns 3 to 25 and rows 1 to 3; the clip narrows that
                    // to columns 5 to 16 and rows 1 and 2. Pixels outside must keep their old
                    // value, so the whole surface is compared.
                    const bool inside = x >= 3 && x < 26 && y >= 1 && y < 4 &&
                                        (!c.clipped || (x >= 5 && x < 17 && y < 3));
                    const std::uint32_t d = before.pixel(x, y) & 0xFFFFFFu;
                    std::uint32_t want = d;
                    // A hollow brush stops only operations that need a pattern, and PatBlt still
                    // returns TRUE for them. Operations that ignore the pattern run as usual, so
                    // the 0 put in for p below cannot affect their result.
                    if (inside && !(paint.none && usesPattern)) {
                        // The pattern is looked up by surface coordinates and not from the
                        // rectangle's corner, so its phase does not change with where a fill
                        // begins.
                        const std::uint32_t p = paint.none ? 0 : paint.At(x, y);
                        want = platform::detail::Rop3(rop, p, 0, d);
                    }
                    ASSERT_EQ(img->pixel(x, y), 0xFF000000u | want) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(FillRect, AnyBrushThroughTheMapping) {
    Surface s(8, 2);
    SetMapMode(s.dc(), MM_ANISOTROPIC);
    SetWindowExt(s.dc(), 1, 1);
    SetViewportExt(s.dc(), 2, 2);
    const RECT r{1, 0, 3, 1};  // device 2 .. 5
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_EQ(FillRect(s.dc(), &r, red), 1);
    EXPECT_EQ(s.At(1, 1), RGB(255, 255, 255));
    EXPECT_EQ(s.At(2, 1), RGB(255, 0, 0));
    EXPECT_EQ(s.At(5, 0), RGB(255, 0, 0));
    EXPECT_EQ(s.At(6, 0), RGB(255, 255, 255));
    // The raster operation of strokes does not apply.
    SetROP2(s.dc(), R2_NOP);
    FillRect(s.dc(), &r, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(s.At(2, 0), RGB(0, 0, 0));
    // Nothing for a hollow brush, an empty rectangle or a bad brush.
    const RECT empty{3, 0, 1, 1};
    EXPECT_EQ(FillRect(s.dc(), &r, GetStockObject(NULL_BRUSH)), 1);
    EXPECT_EQ(FillRect(s.dc(), &empty, red), 1);
    EXPECT_EQ(s.At(2, 0), RGB(0, 0, 0));
    // A bad brush or a missing rectangle is a failure and returns 0, unlike the hollow brush and
    // the empty rectangle, which succeed without drawing.
    EXPECT_EQ(FillRect(s.dc(), &r, HGDIOBJ(0xDEAD)), 0);
    EXPECT_EQ(FillRect(s.dc(), nullptr, red), 0);
    DeleteObject(red);
}

TEST(BadInput, TransfersWithNothingToTransfer) {
    Surface src(4, 4), dest(4, 4);
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 4, 4, HDC(), 0, 0, SRCCOPY)) << "no source";
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 4, 4, HDC(0xDEAD), 0, 0, SRCAND));
    EXPECT_FALSE(BitBlt(HDC(0xDEAD), 0, 0, 4, 4, src.dc(), 0, 0, SRCCOPY));
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(BitBlt(dest.dc(), 0, 0, 4, 4, ic, 0, 0, SRCCOPY)) << "no pixels to copy";
    DeleteDC(ic);
    // Without a source a pattern operation still works.
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, HDC(), 0, 0, BLACKNESS));
    EXPECT_EQ(dest.Count(RGB(0, 0, 0)), 16);
    // Empty, huge, and off-surface rectangles.
    EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 0, 4, src.dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 0, 4, SRCCOPY));
    // The source is white and the destination was just blackened, so 16 black pixels show that the
    // zero-width transfers succeeded without drawing.
    EXPECT_EQ(dest.Count(RGB(0, 0, 0)), 16);
    // The value fits an int but twice it does not, and in the reduction to 4 pixels the product i
    // * sw reaches 6,000,000,000 at i = 3. Each huge rectangle ends exactly at 0, so it touches
    // the surface without covering a pixel of it.
    constexpr int kBig = 2'000'000'000;
    EXPECT_TRUE(StretchBlt(dest.dc(), -kBig, -kBig, kBig, kBig, src.dc(), 0, 0, 4, 4, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dest.dc(), 0, 0, 4, 4, src.dc(), -kBig, -kBig, kBig, kBig, SRCCOPY));
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 100, 100, SRCCOPY));
    // Half the source lies off its surface: only the part on it is copied.
    dest.Fill(RGB(0, 0, 0));
    // Columns 2 to 5 of a source 4 wide are asked for. Columns 2 and 3 exist and fill destination
    // columns 0 and 1; the other two keep the black filled in before, and the call still succeeds.
    EXPECT_TRUE(BitBlt(dest.dc(), 0, 0, 4, 4, src.dc(), 2, 0, SRCCOPY));
    EXPECT_EQ(dest.Pixels(), (Picture{
                                 "..##",
                                 "..##",
                                 "..##",
                                 "..##",
                             }));
}

}  // namespace
