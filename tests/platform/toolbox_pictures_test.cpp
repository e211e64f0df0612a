// The toolbox pictures: sizes, content, the raster operation each ROP2
// picture shows, and (with QUILLMAR_WRITE_DOCS set) the contact sheet
// docs/toolbox.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "resources/pictures.h"

namespace {

// Pixels as rows of booleans, true for black.
struct Mono {
    int width = 0;
    int height = 0;
    std::vector<bool> black;
    // Rows lie one after another: in a picture 32 wide, (3, 2) is element 67. The index is not
    // checked, so x and y must lie inside the picture.
    bool at(int x, int y) const { return black[static_cast<std::size_t>(y * width + x)]; }
    friend bool operator==(const Mono&, const Mono&) = default;
};

// Copies a one-bit bitmap into a Mono. If GetObject fails the result is empty, 0 by 0, which a
// caller can tell from a picture by its size.
Mono Read(HBITMAP bitmap) {
    BITMAP bm;
    Mono m;
    if (GetObject(bitmap, sizeof bm, &bm) != static_cast<int>(sizeof bm)) {
        return m;
    }
    m.width = bm.bmWidth;
    m.height = bm.bmHeight;
    // Whole rows are fetched, padding included, so the buffer is sized by bmWidthBytes and not by
    // the width.
    std::vector<unsigned char> bits(static_cast<std::size_t>(bm.bmWidthBytes * bm.bmHeight));
    GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data());
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            // The leftmost pixel is the highest bit: x = 9 is byte 1 of the row, mask 0x40. A
            // clear bit is black, hence the comparison with 0.
            const unsigned char byte = bits[static_cast<std::size_t>(y * bm.bmWidthBytes + x / 8)];
            m.black.push_back((byte & (0x80 >> (x % 8))) == 0);
        }
    }
    return m;
}

class ToolboxPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        ASSERT_TRUE(CreateToolboxPictures());
    }
    // Undoes SetUp in reverse, so the bitmaps go while the harness is still running.
    void TearDown() override {
        DeleteToolboxPictures();
        harness::Stop();
    }
    Mono Of(const std::string& name) {
        const HBITMAP b = ToolboxPicture(name);
        EXPECT_TRUE(b) << name;
        return Read(b);
    }
};

TEST_F(ToolboxPicturesTest, EveryPictureIsMonochromeOfItsSizeWithBlackOnWhite) {
    const std::vector<std::string> names = ToolboxPictureNames();
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        BITMAP bm;
        ASSERT_EQ(GetObject(ToolboxPicture(name), sizeof bm, &bm), static_cast<int>(sizeof bm));
        const int size = (name == "cm_up" || name == "cm_down") ? 16 : 32;
        EXPECT_EQ(bm.bmWidth, size);
        EXPECT_EQ(bm.bmHeight, size);
        EXPECT_EQ(bm.bmBitsPixel, 1);
        const Mono m = Read(ToolboxPicture(name));
        int black = 0;
        for (bool b : m.black) {
            black += b ? 1 : 0;
        }
        EXPECT_GT(black, 0);
        EXPECT_LT(black, m.width * m.height);
    }
}

// Pictures that look alike would show the user two choices as one.
TEST_F(ToolboxPicturesTest, NoTwoPicturesAreTheSame) {
    const std::vector<std::string> names = ToolboxPictureNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Starting at i + 1 compares each pair once and no picture with itself. Pictures of
        // different size count as different, since Mono compares width and height too.
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            EXPECT_FALSE(Of(names[i]) == Of(names[j])) << names[i] << " and " << names[j];
        }
    }
}

// Inside the band every pixel is the operation of the band's pen (as the
// copy-pen picture shows it) and the letter beneath.
TEST_F(ToolboxPicturesTest, RopPicturesApplyTheirOperationToTheLetter) {
    // R2_COPYPEN is 13 and yields the pen itself, so this picture gives P for the pixels of the
    // band; ob_text gives D, the letter before the operation.
    const Mono pen = Of("rop2_13");
    const Mono letter = Of("ob_text");
    for (int code = 1; code <= 16; ++code) {
        char name[16];
        std::snprintf(name, sizeof name, "rop2_%02d", code);
        SCOPED_TRACE(name);
        const Mono m = Of(name);
        // The ROP2 codes start at 1, so code - 1 is the table itself. For code 7, XOR, it is 6,
        // binary 0110: white where just one of P and D is 1. For code 13 it is 12, binary 1100:
        // white wherever P is 1.
        const int table = code - 1;  // bit (P * 2 + D) of the truth table, 1 white
        for (int y = 11; y < 22; ++y) {
            for (int x = 1; x < 31; ++x) {
                const int p = pen.at(x, y) ? 0 : 1;
                const int d = letter.at(x, y) ? 0 : 1;
                const bool white = (table >> (p * 2 + d) & 1) != 0;
                ASSERT_EQ(m.at(x, y), !white) << x << "," << y;
            }
        }
        // Rows 2 and 30 lie outside the band, so the letter must be unchanged there.
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(m.at(x, 2), letter.at(x, 2));
            ASSERT_EQ(m.at(x, 30), letter.at(x, 30));
        }
    }
}

// Checks both steps of the lookup, from command number to name and from name to bitmap, so a name
// that no picture bears is found. A command without a picture gives a null pointer.
TEST_F(ToolboxPicturesTest, MenuCommandsNameExistingPictures) {
    std::vector<UINT> commands = {205, 206, 208, 1023, 1024, 1004, 1006, 611, 612};
    for (UINT c = 313; c <= 320; ++c)
        commands.push_back(c);
    for (UINT c = 701; c <= 703; ++c)
        commands.push_back(c);
    for (UINT c = 711; c <= 715; ++c)
        commands.push_back(c);
    for (UINT c = 800; c <= 805; ++c)
        commands.push_back(c);
    for (UINT c = 901; c <= 916; ++c)
        commands.push_back(c);
    for (UINT c : commands) {
        const char* name = PictureForCommand(c);
        ASSERT_NE(name, nullptr) << c;
        EXPECT_TRUE(ToolboxPicture(name)) << c << " " << name;
    }
    EXPECT_EQ(PictureForCommand(210), nullptr);
    EXPECT_EQ(PictureForCommand(0), nullptr);
}

TEST_F(ToolboxPicturesTest, CreatingAgainKeepsThePicturesAndDeletingForgetsThem) {
    const HBITMAP first = ToolboxPicture("ob_line");
    // A second call must not replace the bitmaps, or handles taken before it would go stale.
    ASSERT_TRUE(CreateToolboxPictures());
    EXPECT_EQ(ToolboxPicture("ob_line"), first);
    EXPECT_FALSE(ToolboxPicture("OB_LINE")) << "names are lower case";
    EXPECT_FALSE(ToolboxPicture("no_such"));
    DeleteToolboxPictures();
    EXPECT_FALSE(ToolboxPicture("ob_line"));
    BITMAP bm;
    EXPECT_EQ(GetObject(first, sizeof bm, &bm), 0) << "the bitmap itself is gone";
    ASSERT_TRUE(CreateToolboxPictures());
    EXPECT_TRUE(ToolboxPicture("ob_line"));
}

TEST_F(ToolboxPicturesTest, WriteContactSheet) {
    if (std::getenv("QUILLMAR_WRITE_DOCS") == nullptr) {
        GTEST_SKIP() << "set QUILLMAR_WRITE_DOCS to write docs/toolbox.png";
    }
    constexpr int kScale = 3;
    constexpr int kColumns = 8;
    constexpr int kCellW = 32 * kScale + 24;
    constexpr int kCellH = 32 * kScale + 26;
    const std::vector<std::string> names = ToolboxPictureNames();
    // Rounds up, so a partly filled last row still counts: 17 names give 3 rows.
    const int rows = (static_cast<int>(names.size()) + kColumns - 1) / kColumns;
    QImage sheet(kColumns * kCellW, rows * kCellH, QImage::Format_RGB32);
    sheet.fill(QColor(208, 208, 208));
    QPainter painter(&sheet);
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    painter.setFont(font);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const Mono m = Of(names[i]);
        // Cells are 120 by 122, so picture 9, in column 1 of row 1, starts at (132, 128).
        const int cx = static_cast<int>(i) % kColumns * kCellW + 12;
        const int cy = static_cast<int>(i) / kColumns * kCellH + 6;
        painter.fillRect(cx - 1, cy - 1, 32 * kScale + 2, 32 * kScale + 2, QColor(96, 96, 96));
        painter.fillRect(cx, cy, 32 * kScale, 32 * kScale, QColor(208, 208, 208));
        // A picture of 16 pixels covers the upper left quarter of its field, and the rest stays
        // grey.
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                painter.fillRect(cx + x * kScale, cy + y * kScale, kScale, kScale,
                                 m.at(x, y) ? Qt::black : Qt::white);
            }
        }
        painter.setPen(Qt::black);
        painter.drawText(QRect(cx - 12, cy + 32 * kScale + 2, kCellW, 18), Qt::AlignHCenter,
                         QString::fromStdString(names[i]));
    }
    painter.end();
    // Goes two levels up from the test data: with data in a/tests/data the sheet lands in a/docs.
    const std::filesystem::path docs =
        std::filesystem::path(QUILLMAR_TEST_DATA).parent_path().parent_path() / "docs";
    std::filesystem::create_directories(docs);
    ASSERT_TRUE(sheet.save(QString::fromStdString((docs / "toolbox.png").string())));
}

}  // namespace
