// The PNG writer: grey pictures are written in one bit or eight grey bits
// per pixel, colour ones by Qt's writer, and every file decodes to the
// pixels Qt's own writer would have stored.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/png_writer.h"

namespace {

using platform::detail::EncodePng;
using platform::detail::PngDepth;
using platform::detail::PngDepthOf;

using Pattern = std::function<std::uint32_t(int x, int y)>;

// The pattern returns 0xRRGGBB and the alpha byte is forced to opaque, so a pattern value of 0
// becomes 0xFF000000, which is black.
QImage Make(int width, int height, const Pattern& pixel) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            line[x] = 0xFF000000u | pixel(x, y);
        }
    }
    return image;
}

// Both decoders' results are brought to RGB32, so a one-bit, a grey and a colour file can be
// compared pixel by pixel. Bytes that do not decode give a null image, which the caller checks.
QImage Decoded(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return image.convertToFormat(QImage::Format_RGB32);
}

// The reference encoding: the same image saved by Qt's own PNG writer into memory.
std::vector<std::uint8_t> WrittenByQt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The first differing pixel as "x,y", or "" when the pixels are equal.
std::string FirstDifference(const QImage& a, const QImage& b) {
    // Sizes are compared first, since the loops below read b at the coordinates of a.
    if (a.size() != b.size()) {
        return "size";
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    return "";
}

// IHDR's bit depth and colour type.
std::pair<int, int> Header(const std::vector<std::uint8_t>& png) {
    // The 8 byte signature, the chunk's length and type (4 + 4) and the width and height (4 + 4)
    // come first, so the bit depth is at offset 24 and the colour type at 25. A file shorter than
    // 26 bytes gives -1, -1, which matches no expected header.
    return png.size() < 26 ? std::pair{-1, -1} : std::pair{int{png[24]}, int{png[25]}};
}

struct Case {
    const char* name;
    Pattern pixel;
    PngDepth depth;
    int bits;       // IHDR bit depth
    int colorType;  // IHDR colour type
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"white", [](int, int) { return 0xFFFFFFu; }, PngDepth::Mono, 1, 0},
        {"black", [](int, int) { return 0u; }, PngDepth::Mono, 1, 0},
        {"checker", [](int x, int y) { return ((x ^ y) & 1) != 0 ? 0xFFFFFFu : 0u; },
         PngDepth::Mono, 1, 0},
        {"black last pixel of a row",
         [](int x, int y) { return (x * 5 + y * 3) % 7 == 6 ? 0u : 0xFFFFFFu; }, PngDepth::Mono, 1,
         0},
        {"stock greys",
         [](int x, int y) {
             // Steps through the five values as x grows: at y = 1, x = 0 gives index 2, which is
             // 0x808080.
             static const std::uint32_t greys[] = {0x000000, 0x404040, 0x808080, 0xC0C0C0,
                                                   0xFFFFFF};
             return greys[(x + 2 * y) % 5];
         },
         PngDepth::Grey, 8, 0},
        {"every grey",
         [](int x, int y) {
             // 37 is odd, so 256 neighbouring x values give 256 different greys; the 1050 wide
             // size therefore covers them all. Multiplying by 0x010101 copies the value into the
             // three channels: 0x40 becomes 0x404040.
             return static_cast<std::uint32_t>((x * 37 + y * 11) % 256) * 0x010101u;
         },
         PngDepth::Grey, 8, 0},
        {"one grey pixel in white",
         [](int x, int y) { return x == 0 && y == 0 ? 0x7F7F7Fu : 0xFFFFFFu; }, PngDepth::Grey, 8,
         0},
        {"colour",
         [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10305 + y * 0x7001); },
         PngDepth::Colour, 8, 2},
        {"one colour pixel in grey",
         [](int x, int y) { return x == 0 && y == 0 ? 0x808081u : 0x808080u; }, PngDepth::Colour, 8,
         2},
    };
    return cases;
}

TEST(PngWriter, DecodesToThePixelsQtsWriterStores) {
    struct Size {
        int width, height;
    };
    // Odd widths leave part of the last byte of a one-bit row unused.
    for (const Size s : {Size{1, 1}, Size{1, 5}, Size{7, 3}, Size{8, 2}, Size{9, 4}, Size{17, 1},
                         Size{63, 5}, Size{1050, 3}}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(s.width) + "x" +
                         std::to_string(s.height));
            const QImage image = Make(s.width, s.height, c.pixel);
            // A 1 by 1 image of the first pixel only may be simpler.
            const bool single = s.width == 1 && s.height == 1;
            // The "colour" pattern, for one, gives 0 at (0, 0), so its 1 by 1 image is plain black
            // and need not be stored as colour.
            if (!single) {
                EXPECT_EQ(PngDepthOf(image), c.depth);
            }
            std::vector<std::uint8_t> png;
            ASSERT_TRUE(EncodePng(image, &png));
            const QImage today = Decoded(WrittenByQt(image));
            const QImage ours = Decoded(png);
            ASSERT_FALSE(ours.isNull());
            // Compared with both Qt's file and the source image, so an error shared by the two
            // writers would still show in the second check.
            EXPECT_EQ(FirstDifference(ours, today), "");
            EXPECT_EQ(FirstDifference(ours, image), "");
            if (!single) {
                EXPECT_EQ(Header(png), (std::pair{c.bits, c.colorType}));
            }
        }
    }
}

TEST(PngWriter, KeepsTheResolutionAndOtherFormatsGoThroughQt) {
    QImage image = Make(5, 4, [](int x, int) { return x % 2 == 0 ? 0u : 0xFFFFFFu; });
    image.setDotsPerMeterX(5906);  // 150 dots per inch
    // About 100 dots per inch. The two axes differ, so swapping them would be noticed.
    image.setDotsPerMeterY(3937);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(image, &png));
    QImage back;
    ASSERT_TRUE(back.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(back.dotsPerMeterX(), 5906);
    EXPECT_EQ(back.dotsPerMeterY(), 3937);

    // Alpha is not the grey writer's to drop.
    QImage argb(3, 2, QImage::Format_ARGB32);
    // White at about half opacity: its colour alone would pass for a one-bit picture, so the alpha
    // has to be what makes it Colour. The header then reads 8 bits, type 6, which is RGB with
    // alpha.
    argb.fill(0x80FFFFFFu);
    EXPECT_EQ(PngDepthOf(argb), PngDepth::Colour);
    ASSERT_TRUE(EncodePng(argb, &png));
    EXPECT_EQ(Header(png), (std::pair{8, 6}));
    QImage alpha;
    ASSERT_TRUE(alpha.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(alpha.pixel(1, 1), 0x80FFFFFFu);

    // A null image and a null output pointer are both reported by the return value.
    EXPECT_FALSE(EncodePng(QImage(), &png));
    EXPECT_FALSE(EncodePng(image, nullptr));
}

TEST(PngWriter, BitmapsAreEncodedByTheirPixels) {
    // Rows padded to 16 bits; 1 is white.
    const std::uint8_t bits[] = {0xA5, 0x0F, 0x3C, 0xF0};
    // A row of 13 pixels takes 2 bytes, and the last 3 bits of the second are padding that must
    // not reach the picture.
    const HBITMAP mono = CreateBitmap(13, 2, 1, 1, bits);
    std::vector<BYTE> png;
    ASSERT_TRUE(EncodeBitmapAsPng(mono, &png));
    EXPECT_EQ(Header(png), (std::pair{1, 0}));
    const QImage back = Decoded(png);
    ASSERT_EQ(back.size(), QSize(13, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 13; ++x) {
            // Bits run from the highest down. For x = 12, y = 0 the byte is bits[1] = 0x0F;
            // shifted left by 4 its top bit is set, so the pixel is white, while x = 8 is black.
            const bool white = ((bits[y * 2 + x / 8] << (x % 8)) & 0x80) != 0;
            EXPECT_EQ(back.pixel(x, y), white ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
        }
    }
    DeleteObject(mono);
    EXPECT_FALSE(EncodeBitmapAsPng(HBITMAP(), &png));
    // The handle was deleted above, so it is refused in the same way as a null one.
    EXPECT_FALSE(EncodeBitmapAsPng(mono, &png));
}

}  // namespace
