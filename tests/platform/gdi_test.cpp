// Surfaces, the mapping, drawing objects and state: what selectors and
// setters return, what survives deletion, and handles that are not there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/metafile_store.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/windowing/window.h"
#include "tests/platform/pixel_surface.h"

namespace {

using pixeltest::Picture;
using pixeltest::Selected;
using pixeltest::Surface;

HGDIOBJ Stock(int index) {
    return GetStockObject(index);
}

// Valid indexes must give distinct handles, so each new one is compared with those collected
// before it. The out-of-range values, and the gaps 9 to 11 between the pens and the fonts, must
// give a null handle rather than some default object.
TEST(StockObjects, EveryIndexHasOneObjectAndOthersNone) {
    const int indexes[] = {WHITE_BRUSH, LTGRAY_BRUSH,  GRAY_BRUSH, DKGRAY_BRUSH,
                           BLACK_BRUSH, NULL_BRUSH,    WHITE_PEN,  BLACK_PEN,
                           NULL_PEN,    ANSI_VAR_FONT, SYSTEM_FONT};
    std::vector<HGDIOBJ> seen;
    for (int i : indexes) {
        const HGDIOBJ h = Stock(i);
        EXPECT_TRUE(h) << i;
        EXPECT_EQ(Stock(i), h) << "the same object every time";
        for (HGDIOBJ other : seen) {
            EXPECT_NE(other, h) << i;
        }
        seen.push_back(h);
    }
    for (int i : {-1, 9, 10, 11, 14, 1000}) {
        EXPECT_FALSE(Stock(i)) << i;
    }
    // A stock pen is checked through GetObject, which returns the number of bytes it wrote. Only
    // when that equals sizeof lp can the fields of lp be read.
    struct PenCase {
        int index;
        UINT style;
        COLORREF color;
    };
    for (const PenCase c :
         {PenCase{WHITE_PEN, PS_SOLID, RGB(255, 255, 255)},
          PenCase{BLACK_PEN, PS_SOLID, RGB(0, 0, 0)}, PenCase{NULL_PEN, PS_NULL, RGB(0, 0, 0)}}) {
        LOGPEN lp;
        ASSERT_EQ(GetObject(Stock(c.index), sizeof lp, &lp), static_cast<int>(sizeof lp));
        EXPECT_EQ(lp.lopnStyle, c.style) << c.index;
        EXPECT_EQ(lp.lopnColor, c.color) << c.index;
    }
    // The brushes of the drawing codes paint their greys.
    const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                              RGB(64, 64, 64), RGB(0, 0, 0)};
    // The loop counter is both the stock index and the position in greys, so the table must stay
    // in the order of the brush constants, starting with WHITE_BRUSH at 0.
    for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
        // The background is a green that is none of the five greys, so a FillRect that painted
        // nothing would fail the comparison.
        Surface s(2, 2, false, RGB(10, 200, 30));
        const RECT r{0, 0, 2, 2};
        FillRect(s.dc(), &r, Stock(i));
        EXPECT_EQ(s.At(1, 1), greys[i]) << i;
    }
}

// DeleteObject reports success on a stock object but leaves it in place: the index still gives the
// same handle, and that handle can still be selected.
TEST(StockObjects, SurviveDeletion) {
    Surface s(4, 4);
    for (int i : {WHITE_BRUSH, GRAY_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT}) {
        const HGDIOBJ h = Stock(i);
        EXPECT_TRUE(DeleteObject(h)) << i;
        EXPECT_EQ(Stock(i), h) << i;
        const HGDIOBJ old = SelectObject(s.dc(), h);
        EXPECT_TRUE(old) << i;
        SelectObject(s.dc(), old);
    }
    Selected brush(s.dc(), Stock(BLACK_BRUSH), false);
    // Here the stock brush is deleted while it is selected. The inside of the rectangle must still
    // be black; had the surface fallen back to its initial white brush, as it does for a deleted
    // brush of our own, (1, 1) would be white.
    DeleteObject(Stock(BLACK_BRUSH));
    Rectangle(s.dc(), 0, 0, 4, 4);
    EXPECT_EQ(s.At(1, 1), RGB(0, 0, 0));
}

TEST(Selection, ReturnsWhatItReplaced) {
    LOGFONT lf;
    lf.lfHeight = 20;
    // One row per kind of object: what a new surface holds for that kind, then two objects to
    // select in turn. One of the two is created and the other is stock, so both sorts pass through
    // the same exchange.
    struct Case {
        const char* kind;
        HGDIOBJ initial, a, b;
    };
    HDC fresh = CreateCompatibleDC(HDC());
    const HGDIOBJ bitmapA = CreateBitmap(3, 3, 1, 1, nullptr);
    const HGDIOBJ bitmapB = CreateBitmap(5, 5, 1, 1, nullptr);
    const HGDIOBJ penA = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    const HGDIOBJ brushA = CreateSolidBrush(RGB(4, 5, 6));
    const HGDIOBJ fontA = CreateFontIndirect(&lf);
    const Case cases[] = {
        {"pen", Stock(BLACK_PEN), penA, Stock(NULL_PEN)},
        {"brush", Stock(WHITE_BRUSH), brushA, Stock(GRAY_BRUSH)},
        {"font", Stock(SYSTEM_FONT), fontA, Stock(ANSI_VAR_FONT)},
    };
    // The selections run initial, a, b, initial, and each call must return the object selected
    // just before it. The round ends where it began, which lets the later check on the initial pen
    // rely on BLACK_PEN being selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(SelectObject(fresh, c.a), c.initial);
        EXPECT_EQ(SelectObject(fresh, c.b), c.a);
        EXPECT_EQ(SelectObject(fresh, c.initial), c.b);
    }
    // A memory surface starts with a 1 by 1 monochrome bitmap.
    const HGDIOBJ initialBitmap = SelectObject(fresh, bitmapA);
    BITMAP bm;
    ASSERT_EQ(GetObject(initialBitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(SelectObject(fresh, bitmapB), bitmapA);
    // The initial bitmap goes back in so that bitmapA and bitmapB are both free; a bitmap that is
    // still selected cannot be deleted.
    EXPECT_EQ(SelectObject(fresh, initialBitmap), bitmapB);

    // Wrong kinds and bad handles change nothing.
    EXPECT_FALSE(SelectObject(fresh, HGDIOBJ(0xDEAD)));
    EXPECT_FALSE(SelectObject(HDC(0xDEAD), penA));
    EXPECT_FALSE(SelectObject(fresh, HGDIOBJ()));
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(SelectObject(ic, bitmapA)) << "only memory surfaces hold bitmaps";
    // That the pen replaced is still BLACK_PEN shows that the failed calls before this one left
    // the selection alone.
    EXPECT_EQ(SelectObject(fresh, penA), Stock(BLACK_PEN));
    DeleteDC(ic);
    DeleteDC(fresh);
    // The surface is already gone, so penA, though it was still selected when the surface was
    // deleted, can be deleted like the rest. After the first deletion a handle is dead: a second
    // one fails and GetObject writes 0 bytes.
    for (HGDIOBJ h : {bitmapA, bitmapB, penA, brushA, fontA}) {
        EXPECT_TRUE(DeleteObject(h));
        EXPECT_FALSE(DeleteObject(h)) << "gone";
        EXPECT_EQ(GetObject(h, sizeof bm, &bm), 0);
    }
}

// A bitmap belongs to at most one memory surface, and being selected also protects it from
// deletion. This differs from pens and brushes, which can be deleted while they are selected.
TEST(Selection, ABitmapLivesInOneMemorySurfaceAtATime) {
    HDC one = CreateCompatibleDC(HDC());
    HDC two = CreateCompatibleDC(HDC());
    const HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, nullptr);
    // The returned handle has to be kept, since selecting it again is how this test releases the
    // bitmap without deleting the surface.
    const HGDIOBJ initial = SelectObject(one, bitmap);
    EXPECT_TRUE(initial);
    EXPECT_FALSE(SelectObject(two, bitmap)) << "already in another surface";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    EXPECT_TRUE(PatBlt(one, 0, 0, 8, 8, WHITENESS)) << "and still usable";
    // Putting the initial bitmap back frees it for the other surface.
    EXPECT_EQ(SelectObject(one, initial), bitmap);
    EXPECT_TRUE(SelectObject(two, bitmap));
    // Deleting the surface leaves its bitmap alive, and deletable.
    EXPECT_TRUE(DeleteDC(two));
    EXPECT_FALSE(DeleteDC(two));
    // Rows of a bitmap are padded to 16 bits, so 8 monochrome pixels take 2 bytes, and 8 rows make
    // the 16 bytes that GetBitmapBits returns. White pixels are 1 bits, hence 0xFF in the first
    // byte.
    std::uint8_t bits[16] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof bits, bits), 16);
    EXPECT_EQ(bits[0], 0xFF) << "the white it was given";
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(one);
}

TEST(Selection, ADeletedPenOrBrushLeavesTheSurfaceDrawing) {
    Surface s(4, 4);
    // Red and blue are unlike the initial black pen and white brush, so a surface that went on
    // drawing with the deleted objects would show it at the border pixel (0, 0) or the inner pixel
    // (1, 1).
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    const HGDIOBJ oldPen = SelectObject(s.dc(), pen);
    const HGDIOBJ oldBrush = SelectObject(s.dc(), brush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    // The initial pen and brush take over.
    EXPECT_TRUE(Rectangle(s.dc(), 0, 0, 4, 4));
    EXPECT_EQ(s.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(s.At(1, 1), RGB(255, 255, 255));
    SelectObject(s.dc(), oldPen);
    SelectObject(s.dc(), oldBrush);
}

TEST(Objects, CreateAndDescribe) {
    LOGPEN in;
    in.lopnStyle = PS_DASHDOT;
    // The width of a pen is the x of a POINT; the y is not used for it, and the test reads back x
    // alone.
    in.lopnWidth = POINT{7, 0};
    in.lopnColor = RGB(1, 2, 3);
    const HPEN pen = CreatePenIndirect(&in);
    LOGPEN out;
    EXPECT_EQ(GetObject(pen, sizeof out, &out), static_cast<int>(sizeof out));
    EXPECT_EQ(out.lopnStyle, static_cast<UINT>(PS_DASHDOT));
    EXPECT_EQ(out.lopnWidth.x, 7);
    EXPECT_EQ(out.lopnColor, RGB(1, 2, 3));
    // A short buffer gets what fits; none asks for the size.
    EXPECT_EQ(GetObject(pen, 4, &out), 4);
    EXPECT_EQ(GetObject(pen, 0, nullptr), static_cast<int>(sizeof out));
    DeleteObject(pen);
    EXPECT_FALSE(CreatePen(6, 1, 0)) << "no such style";
    EXPECT_FALSE(CreatePen(-1, 1, 0));
    EXPECT_FALSE(CreatePenIndirect(nullptr));
    EXPECT_FALSE(CreateFontIndirect(nullptr));

    // A negative height, the weight, the italic flag and the face name must come back from
    // GetObject as they were given, not as adjusted by whatever font is finally used for drawing.
    LOGFONT lf;
    lf.lfHeight = -17;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Tms Rmn");
    const HFONT font = CreateFontIndirect(&lf);
    LOGFONT back;
    EXPECT_EQ(GetObject(font, sizeof back, &back), static_cast<int>(sizeof back));
    EXPECT_EQ(back.lfHeight, -17);
    EXPECT_EQ(back.lfWeight, FW_BOLD);
    EXPECT_EQ(back.lfItalic, 1);
    EXPECT_STREQ(back.lfFaceName, "Tms Rmn");
    DeleteObject(font);
    EXPECT_EQ(GetObject(HGDIOBJ(0xDEAD), sizeof back, &back), 0);
}

TEST(State, SettersReturnThePreviousValueAndRefuseOthers) {
    HDC dc = CreateCompatibleDC(HDC());
    // Each row wraps one setter, and its getter if there is one, in functions over int so that one
    // loop can test them all. The lambdas capture dc by reference, so they must run before the
    // surface is deleted.
    struct Case {
        const char* name;
        int initial, next;
        std::function<int(int)> set;
        std::function<int()> get;
        std::vector<int> refused;
    };
    const Case cases[] = {
        {"bk mode",
         OPAQUE,
         TRANSPARENT,
         [&](int v) { return SetBkMode(dc, v); },
         [&] { return GetBkMode(dc); },
         {0, 3}},
        {"rop2",
         R2_COPYPEN,
         R2_XORPEN,
         [&](int v) { return SetROP2(dc, v); },
         [&] { return GetROP2(dc); },
         {0, 17, -1}},
        {"fill mode",
         ALTERNATE,
         WINDING,
         [&](int v) { return SetPolyFillMode(dc, v); },
         [&] { return GetPolyFillMode(dc); },
         {0, 3}},
        {"map mode",
         MM_TEXT,
         MM_ANISOTROPIC,
         [&](int v) { return SetMapMode(dc, v); },
         [&] { return GetMapMode(dc); },
         {0, 3}},
        {"text align",
         static_cast<int>(TA_TOP | TA_LEFT),
         static_cast<int>(TA_BOTTOM),
         [&](int v) { return static_cast<int>(SetTextAlign(dc, static_cast<UINT>(v))); },
         [&] { return static_cast<int>(GetTextAlign(dc)); },
         {}},
        {"bk colour",
         static_cast<int>(RGB(255, 255, 255)),
         static_cast<int>(RGB(1, 2, 3)),
         [&](int v) { return static_cast<int>(SetBkColor(dc, static_cast<COLORREF>(v))); },
         nullptr,
         {}},
        {"text colour",
         static_cast<int>(RGB(0, 0, 0)),
         static_cast<int>(RGB(4, 5, 6)),
         [&](int v) { return static_cast<int>(SetTextColor(dc, static_cast<COLORREF>(v))); },
         nullptr,
         {}},
        {"mapper flags",
         0,
         1,
         [&](int v) { return static_cast<int>(SetMapperFlags(dc, static_cast<DWORD>(v))); },
         nullptr,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An entry given as nullptr makes an empty std::function, which tests false. For those
        // rows the initial value is seen only through what the first set call returns.
        if (c.get) {
            EXPECT_EQ(c.get(), c.initial);
        }
        EXPECT_EQ(c.set(c.next), c.initial);
        // A refused value gives 0. The closing call then puts the initial value back and must
        // return next, which it could not do if one of the refused values had been stored.
        for (int bad : c.refused) {
            EXPECT_EQ(c.set(bad), 0) << bad;
        }
        EXPECT_EQ(c.set(c.initial), c.next) << "the refused values changed nothing";
    }
    DeleteDC(dc);
    // Surfaces that are not there.
    EXPECT_EQ(SetBkMode(HDC(0xDEAD), OPAQUE), 0);
    EXPECT_EQ(GetROP2(HDC()), 0);
    EXPECT_EQ(SetMapMode(HDC(0xDEAD), MM_TEXT), 0);
}

// The view's mapping: window extent 256, viewport extent trunc(zoom x 256),
// the window origin at the scroll position.
void ViewMapping(HDC dc, int viewportExtent, POINT scroll, POINT viewportOrg = {0, 0}) {
    // The mode is set before the extents because Windows ignores extents set under a fixed mode
    // such as MM_TEXT. With these settings a device coordinate is (logical - scroll) x
    // viewportExtent / 256, truncated, plus the viewport origin.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, 256);
    SetViewportExt(dc, viewportExtent, viewportExtent);
    SetWindowOrg(dc, scroll.x, scroll.y);
    SetViewportOrg(dc, viewportOrg.x, viewportOrg.y);
}

TEST(Mapping, ViewMappingIsExactAndTruncatesTowardZero) {
    // Every case converts one logical point to a device point. With extent 64 and scroll 10,
    // logical 110 gives (110 - 10) x 64 / 256 = 25.
    struct Case {
        const char* name;
        int extent;
        POINT scroll, viewportOrg, logical, device;
    };
    // Logical 7 with scroll 10 at a quarter gives -0.75, which must become 0; rounding down would
    // give -1. In the largest case the offset is 65535, and 65535 x 65536 = 4294901760 does not
    // fit a signed 32-bit integer, so the product needs a wider type before the division by 256
    // gives 16776960.
    const Case cases[] = {
        {"1/4", 64, {10, 20}, {0, 0}, {110, 220}, {25, 50}},
        {"1/4, -0.75 truncates to 0", 64, {10, 20}, {0, 0}, {7, 20}, {0, 0}},
        {"1/4, negative", 64, {10, 20}, {0, 0}, {-30, 0}, {-10, -5}},
        {"1/4, 0.75 truncates to 0", 64, {10, 20}, {0, 0}, {13, 23}, {0, 0}},
        {"1", 256, {10, 20}, {0, 0}, {110, 220}, {100, 200}},
        {"1, negative", 256, {10, 20}, {0, 0}, {7, 20}, {-3, 0}},
        {"4", 1024, {10, 20}, {0, 0}, {110, 220}, {400, 800}},
        {"4, negative", 1024, {10, 20}, {0, 0}, {7, 20}, {-12, 0}},
        {"4, viewport origin", 1024, {10, 20}, {3, 5}, {11, 21}, {7, 9}},
        {"256, beyond 32 bits", 65536, {-32768, 0}, {0, 0}, {32767, 1}, {16776960, 256}},
        {"1/256", 1, {-32768, 0}, {0, 0}, {32767, 255}, {255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDC dc = CreateCompatibleDC(HDC());
        ViewMapping(dc, c.extent, c.scroll, c.viewportOrg);
        POINT p = c.logical;
        EXPECT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p, c.device);
        DeleteDC(dc);
    }
}

TEST(Mapping, SettersReturnThePreviousPairAndRefuseZeroExtents) {
    HDC dc = CreateCompatibleDC(HDC());
    SetMapMode(dc, MM_ANISOTROPIC);
    // The old pair comes back packed in one DWORD, x in the low word and y in the high word. The
    // extents start at 1 by 1, so a return of 0 can stand for a refusal.
    EXPECT_EQ(SetWindowExt(dc, 256, 200), static_cast<DWORD>(MAKELONG(1, 1)));
    EXPECT_EQ(SetWindowExt(dc, 0, 5), 0u);
    // Getting 256 and 200 back proves that the refused call with a zero width did not store its 5
    // either.
    EXPECT_EQ(SetWindowExt(dc, 256, 256), static_cast<DWORD>(MAKELONG(256, 200)));
    EXPECT_EQ(SetViewportExt(dc, 512, 512), static_cast<DWORD>(MAKELONG(1, 1)));
    EXPECT_EQ(SetViewportExt(dc, 5, 0), 0u);
    // Origins start at (0, 0), so this successful call also returns 0. Unlike with extents, 0 does
    // not tell failure from success here.
    EXPECT_EQ(SetWindowOrg(dc, -3, 7), static_cast<DWORD>(MAKELONG(0, 0)));
    // The coordinates come back as 16-bit words, so -3 reads as 0xFFFD in the low word. A caller
    // has to turn the word back into a signed value.
    EXPECT_EQ(SetWindowOrg(dc, 0, 0), static_cast<DWORD>(MAKELONG(static_cast<WORD>(-3), 7)));
    EXPECT_EQ(SetViewportOrg(dc, 4, 5), static_cast<DWORD>(MAKELONG(0, 0)));
    EXPECT_EQ(SetViewportOrg(dc, 0, 0), static_cast<DWORD>(MAKELONG(4, 5)));
    // Device points back to logical ones, at zoom 2.
    POINT p{10, -10};
    EXPECT_TRUE(DPtoLP(dc, &p, 1));
    EXPECT_EQ(p, (POINT{5, -5}));
    // Back to MM_TEXT: one logical unit is one pixel.
    SetMapMode(dc, MM_TEXT);
    // The extents set above must no longer count: at zoom 2 the point would become (20, -20).
    p = POINT{10, -10};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p, (POINT{10, -10}));
    EXPECT_FALSE(LPtoDP(dc, nullptr, 1));
    EXPECT_FALSE(LPtoDP(HDC(0xDEAD), &p, 1));
    DeleteDC(dc);
}

TEST(Mapping, ShapesAndPenWidthsFollowTheZoom) {
    // The corners of the rectangle are converted first, and the right and bottom edges are
    // excluded in device pixels. At zoom 4, (1, 1, 3, 3) becomes (4, 4, 12, 12), which covers 4 to
    // 11. At a quarter, (0, 0, 3, 3) has both corners at (0, 0), so nothing is drawn, yet the call
    // still succeeds.
    struct Case {
        const char* name;
        int extent;
        RECT logical;
        Picture want;
    };
    const Case cases[] = {
        {"4: (1, 1, 3, 3) covers 4 .. 11",
         1024,
         {1, 1, 3, 3},
         {
             "............",
             "............",
             "............",
             "............",
             "....########",
             "....#......#",
             "....#......#",
             "....#......#",
             "....#......#",
             "....#......#",
             "....#......#",
             "....########",
         }},
        {"1/4: (0, 0, 40, 20) covers 0 .. 9 by 0 .. 4",
         64,
         {0, 0, 40, 20},
         {
             "##########..",
             "#........#..",
             "#........#..",
             "#........#..",
             "##########..",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
         }},
        {"1/4: corners that meet draw nothing",
         64,
         {0, 0, 3, 3},
         {
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(12, 12);
        ViewMapping(s.dc(), c.extent, POINT{0, 0});
        EXPECT_TRUE(
            Rectangle(s.dc(), c.logical.left, c.logical.top, c.logical.right, c.logical.bottom));
        EXPECT_EQ(s.Pixels(), c.want);
    }
    // A pen 2 logical units wide: 8 pixels at zoom 4, at least 1 at 1/4.
    struct Width {
        int extent;
        int pixels;
    };
    // The pen width scales with the mapping: 2 x 1024 / 256 = 8 pixels, 2 x 256 / 256 = 2, and 2 x
    // 64 / 256 = 0.5, which is raised to 1 so that a thin line does not vanish.
    for (const Width w : {Width{1024, 8}, Width{256, 2}, Width{64, 1}}) {
        Surface s(40, 3);
        ViewMapping(s.dc(), w.extent, POINT{0, 0});
        Selected pen(s.dc(), CreatePen(PS_SOLID, 2, RGB(0, 0, 0)));
        // The inverse of the mapping: logical 5, 20 and 80 for the three extents all land on
        // device x 20. That leaves room on both sides of the 40-pixel surface for the widest line.
        const int mid = 20 * 256 / w.extent;  // device x 20
        MoveTo(s.dc(), mid, 0);
        // The line runs to device y 8, well past the 3 rows of the surface, so its end cannot
        // affect the middle row that is counted.
        LineTo(s.dc(), mid, 8 * 256 / w.extent);
        const std::string row = s.Pixels()[1];
        EXPECT_EQ(std::count(row.begin(), row.end(), '#'), w.pixels) << w.extent << ": " << row;
    }
}

TEST(Surfaces, InformationContextsAndMemorySurfaces) {
    platform::test::SetScreenDpi(120);
    // The device name is matched without regard to case but as a whole, as the refusal of
    // "DISPLAYS" further down shows.
    for (const char* name : {
             "DISPLAY",
             "display",
             "Display",
         }) {
        HDC ic = CreateIC(name, nullptr, nullptr, nullptr);
        ASSERT_TRUE(ic) << name;
        EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 120);
        EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 120);
        HDC mem = CreateCompatibleDC(ic);
        ASSERT_TRUE(mem);
        EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 120) << "like the screen";
        EXPECT_TRUE(DeleteDC(mem));
        EXPECT_TRUE(DeleteDC(ic));
        EXPECT_FALSE(DeleteDC(ic));
    }
    platform::test::SetScreenDpi(0);
    EXPECT_FALSE(CreateIC("PRINTER", nullptr, nullptr, nullptr));
    EXPECT_FALSE(CreateIC("DISPLAYS", nullptr, nullptr, nullptr));
    EXPECT_FALSE(CreateIC(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(CreateCompatibleDC(HDC(0xDEAD)));
    EXPECT_EQ(GetDeviceCaps(HDC(0xDEAD), LOGPIXELSX), 0);

    // A memory surface compatible with a monochrome one makes monochrome
    // bitmaps; one compatible with the display makes colour ones.
    HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(ic);
    BITMAP bm;
    const HBITMAP colour = CreateCompatibleBitmap(ic, 3, 2);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // mem was made from the colour display, but what counts is the bitmap it holds, which is still
    // the initial monochrome one. Passing a new memory surface here is thus the way to get a 1-bit
    // bitmap, and passing the display context the way to get a 32-bit one.
    const HBITMAP mono = CreateCompatibleBitmap(mem, 3, 2);
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_FALSE(CreateCompatibleBitmap(HDC(0xDEAD), 3, 2));
    // Drawing on the initial 1 by 1 bitmap is harmless.
    EXPECT_TRUE(Ellipse(mem, -5, -5, 5, 5));
    DeleteObject(colour);
    DeleteObject(mono);
    DeleteDC(mem);
    DeleteDC(ic);
}

// Stands in for a printer with a 40 by 30 image as its page. Its resolutions differ in x and y, so
// an answer taken from the wrong index would show, and its escape 9 returns the input count plus
// one to prove that the arguments arrive.
class FakePrinter : public platform::detail::PrinterSurface {
  public:
    QImage page{40, 30, QImage::Format_RGB32};
    bool printing = true;
    FakePrinter() { page.fill(Qt::white); }
    // A null page means that no page is open; drawing calls must then fail. The image stays owned
    // by the printer object.
    QImage* Page() override { return printing ? &page : nullptr; }
    int DeviceCaps(int index) override {
        switch (index) {
            case LOGPIXELSX:
                return 300;
            case LOGPIXELSY:
                return 600;
            case HORZRES:
                return 40;
            default:
                return 0;
        }
    }
    int Escape(int escape, int inCount, const void*, void*) override {
        return escape == 9 ? inCount + 1 : 0;
    }
};

TEST(Surfaces, PrintersComeFromTheFactory) {
    EXPECT_FALSE(CreateDC("FAKE", "Printer", "LPT1:", nullptr)) << "no factory, no printer";
    auto printer = std::make_shared<FakePrinter>();
    std::vector<std::string> asked;
    // The factory captures asked and printer by reference, so it must be taken out again before
    // these locals go out of scope; the call with nullptr near the end does that.
    platform::detail::SetPrinterFactory(
        [&](const std::string& driver, const std::string& device,
            const std::string& port) -> std::shared_ptr<platform::detail::PrinterSurface> {
            // The request is logged before the driver is judged, so the list also holds the one
            // for "OTHER", where the null result makes CreateDC fail.
            asked.push_back(driver + "," + device + "," + port);
            return driver == "FAKE" ? printer : nullptr;
        });
    EXPECT_FALSE(CreateDC("OTHER", "Printer", "LPT1:", nullptr));
    HDC dc = CreateDC("FAKE", "Printer", "LPT1:", nullptr);
    ASSERT_TRUE(dc);
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "OTHER,Printer,LPT1:",
                         "FAKE,Printer,LPT1:",
                     }));
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 40);
    EXPECT_EQ(Escape(dc, 9, 4, nullptr, nullptr), 5);
    HDC mem = CreateCompatibleDC(HDC());
    EXPECT_EQ(Escape(mem, 9, 4, nullptr, nullptr), 0) << "not a printer";
    DeleteDC(mem);

    Selected brush(dc, Stock(BLACK_BRUSH), false);
    EXPECT_TRUE(Rectangle(dc, 2, 2, 6, 6));
    // The right and bottom edges are excluded, so the rectangle covers 2 to 5: (5, 5) is its last
    // pixel and (6, 6) is still the white of the page.
    EXPECT_EQ(printer->page.pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(printer->page.pixel(6, 6), 0xFFFFFFFFu);
    printer->printing = false;
    EXPECT_FALSE(Rectangle(dc, 2, 2, 6, 6)) << "between pages there is nothing to draw on";
    EXPECT_TRUE(DeleteDC(dc));
    platform::detail::SetPrinterFactory(nullptr);
    EXPECT_FALSE(CreateDC("FAKE", "Printer", "LPT1:", nullptr));
}

// Paints the whole client area black, whatever was invalid.
LRESULT BlackPainter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HGDIOBJ old = SelectObject(dc, Stock(BLACK_BRUSH));
        // The rectangle reaches beyond the client area on all sides, and the line below crosses it
        // diagonally. What stays unpainted is therefore due to the clipping of the paint surface,
        // not to the shapes.
        Rectangle(dc, -10, -10, 1000, 1000);
        MoveTo(dc, 0, 0);
        LineTo(dc, 100, 100);
        // The old brush goes back before EndPaint, because the surface may not be used after that
        // call.
        SelectObject(dc, old);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(WindowSurfaces, PaintingIsClippedToTheUpdateRegion) {
    harness::Start();
    WNDCLASS wc;
    wc.lpfnWndProc = BlackPainter;
    wc.hbrBackground = Stock(WHITE_BRUSH);
    wc.lpszClassName = "GdiTestPainter";
    ASSERT_NE(RegisterClass(&wc), 0);
    HWND w = CreateWindow("GdiTestPainter", "", WS_OVERLAPPED, 0, 0, 200, 150, HWND(), HMENU(),
                          HINSTANCE(), nullptr);
    ASSERT_TRUE(w);
    ShowWindow(w, SW_SHOWNORMAL);
    // This lets the first paint, which blackens the whole client area, finish now. If it were
    // still pending after the white fill below, it would paint over it and spoil the test.
    harness::RunUntilIdle();

    // White everywhere through a window surface of our own, then two parts
    // invalid.
    HDC dc = GetDC(w);
    ASSERT_TRUE(dc);
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, Stock(WHITE_BRUSH));
    EXPECT_FALSE(DeleteDC(dc)) << "window surfaces go back through ReleaseDC";
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_FALSE(Rectangle(dc, 0, 0, 4, 4)) << "released";
    // The two parts do not touch, and their bounding box (10, 5, 32, 40) holds many pixels of
    // neither. Clipping to that box instead of the region would blacken a point such as (25, 20).
    const RECT a{10, 10, 20, 15}, b{30, 5, 32, 40};
    // FALSE asks for no background erase, so the pixels inside change only through what the window
    // procedure draws.
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    harness::RunUntilIdle();

    const harness::Image img = harness::WindowImage(w);
    // Both parts end at or before 40, so this makes sure that they lie fully inside the image
    // before the pixels are compared.
    ASSERT_GE(img.width, 40);
    ASSERT_GE(img.height, 40);
    int black = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            POINT p{x, y};
            const bool inside = PtInRect(&a, p) || PtInRect(&b, p);
            if (img.at(x, y) == 0xFF000000u) {
                ++black;
            }
            ASSERT_EQ(img.at(x, y), inside ? 0xFF000000u : 0xFFFFFFFFu) << x << "," << y;
        }
    }
    // The parts are disjoint, so their areas add up: 10 x 5 plus 2 x 35 is 120 pixels.
    EXPECT_EQ(black, 10 * 5 + 2 * 35);
    EXPECT_FALSE(GetDC(HWND(0xDEAD)));
    EXPECT_EQ(ReleaseDC(w, HDC(0xDEAD)), 0);
    harness::Stop();
}

TEST(Rectangles, Helpers) {
    struct Case {
        const char* name;
        RECT a, b;
        BOOL intersects;
        RECT intersection;
        RECT unite;
    };
    // Right and bottom edges are excluded, so rectangles that share x = 10 have no common pixel.
    // The union is the bounding box of both, but an empty rectangle is left out of it wherever it
    // lies: (50, 50, 50, 60) has no width and does not stretch the result.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, TRUE, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {"touching edges do not overlap",
         {0, 0, 10, 10},
         {10, 0, 20, 10},
         FALSE,
         {},
         {0, 0, 20, 10}},
        {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, TRUE, {2, 3, 4, 5}, {0, 0, 10, 10}},
        {"an empty one adds nothing", {0, 0, 10, 10}, {50, 50, 50, 60}, FALSE, {}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result starts with values that match no case, so an IntersectRect that returned
        // FALSE without clearing its output would be caught.
        RECT r{1, 2, 3, 4};
        EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
        EXPECT_EQ(r, c.intersection);
        EXPECT_TRUE(UnionRect(&r, &c.a, &c.b));
        EXPECT_EQ(r, c.unite);
    }
    RECT r;
    EXPECT_TRUE(SetRect(&r, 1, 2, 5, 7));
    EXPECT_TRUE(PtInRect(&r, POINT{1, 2}));
    EXPECT_TRUE(PtInRect(&r, POINT{4, 6}));
    EXPECT_FALSE(PtInRect(&r, POINT{5, 6})) << "right edge excluded";
    EXPECT_FALSE(PtInRect(&r, POINT{4, 7})) << "bottom edge excluded";
    EXPECT_TRUE(OffsetRect(&r, -1, 3));
    // Moving (1, 2, 5, 7) by -1 and 3 gives (0, 5, 4, 10). Inflating by 2 and -1 then widens it by
    // 2 on the left and right and takes 1 off the top and bottom.
    EXPECT_EQ(r, (RECT{0, 5, 4, 10}));
    EXPECT_TRUE(InflateRect(&r, 2, -1));
    EXPECT_EQ(r, (RECT{-2, 6, 6, 9}));
    RECT copy;
    EXPECT_TRUE(CopyRect(&copy, &r));
    EXPECT_EQ(copy, r);
    EXPECT_FALSE(IsRectEmpty(&r));
    EXPECT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));
    // Left 5 lies beyond right 1, so the rectangle counts as empty although its height is 4; the
    // edges are not swapped into order.
    RECT backwards{5, 5, 1, 9};
    EXPECT_TRUE(IsRectEmpty(&backwards));
    // Null pointers fail.
    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(&r, nullptr, &r));
    EXPECT_FALSE(PtInRect(nullptr, POINT{}));
    EXPECT_FALSE(CopyRect(&r, nullptr));
    // Here the answer for a null pointer is TRUE, unlike the other helpers: no rectangle counts as
    // an empty one.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

TEST(Recording, MetafileSurfacesRecordCallsAndDrawNothing) {
    using platform::detail::MetaOp;
    // A null name keeps the recording in memory instead of writing it to a file.
    HDC m = CreateMetaFile(nullptr);
    ASSERT_TRUE(m);
    HPEN pen = CreatePen(PS_DOT, 3, RGB(1, 2, 3));
    // A recording surface still keeps its drawing state, so selectors and setters return the
    // previous object or value, starting from the same initial ones as a memory surface.
    EXPECT_EQ(SelectObject(m, pen), Stock(BLACK_PEN));
    EXPECT_EQ(SelectObject(m, Stock(GRAY_BRUSH)), Stock(WHITE_BRUSH));
    EXPECT_EQ(SetROP2(m, R2_NOT), R2_COPYPEN);
    SetMapMode(m, MM_ANISOTROPIC);
    SetWindowExt(m, 256, 128);
    EXPECT_TRUE(Rectangle(m, 1, 2, 3, 4));
    const POINT pts[] = {{0, 0}, {5, 5}, {9, 0}};
    EXPECT_TRUE(Polygon(m, pts, 3));
    Surface source(3, 2, true);
    EXPECT_TRUE(StretchBlt(m, 0, 0, 6, 4, source.dc(), 0, 0, 3, 2, SRCAND));
    EXPECT_EQ(GetPixel(m, 0, 0), 0xFFFFFFFFu) << "a recording has no pixels";
    HMETAFILE mf = CloseMetaFile(m);
    ASSERT_TRUE(mf);
    // The pen is deleted before the records are read. Its style and width must still be there, so
    // the record has to hold the description of the pen and not just its handle.
    DeleteObject(pen);

    const auto records = platform::detail::MetafileRecords(mf);
    ASSERT_TRUE(records);
    std::vector<MetaOp> ops;
    for (const auto& r : *records) {
        ops.push_back(r.op);
    }
    // The calls appear once each and in the order they were made. GetPixel left no record, as it
    // only asks and draws nothing.
    EXPECT_EQ(ops, (std::vector<MetaOp>{MetaOp::SelectPen, MetaOp::SelectBrush, MetaOp::SetROP2,
                                        MetaOp::SetMapMode, MetaOp::SetWindowExt, MetaOp::Rectangle,
                                        MetaOp::Polygon, MetaOp::StretchBlt}));
    const auto& r = *records;
    EXPECT_EQ(r[0].pen.lopnStyle, static_cast<UINT>(PS_DOT));
    EXPECT_EQ(r[0].pen.lopnWidth.x, 3);
    // A stock object is recorded by its index, while the created pen above is recorded by its
    // description.
    EXPECT_EQ(r[1].stockIndex, GRAY_BRUSH);
    EXPECT_EQ(r[2].args, std::vector<int>{R2_NOT});
    EXPECT_EQ(r[4].args, (std::vector<int>{256, 128}));
    EXPECT_EQ(r[5].args, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r[6].points.size(), 3u);
    // The destination x, y, width and height come first, then the same four for the source. The
    // raster operation and a picture of the source are kept in fields of their own, with a flag
    // that the source was monochrome.
    EXPECT_EQ(r[7].args, (std::vector<int>{0, 0, 6, 4, 0, 0, 3, 2}));
    EXPECT_EQ(r[7].rop, SRCAND);
    EXPECT_EQ(r[7].image.size(), QSize(3, 2));
    EXPECT_TRUE(r[7].imageMono);
    DeleteMetaFile(mf);
}

}  // namespace
