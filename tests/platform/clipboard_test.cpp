/*
 * Exercises the clipboard functions from both ends: a window of the test's own that puts data up,
 * and another program played by the harness. The fixture registers a private format and creates
 * the owner window; tests then open, empty, fill and close the clipboard and read it back through
 * GetClipboardData or harness::ReadClipboard. The window procedure logs the messages of interest
 * and passes them to a replaceable handler, so a test decides how the owner answers a render
 * request. Live memory blocks and metafile recordings are counted before and after a test, which
 * checks who owns handed-over data as well as its contents.
 */
#include "platform/system/clipboard.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_store.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_clipboard.h"
#include "platform/harness/harness_system.h"
#include "platform/system/memory.h"
#include "platform/windowing/messages.h"
#include "platform/windowing/window.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kPrivateName = "Quillmar V2";
// The type ClipboardFormatMimeType must give for the name above: the name in lower case, its space
// turned into a hyphen, behind "application/x-".
const char* const kPrivateType = "application/x-quillmar-v2";

// Messages in order of arrival. It has to be global because the window procedure is a plain
// function that gets no pointer to the fixture.
std::vector<UINT> g_log;
// How the owner window answers. While it is empty, messages go to DefWindowProc, which makes an
// owner that renders nothing.
std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> g_handler;

// Logs before calling the handler, so a message counts even when the handler swallows it. Only
// these four messages are kept, which lets tests compare the whole log with an exact list.
LRESULT OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_RENDERFORMAT || msg == WM_RENDERALLFORMATS || msg == WM_DESTROYCLIPBOARD ||
        msg == WM_DESTROY) {
        g_log.push_back(msg);
    }
    if (g_handler) {
        return g_handler(hwnd, msg, wParam, lParam);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Makes a block the caller owns until SetClipboardData accepts it. GHND memory is movable, so its
// address has to come from GlobalLock; for empty input there is nothing to copy and the lock is
// skipped.
HGLOBAL BlockOf(const Bytes& bytes) {
    HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(bytes.size()));
    if (!bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

// Copies the bytes out, so the result stays usable after the block is freed. A block without data
// gives an empty vector, which then fails the comparison with the expected bytes.
Bytes Contents(HGLOBAL h) {
    LockedBlock b(h);
    return b.data() == nullptr ? Bytes() : Bytes(b.data(), b.data() + b.size());
}

// No format is named, so Qt recognises it from the bytes themselves; data it can't read gives a
// null image.
QImage Decoded(const Bytes& bytes) {
    return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()));
}

// The buffer writes straight into the byte array, so the picture is encoded as a whole file
// without touching the disk.
Bytes Encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(out.begin(), out.end());
}

// The image stays null unless BitmapImage fills it, so a caller that compares the size also
// notices a failed conversion.
QImage BitmapPixels(HBITMAP bitmap) {
    QImage image;
    platform::detail::BitmapImage(bitmap, &image);
    return image;
}

// A monochrome bitmap with a pattern in which no row or column repeats.
constexpr int kMonoWidth = 21;
// A width of 21 is no multiple of 8 or 16, so rows end in padding bits that must not show up in
// the picture.
constexpr int kMonoHeight = 9;
// Black falls where x and y leave the same remainder by 5: (0,0) gives 0 and (1,1) gives 10, both
// black, while (1,0) gives 3 and is white. The black diagonals make a picture that is mirrored or
// shifted by one pixel fail the comparison.
bool MonoWhite(int x, int y) {
    return (x * 3 + y * 7) % 5 != 0;
}
HBITMAP MonoBitmap() {
    // Rows are padded to 16-bit words: (21 + 15) / 16 * 2 is 4 bytes, so the nine rows take 36
    // bytes.
    const int rowBytes = (kMonoWidth + 15) / 16 * 2;
    std::vector<BYTE> bits(static_cast<std::size_t>(rowBytes * kMonoHeight), 0);
    for (int y = 0; y < kMonoHeight; ++y) {
        for (int x = 0; x < kMonoWidth; ++x) {
            if (MonoWhite(x, y)) {
                // The leftmost pixel is the highest bit of its byte, and a set bit is white. For x
                // = 10 that is byte 1 of the row with mask 0x20.
                bits[static_cast<std::size_t>(y * rowBytes + x / 8)] |=
                    static_cast<BYTE>(0x80 >> (x % 8));
            }
        }
    }
    return CreateBitmap(kMonoWidth, kMonoHeight, 1, 1, bits.data());
}

// A recording of a 40 by 30 unit window with a black box in it.
HMETAFILE Recording() {
    // With no file name the recording is kept in memory.
    HDC dc = CreateMetaFile(nullptr);
    // The mapping mode comes first because the fixed modes ignore a window extent.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 40, 30);
    // The origin is deliberately not zero: the box from (110, 205) to (130, 225) lies 10 units
    // right of and 5 below the window's corner, so a reader has to subtract the origin to place
    // it.
    SetWindowOrg(dc, 100, 200);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 110, 205, 130, 225);
    return CloseMetaFile(dc);
}

// The picture block: four 16-bit fields.
HGLOBAL PictureBlock(HMETAFILE metafile, int xExt, int yExt) {
    // Low byte first: 4500 is 0x1194 and becomes 0x94, 0x11.
    const auto w = [](int v) {
        return Bytes{static_cast<BYTE>(v & 0xFF), static_cast<BYTE>(v >> 8)};
    };
    Bytes bytes;
    // The order is mapping mode, width, height, recording. Only the low 16 bits of the handle are
    // stored, so its value must fit in them for the recording to be found again.
    for (int v : {MM_ANISOTROPIC, xExt, yExt, static_cast<int>(metafile.value)}) {
        const Bytes word = w(v);
        bytes.insert(bytes.end(), word.begin(), word.end());
    }
    return BlockOf(bytes);
}

// A PNG chunk: length, type, data, CRC of type and data.
void AppendChunk(Bytes& png, const char* type, const Bytes& data) {
    // PNG stores its numbers with the highest byte first, unlike the picture block above.
    const auto be32 = [&png](std::uint32_t v) {
        for (int shift : {24, 16, 8, 0}) {
            png.push_back(static_cast<BYTE>(v >> shift));
        }
    };
    be32(static_cast<std::uint32_t>(data.size()));
    // Type and data are joined first because the checksum runs over both but leaves out the
    // length. Exactly four characters of the type are taken, without the terminating zero.
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    png.insert(png.end(), typed.begin(), typed.end());
    be32(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A small file whose header claims a width by height colour picture; its
// pixel data is a few bytes only.
Bytes HugePngHeader(std::uint32_t width, std::uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    for (std::uint32_t v : {width, height}) {
        for (int shift : {24, 16, 8, 0}) {
            ihdr.push_back(static_cast<BYTE>(v >> shift));
        }
    }
    // Eight bits per channel and colour type 2, which is RGB without alpha; the zeros pick the
    // standard compression and filter and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    AppendChunk(png, "IHDR", ihdr);
    // The data length does not depend on the claimed size. The file is 8 bytes of signature, 25 of
    // IHDR, 20 of IDAT and 12 of IEND, 65 in all.
    AppendChunk(png, "IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    AppendChunk(png, "IEND", {});
    return png;
}

// Gives a test a running harness, the registered private format and an owner window, along with
// helpers that put data up at once or announce it for later.
class Clipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        g_log.clear();
        g_handler = nullptr;
        privateFormat = RegisterClipboardFormat(kPrivateName);
        WNDCLASS wc;
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = "ClipboardOwner";
        ASSERT_NE(RegisterClass(&wc), 0);
        owner = CreateWindow("ClipboardOwner", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, HWND(),
                             HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(owner);
        // Counted after the window exists, so that only what the test body itself allocates can
        // make a difference.
        blocksBefore = platform::test::LiveGlobalBlocks();
        recordingsBefore = platform::detail::LiveMetafileRecordings();
    }
    // The harness is stopped before counting, so data a test left on the clipboard must be gone by
    // then too, not just data the test freed itself.
    void TearDown() override {
        harness::Stop();
        g_handler = nullptr;
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
        EXPECT_EQ(platform::detail::LiveMetafileRecordings(), recordingsBefore);
    }

    // Answers WM_RENDERFORMAT as a program does: hands the data over
    // without opening the clipboard.
    void RenderOnRequest() {
        // The format wanted arrives in wParam. SetData builds the data at that moment, and the
        // other messages keep their default handling.
        g_handler = [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (msg == WM_RENDERFORMAT) {
                SetData(static_cast<UINT>(wParam));
                return 0;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
        };
    }
    // Builds new data for the format on each call and hands it to the clipboard, which owns it
    // once the call succeeds. A format the fixture doesn't know gives FALSE and creates nothing.
    BOOL SetData(UINT format) {
        if (format == privateFormat) {
            return SetClipboardData(format, BlockOf(privateBytes));
        }
        if (format == CF_BITMAP) {
            return SetClipboardData(format, MonoBitmap());
        }
        if (format == CF_METAFILEPICT) {
            return SetClipboardData(format, PictureBlock(Recording(), 4500, 3000));
        }
        return FALSE;
    }
    void AnnounceAll() {
        ASSERT_TRUE(OpenClipboard(owner));
        ASSERT_TRUE(EmptyClipboard());
        for (UINT f : {privateFormat, CF_BITMAP, CF_METAFILEPICT}) {
            // A null handle promises the format without data; the owner is asked for it when
            // somebody reads it.
            ASSERT_TRUE(SetClipboardData(f, nullptr));
        }
        ASSERT_TRUE(CloseClipboard());
    }
    int Logged(UINT msg) const {
        return static_cast<int>(std::count(g_log.begin(), g_log.end(), msg));
    }

    UINT privateFormat = 0;
    HWND owner;
    // Records, the end byte, and what the block holds past it.
    Bytes privateBytes = {13, 9, 0, 1, 2, 3, 4, 5, 6, 0, 0xEE, 0xFF};
    // Set at the end of SetUp. Tests also compare with these midway, to show that data is freed at
    // once and not merely at shutdown.
    std::size_t blocksBefore = 0;
    std::size_t recordingsBefore = 0;
};

TEST_F(Clipboard, NamesGiveStableNumbersWithoutRegardToCase) {
    EXPECT_GE(privateFormat, 0xC000u);
    struct Case {
        const char* name;
        bool same;
    };
    // Registering the name again in another case must give the same number; changing only the last
    // digit must give another one.
    for (const Case& c : {Case{"Quillmar V2", true}, Case{"quillmar v2", true},
                          Case{"QUILLMAR V2", true}, Case{"Quillmar V1", false}}) {
        const UINT f = RegisterClipboardFormat(c.name);
        EXPECT_GE(f, 0xC000u) << c.name;
        EXPECT_EQ(f == privateFormat, c.same) << c.name;
    }
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);
    EXPECT_STREQ(ClipboardFormatMimeType(privateFormat), kPrivateType);
    // Zero, the predefined formats and a number nobody registered have no private type. The answer
    // is an empty string rather than null.
    for (UINT f : {0u, CF_TEXT, CF_BITMAP, CF_METAFILEPICT, 0xFFFFu}) {
        EXPECT_STREQ(ClipboardFormatMimeType(f), "") << f;
    }
}

TEST_F(Clipboard, OneOpenerAtATimeAndDataOnlyAfterEmptying) {
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(OpenClipboard(HWND(9999)));
    ASSERT_TRUE(OpenClipboard(owner));
    // The clipboard does not nest: even the window that has it open is refused a second time.
    EXPECT_FALSE(OpenClipboard(owner));
    EXPECT_FALSE(OpenClipboard(HWND()));
    // Refused before EmptyClipboard: the block stays the caller's.
    HGLOBAL block = BlockOf(privateBytes);
    EXPECT_FALSE(SetClipboardData(privateFormat, block));
    // GlobalFree returns a null handle on success, so EXPECT_FALSE here means that the block was
    // still valid and has now been freed.
    EXPECT_FALSE(GlobalFree(block));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_FALSE(GetClipboardData(privateFormat));
    EXPECT_FALSE(GetClipboardBitmap());

    // Emptying takes the owner from the window that opened the clipboard; opened without a window,
    // it ends up with none.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), HWND());
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, DataOfTheWrongKindOrAnUnknownFormatIsRefused) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL block = BlockOf(privateBytes);
    HGLOBAL shortPicture = BlockOf({1, 2});
    HBITMAP bitmap = MonoBitmap();
    // In turn: a memory block as a bitmap, a bitmap as a memory block, a number that was not
    // registered, a picture block of 2 bytes where 8 are needed, and a handle that names no block.
    EXPECT_FALSE(SetClipboardData(CF_BITMAP, block));
    EXPECT_FALSE(SetClipboardData(privateFormat, bitmap));
    EXPECT_FALSE(SetClipboardData(0xC000u + 999u, block));
    EXPECT_FALSE(SetClipboardData(CF_METAFILEPICT, shortPicture));
    EXPECT_FALSE(SetClipboardData(privateFormat, HGLOBAL(0x7FFFFFF0u)));
    EXPECT_TRUE(CloseClipboard());
    // A refused call must not leave its format announced either.
    EXPECT_TRUE(harness::ClipboardMimeTypes().empty());
    // Refused data stays the caller's.
    EXPECT_FALSE(GlobalFree(block));
    EXPECT_FALSE(GlobalFree(shortPicture));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(Clipboard, AnnouncedFormatsAreRenderedOnlyWhenReadAndOnce) {
    RenderOnRequest();
    AnnounceAll();
    EXPECT_EQ(GetClipboardOwner(), owner);
    for (UINT f : {privateFormat, CF_BITMAP, CF_METAFILEPICT}) {
        EXPECT_TRUE(IsClipboardFormatAvailable(f)) << f;
    }
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    // The one CF_BITMAP promise appears as two image types. The list has to be complete before
    // anything is rendered, which the zero count below confirms.
    const std::vector<std::string> types = harness::ClipboardMimeTypes();
    for (const char* t : {kPrivateType, "image/png", "image/bmp", "image/svg+xml"}) {
        EXPECT_NE(std::find(types.begin(), types.end(), t), types.end()) << t;
    }
    EXPECT_EQ(Logged(WM_RENDERFORMAT), 0);

    // The first read makes the owner render; the second must be served from the data kept, so the
    // count stays at 1.
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), privateBytes);
    EXPECT_EQ(harness::RenderRequests(privateFormat), 1);
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 0);
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), privateBytes);
    EXPECT_EQ(harness::RenderRequests(privateFormat), 1);

    // Two image types of the one bitmap: it is rendered once.
    EXPECT_FALSE(Decoded(harness::ReadClipboard("image/png")).isNull());
    EXPECT_FALSE(Decoded(harness::ReadClipboard("image/bmp")).isNull());
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 1);
    EXPECT_EQ(harness::RenderRequests(CF_METAFILEPICT), 0);
    // One request for the private format and one for the bitmap. The picture was not read, so it
    // was not asked for.
    EXPECT_EQ(Logged(WM_RENDERFORMAT), 2);
}

// Here the owner's render handler calls SetClipboardData while the test itself has the clipboard
// open, and that must still be accepted.
TEST_F(Clipboard, TheProgramReadsItsOwnDelayedFormatWhileItHasTheClipboardOpen) {
    RenderOnRequest();
    AnnounceAll();
    ASSERT_TRUE(OpenClipboard(owner));
    const HGLOBAL data = GetClipboardData(privateFormat);
    ASSERT_TRUE(data);
    EXPECT_EQ(Contents(data), privateBytes);
    // A second read gives the same handle, not a copy, and doesn't ask the owner again.
    EXPECT_EQ(GetClipboardData(privateFormat), data);
    SIZE size;
    // Asking for the size may render the bitmap, but the size and the bitmap together may cost
    // only one request, as checked at the end.
    ASSERT_TRUE(GetClipboardBitmapSize(&size));
    EXPECT_EQ(size, (SIZE{kMonoWidth, kMonoHeight}));
    const HBITMAP bitmap = GetClipboardBitmap();
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(BitmapPixels(bitmap).size(), QSize(kMonoWidth, kMonoHeight));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(harness::RenderRequests(privateFormat), 1);
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 1);
}

// No handler is set, so the request ends in DefWindowProc. The formats stay announced, yet a read
// must come back empty, both for the program itself and for others.
TEST_F(Clipboard, AnOwnerThatDoesNotRenderGivesNothing) {
    AnnounceAll();
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_FALSE(GetClipboardData(privateFormat));
    EXPECT_FALSE(GetClipboardBitmap());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(harness::ReadClipboard(kPrivateType).empty());
    // Outside WM_RENDERFORMAT and without the clipboard open, data is refused.
    HGLOBAL block = BlockOf(privateBytes);
    EXPECT_FALSE(SetClipboardData(privateFormat, block));
    EXPECT_FALSE(GlobalFree(block));
}

TEST_F(Clipboard, AnotherProgramTakingOverPostsDestroyClipboardAndFreesTheData) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(SetData(privateFormat));
    ASSERT_TRUE(SetData(CF_BITMAP));
    ASSERT_TRUE(SetData(CF_METAFILEPICT));
    ASSERT_TRUE(CloseClipboard());
    // Delivers what is already posted and then forgets it, so the counts below belong to the
    // take-over alone.
    harness::RunUntilIdle();
    g_log.clear();

    harness::PutForeignClipboard("text/plain", {'h', 'i'});
    EXPECT_EQ(GetClipboardOwner(), HWND());
    EXPECT_EQ(Logged(WM_DESTROYCLIPBOARD), 0);  // posted, not sent
    harness::RunUntilIdle();
    EXPECT_EQ(Logged(WM_DESTROYCLIPBOARD), 1);
    // The private block, the picture block and the recording inside it must be released without
    // any further call by the old owner.
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
    EXPECT_EQ(platform::detail::LiveMetafileRecordings(), recordingsBefore);
    EXPECT_FALSE(IsClipboardFormatAvailable(privateFormat));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
}

// A handle from GetClipboardData stays valid until CloseClipboard, even when the data behind it
// has been replaced in the meantime.
TEST_F(Clipboard, DataAReaderHoldsOutlivesATakeOverUntilClose) {
    RenderOnRequest();
    AnnounceAll();
    ASSERT_TRUE(OpenClipboard(owner));
    const HGLOBAL data = GetClipboardData(privateFormat);
    ASSERT_TRUE(data);
    harness::PutForeignClipboard("text/plain", {'x'});
    EXPECT_EQ(GetClipboardOwner(), HWND());
    EXPECT_EQ(Contents(data), privateBytes);
    EXPECT_TRUE(CloseClipboard());
    // A size of 0 shows that the handle no longer names a block.
    EXPECT_EQ(GlobalSize(data), 0u);
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
}

TEST_F(Clipboard, EmptyingByTheOwnerItselfKeepsItTheOwner) {
    RenderOnRequest();
    AnnounceAll();
    ASSERT_TRUE(OpenClipboard(owner));
    // Reading forces a render, so there is a real block that emptying has to free.
    ASSERT_TRUE(GetClipboardData(privateFormat));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(privateFormat));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
    EXPECT_TRUE(harness::ClipboardMimeTypes().empty());

    // The notice reaches the window while it still owns the clipboard.
    HWND ownerSeen;
    // The notice is still waiting in the queue, so a handler installed after EmptyClipboard is in
    // time to see it. ownerSeen starts out null, so a notice that did not come would fail the
    // check as well.
    g_handler = [&ownerSeen](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_DESTROYCLIPBOARD) {
            ownerSeen = GetClipboardOwner();
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    harness::RunUntilIdle();
    EXPECT_EQ(ownerSeen, owner);
    EXPECT_EQ(GetClipboardOwner(), owner);
}

TEST_F(Clipboard, OurFormatFromAnotherProgramIsANewBlockUntilClose) {
    // The zeros inside and at the end must survive: the block is compared byte for byte, including
    // its length.
    const Bytes foreign = {13, 80, 0, 7, 7, 7, 0, 0, 0, 0};
    harness::PutForeignClipboard(kPrivateType, foreign);
    EXPECT_TRUE(IsClipboardFormatAvailable(privateFormat));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_FALSE(GetClipboardData(privateFormat));  // not open
    ASSERT_TRUE(OpenClipboard(owner));
    const HGLOBAL data = GetClipboardData(privateFormat);
    ASSERT_TRUE(data);
    EXPECT_EQ(Contents(data), foreign);
    // The block is made once for the time the clipboard is open and reused for further reads;
    // closing frees it, as the count at the end shows.
    EXPECT_EQ(GetClipboardData(privateFormat), data);
    EXPECT_FALSE(GetClipboardData(CF_METAFILEPICT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
}

TEST_F(Clipboard, APictureFromAnotherProgramIsReadAsAColourBitmap) {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 0));
    // The left half stays red and the right half turns blue, so a swap of sides or of colour
    // channels shows.
    for (int y = 0; y < 8; ++y) {
        for (int x = 8; x < 16; ++x) {
            picture.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    struct Case {
        const char* type;
        const char* format;
        int tolerance;
    };
    // PNG and BMP keep colours exactly. JPEG doesn't, so its channels may be off by up to 40.
    for (const Case& c : {Case{"image/png", "PNG", 0}, Case{"image/bmp", "BMP", 0},
                          Case{"image/jpeg", "JPEG", 40}}) {
        SCOPED_TRACE(c.type);
        harness::PutForeignClipboard(c.type, Encoded(picture, c.format));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
        ASSERT_TRUE(OpenClipboard(owner));
        SIZE size;
        ASSERT_TRUE(GetClipboardBitmapSize(&size));
        EXPECT_EQ(size, (SIZE{16, 8}));
        const HBITMAP bitmap = GetClipboardBitmap();
        ASSERT_TRUE(bitmap);
        BITMAP info;
        ASSERT_EQ(GetObject(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 8);
        // More than one bit per pixel, since a monochrome bitmap would lose the colours.
        EXPECT_GT(info.bmBitsPixel, 1);
        const QImage pixels = BitmapPixels(bitmap);
        // Columns 2 and 13 lie well away from the edge at column 8, where JPEG blends the two
        // colours.
        for (auto [x, expected] :
             {std::pair{2, QColor(255, 0, 0)}, std::pair{13, QColor(0, 0, 255)}}) {
            const QColor got = pixels.pixelColor(x, 4);
            EXPECT_NEAR(got.red(), expected.red(), c.tolerance) << x;
            EXPECT_NEAR(got.green(), expected.green(), c.tolerance) << x;
            EXPECT_NEAR(got.blue(), expected.blue(), c.tolerance) << x;
        }
        EXPECT_TRUE(CloseClipboard());
    }
}

TEST_F(Clipboard, TransparencyInAForeignPictureBecomesWhite) {
    QImage picture(4, 2, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha. Simply dropping the alpha would therefore give
    // black, so white proves that the picture was laid over a white ground.
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    harness::PutForeignClipboard("image/png", Encoded(picture, "PNG"));
    ASSERT_TRUE(OpenClipboard(owner));
    const QImage pixels = BitmapPixels(GetClipboardBitmap());
    EXPECT_TRUE(CloseClipboard());
    ASSERT_EQ(pixels.size(), QSize(4, 2));
    // The mask removes the alpha byte and leaves only the colour to compare.
    EXPECT_EQ(pixels.pixel(0, 0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels.pixel(3, 1) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(Clipboard, AHugePicturesSizeIsReadFromItsHeaderAlone) {
    // The header promises 900 million pixels, about 3.6 GB at four bytes each, while the file
    // stays under 100 bytes.
    const Bytes png = HugePngHeader(30000, 30000);
    ASSERT_LT(png.size(), 100u);
    harness::PutForeignClipboard("image/png", png);
    ASSERT_TRUE(OpenClipboard(owner));
    SIZE size;
    ASSERT_TRUE(GetClipboardBitmapSize(&size));
    EXPECT_EQ(size, (SIZE{30000, 30000}));
    // Far too large to decode: refused, not allocated.
    EXPECT_FALSE(GetClipboardBitmap());
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, DamagedForeignDataGivesNothing) {
    const Bytes png = Encoded(QImage(3, 3, QImage::Format_RGB32), "PNG");
    // Twenty bytes reach past the 8-byte signature but end inside the header chunk, before the
    // height.
    const Bytes truncatedPng(png.begin(), png.begin() + 20);
    Bytes corruptPng = png;
    // The last 12 bytes are the IEND chunk and the 4 before them a checksum. Flipping the byte 20
    // from the end therefore damages picture data and leaves the header whole.
    corruptPng[corruptPng.size() - 20] ^= 0xFF;
    struct Case {
        const char* name;
        std::string type;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"garbage as PNG", "image/png", {'n', 'o', 't', ' ', 'p', 'n', 'g'}},
        {"empty PNG", "image/png", {}},
        {"truncated PNG", "image/png", truncatedPng},
        {"corrupt PNG data", "image/png", corruptPng},
        {"header-only JPEG", "image/jpeg", {0xFF, 0xD8, 0xFF}},
        {"empty BMP", "image/bmp", {}},
        {"empty private data", kPrivateType, {}},
    };
    // Both reads are tried for each case, so damaged data of one kind must not turn up as the
    // other kind either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::PutForeignClipboard(c.type, c.bytes);
        ASSERT_TRUE(OpenClipboard(owner));
        EXPECT_FALSE(GetClipboardData(privateFormat));
        EXPECT_FALSE(GetClipboardBitmap());
        EXPECT_TRUE(CloseClipboard());
    }
    harness::PutForeignClipboard("image/png", {'x'});
    SIZE size{7, 7};
    EXPECT_FALSE(GetClipboardBitmapSize(&size));
    EXPECT_FALSE(GetClipboardBitmapSize(nullptr));
}

TEST_F(Clipboard, AMonochromeBitmapIsOfferedAsAPictureWithTheSameBits) {
    RenderOnRequest();
    AnnounceAll();
    for (const char* type : {"image/png", "image/bmp"}) {
        SCOPED_TRACE(type);
        const QImage image = Decoded(harness::ReadClipboard(type));
        ASSERT_EQ(image.size(), QSize(kMonoWidth, kMonoHeight));
        for (int y = 0; y < kMonoHeight; ++y) {
            for (int x = 0; x < kMonoWidth; ++x) {
                const QRgb expected = MonoWhite(x, y) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                // The OR forces the alpha to opaque, as qRgb has it, so only colours count. ASSERT
                // stops at the first wrong pixel instead of reporting up to 189.
                ASSERT_EQ(image.pixel(x, y) | 0xFF000000u, expected) << x << "," << y;
            }
        }
    }
}

TEST_F(Clipboard, ThePictureIsOfferedAsSvgOfItsWindow) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    // The handle is kept to work out the expected text. Once the block is accepted the recording
    // belongs to the clipboard, so it may be used only until the clipboard is emptied.
    const HMETAFILE metafile = Recording();
    ASSERT_TRUE(SetClipboardData(CF_METAFILEPICT, PictureBlock(metafile, 4500, 3000)));
    ASSERT_TRUE(CloseClipboard());
    const Bytes svg = harness::ReadClipboard("image/svg+xml");
    // The size comes from the recording's window of 40 by 30, not from the 4500 by 3000 in the
    // picture block.
    const std::string expected = MetaFileToSvg(metafile, 40, 30);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::string(svg.begin(), svg.end()), expected);
    EXPECT_NE(expected.find("width=\"40\" height=\"30\""), std::string::npos);
    // The clipboard owns the recording and frees it with the picture.
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(platform::detail::LiveMetafileRecordings(), recordingsBefore);
}

TEST_F(Clipboard, DestroyingTheOwnerRendersEverythingAndHandsItOver) {
    // Unlike the answer to a single request, this one opens and empties the clipboard itself and
    // then replaces the promises with real data.
    g_handler = [this](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_RENDERALLFORMATS) {
            EXPECT_TRUE(OpenClipboard(hwnd));
            EXPECT_TRUE(EmptyClipboard());
            for (UINT f : {privateFormat, CF_BITMAP, CF_METAFILEPICT}) {
                EXPECT_TRUE(SetData(f));
            }
            EXPECT_TRUE(CloseClipboard());
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    };
    AnnounceAll();
    ASSERT_TRUE(DestroyWindow(owner));
    // The owner has to render before it is destroyed, while its window can still answer. The exact
    // list also rules out single render requests and a WM_DESTROYCLIPBOARD.
    ASSERT_EQ(g_log, (std::vector<UINT>{WM_RENDERALLFORMATS, WM_DESTROY}));
    EXPECT_EQ(harness::RenderRequests(privateFormat), 0);
    EXPECT_EQ(GetClipboardOwner(), HWND());
    // The data now lives on the desktop's clipboard, not in our blocks.
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocksBefore);
    EXPECT_EQ(platform::detail::LiveMetafileRecordings(), recordingsBefore);

    EXPECT_EQ(harness::ReadClipboard(kPrivateType), privateBytes);
    EXPECT_EQ(Decoded(harness::ReadClipboard("image/png")).size(), QSize(kMonoWidth, kMonoHeight));
    EXPECT_FALSE(harness::ReadClipboard("image/svg+xml").empty());
    // The owner is gone, so the clipboard is opened without a window; the data must still read
    // back as it was.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(Contents(GetClipboardData(privateFormat)), privateBytes);
    EXPECT_EQ(BitmapPixels(GetClipboardBitmap()).size(), QSize(kMonoWidth, kMonoHeight));
    EXPECT_TRUE(CloseClipboard());
    harness::RunUntilIdle();
    // Nothing may still be queued for the destroyed window.
    EXPECT_EQ(g_log.size(), 2u);
}

// Promises that are not kept when the window goes must vanish with it: the formats are no longer
// offered, and a later read asks nobody.
TEST_F(Clipboard, AnOwnerThatRendersNothingAtTheEndLeavesNothingBehind) {
    AnnounceAll();
    ASSERT_TRUE(DestroyWindow(owner));
    EXPECT_EQ(g_log, (std::vector<UINT>{WM_RENDERALLFORMATS, WM_DESTROY}));
    EXPECT_EQ(GetClipboardOwner(), HWND());
    EXPECT_TRUE(harness::ReadClipboard(kPrivateType).empty());
    EXPECT_FALSE(IsClipboardFormatAvailable(privateFormat));
    EXPECT_EQ(harness::RenderRequests(privateFormat), 0);
    EXPECT_EQ(g_log.size(), 2u);
}

TEST_F(Clipboard, DestroyingAWindowThatDoesNotOwnTheClipboardLeavesItAlone) {
    harness::PutForeignClipboard(kPrivateType, privateBytes);
    ASSERT_TRUE(DestroyWindow(owner));
    // Without ownership there is nothing to render, so WM_DESTROY is the only message logged.
    EXPECT_EQ(g_log, (std::vector<UINT>{WM_DESTROY}));
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), privateBytes);
}

}  // namespace
