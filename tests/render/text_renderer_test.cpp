/*
 * Checks how a text record becomes a font, a set of DrawText flags, a grid of tiles and finally
 * pixels or metafile images. TextRecord builds the record bytes, RenderText draws them onto a
 * Canvas or a metafile, and the tests compare the outcome with known numbers, with a second
 * rendering or with a reference drawing. A scale of 1 with a zero metafile flag draws directly;
 * the other combinations used here go through monochrome tiles. Two pieces of global state steer
 * the results, the vertical resolution in metrics and the amount of free global memory, so tests
 * that change them must put them back.
 */
#include "render/text_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"

namespace {

// The settings of a record that the tests vary. The defaults describe plain left-aligned text; at
// 96 pixels per inch a pointSize8 of 96 gives a height of 96 x 96 / 576 = 16.
struct TextFields {
    const char* face = "Helv";
    std::int16_t pointSize8 = 96;
    WORD italic = 0;
    WORD underline = 0;
    WORD strikeout = 0;
    WORD bold = 0;
    // Tests that want centred or right-aligned text often set only that word and leave this one at
    // 1, which works because left yields to both of the others.
    WORD left = 1;
    WORD center = 0;
    WORD right = 0;
    BYTE charSet = 0;
    WORD bkMode = 1;
};

// Builds a complete text record in memory. Callers patch the returned bytes when they need a
// malformed one.
std::vector<BYTE> TextRecord(const std::string& text, const TextFields& f = {}) {
    // The zero fill matters: bytes not set below, among them the one right after the text, stay
    // zero and so end the string.
    std::vector<BYTE> r(rec::kTextBaseLength + text.size(), 0);
    rec::SetByte(r.data(), rec::kKind, OB_TEXT);
    // The length is a 16-bit field, so header and text together must stay below 65536 bytes.
    rec::SetLength(r.data(), static_cast<std::uint16_t>(r.size()));
    rec::SetWord(r.data(), rec::kBkMode, f.bkMode);
    // Copying one byte less than the field holds leaves its last byte zero, so a long name is cut
    // but still terminated.
    std::strncpy(reinterpret_cast<char*>(r.data() + rec::kFaceName), f.face,
                 rec::kFaceNameSize - 1);
    rec::SetWord(r.data(), rec::kPointSize8, f.pointSize8);
    rec::SetWord(r.data(), rec::kItalic, f.italic);
    rec::SetWord(r.data(), rec::kUnderline, f.underline);
    rec::SetWord(r.data(), rec::kStrikeout, f.strikeout);
    rec::SetWord(r.data(), rec::kBold, f.bold);
    rec::SetWord(r.data(), rec::kJustifyLeft, f.left);
    rec::SetWord(r.data(), rec::kJustifyCenter, f.center);
    rec::SetWord(r.data(), rec::kJustifyRight, f.right);
    rec::SetByte(r.data(), rec::kCharSet, f.charSet);
    std::memcpy(r.data() + rec::kText, text.data(), text.size());
    return r;
}

// A colour memory surface as the program makes one.
class Canvas {
  public:
    // The canvas owns its context, bitmap and brush until destruction. The brush is only passed to
    // FillRect and is never selected.
    Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
        HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(display);
        // Made from the display's context, not from dc_: a new memory context holds a one-bit
        // bitmap, and a bitmap compatible with that would be monochrome.
        bitmap_ = CreateCompatibleBitmap(display, width, height);
        DeleteDC(display);
        old_ = SelectObject(dc_, bitmap_);
        brush_ = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush_);
        SetBkMode(dc_, TRANSPARENT);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a context, so the original one goes
        // back first.
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteObject(brush_);
        DeleteDC(dc_);
    }
    // A copy would delete the same GDI handles a second time.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    // Returns the raw bitmap bytes. They come from the bitmap and not through the context, so
    // neither mapping mode nor clip region affects them, unlike the GetPixel readers below.
    std::vector<BYTE> Bits() const {
        // Room for four bytes a pixel; the cast comes first so that the product is computed in
        // size_t.
        std::vector<BYTE> bits(static_cast<std::size_t>(width_) * height_ * 4);
        GetBitmapBits(bitmap_, static_cast<LONG>(bits.size()), bits.data());
        return bits;
    }
    // Returns the colours row by row, so pixel (x, y) is at y * width + x, which the comparing
    // tests rely on. GetPixel takes logical coordinates, so call Unzoom first on a zoomed canvas.
    std::vector<COLORREF> Pixels() const {
        std::vector<COLORREF> p;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                p.push_back(GetPixel(dc_, x, y));
            }
        }
        return p;
    }
    // Pixels of colour c inside and outside the rectangle.
    std::pair<int, int> Count(COLORREF c, RECT r) const {
        int in = 0;
        int out = 0;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (GetPixel(dc_, x, y) == c) {
                    // Right and bottom edges are excluded, as in GDI rectangles: {20, 10, 120, 40}
                    // covers 100 x 30 = 3000 pixels.
                    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    ++(inside ? in : out);
                }
            }
        }
        return {in, out};
    }
    // Leftmost and rightmost column holding a pixel of colour c.
    std::pair<int, int> Columns(COLORREF c) const {
        // These starting values are also the result when no pixel has the colour: the width and
        // -1, so lo is greater than hi.
        int lo = width_;
        int hi = -1;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (GetPixel(dc_, x, y) == c) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
            }
        }
        return {lo, hi};
    }

  private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HBRUSH brush_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kGrey = RGB(128, 128, 128);

// The view's mapping at a zoom of viewport / 256, and back to device pixels
// for reading them.
void Zoom(HDC dc, int viewport) {
    // The mode has to be set first, because extents are ignored in MM_TEXT. With a viewport of 64
    // four logical units share a pixel; with 512 one unit covers two.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 256, 256);
    SetViewportExt(dc, viewport, viewport);
}
void Unzoom(HDC dc) {
    // MM_TEXT brings back one unit per pixel but leaves any window origin as it was.
    SetMapMode(dc, MM_TEXT);
}

// Pins the resolution for each test and gives back whatever memory the test took, even when an
// assertion ended it early.
class TextRenderer : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = metrics.logPixelsY;
        // Font heights are computed from this value, so fixing it makes the pixel results
        // independent of the screen's resolution.
        metrics.logPixelsY = 96;
    }
    void TearDown() override {
        metrics.logPixelsY = saved_;
        if (eaten_ != nullptr) {
            GlobalFree(eaten_);
        }
    }
    // Leaves only `left` bytes of global memory free.
    void LeaveFree(DWORD left) {
        // Takes the largest free block less `left` bytes. The handle is kept in one member and
        // freed in TearDown, so call this once per test; tests that vary the amount per case
        // allocate and free for themselves.
        eaten_ = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - left);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(eaten_, nullptr);
        ASSERT_EQ(GlobalCompact(0), left);
    }

  private:
    std::int16_t saved_ = 0;
    HGLOBAL eaten_ = nullptr;
};

// Contains a line break, a tab and enough words to wrap, so one string exercises all three parts
// of the layout.
const char* const kParagraph =
    "The quick brown fox jumps over the lazy dog.\r\nPack my box\twith five dozen "
    "liquor jugs, and then some more words to wrap.";

TEST_F(TextRenderer, FontHeightTruncatesTowardZero) {
    struct Case {
        std::int16_t pointSize8;
        std::int16_t logPixelsY;
        int height;
    } const cases[] = {
        {96, 300, 50},
        {96, 96, 16},
        {-100, 150, -26},
        {95, 96, 15},
        {0, 300, 0},
        // 32-bit product, then 16 bits: 32767 x 1200 / 576 = 68264.
        {32767, 1200, static_cast<std::int16_t>(68264)},
    };
    for (const Case& c : cases) {
        TextFields f;
        f.pointSize8 = c.pointSize8;
        const auto r = TextRecord("x", f);
        EXPECT_EQ(TextRecordFont(r.data(), c.logPixelsY).lfHeight, c.height)
            << c.pointSize8 << " at " << c.logPixelsY;
    }
}

// Bold is judged on the whole word, so 0x100 still gives weight 700. The other three styles pass
// on only their low byte: 0x100 turns into 0 and switches the style off, while 0x0102 becomes 2.
TEST_F(TextRenderer, StyleWordsGiveWeightAndLowBytes) {
    struct Case {
        WORD bold, italic, underline, strikeout;
        int weight;
        BYTE lfItalic, lfUnderline, lfStrikeOut;
    } const cases[] = {
        {1, 1, 1, 1, 700, 1, 1, 1},
        {0x100, 0x100, 0x100, 0x100, 700, 0, 0, 0},
        {0, 0x0102, 0x01FF, 0x0003, 400, 2, 0xFF, 3},
    };
    for (const Case& c : cases) {
        TextFields f;
        f.bold = c.bold;
        f.italic = c.italic;
        f.underline = c.underline;
        f.strikeout = c.strikeout;
        f.charSet = 2;
        const auto r = TextRecord("x", f);
        const LOGFONT lf = TextRecordFont(r.data(), 96);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.lfItalic);
        EXPECT_EQ(lf.lfUnderline, c.lfUnderline);
        EXPECT_EQ(lf.lfStrikeOut, c.lfStrikeOut);
        EXPECT_EQ(lf.lfCharSet, 2);
        EXPECT_STREQ(lf.lfFaceName, "Helv");
    }
}

TEST_F(TextRenderer, UnterminatedFaceNameKeepsThirtyOneBytes) {
    auto r = TextRecord("x");
    // Fills the whole field, including the last byte that TextRecord keeps zero, so the reader
    // finds no terminator and must stop by itself to leave room for one in lfFaceName.
    std::memset(r.data() + rec::kFaceName, 'A', rec::kFaceNameSize);
    const LOGFONT lf = TextRecordFont(r.data(), 96);
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'A'));
}

// The last digit of the format carries the alignment: 0 left, 1 centre, 2 right. Centre wins over
// right, right wins over left, and with no flag set the text is left-aligned. The 0x100 case shows
// that the whole word counts, not just its low byte.
TEST_F(TextRenderer, JustificationFlags) {
    struct Case {
        WORD left, center, right;
        UINT format;
    } const cases[] = {
        {1, 0, 0, 0x50}, {0, 0, 0, 0x50}, {0, 1, 0, 0x51},
        {0, 0, 1, 0x52}, {0, 1, 1, 0x51}, {1, 0, 0x100, 0x52},
    };
    for (const Case& c : cases) {
        TextFields f;
        f.left = c.left;
        f.center = c.center;
        f.right = c.right;
        const auto r = TextRecord("x", f);
        EXPECT_EQ(TextRecordFormat(r.data()), c.format) << c.left << c.center << c.right;
    }
}

// Tiles are at most 400 by 400 and no larger than the box. Two thirds of the free memory is
// divided by the width; eight rows of one-bit pixels take as many bytes as the tile is wide, so
// the quotient times 8 is the row count. For 3000 bytes and width 400 that is 2000 / 400 = 5,
// hence 40 rows. A width of zero or less gives an empty tile, with no division by it.
TEST_F(TextRenderer, TileSizeFromBudget) {
    struct Case {
        std::int16_t w, h;
        DWORD largestFree;
        int tw, th;
    } const cases[] = {
        {1000, 450, kGlobalMemoryBudget, 400, 400},
        {100, 50, kGlobalMemoryBudget, 100, 50},
        {1000, 450, 3000, 400, 40},  // (2000 / 400) x 8 rows
        {1000, 450, 1000, 400, 8},   // (666 / 400) x 8
        {1000, 450, 599, 400, 0},    // 399 / 400 leaves no row
        {0, 450, kGlobalMemoryBudget, 0, 0},
        {-5, 450, kGlobalMemoryBudget, 0, 0},
        {100, -20, 3000, 100, 160},  // a negative height compares as large
    };
    for (const Case& c : cases) {
        const TextTileSize t = TextTileSizeFor(c.w, c.h, c.largestFree);
        EXPECT_EQ(t.width, c.tw) << c.w << "x" << c.h << " " << c.largestFree;
        EXPECT_EQ(t.height, c.th) << c.w << "x" << c.h << " " << c.largestFree;
    }
}

// Origins run left to right, then top to bottom, in steps of the tile size from the box's corner.
// After 810 the next column would be 1210, beyond the right edge at 1010, so the last column
// overhangs the box instead of being cut.
TEST_F(TextRenderer, ThousandByFourFiftyTakesThreeTilesInTwoRows) {
    const TextTileSize tile = TextTileSizeFor(1000, 450, kGlobalMemoryBudget);
    const std::vector<POINT> expected = {{10, 20},  {410, 20},  {810, 20},
                                         {10, 420}, {410, 420}, {810, 420}};
    EXPECT_EQ(TextTileOrigins(10, 20, 1010, 470, tile), expected);
}

TEST_F(TextRenderer, EmptyRectanglesHaveNoTiles) {
    const TextTileSize tile{400, 400};
    EXPECT_TRUE(TextTileOrigins(50, 0, 50, 100, tile).empty());
    EXPECT_TRUE(TextTileOrigins(60, 0, 50, 100, tile).empty());
    EXPECT_TRUE(TextTileOrigins(0, 100, 50, 100, tile).empty());
    // A tile without rows must give an empty list, because stepping down by zero would never reach
    // the bottom edge.
    EXPECT_TRUE(TextTileOrigins(0, 0, 50, 100, TextTileSize{50, 0}).empty());
}

int CountOf(const std::string& svg, const std::string& what) {
    int n = 0;
    // The prefix is matched as it stands, so "<image" counts opening tags and not closing ones.
    for (std::size_t at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The value of an attribute of the first element named so.
std::string Attribute(const std::string& svg, const std::string& element, const std::string& name) {
    const std::size_t at = svg.find("<" + element + " ");
    if (at == std::string::npos) {
        return {};
    }
    // The leading space keeps a short name such as x from matching the tail of a longer one. A hit
    // beyond the element's closing bracket belongs to a later element and counts as missing.
    const std::size_t from = svg.find(" " + name + "=\"", at);
    if (from == std::string::npos || from > svg.find('>', at)) {
        return {};
    }
    // Skips the space, the name, the equals sign and the opening quote: for x that is 1 + 3 = 4
    // characters.
    const std::size_t start = from + name.size() + 3;
    return svg.substr(start, svg.find('"', start) - start);
}

// A metafile records the tiles as transfers, but only those with ink: ANDing
// a white tile changes nothing. "Tiles" in a box of 1000 by 450 at (10, 20)
// lies in its first tile of 400 by 400.
TEST_F(TextRenderer, MetafileTilesBecomeOneImageInTheSvg) {
    HDC meta = CreateMetaFile(nullptr);
    ASSERT_NE(meta, nullptr);
    const auto r = TextRecord("Tiles");
    // The last argument marks a metafile target, which selects the tile path even at scale 1; that
    // is why the SVG holds an image and no text element.
    RenderText(meta, r.data(), 10, 20, 1010, 470, 1.0, 1);
    HMETAFILE mf = CloseMetaFile(meta);
    ASSERT_NE(mf, nullptr);
    const std::string svg = MetaFileToSvg(mf, 1100, 500);
    DeleteMetaFile(mf);
    EXPECT_EQ(CountOf(svg, "<image"), 1);
    EXPECT_EQ(Attribute(svg, "image", "x"), "10");
    EXPECT_EQ(Attribute(svg, "image", "y"), "20");
    // The size is that of the whole tile, though the word covers only a small part of it.
    EXPECT_EQ(Attribute(svg, "image", "width"), "400");
    EXPECT_EQ(Attribute(svg, "image", "height"), "400");
    EXPECT_EQ(svg.find("<text"), std::string::npos);
}

// Only the tiles that meet the clip box are made; the walk is the same.
TEST_F(TextRenderer, OnlyTilesThatMeetTheClipAreMade) {
    const TextTileSize tile{400, 400};
    struct Case {
        const char* what;
        std::int16_t x2, y2;  // from (0, 0)
        RECT clip;
        std::vector<POINT> origins;
    } const cases[] = {
        {"a sheet of 1050 by 1500 from unit 1 under a 218 inch box",
         32700,
         32700,
         {1, 1, 1051, 1501},
         {{0, 0},
          {400, 0},
          {800, 0},
          {0, 400},
          {400, 400},
          {800, 400},
          {0, 800},
          {400, 800},
          {800, 800},
          {0, 1200},
          {400, 1200},
          {800, 1200}}},
        {"inside one tile", 32700, 32700, {450, 820, 460, 830}, {{400, 800}}},
        {"edges excluded", 32700, 32700, {400, 400, 800, 800}, {{400, 400}}},
        {"one unit over an edge", 32700, 32700, {399, 400, 400, 401}, {{0, 400}}},
        {"empty", 32700, 32700, {0, 0, 0, 0}, {}},
        {"past the box", 1000, 450, {1210, 0, 2000, 900}, {}},
        {"all of it",
         1000,
         450,
         {-5, -5, 2000, 900},
         {{0, 0}, {400, 0}, {800, 0}, {0, 400}, {400, 400}, {800, 400}}},
    };
    // A tile is kept when it overlaps the clip by at least one unit, with right and bottom edges
    // excluded. The clip {399, 400, 400, 401} holds only column 399 and row 400, so it picks the
    // tile at (0, 400). A clip starting at 1210 misses the last column, which ends at 1200.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextTileOrigins(0, 0, c.x2, c.y2, tile, &c.clip), c.origins);
    }
}

// The tiles RenderText makes for a 218 inch box at 150 units per inch: on a
// recording clipped to a 7 by 10 inch sheet, on one without a clip, and on
// views at zoom 4 and 1/4 scrolled to unit 1, 600 by 400 pixels.
TEST_F(TextRenderer, TilesAreMadeOnlyWhereTheCanvasShows) {
    const TextTileSize tile{400, 400};
    HDC sheet = CreateMetaFile(nullptr);
    IntersectClipRect(sheet, 1, 1, 1051, 1501);
    EXPECT_EQ(TextTilesOn(sheet, 0, 0, 32700, 32700, tile).size(), 12u);
    HDC unclipped = CreateMetaFile(nullptr);
    // 32700 / 400 is 81.75, and the partial tile at the end counts, giving 82 each way.
    EXPECT_EQ(TextTilesOn(unclipped, 0, 0, 32700, 32700, tile).size(), 82u * 82u);
    // Closing a recording context yields a metafile handle, which then needs its own delete.
    DeleteMetaFile(CloseMetaFile(sheet));
    DeleteMetaFile(CloseMetaFile(unclipped));
    // Units 1 to 151 by 101 at zoom 4: one tile. At 1/4, 1 to 2401 by 1601,
    // and the unit 2400 still reaches the last pixel: 7 by 5 tiles.
    for (const auto& [viewport, tiles] : {std::pair{1024, 1u}, std::pair{64, 35u}}) {
        SCOPED_TRACE(viewport);
        Canvas view(600, 400, kWhite);
        Zoom(view.dc(), viewport);
        // Moving the window origin makes logical unit 1 the first visible one, as when the view is
        // scrolled.
        SetWindowOrg(view.dc(), 1, 1);
        EXPECT_EQ(TextTilesOn(view.dc(), 0, 0, 32700, 32700, tile).size(), tiles);
    }
}

// A text box of 218 by 218 inches at 150 units per inch on a 7 by 10 inch
// sheet: clipped to the sheet, the recording holds the tiles on it only, and
// of them only the one with the "x" in it, whatever the clip.
TEST_F(TextRenderer, HugeTextBoxGivesOneImageForTheSheet) {
    HDC meta = CreateMetaFile(nullptr);
    ASSERT_NE(meta, nullptr);
    // The clip is recorded before the text, since the renderer consults the clip of the target
    // while it draws.
    IntersectClipRect(meta, 0, 0, 1050, 1500);
    const auto r = TextRecord("x");
    RenderText(meta, r.data(), 0, 0, 32700, 32700, 1.0, 1);
    HMETAFILE mf = CloseMetaFile(meta);
    ASSERT_NE(mf, nullptr);
    const std::string svg = MetaFileToSvg(mf, 1050, 1500);
    DeleteMetaFile(mf);
    EXPECT_EQ(CountOf(svg, "<image"), 1);
    EXPECT_EQ(Attribute(svg, "image", "x"), "0");
    EXPECT_EQ(Attribute(svg, "image", "y"), "0");
    EXPECT_EQ(Attribute(svg, "image", "width"), "400");
    EXPECT_EQ(Attribute(svg, "image", "height"), "400");

    HDC unclipped = CreateMetaFile(nullptr);
    RenderText(unclipped, r.data(), 0, 0, 32700, 32700, 1.0, 1);
    HMETAFILE all = CloseMetaFile(unclipped);
    const std::string whole = MetaFileToSvg(all, 32700, 32700);
    DeleteMetaFile(all);
    EXPECT_EQ(CountOf(whole, "<image"), 1);
}

// Direct drawing (scale 1, no metafile) and the tile path, on an unscaled
// canvas, lay out the same black pixels.
TEST_F(TextRenderer, TilePathMatchesDirectDrawing) {
    struct Case {
        const char* name;
        WORD center, right;
        DWORD leaveFree;  // 0: ample memory
    } const cases[] = {
        {"left", 0, 0, 0},
        {"centre", 1, 0, 0},
        {"right", 0, 1, 0},
        {"centre, 40-row tiles", 1, 0, 3000},
        {"left, 8-row tiles", 0, 0, 1000},
    };
    // Only the tiled rendering runs with little memory. The box is 450 units wide, so it needs two
    // tile columns, and its 123 rows need four tiles of 40 rows or sixteen of 8; lines of text are
    // therefore cut across tile edges.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFields f;
        f.center = c.center;
        f.right = c.right;
        const auto r = TextRecord(kParagraph, f);
        Canvas direct(460, 140, kWhite);
        RenderText(direct.dc(), r.data(), 5, 7, 455, 130, 1.0, 0);
        Canvas tiled(460, 140, kWhite);
        HGLOBAL eaten = nullptr;
        if (c.leaveFree != 0) {
            eaten = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - c.leaveFree);
            ASSERT_NE(eaten, nullptr);
        }
        // The scale argument only picks the path here. The canvas mapping stays one to one, so the
        // pixels can be compared directly.
        RenderText(tiled.dc(), r.data(), 5, 7, 455, 130, 2.0, 0);
        // Freed before the next case, which measures the free memory again.
        if (eaten != nullptr) {
            GlobalFree(eaten);
        }
        // Without this floor two empty canvases would pass as equal.
        EXPECT_GT(direct.Count(kBlack, {5, 7, 455, 130}).first, 200);
        EXPECT_EQ(tiled.Pixels(), direct.Pixels());
    }
}

// At zoom 1/4 a tile of 400 units lands on 100 pixels; each pixel is black
// where any of the 4 by 4 tile pixels it stands for is black, so thin
// strokes keep their black.
TEST_F(TextRenderer, TilesAtAQuarterKeepTheirBlack) {
    TextFields f;
    // At 96 pixels per inch this is a height of 72 x 96 / 576 = 12, or three pixels on the quarter
    // canvas.
    f.pointSize8 = 72;
    const auto r = TextRecord(kParagraph, f);
    Canvas full(800, 120, kWhite);
    RenderText(full.dc(), r.data(), 0, 0, 800, 120, 2.0, 0);
    Canvas quarter(200, 30, kWhite);
    Zoom(quarter.dc(), 64);
    RenderText(quarter.dc(), r.data(), 0, 0, 800, 120, 0.25, 0);
    // Pixels() reads 200 by 30 device pixels, so the zoom must be off by then.
    Unzoom(quarter.dc());

    const std::vector<COLORREF> big = full.Pixels();
    std::vector<COLORREF> expected;
    int black = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 200; ++x) {
            bool ink = false;
            for (int k = 0; k < 16; ++k) {
                // k walks the 4 by 4 block, k / 4 being the row and k % 4 the column. Pixel (3, 2)
                // of the small canvas stands for columns 12 to 15 and rows 8 to 11 of the large
                // one.
                ink = ink || big[static_cast<std::size_t>((4 * y + k / 4) * 800 + 4 * x + k % 4)] ==
                                 kBlack;
            }
            expected.push_back(ink ? kBlack : kWhite);
            black += ink ? 1 : 0;
        }
    }
    EXPECT_GT(black, 300);
    EXPECT_EQ(quarter.Pixels(), expected);
}

// Only the tiles that meet the canvas's clip are made, and the pixels are
// those of drawing every tile: a clip rectangle, a surface smaller than the
// text box, at zoom 1, 2 and 1/2, with tiles of 40 rows.
TEST_F(TextRenderer, ClippedTilingDrawsWhatFullTilingDraws) {
    struct Case {
        const char* what;
        int viewport;       // zoom viewport / 256
        RECT clip;          // logical; empty: none
        int width, height;  // of the clipped canvas, device pixels
    } const cases[] = {
        {"clip rectangle", 256, {60, 30, 300, 90}, 460, 140},
        {"small surface", 256, {}, 150, 45},
        {"clip rectangle at 2", 512, {61, 33, 177, 71}, 920, 280},
        {"small surface at 2", 512, {}, 310, 90},
        {"clip rectangle at 1/2", 128, {41, 9, 201, 99}, 230, 70},
    };
    // 3000 free bytes give 40-row tiles for this box, on the full canvas and the clipped one
    // alike.
    LeaveFree(3000);
    const auto r = TextRecord(kParagraph);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The size at which the whole 460 by 140 area fits at this zoom, for example 920 by 280 at
        // zoom 2.
        const int w = 460 * c.viewport / 256;
        const int h = 140 * c.viewport / 256;
        Canvas all(w, h, kWhite);
        Zoom(all.dc(), c.viewport);
        RenderText(all.dc(), r.data(), 5, 7, 455, 130, 2.0, 0);
        Unzoom(all.dc());
        Canvas part(c.width, c.height, kWhite);
        Zoom(part.dc(), c.viewport);
        // The area in which drawing is expected, in device pixels. It stays the whole canvas when
        // the case has no clip rectangle.
        RECT device{0, 0, c.width, c.height};
        if (!IsRectEmpty(&c.clip)) {
            IntersectClipRect(part.dc(), c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
            POINT corners[2] = {{c.clip.left, c.clip.top}, {c.clip.right, c.clip.bottom}};
            // The conversion needs the zoom still in force. At zoom 2 the clip {61, 33, 177, 71}
            // becomes {122, 66, 354, 142}.
            LPtoDP(part.dc(), corners, 2);
            device = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
        }
        RenderText(part.dc(), r.data(), 5, 7, 455, 130, 2.0, 0);
        Unzoom(part.dc());
        // Read through an unclipped copy: outside the clip there is no pixel.
        Canvas seen(c.width, c.height, kGrey);
        BitBlt(seen.dc(), 0, 0, c.width, c.height, part.dc(), 0, 0, SRCCOPY);
        const std::vector<COLORREF> a = all.Pixels();
        const std::vector<COLORREF> b = seen.Pixels();
        int differ = 0;
        int black = 0;
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const bool inside =
                    x >= device.left && x < device.right && y >= device.top && y < device.bottom;
                // The two pixel lists have different row widths, w and c.width, so each needs its
                // own index. Outside the clip the canvas must still show the white it was filled
                // with.
                const COLORREF want = inside ? a[static_cast<std::size_t>(y * w + x)] : kWhite;
                const COLORREF got = b[static_cast<std::size_t>(y * c.width + x)];
                differ += got != want ? 1 : 0;
                black += got == kBlack ? 1 : 0;
            }
        }
        EXPECT_EQ(differ, 0);
        // Guards against a match in which neither canvas has any text.
        EXPECT_GT(black, 50);
    }
}

// The tile path as it was while every tile's bitmap was whole: the tiles
// above the last line (and one to spare) that meet the clip, each whitened,
// drawn into and, unless blank, ANDed onto the canvas.
void DrawWholeTiles(HDC canvas, const std::vector<BYTE>& record, const std::string& text,
                    const RECT& frame) {
    const LOGFONT lf = TextRecordFont(record.data(), metrics.logPixelsY);
    const UINT format = TextRecordFormat(record.data());
    const HFONT font = CreateFontIndirect(&lf);
    const HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC memory = CreateCompatibleDC(info);
    DeleteDC(info);
    const HGDIOBJ oldFont = SelectObject(memory, font);
    const auto x1 = static_cast<std::int16_t>(frame.left);
    const auto y1 = static_cast<std::int16_t>(frame.top);
    const auto x2 = static_cast<std::int16_t>(frame.right);
    const auto y2 = static_cast<std::int16_t>(frame.bottom);
    // The tile size depends on the memory free at this moment, so call this under the same memory
    // limit as the rendering it is compared with.
    const TextTileSize tile = TextTileSizeFor(static_cast<std::int16_t>(x2 - x1),
                                              static_cast<std::int16_t>(y2 - y1), GlobalCompact(0));
    RECT extent = frame;
    // Measures without drawing: the bottom of extent moves to the end of the wrapped text, at the
    // frame's width.
    DrawText(memory, text.c_str(), -1, &extent, format | DT_CALCRECT);
    TEXTMETRIC tm;
    GetTextMetrics(memory, &tm);
    // One extra line height leaves room for ink below the measured text, and the clamp keeps the
    // result inside the frame when the text is longer than that.
    const auto inkBottom = static_cast<std::int16_t>(
        std::clamp<long>(static_cast<long>(extent.bottom) + tm.tmHeight, y1, y2));
    const HBITMAP bitmap = CreateBitmap(tile.width, tile.height, 1, 1, nullptr);
    const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    // Rows of a monochrome bitmap are padded to 16-bit words: 400 pixels take 25 words, or 50
    // bytes.
    const LONG bytes = (tile.width + 15) / 16 * 2 * tile.height;
    std::vector<BYTE> bits(static_cast<std::size_t>(bytes));
    std::vector<BYTE> white(bits.size());
    for (const POINT& o : TextTilesOn(canvas, x1, y1, x2, inkBottom, tile)) {
        PatBlt(memory, 0, 0, tile.width, tile.height, WHITENESS);
        // The blank pattern is read back from the bitmap instead of being assumed, so the padding
        // bits compare equal too.
        GetBitmapBits(bitmap, bytes, white.data());
        // The frame is shifted by the tile's origin and keeps its full width, so the text wraps
        // the same way in each tile and the bitmap cuts out its part. For the tile at (413, 9) a
        // frame from 13 to 470 becomes -400 to 57.
        RECT r{x1 - o.x, y1 - o.y, x2 - o.x, y2 - o.y};
        DrawText(memory, text.c_str(), -1, &r, format);
        GetBitmapBits(bitmap, bytes, bits.data());
        if (bits != white) {
            // One-bit pixels take the canvas's text colour for 0 and its background colour for 1.
            // ANDing with a white background changes nothing, while a grey one darkens the whole
            // area of the tile, blank parts included.
            StretchBlt(canvas, o.x, o.y, tile.width, tile.height, memory, 0, 0, tile.width,
                       tile.height, SRCAND);
        }
    }
    // Font and bitmap must be out of the context before they can be deleted.
    SelectObject(memory, oldBitmap);
    SelectObject(memory, oldFont);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(memory);
}

// The tiles' bitmaps hold only the part of the frame that may have ink;
// the pixels are those of whole tiles: every justification, styles whose
// lines cross trailing spaces, the & prefix, faces that slant or swash,
// words wider than the frame, zooms in and out at ratios that do not
// divide, several tiles, and canvases whose white is not white.
TEST_F(TextRenderer, TilesOfTheInkDrawWhatWholeTilesDraw) {
    struct Text {
        const char* what;
        std::string text;
        TextFields fields;
    };
    TextFields italic;
    italic.italic = 1;
    italic.face = "Script";
    TextFields underlined;
    underlined.underline = 1;
    TextFields struck;
    struck.strikeout = 1;
    struck.bold = 1;
    TextFields serif;
    serif.face = "Tms Rmn";
    serif.pointSize8 = 200;
    TextFields serifItalic = serif;
    serifItalic.italic = 1;
    TextFields mono;
    mono.face = "Courier";
    mono.pointSize8 = 60;
    const Text texts[] = {
        {"word", "Draft", {}},
        {"line", "Quarterly plan", serif},
        {"paragraph", kParagraph, {}},
        {"wider than the frame", "Unbreakablewordthatrunspasttheframe", serif},
        {"tabs", "Tab\tstop\tend", mono},
        {"prefix under a trailing space", "Tab\tstop & more            &  ", {}},
        {"italic swashes", "Jffy Quill fjord leaf", italic},
        {"italic overhang", "jaunty leaf", serifItalic},
        {"underlined trailing spaces", "Under       lined       text      ", underlined},
        {"struck trailing spaces", "Struck through      ", struck},
    };
    struct Justify {
        WORD left, center, right;
    } const justifications[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Hides the fixture's drawing class of the same name within this test, which is why that one
    // is written ::Canvas below.
    struct Canvas {
        const char* what;
        int viewport;     // zoom viewport / 256
        DWORD leaveFree;  // 0: ample memory, one tile
        COLORREF back;    // the canvas's background colour
        int stretchMode;
    } const canvases[] = {
        {"1/4", 64, 0, kWhite, BLACKONWHITE},
        {"77/256, 40-row tiles", 77, 3000, kWhite, BLACKONWHITE},
        {"1/2, 8-row tiles", 128, 1000, kWhite, BLACKONWHITE},
        {"3/4", 192, 0, kWhite, BLACKONWHITE},
        {"2", 512, 0, kWhite, BLACKONWHITE},
        {"1/4 on grey white", 64, 0, kGrey, BLACKONWHITE},
        {"1/3 ORing", 85, 0, kWhite, WHITEONBLACK},
    };
    // The frame is 457 by 132 with odd offsets, so it spans two tile columns, the second starting
    // at 413, and its edges fall between pixels at most of the zooms.
    const RECT frame{13, 9, 470, 141};
    for (const Text& t : texts) {
        for (const Justify& j : justifications) {
            TextFields f = t.fields;
            f.left = j.left;
            f.center = j.center;
            f.right = j.right;
            const auto record = TextRecord(t.text, f);
            for (const Canvas& c : canvases) {
                SCOPED_TRACE(std::string(t.what) + ", " + c.what + ", justified " +
                             std::to_string(j.left) + std::to_string(j.center) +
                             std::to_string(j.right));
                // Both renderings run while this block is held, so they arrive at the same tile
                // size.
                HGLOBAL eaten = nullptr;
                if (c.leaveFree != 0) {
                    eaten = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - c.leaveFree);
                    ASSERT_NE(eaten, nullptr);
                }
                // The added pixel covers the fraction that the division drops: 480 x 77 / 256 is
                // 144.4, giving 145.
                const int w = 480 * c.viewport / 256 + 1;
                const int h = 150 * c.viewport / 256 + 1;
                ::Canvas whole(w, h, kWhite);
                ::Canvas inked(w, h, kWhite);
                // Both canvases need identical settings, as the transfer depends on mapping,
                // background colour and stretch mode.
                for (const ::Canvas* canvas : {&whole, &inked}) {
                    Zoom(canvas->dc(), c.viewport);
                    SetBkColor(canvas->dc(), c.back);
                    SetStretchBltMode(canvas->dc(), c.stretchMode);
                }
                DrawWholeTiles(whole.dc(), record, t.text, frame);
                RenderText(inked.dc(), record.data(), static_cast<std::int16_t>(frame.left),
                           static_cast<std::int16_t>(frame.top),
                           static_cast<std::int16_t>(frame.right),
                           static_cast<std::int16_t>(frame.bottom), 2.0, 0);
                if (eaten != nullptr) {
                    GlobalFree(eaten);
                }
                // Only Count reads through the mapping. Bits() takes the bitmap directly, so the
                // other canvas can stay zoomed.
                Unzoom(whole.dc());
                // With WHITEONBLACK, white wins when pixels are merged, so thin strokes may vanish
                // at 1/3 and no ink is demanded there.
                if (c.stretchMode == BLACKONWHITE) {
                    EXPECT_GT(whole.Count(kBlack, {0, 0, w, h}).first, 3);
                }
                EXPECT_EQ(inked.Bits(), whole.Bits());
            }
        }
    }
}

TEST_F(TextRenderer, JustificationPlacesText) {
    struct Case {
        WORD center, right;
        int minLeft, maxLeft, minRight, maxRight;
    } const cases[] = {
        {0, 0, 10, 14, 0, 100},
        {0, 1, 150, 290, 286, 290},
    };
    // Left-aligned ink has to start within a few pixels of the box's left edge at 10, and
    // right-aligned ink has to end close to its right edge at 290.
    for (const Case& c : cases) {
        TextFields f;
        f.center = c.center;
        f.right = c.right;
        const auto r = TextRecord("Hello", f);
        Canvas canvas(300, 60, kWhite);
        RenderText(canvas.dc(), r.data(), 10, 5, 290, 55, 1.0, 0);
        const auto [lo, hi] = canvas.Columns(kBlack);
        EXPECT_GE(lo, c.minLeft);
        EXPECT_LE(lo, c.maxLeft);
        EXPECT_GE(hi, c.minRight);
        EXPECT_LE(hi, c.maxRight);
    }
    // Centred: the margins on both sides differ by a few pixels at most.
    TextFields f;
    f.center = 1;
    const auto r = TextRecord("Hello", f);
    Canvas canvas(300, 60, kWhite);
    RenderText(canvas.dc(), r.data(), 10, 5, 290, 55, 1.0, 0);
    const auto [lo, hi] = canvas.Columns(kBlack);
    // The last column inside the box is 289. Ink from 130 to 168, for example, leaves margins of
    // 120 and 121.
    EXPECT_NEAR(lo - 10, 289 - hi, 4);
}

TEST_F(TextRenderer, TextIsClippedToItsRectangleInBothPaths) {
    const auto r = TextRecord(kParagraph);
    // Scale 1 takes the direct path and scale 2 the tiles.
    for (const double scale : {1.0, 2.0}) {
        Canvas canvas(200, 80, kWhite);
        RenderText(canvas.dc(), r.data(), 20, 10, 120, 40, scale, 0);
        const auto [in, out] = canvas.Count(kBlack, {20, 10, 120, 40});
        EXPECT_GT(in, 50) << scale;
        EXPECT_EQ(out, 0) << scale;
    }
}

// Starts from black so that any white must come from the background fill. Mode 1 is TRANSPARENT
// and leaves the box black; mode 2 is OPAQUE and whitens it before the black text goes on, in
// either path.
TEST_F(TextRenderer, BackgroundModeOverBlack) {
    struct Case {
        WORD bkMode;
        double scale;
        WORD metafileTarget;
        bool whitened;
    } const cases[] = {
        {1, 1.0, 0, false},
        {1, 0.5, 0, false},
        {2, 1.0, 0, true},
        {2, 4.0, 0, true},
    };
    for (const Case& c : cases) {
        TextFields f;
        f.bkMode = c.bkMode;
        const auto r = TextRecord("Hi there", f);
        Canvas canvas(200, 80, kBlack);
        RenderText(canvas.dc(), r.data(), 20, 10, 180, 60, c.scale, c.metafileTarget);
        const RECT box{20, 10, 180, 60};
        const auto [whiteIn, whiteOut] = canvas.Count(kWhite, box);
        EXPECT_EQ(whiteOut, 0);
        if (c.whitened) {
            EXPECT_GT(whiteIn, 160 * 50 / 2) << c.bkMode << " " << c.scale;
            const auto [blackIn, blackOut] = canvas.Count(kBlack, box);
            EXPECT_GT(blackIn, 20);  // the text on the white
            // All 16000 - 8000 = 8000 pixels outside the box must have kept their black.
            EXPECT_EQ(blackOut, 200 * 80 - 160 * 50);
        } else {
            EXPECT_EQ(whiteIn, 0) << c.scale;
        }
    }
}

// The tiles are ANDed onto the canvas: white leaves the grey as it is and black turns it black.
// The two counts must therefore add up to the whole canvas; a third colour, or black outside the
// box, would make the sum fall short.
TEST_F(TextRenderer, TilesOnlyDarken) {
    const auto r = TextRecord(kParagraph);
    Canvas canvas(300, 100, kGrey);
    RenderText(canvas.dc(), r.data(), 10, 10, 290, 90, 2.0, 0);
    const auto [black, _] = canvas.Count(kBlack, {10, 10, 290, 90});
    const auto [grey, __] = canvas.Count(kGrey, {0, 0, 300, 100});
    EXPECT_GT(black, 100);
    EXPECT_EQ(black + grey, 300 * 100);
}

TEST_F(TextRenderer, TilePathWithoutWidthDrawsNothing) {
    const auto r = TextRecord(kParagraph);
    // The box starts at 50, so these right edges give a width of zero and one of -40.
    for (const std::int16_t x2 : {std::int16_t{50}, std::int16_t{10}}) {
        Canvas canvas(100, 60, kGrey);
        const auto before = canvas.Pixels();
        RenderText(canvas.dc(), r.data(), 50, 5, x2, 55, 2.0, 0);
        EXPECT_EQ(canvas.Pixels(), before) << x2;
    }
}

TEST_F(TextRenderer, NoMemoryForARowDrawsNothing) {
    LeaveFree(500);  // (333 / 400) x 8 = 0 rows
    const auto r = TextRecord(kParagraph);
    Canvas canvas(460, 140, kWhite);
    RenderText(canvas.dc(), r.data(), 5, 7, 455, 130, 2.0, 0);
    EXPECT_EQ(canvas.Count(kBlack, {0, 0, 460, 140}).first, 0);
}

TEST_F(TextRenderer, CanvasFontIsRestored) {
    const auto r = TextRecord("Hello");
    for (const double scale : {1.0, 2.0}) {
        Canvas canvas(100, 40, kWhite);
        const HGDIOBJ mine = GetStockObject(ANSI_VAR_FONT);
        const HGDIOBJ original = SelectObject(canvas.dc(), mine);
        RenderText(canvas.dc(), r.data(), 0, 0, 100, 40, scale, 0);
        // SelectObject returns the font it replaces, so this one call both puts the original back
        // and shows which font RenderText left selected.
        EXPECT_EQ(SelectObject(canvas.dc(), original), mine) << scale;
    }
}

// The text ends at the record's end when its zero byte is missing.
TEST_F(TextRenderer, UnterminatedTextStopsAtTheRecordsEnd) {
    auto bad = TextRecord("Hello");
    // Text bytes run up to the trailing length, no zero in between.
    bad[rec::kText + 5] = 'W';
    for (const double scale : {1.0, 2.0}) {
        Canvas a(200, 40, kWhite);
        Canvas b(200, 40, kWhite);
        const auto longer = TextRecord("HelloW");
        RenderText(a.dc(), longer.data(), 0, 0, 200, 40, scale, 0);
        RenderText(b.dc(), bad.data(), 0, 0, 200, 40, scale, 0);
        EXPECT_EQ(a.Pixels(), b.Pixels()) << scale;
    }
}

TEST_F(TextRenderer, RecordTooShortForTextDrawsNothing) {
    std::vector<BYTE> r(rec::kMinLength, 0);
    rec::SetByte(r.data(), rec::kKind, OB_TEXT);
    rec::SetLength(r.data(), static_cast<std::uint16_t>(r.size()));
    // Mode 2 would whiten the box, so a canvas that stays free of white shows that not even the
    // background was painted.
    rec::SetWord(r.data(), rec::kBkMode, std::uint16_t{2});
    Canvas canvas(50, 50, kBlack);
    RenderText(canvas.dc(), r.data(), 0, 0, 50, 50, 1.0, 0);
    EXPECT_EQ(canvas.Count(kWhite, {0, 0, 50, 50}).first, 0);
}

}  // namespace
