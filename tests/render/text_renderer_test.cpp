#include "render/text_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/object_record.h"
#include "platform/gdi.h"
#include "platform/memory.h"

namespace {

struct TextFields {
    const char* face = "Helv";
    std::int16_t pointSize8 = 96;
    WORD italic = 0;
    WORD underline = 0;
    WORD strikeout = 0;
    WORD bold = 0;
    WORD left = 1;
    WORD center = 0;
    WORD right = 0;
    BYTE charSet = 0;
    WORD bkMode = 1;
};

std::vector<BYTE> TextRecord(const std::string& text, const TextFields& f = {}) {
    std::vector<BYTE> r(rec::kTextBaseLength + text.size(), 0);
    rec::SetByte(r.data(), rec::kKind, OB_TEXT);
    rec::SetLength(r.data(), static_cast<std::uint16_t>(r.size()));
    rec::SetWord(r.data(), rec::kBkMode, f.bkMode);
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
    Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
        HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(display);
        bitmap_ = CreateCompatibleBitmap(display, width, height);
        DeleteDC(display);
        old_ = SelectObject(dc_, bitmap_);
        brush_ = CreateSolidBrush(fill);
        RECT all{0, 0, width, height};
        FillRect(dc_, &all, brush_);
        SetBkMode(dc_, TRANSPARENT);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteObject(brush_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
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
                    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    ++(inside ? in : out);
                }
            }
        }
        return {in, out};
    }
    // Leftmost and rightmost column holding a pixel of colour c.
    std::pair<int, int> Columns(COLORREF c) const {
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

class TextRenderer : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = metrics.logPixelsY;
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
        eaten_ = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - left);
        ASSERT_NE(eaten_, nullptr);
        ASSERT_EQ(GlobalCompact(0), left);
    }

  private:
    std::int16_t saved_ = 0;
    HGLOBAL eaten_ = nullptr;
};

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
    std::memset(r.data() + rec::kFaceName, 'A', rec::kFaceNameSize);
    const LOGFONT lf = TextRecordFont(r.data(), 96);
    EXPECT_EQ(std::string(lf.lfFaceName), std::string(31, 'A'));
}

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
    EXPECT_TRUE(TextTileOrigins(0, 0, 50, 100, TextTileSize{50, 0}).empty());
}

TEST_F(TextRenderer, MetafileRecordsOneTransferPerTile) {
    HDC meta = CreateMetaFile(nullptr);
    ASSERT_NE(meta, nullptr);
    const auto r = TextRecord("Tiles");
    RenderText(meta, r.data(), 10, 20, 1010, 470, 1.0, 1);
    HMETAFILE mf = CloseMetaFile(meta);
    ASSERT_NE(mf, nullptr);
    const std::string svg = MetaFileToSvg(mf, 1100, 500);
    DeleteMetaFile(mf);
    int images = 0;
    for (std::size_t at = svg.find("<image"); at != std::string::npos;
         at = svg.find("<image", at + 1)) {
        ++images;
    }
    EXPECT_EQ(images, 6);
    EXPECT_EQ(svg.find("<text"), std::string::npos);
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
        RenderText(tiled.dc(), r.data(), 5, 7, 455, 130, 2.0, 0);
        if (eaten != nullptr) {
            GlobalFree(eaten);
        }
        EXPECT_GT(direct.Count(kBlack, {5, 7, 455, 130}).first, 200);
        EXPECT_EQ(tiled.Pixels(), direct.Pixels());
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
    EXPECT_NEAR(lo - 10, 289 - hi, 4);
}

TEST_F(TextRenderer, TextIsClippedToItsRectangleInBothPaths) {
    const auto r = TextRecord(kParagraph);
    for (const double scale : {1.0, 2.0}) {
        Canvas canvas(200, 80, kWhite);
        RenderText(canvas.dc(), r.data(), 20, 10, 120, 40, scale, 0);
        const auto [in, out] = canvas.Count(kBlack, {20, 10, 120, 40});
        EXPECT_GT(in, 50) << scale;
        EXPECT_EQ(out, 0) << scale;
    }
}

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
            EXPECT_EQ(blackOut, 200 * 80 - 160 * 50);
        } else {
            EXPECT_EQ(whiteIn, 0) << c.scale;
        }
    }
}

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
    rec::SetWord(r.data(), rec::kBkMode, std::uint16_t{2});
    Canvas canvas(50, 50, kBlack);
    RenderText(canvas.dc(), r.data(), 0, 0, 50, 50, 1.0, 0);
    EXPECT_EQ(canvas.Count(kWhite, {0, 0, 50, 50}).first, 0);
}

}  // namespace
