// Drawing files: the bytes written, the three generations read, the
// conversion of old records, and every way a load or save can fail.
#include "files/drawing_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "files/open_command.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_system.h"
#include "platform/system/file.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "state/app.h"
#include "tests/support/file_privileges.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// A file that cannot be opened gives an empty vector, not an error, so callers that need content
// have to check for it themselves, as Fixture does.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An existing file is cut to nothing first. Tests that write one name many times, such as bad.qmd,
// therefore leave no tail of a longer case behind a shorter one.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// An empty result stands for a missing or unreadable fixture. The check is EXPECT because a
// function that returns a value cannot use ASSERT, so the test is marked failed, with the
// fixture's name, but runs on.
Bytes Fixture(const std::string& name) {
    Bytes b = ReadBytes(std::string(QUILLMAR_TEST_DATA) + "/qmd/" + name);
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

// Only the upper end is clamped to the size, so leaving out to means "up to the end". The caller
// must keep from within the vector and not past to.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t to = SIZE_MAX) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                 b.begin() + static_cast<std::ptrdiff_t>(std::min(to, b.size())));
}

// The first vector is taken by value, so the caller's own stays as it was and one head can be put
// before many bodies.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A record that is sound as a chain link and nothing more: kind, length,
// trailing length. Old and current records share these three places.
Bytes Link(BYTE kind, std::uint32_t length) {
    // The length is stored low byte first, at the front and again in the last two bytes: 71 gives
    // 47 00 in hex, 172 gives AC 00. It must fit 16 bits. All other bytes are zero, so tests set
    // by hand the fields they care about.
    Bytes r(length, 0);
    r[0] = kind;
    r[1] = static_cast<BYTE>(length & 0xFF);
    r[2] = static_cast<BYTE>(length >> 8);
    r[length - 2] = r[1];
    r[length - 1] = r[2];
    return r;
}

// A count of 0 gives an empty body. Repeating a sound link gives a sound chain, since each record
// carries its own two lengths and nothing that refers to its neighbours.
Bytes Repeat(const Bytes& r, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out = Cat(out, r);
    }
    return out;
}

// Signature and header of the fixtures, to put other bodies behind.
Bytes CurrentHead() {
    // 64 is the 19 bytes of the current signature and the 45 of a format 3 header; what follows in
    // a file is the body.
    return Slice(Fixture("empty.qmd"), 0, 64);  // start-up settings
}
Bytes OldHead() {
    // The older signature is 24 bytes and a format 2 header 33, so a body put behind this head
    // starts at 57.
    return Slice(Fixture("v10_old_kinds.qmd"), 0, 24 + 33);  // format 2
}

// The start-up header, as the file format gives it.
const Bytes kStartupHeader = {
    0x2D, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x3E, 0x00, 0x00,
    0x00, 0x3E, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x3E, 0x00,
    0x00, 0x00, 0x3E, 0x00, 0x00, 0xE0, 0x40, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x01, 0x00};

// The settings of every_kind.qmd's header.
DocumentSettings EveryKindSettings() {
    // Fields not set here, such as marginLeft and the two sheet sizes in units, keep their
    // defaults. A caller whose load changes them has to fill them in before comparing.
    DocumentSettings s;
    s.showGrids = 0;
    s.snapOn = 1;
    s.showGridLines = 0;
    s.gridX = 0.25f;
    s.gridY = 0.5f;
    s.gridLineX = 2.0f;
    s.gridLineY = 1.5f;
    s.snapX = 0.0625f;
    s.snapY = 0.125f;
    s.sheetWidth = 8.5f;
    s.sheetHeight = 11.0f;
    s.usePrinterPageSize = 1;
    s.sheetCount = 3;
    return s;
}

// Floats are compared exactly. The test values, such as 0.0625 or 8.5, are exact in binary and are
// copied rather than computed, so any difference is a real one.
void ExpectSettings(const DocumentSettings& a, const DocumentSettings& b) {
    EXPECT_EQ(a.showGrids, b.showGrids);
    EXPECT_EQ(a.snapOn, b.snapOn);
    EXPECT_EQ(a.showGridLines, b.showGridLines);
    EXPECT_EQ(a.gridX, b.gridX);
    EXPECT_EQ(a.gridY, b.gridY);
    EXPECT_EQ(a.gridLineX, b.gridLineX);
    EXPECT_EQ(a.gridLineY, b.gridLineY);
    EXPECT_EQ(a.snapX, b.snapX);
    EXPECT_EQ(a.snapY, b.snapY);
    EXPECT_EQ(a.sheetWidth, b.sheetWidth);
    EXPECT_EQ(a.sheetHeight, b.sheetHeight);
    EXPECT_EQ(a.usePrinterPageSize, b.usePrinterPageSize);
    EXPECT_EQ(a.sheetCount, b.sheetCount);
    EXPECT_EQ(a.marginLeft, b.marginLeft);
    EXPECT_EQ(a.usePageMargins, b.usePageMargins);
    EXPECT_EQ(a.sheetWidthUnits, b.sheetWidthUnits);
    EXPECT_EQ(a.sheetHeightUnits, b.sheetHeightUnits);
}

// Settings no file holds, so a load that takes the header over shows.
DocumentSettings Sentinel() {
    // The values are chosen to show a change: the fixtures' grid flag is 0 or 1, not 7, and 11 and
    // 12 units are not what 6 and 9 inches give at 150 per inch (900 and 1350), so recomputed
    // units stand out too.
    DocumentSettings s;
    s.showGrids = 7;
    s.gridX = 3.0f;
    s.sheetWidth = 6.0f;
    s.sheetHeight = 9.0f;
    s.sheetCount = 4;
    s.usePrinterPageSize = 1;
    s.marginLeft = 0.75f;
    s.sheetWidthUnits = 11;
    s.sheetHeightUnits = 12;
    return s;
}

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a running harness, a frame with a status window, default settings and metrics, a
// fresh object buffer and a directory of its own. The code under test works on the globals app,
// settings, metrics and objects, so tests arrange and inspect those directly, and SetUp and
// TearDown keep one test's state from reaching the next.
class DrawingFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The harness comes first because the window calls below run on it, and the frame before
        // the status window, which needs it as its parent.
        harness::Start();
        WNDCLASS wc;
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "DrawingFileTestFrame";
        RegisterClass(&wc);
        app.hwndMain = CreateWindow("DrawingFileTestFrame", "Quillmar", WS_OVERLAPPEDWINDOW, 0, 0,
                                    400, 300, HWND(), HMENU(), HINSTANCE(), nullptr);
        app.hwndStatus = CreateWindow("DrawingFileTestFrame", "", WS_CHILD, 0, 0, 100, 20,
                                      app.hwndMain, HMENU(2), HINSTANCE(), nullptr);
        settings = DocumentSettings{};
        metrics = DeviceMetrics{};
        ASSERT_TRUE(AllocateObjectBlocks());
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qmd_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }

    void TearDown() override {
        // Injected faults are lifted before anything else, so that a test that stopped halfway
        // does not make the clean-up or the next test fail.
        platform::test::ResetMemoryFaults();
        platform::test::ResetFileFaults();
        FreeObjectBlocks();
        harness::Stop();
        app = AppWindows{};
        // A test that stopped early may have left the directory without write permission, and then
        // its entries could not be removed.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Returns the full path, so that a call can stand directly as the argument of Load.
    std::string Put(const std::string& name, const Bytes& bytes) const {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

    // The file is opened by path, but messages use name. With the default, the expected texts can
    // say x.qmd whatever the temporary directory is called. A block that comes back belongs to the
    // caller, who frees it.
    HGLOBAL Load(const std::string& path, const std::string& name = "x.qmd") {
        OFSTRUCT of{path};
        return LoadDrawing(HINSTANCE(), &of, name);
    }

    // The count is the length of the records without their end byte, and 0 saves an empty drawing.
    // The tests expect 1 for success and 0 for a failure that has been reported.
    int Save(HGLOBAL buffer, std::uint32_t count, const std::string& path,
             const std::string& name = "x.qmd") {
        OFSTRUCT of{path};
        return SaveDrawing(HINSTANCE(), app.hwndMain, buffer, count, &of, name);
    }

    // The block's records up to its end byte, which must be there.
    static Bytes Records(HGLOBAL block, std::uint32_t expected) {
        // The block must be larger than the records, since the end byte lies just behind them: 71
        // bytes of records need at least 72. The result is a copy, so it stays valid once the
        // block is unlocked or freed.
        EXPECT_GT(GlobalSize(block), expected);
        const BYTE* p = GlobalLock(block);
        Bytes out(p, p + expected);
        EXPECT_EQ(p[expected], 0) << "end byte";
        GlobalUnlock(block);
        return out;
    }

    // Puts records into the object buffer as the program would hold them.
    void Hold(const Bytes& records) {
        // Room is made before the handle is read and locked, so the copy goes into whatever block
        // is then current. objectBytesUsed leaves out the end byte, which is why it can be passed
        // to Save and Records as it is.
        ASSERT_TRUE(EnsureObjectRoom(static_cast<std::uint32_t>(records.size())));
        BYTE* p = GlobalLock(objects.hObjects);
        std::memcpy(p, records.data(), records.size());
        p[records.size()] = 0;
        GlobalUnlock(objects.hObjects);
        objects.objectBytesUsed = static_cast<std::uint32_t>(records.size());
    }

    // The harness collects boxes until it is told to clear them, so a loop has to call
    // ClearMessageBoxes before each case. The size check is an ASSERT because shown[0] does not
    // exist when no box appeared.
    void ExpectOneMessage(const std::string& text) {
        const auto& shown = harness::MessageBoxes();
        ASSERT_EQ(shown.size(), 1u) << text;
        EXPECT_EQ(shown[0].text, text);
        EXPECT_EQ(shown[0].caption, "Quillmar");
        EXPECT_EQ(shown[0].type, MB_ICONEXCLAMATION | MB_OK);
        EXPECT_EQ(shown[0].owner, app.hwndMain);
    }

    // Shows leftovers as well as the files a test knows about. The order of a directory listing is
    // unspecified, so callers compare a single name or just the number of names.
    std::vector<std::string> DirectoryNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    std::string dir_;
};

TEST_F(DrawingFile, StartUpSettingsGiveTheDocumentedHeader) {
    BYTE header[kDrawingHeaderLength];
    // The expected bytes are a fixed table and not the result of reading the header back, so a
    // mistake made alike in writing and reading cannot cancel itself out.
    BuildDrawingHeader(DocumentSettings{}, header);
    EXPECT_EQ(Bytes(header, header + kDrawingHeaderLength), kStartupHeader);
}

// The saved file is checked twice, against signature and header put together here (19 + 45 = 64
// bytes) and against the stored fixture, so the fixture is tied to the table as well.
TEST_F(DrawingFile, EmptyDocumentIs64BytesAndLoadsBackEmpty) {
    const std::string path = Path("empty.qmd");
    ASSERT_EQ(Save(objects.hObjects, 0, path), 1);
    const Bytes file = ReadBytes(path);
    const Bytes signature(kSignatureCurrent, kSignatureCurrent + 19);
    EXPECT_EQ(file, Cat(signature, kStartupHeader));
    EXPECT_EQ(file, Fixture("empty.qmd"));

    HGLOBAL block = Load(path);
    ASSERT_TRUE(block);
    EXPECT_EQ(CountObjectBytes(block), 0u);
    // With nothing expected, this still checks that the block has at least one byte and that it is
    // the end byte.
    Records(block, 0);
    GlobalFree(block);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// The second round loads what the first one saved, so a field that changes a little on each trip
// would show. Sentinel is set once, before the first load; its marginLeft has to last through both
// rounds because loading leaves it alone.
TEST_F(DrawingFile, EveryKindSurvivesLoadSaveLoadByteForByte) {
    const Bytes fixture = Fixture("every_kind.qmd");
    const Bytes body = Slice(fixture, 64);
    settings = Sentinel();
    std::string path = Put("in.qmd", fixture);
    for (int round = 0; round < 2; ++round) {
        HGLOBAL block = Load(path);
        ASSERT_TRUE(block);
        EXPECT_EQ(Records(block, static_cast<std::uint32_t>(body.size())), body);
        DocumentSettings expected = EveryKindSettings();
        expected.marginLeft = 0.75f;      // not in the file
        expected.sheetWidthUnits = 1275;  // 8.5 x 150
        expected.sheetHeightUnits = 1650;
        ExpectSettings(settings, expected);

        path = Path("out" + std::to_string(round) + ".qmd");
        ASSERT_EQ(Save(block, CountObjectBytes(block), path), 1);
        // Save is given records but no settings, so the header can only match if the load put the
        // file's settings into the global that the save writes from.
        EXPECT_EQ(ReadBytes(path), fixture);
        GlobalFree(block);
    }
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// v10_old_kinds.qmd holds old kinds 1 to 12 in order, old kind k with the
// rectangle (k, k + 0.5, k + 1, k + 1.25) and brush k % 6 (selected on
// kind 3), then a line already in the current layout.
TEST_F(DrawingFile, OldRecordsOfEveryKindConvert) {
    struct Expect {
        int oldKind;
        BYTE kind;
        std::uint16_t oldLength;
    };
    // Conversion makes a record 36 bytes longer: a line of 35 becomes 71, the text of 88 becomes
    // 124. Old kinds 9 and 10 turn into deleted records that keep their place and their bytes, so
    // the chain stays whole.
    const Expect table[] = {
        {1, OB_TEXT, 85 + 3}, {2, OB_LINE, 35},     {3, OB_RECTANGLE, 35}, {4, OB_RRECTANGLE, 43},
        {5, OB_ELLIPSE, 35},  {6, OB_ARC, 59},      {7, OB_PIE, 59},       {8, OB_CHORD, 59},
        {9, OB_DELETED, 35},  {10, OB_DELETED, 35}, {11, OB_TEXT, 85 + 7}, {12, OB_BITMAP, 42 + 4},
    };
    const Bytes file = Fixture("v10_old_kinds.qmd");
    const Bytes oldBody = Slice(file, 24 + 33);

    // Of the values checked here, the resolution affects just the text size of old kind 1. Running
    // both shows that this size follows it and that nothing else does.
    for (const int dpi : {150, 300}) {
        SCOPED_TRACE(dpi);
        metrics.logPixelsY = static_cast<std::int16_t>(dpi);
        HGLOBAL block = Load(Put("old.qmd", file));
        ASSERT_TRUE(block);
        const BYTE* p = GlobalLock(block);
        // Two offsets, because the chains drift apart by 36 bytes per record. After the twelve old
        // ones in is 621 and out is 621 + 12 * 36 = 1053.
        std::uint32_t in = 0;
        std::uint32_t out = 0;
        for (const Expect& e : table) {
            SCOPED_TRACE(e.oldKind);
            const BYTE* o = oldBody.data() + in;
            const BYTE* r = p + out;
            // Checks the fixture before the result: with a wrong old length, both offsets would be
            // off for each record after this one.
            ASSERT_EQ(rec::Length(o), e.oldLength);
            EXPECT_EQ(rec::Kind(r), e.kind);
            EXPECT_EQ(rec::Length(r), e.oldLength + 36);
            EXPECT_EQ(rec::TrailingLength(r), e.oldLength + 36);
            EXPECT_EQ(rec::GetWord(r, rec::kSelected), e.oldKind == 3 ? 1 : 0);
            EXPECT_EQ(rec::GetWord(r, rec::kBrush), e.oldKind % 6);
            // Bytes 3 to 16 stay where they were. The old rectangle follows at 17, while in the
            // new layout it comes later, behind the added fields.
            EXPECT_EQ(std::memcmp(r + 3, o + 3, 14), 0);
            EXPECT_EQ(rec::GetWord(r, rec::kAngle), 0);
            EXPECT_EQ(rec::GetWord(r, rec::kSheet), 1);
            EXPECT_EQ(rec::GetFloat(r, rec::kReserved33), 1.0f);
            for (std::uint32_t off : {rec::kReserved17, rec::kReserved19, rec::kReserved25,
                                      rec::kReserved25 + 2, rec::kReserved29, rec::kReserved31}) {
                EXPECT_EQ(rec::GetWord(r, off), 0) << off;
            }
            const float k = static_cast<float>(e.oldKind);
            const rec::FRect rect{k, k + 0.5f, k + 1.0f, k + 1.25f};
            EXPECT_EQ(rec::GetRect(r, rec::kFrame), rect);
            // An old record has one rectangle, and it fills both the frame and the bounds of the
            // new one.
            EXPECT_EQ(rec::GetRect(r, rec::kBounds), rect);
            // The tail moved 36 bytes on, unchanged but for the old text size.
            Bytes tail(o + 33, o + e.oldLength - 2);
            // The tail runs from behind the fixed part, 33 bytes before and 69 now, up to the
            // trailing length. For a line of 35 that is 33 to 33, so both tails are empty and
            // equal.
            Bytes newTail(r + 69, r + e.oldLength + 34);
            if (e.kind == OB_TEXT) {
                const int size = rec::GetWord(r, rec::kPointSize8);
                // Old kind 1 holds its height in printer dots: 150 dots are one inch at 150 dpi,
                // that is 72 points or 576 eighths, and half of that at 300 dpi. Old kind 11 gives
                // 96 at both resolutions.
                EXPECT_EQ(size, e.oldKind == 1 ? (dpi == 150 ? 576 : 288) : 96);
                // The size was checked just above and may differ by design, so its two bytes are
                // taken from the new record and the comparison covers the rest of the tail.
                tail[32] = newTail[32];
                tail[33] = newTail[33];
            }
            EXPECT_EQ(newTail, tail);
            in += e.oldLength;
            out += e.oldLength + 36u;
        }
        // Already current: passes unchanged.
        ASSERT_EQ(oldBody.size() - in, 71u);
        EXPECT_EQ(Bytes(p + out, p + out + 71), Slice(oldBody, in));
        EXPECT_EQ(p[out + 71], 0);
        // 1053 bytes of converted records and the 71 of the current one make 1124. The count stops
        // at the end byte and leaves it out.
        EXPECT_EQ(CountObjectBytes(block), out + 71);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// Format 2 keeps the sheet size in force, format 1 takes it; both make one
// sheet without the printer page size, whatever the signature.
TEST_F(DrawingFile, OldHeadersTakeWhatTheyHold) {
    struct Case {
        const char* file;
        bool takesSheetSize;
        std::vector<BYTE> kinds;
    };
    const Case cases[] = {
        {"v10_old_kinds.qmd", false, {}},
        {"v10_format1.qmd", true, {OB_RECTANGLE, OB_ELLIPSE}},
        {"v1x_format2.qmd", false, {OB_TEXT, OB_PIE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings = Sentinel();
        HGLOBAL block = Load(Put("old.qmd", Fixture(c.file)));
        ASSERT_TRUE(block);
        DocumentSettings expected = Sentinel();
        expected.showGrids = 1;
        expected.snapOn = 0;
        expected.showGridLines = 1;
        expected.gridX = expected.gridY = 0.25f;
        expected.gridLineX = expected.gridLineY = 0.5f;
        expected.snapX = expected.snapY = 0.125f;
        // Format 1 brings 8.5 by 11, while the other two files leave Sentinel's 6 by 9 in force.
        if (c.takesSheetSize) {
            expected.sheetWidth = 8.5f;
            expected.sheetHeight = 11.0f;
        }
        expected.sheetCount = 1;
        expected.usePrinterPageSize = 0;
        // The units are recomputed in both cases, from whichever size is then in force: 8.5 gives
        // 1275 and a kept 6 gives 900. The products are whole numbers, so the cast drops nothing.
        expected.sheetWidthUnits = static_cast<std::int16_t>(expected.sheetWidth * 150);
        expected.sheetHeightUnits = static_cast<std::int16_t>(expected.sheetHeight * 150);
        ExpectSettings(settings, expected);
        const BYTE* p = GlobalLock(block);
        std::uint32_t at = 0;
        // Walks the chain by each record's own new length, so a wrong length in one record also
        // shows as a wrong kind in the next.
        for (const BYTE kind : c.kinds) {
            EXPECT_EQ(rec::Kind(p + at), kind);
            at += rec::Length(p + at);
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

// The format byte decides, not the signature; the body starts where
// headerLength says even when the header is longer than 45.
TEST_F(DrawingFile, HeaderFormatAndLengthDecideTheLayout) {
    // The first file has the older 24-byte signature before a 45-byte header, the second the
    // 19-byte one before a header of 50. A reader that took the layout from the signature, or
    // assumed 45, would start the body at the wrong byte.
    struct Case {
        const char* file;
        std::uint32_t bodyAt;
    };
    for (const Case& c :
         {Case{"v10_format3.qmd", 24 + 45}, Case{"header_length_50.qmd", 19 + 50}}) {
        SCOPED_TRACE(c.file);
        settings = DocumentSettings{};
        const Bytes file = Fixture(c.file);
        HGLOBAL block = Load(Put("f.qmd", file));
        ASSERT_TRUE(block);
        const Bytes body = Slice(file, c.bodyAt);
        ASSERT_EQ(body.size(), 71u);
        EXPECT_EQ(Records(block, 71), body);
        DocumentSettings expected = EveryKindSettings();
        expected.sheetWidthUnits = 1275;
        expected.sheetHeightUnits = 1650;
        ExpectSettings(settings, expected);
        GlobalFree(block);
    }
}

// The body is 600 * 71 = 42600 bytes, more than one piece of 32752, so both save and load must
// split it. The cut falls inside a record, and the tags make a lost, repeated or swapped piece
// visible.
TEST_F(DrawingFile, LargeFilesTravelInPiecesWithoutGaps) {
    // 600 lines, each tagged in its sheet word.
    Bytes body;
    for (int i = 0; i < 600; ++i) {
        Bytes line = Link(OB_LINE, 71);
        line[rec::kSheet] = static_cast<BYTE>(i & 0xFF);
        line[rec::kSheet + 1] = static_cast<BYTE>(i >> 8);
        body = Cat(body, line);
    }
    Hold(body);
    const std::string path = Path("big.qmd");
    platform::test::ClearFileLog();
    ASSERT_EQ(Save(objects.hObjects, objects.objectBytesUsed, path), 1);
    // Signature and header are written on their own, then the body in pieces of 32752 and 9848.
    EXPECT_EQ(platform::test::FileWriteSizes(),
              (std::vector<UINT>{19, 45, 32752, static_cast<UINT>(body.size() - 32752)}));
    const Bytes file = ReadBytes(path);
    ASSERT_EQ(file.size(), 64 + body.size());
    EXPECT_EQ(Slice(file, 64), body);

    platform::test::ClearFileLog();
    HGLOBAL block = Load(path);
    ASSERT_TRUE(block);
    // Reading does not split at the header: the pieces are counted from the start of the file,
    // 32752 and then the remaining 9912 of 42664 bytes.
    EXPECT_EQ(platform::test::FileReadSizes(),
              (std::vector<UINT>{32752, static_cast<UINT>(file.size() - 32752)}));
    EXPECT_EQ(Records(block, static_cast<std::uint32_t>(body.size())), body);
    GlobalFree(block);
}

struct Malformed {
    std::string label;
    Bytes file;
    const char* message;  // with the file name x.qmd
    bool settingsTaken;   // the header was read before the body was refused
};

const char* const kNotInFormat = "The file x.qmd is not in a Quillmar format.";
const char* const kDamaged = "The file x.qmd is damaged and cannot be read.";
const char* const kTooLarge = "The file x.qmd is too large for a drawing.";

// The cases follow a file from front to back: signature, header, records, total size. Where the
// header itself is refused the settings must stay; where the fault lies in the body they have
// already been taken over.
std::vector<Malformed> MalformedFiles() {
    std::vector<Malformed> t;
    const Bytes every = Fixture("every_kind.qmd");
    const Bytes old = Fixture("v10_old_kinds.qmd");
    const Bytes format1 = Fixture("v10_format1.qmd");
    // Stops at 18, since 19 bytes are the whole signature. That length is the first case of the
    // next loop, a header with no bytes at all.
    for (std::size_t cut = 0; cut < 19; ++cut) {
        t.push_back(
            {"signature cut at " + std::to_string(cut), Slice(every, 0, cut), kNotInFormat, false});
    }
    for (std::size_t cut = 0; cut < 45; ++cut) {
        t.push_back({"current header cut at " + std::to_string(cut), Slice(every, 0, 19 + cut),
                     kNotInFormat, false});
    }
    for (std::size_t cut = 0; cut < 33; ++cut) {
        t.push_back({"format 2 header cut at " + std::to_string(cut), Slice(old, 0, 24 + cut),
                     kNotInFormat, false});
    }
    // These lengths would be enough for a format 2 header of 33 bytes, but format 1 needs 41
    // because it also holds the sheet size. They show that the length demanded depends on the
    // format byte.
    for (std::size_t cut = 33; cut < 41; ++cut) {
        t.push_back({"format 1 header cut at " + std::to_string(cut), Slice(format1, 0, 24 + cut),
                     kNotInFormat, false});
    }
    // 0 and 4 lie just outside the known formats 1 to 3, and 255 is the largest a byte can hold.
    // The format byte comes third in the header, after the two bytes of its length.
    for (const BYTE format : {BYTE{0}, BYTE{4}, BYTE{255}}) {
        Bytes f = every;
        f[19 + 2] = format;
        t.push_back({"format " + std::to_string(format), f, kNotInFormat, false});
    }
    {
        Bytes f = every;
        // The header length counts from the end of the signature, so size - 19 would end exactly
        // with the file. One more is the smallest length that does not fit.
        const std::size_t past = every.size() - 19 + 1;
        f[19] = static_cast<BYTE>(past & 0xFF);
        f[20] = static_cast<BYTE>(past >> 8);
        t.push_back({"headerLength one past the end", f, kNotInFormat, false});
    }
    for (const char* name : {"bad_signature.qmd", "bad_cut_signature.qmd", "bad_cut_header.qmd",
                             "bad_format.qmd", "bad_header_length.qmd"}) {
        t.push_back({name, Fixture(name), kNotInFormat, false});
    }
    for (const char* name :
         {"bad_zero_length.qmd", "bad_short_record.qmd", "bad_past_end.qmd", "bad_trailing.qmd",
          "bad_kind.qmd", "bad_old_record.qmd", "bad_old_inner_kind.qmd", "bad_bitmap_8bit.qmd",
          "bad_infinite_bounds.qmd"}) {
        t.push_back({name, Fixture(name), kDamaged, true});
    }
    const Bytes head = CurrentHead();
    const Bytes oldHead = OldHead();
    t.push_back({"body cut by one", Slice(every, 0, every.size() - 1), kDamaged, true});
    t.push_back({"old body cut by one", Slice(old, 0, old.size() - 1), kDamaged, true});
    // In memory a zero kind ends the chain. In a file the body ends where the file does, so zeros
    // after a sound record are damage and not an early end.
    t.push_back({"zero byte inside an old body", Cat(oldHead, Cat(Link(2, 35), Bytes(35, 0))),
                 kDamaged, true});
    t.push_back(
        {"current record of 70 in an old body", Cat(oldHead, Link(OB_LINE, 70)), kDamaged, true});
    // 35 is the smallest old record, a fixed part of 33 bytes and the trailing length, so 34 is
    // just too short although its two lengths agree.
    t.push_back({"old record of 34", Cat(oldHead, Link(2, 34)), kDamaged, true});
    // Old records are checked once converted, as the current ones are.
    Bytes oldNan = Link(5, 35);
    // The old rectangle is four floats starting at 17, and this is the third of them.
    rec::SetFloat(oldNan.data(), 17 + 8, std::numeric_limits<float>::quiet_NaN());
    t.push_back(
        {"old ellipse whose rectangle is not a number", Cat(oldHead, oldNan), kDamaged, true});
    Bytes oldPlanes = Link(12, 42 + 4);  // 16 by 1 pixels in 2 planes
    // 16 pixels of one bit in two planes take 4 bytes, just what the record has, so its length
    // agrees with its fields.
    rec::SetWord(oldPlanes.data(), 33, std::int16_t{16});
    rec::SetWord(oldPlanes.data(), 35, std::int16_t{1});
    oldPlanes[37] = 2;
    oldPlanes[38] = 1;
    t.push_back({"old bitmap of two planes", Cat(oldHead, oldPlanes), kDamaged, true});
    Bytes oldTrailing = Link(3, 35);
    // Bytes 33 and 34 are the trailing length of a 35-byte record. The leading length still says
    // 35, so the two disagree.
    oldTrailing[33] = 36;
    t.push_back({"old trailing length 36 for 35", Cat(oldHead, oldTrailing), kDamaged, true});
    // 65279 bytes of sound records: one more than the buffer holds with its
    // end byte.
    t.push_back({"body of 65279",
                 Cat(head, Cat(Repeat(Link(OB_LINE, 71), 917), Link(OB_TEXT, 121 + 51))), kTooLarge,
                 true});
    // In the file this body is just 917 * 35 + 136 = 32231 bytes. Converted, it is 917 * 71 + 172
    // = 65279, so the limit has to be checked against the converted size too.
    t.push_back({"old body converting to 65279",
                 Cat(oldHead, Cat(Repeat(Link(2, 35), 917), Link(1, 85 + 51))), kTooLarge, true});
    // Here the old records are above the limit before any conversion.
    t.push_back({"old body of 70000", Cat(oldHead, Repeat(Link(2, 35), 2000)), kTooLarge, true});
    return t;
}

// Each file is loaded over a drawing already held, and must leave its bytes and its length alone.
// The number of live blocks is compared as well, so a refusal that kept its block would show.
TEST_F(DrawingFile, MalformedFilesAreRefusedAndTheDrawingStays) {
    Hold(Slice(Fixture("every_kind.qmd"), 64));
    const Bytes held = Records(objects.hObjects, objects.objectBytesUsed);
    const std::uint32_t used = objects.objectBytesUsed;
    const std::size_t blocks = platform::test::LiveGlobalBlocks();

    for (const Malformed& m : MalformedFiles()) {
        SCOPED_TRACE(m.label);
        settings = Sentinel();
        harness::ClearMessageBoxes();
        EXPECT_FALSE(Load(Put("bad.qmd", m.file)));
        ExpectOneMessage(m.message);
        if (m.settingsTaken) {
            // The header was taken over, so the flag is no longer Sentinel's 7, while marginLeft
            // is not in the file and stays.
            EXPECT_NE(settings.showGrids, Sentinel().showGrids);
            EXPECT_EQ(settings.marginLeft, Sentinel().marginLeft);
        } else {
            ExpectSettings(settings, Sentinel());
        }
        EXPECT_EQ(objects.objectBytesUsed, used);
        EXPECT_EQ(Records(objects.hObjects, used), held);
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocks);
        // The reader of the tool and the fuzzer says the same.
        DrawingHeader header;
        Bytes records;
        // ReadDrawing gets the bytes directly and returns an error code. Turning the code into its
        // text lets it be compared with what the message box said.
        EXPECT_STREQ(FormatFileMessage(DrawingErrorMessage(ReadDrawing(
                                           m.file.data(), static_cast<std::uint32_t>(m.file.size()),
                                           150, &header, &records)),
                                       "x.qmd")
                         .c_str(),
                     m.message);
    }
}

// What the program does when a drawing is opened: the records that would
// overrun or overflow the renderer are refused before the drawing changes.
TEST_F(DrawingFile, OpeningRefusesRecordsTheRendererCannotDraw) {
    Hold(Slice(Fixture("every_kind.qmd"), 64));
    const Bytes held = Records(objects.hObjects, objects.objectBytesUsed);
    const std::uint32_t used = objects.objectBytesUsed;
    for (const char* fixture : {"bad_bitmap_8bit.qmd", "bad_infinite_bounds.qmd"}) {
        SCOPED_TRACE(fixture);
        const std::string name = Put(fixture, Fixture(fixture));
        harness::ClearMessageBoxes();
        EXPECT_FALSE(OpenDrawingFile(name));
        // OpenDrawingFile gets just the one name, so the message shows the full path and not x.qmd
        // as it does through Load.
        ExpectOneMessage("The file " + name + " is damaged and cannot be read.");
        EXPECT_EQ(objects.objectBytesUsed, used);
        EXPECT_EQ(Records(objects.hObjects, used), held);
    }
    // Extreme coordinates that are still numbers are the drawing's own.
    harness::ClearMessageBoxes();
    for (const char* fixture : {"huge_bounds.qmd", "huge_corner.qmd"}) {
        SCOPED_TRACE(fixture);
        HGLOBAL block = Load(Put(fixture, Fixture(fixture)));
        EXPECT_TRUE(block);
        GlobalFree(block);
    }
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// The oldest text heights in printer dots become eighths of a point in a
// signed word; what passes its range stays at the end of it.
TEST_F(DrawingFile, OldTextHeightsStayInTheWordsRange) {
    struct Case {
        std::int16_t dots;
        int dpi;
        std::int16_t size8;
    };
    // The size is dots * 576 / dpi, cut toward zero: at 150 dpi 8533 gives 32766.72 and so 32766,
    // while 8534 gives 32770.56 and stays at 32767. The negative pairs do the same at -32768.
    const Case cases[] = {
        {150, 150, 576},      {5000, 150, 19200},   {8533, 150, 32766},
        {8534, 150, 32767},   {32767, 150, 32767},  {32767, 96, 32767},
        {-8533, 150, -32766}, {-8534, 150, -32768}, {-32768, 150, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dots) + " dots at " + std::to_string(c.dpi));
        Bytes text = Link(1, 85 + 1);
        // The height lies 32 bytes into the tail, which starts at 33 in an old record. The record
        // is 86 bytes long and becomes 122.
        rec::SetWord(text.data(), 33 + 32, c.dots);
        const Bytes file = Cat(OldHead(), text);
        // The program's conversion...
        metrics.logPixelsY = static_cast<std::int16_t>(c.dpi);
        HGLOBAL block = Load(Put("old.qmd", file));
        ASSERT_TRUE(block);
        EXPECT_EQ(rec::GetWord(Records(block, 122).data(), rec::kPointSize8), c.size8);
        GlobalFree(block);
        // ...and the tool's.
        DrawingHeader header;
        Bytes records;
        // The tool's reader takes the resolution as an argument and does not depend on the global
        // metrics. ASSERT, because records is read right after.
        ASSERT_EQ(ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()), c.dpi, &header,
                              &records),
                  DrawingError::None);
        EXPECT_EQ(rec::GetWord(records.data(), rec::kPointSize8), c.size8);
    }
}

// Just inside the limit still loads: the refusals above are the limit's.
TEST_F(DrawingFile, BodiesAtTheLimitLoad) {
    // 917 * 71 + 171 = 65278, one byte less than the refused bodies. The old body reaches the same
    // size once converted, since its last record grows from 135 to 171.
    const Bytes current =
        Cat(CurrentHead(), Cat(Repeat(Link(OB_LINE, 71), 917), Link(OB_TEXT, 171)));
    const Bytes old = Cat(OldHead(), Cat(Repeat(Link(2, 35), 917), Link(1, 85 + 50)));
    for (const Bytes& file : {current, old}) {
        HGLOBAL block = Load(Put("limit.qmd", file));
        ASSERT_TRUE(block);
        EXPECT_EQ(CountObjectBytes(block), 65278u);
        GlobalFree(block);
    }
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST_F(DrawingFile, LoadFailuresBeforeTheHeaderChangeNothing) {
    const std::string good = Put("good.qmd", Fixture("every_kind.qmd"));
    fs::create_directory(Path("folder.qmd"));
    struct Case {
        std::string path;
        bool failAllocation;
        const char* message;
    };
    // On Linux a directory can be opened for reading, and only the read fails, yet it must be
    // reported like a missing file. The third case uses a sound file, so the failed allocation is
    // the sole cause.
    const Case cases[] = {
        {Path("missing.qmd"), false, "Cannot open the file x.qmd."},
        {Path("folder.qmd"), false, "Cannot open the file x.qmd."},
        {good, true, "Cannot allocate memory for x.qmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        settings = Sentinel();
        harness::ClearMessageBoxes();
        platform::test::FailNextAllocations(c.failAllocation ? 1 : 0);
        EXPECT_FALSE(Load(c.path));
        ExpectOneMessage(c.message);
        ExpectSettings(settings, Sentinel());
    }
}

// Memory that holds the file but not its conversion: the header's settings
// are in force, the drawing is not replaced.
TEST_F(DrawingFile, ConversionOutOfMemoryKeepsTheNewSettings) {
    const Bytes file = Fixture("v10_old_kinds.qmd");
    const std::string path = Put("old.qmd", file);
    const auto block = static_cast<DWORD>(file.size() + 10);
    // The file is 749 bytes, so block is 759 and about one and a half times that stays free, 1138
    // bytes. That holds the file, but not 1124 bytes of converted records beside it.
    HGLOBAL filler = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - block - block / 2);
    ASSERT_TRUE(filler);
    settings = Sentinel();
    // Counted after the filler was made, so the filler is in both numbers and may be freed after
    // the comparison.
    const std::size_t blocks = platform::test::LiveGlobalBlocks();

    EXPECT_FALSE(Load(path));
    ExpectOneMessage("Not enough memory to convert x.qmd to the current file format.");
    EXPECT_EQ(settings.showGrids, 1);
    EXPECT_EQ(settings.snapOn, 0);
    EXPECT_EQ(settings.gridX, 0.25f);
    EXPECT_EQ(settings.sheetCount, 1);
    EXPECT_EQ(settings.sheetWidth, 6.0f);      // format 2 keeps it
    EXPECT_EQ(settings.sheetWidthUnits, 900);  // and recomputes its units
    EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocks);
    GlobalFree(filler);
}

// ConvertOldRecords always consumes its block, also when its own block or
// a growth step cannot be had.
TEST_F(DrawingFile, ConvertOldRecordsReleasesBothBlocksWhenMemoryRunsOut) {
    const Bytes body = Cat(Link(2, 35), Bytes{0});
    for (const bool failGrowth : {false, true}) {
        SCOPED_TRACE(failGrowth);
        // Counted before in exists. As this test does not free in after the call, the numbers
        // agree at the end only if the conversion released it.
        const std::size_t blocks = platform::test::LiveGlobalBlocks();
        HGLOBAL in = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(body.size()));
        std::memcpy(GlobalLock(in), body.data(), body.size());
        GlobalUnlock(in);
        HGLOBAL filler;
        if (failGrowth) {
            // Taken after in was allocated, so 100 bytes are what the conversion has to work with.
            filler = GlobalAlloc(GMEM_MOVEABLE, GlobalCompact(0) - 100);
        } else {
            // Armed after in was allocated, so that the failure hits the conversion's first
            // request and not the test's own.
            platform::test::FailNextAllocations(1);
        }
        EXPECT_FALSE(ConvertOldRecords(in));
        GlobalFree(filler);
        EXPECT_EQ(platform::test::LiveGlobalBlocks(), blocks);
    }
}

// A failed save has to leave the old bytes under the old name and no half-written file beside it,
// wherever the writing stopped.
TEST_F(DrawingFile, FailedSaveLeavesTheOldFileAsItWas) {
    const Bytes old = Fixture("every_kind.qmd");
    const std::string path = Put("keep.qmd", old);
    // Ten lines are 710 bytes behind the 64 of signature and header, so a budget of 164 runs out
    // in the second record.
    Hold(Repeat(Link(OB_LINE, 71), 10));
    // Inside the signature, the header and the body; and a disk full at once.
    for (const long budget : {0L, 10L, 19L + 20, 64L + 100}) {
        SCOPED_TRACE(budget);
        harness::ClearMessageBoxes();
        platform::test::FailWritesAfter(budget);
        EXPECT_EQ(Save(objects.hObjects, objects.objectBytesUsed, path, "keep.qmd"), 0);
        platform::test::ResetFileFaults();
        ExpectOneMessage("Cannot write file keep.qmd to disk");
        EXPECT_EQ(ReadBytes(path), old);
        // One name in the directory means that no temporary file was left behind.
        EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"keep.qmd"});
    }
}

TEST_F(DrawingFile, SaveReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = Put("keep.qmd", Fixture("every_kind.qmd"));
    // A mode that differs from the usual 0644 of a new file, so that a replacement with default
    // permissions would show.
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const std::string link = Path("link.qmd");
    fs::create_symlink(path, link);
    // Through the link: the file is replaced, the link stays a link.
    ASSERT_EQ(Save(objects.hObjects, 0, link), 1);
    EXPECT_EQ(ReadBytes(path), Fixture("empty.qmd"));
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type, which stat returns in the same field.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryNames().size(), 2u);
}

// A directory that takes no new file, holding a drawing that may be
// written: the save writes the drawing itself, and a write that fails there
// is reported as any other and leaves the old bytes.
TEST_F(DrawingFile, SaveIntoALockedDirectoryWritesTheFileInPlace) {
    const Bytes old = Fixture("every_kind.qmd");
    const std::string path = Put("keep.qmd", old);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    Hold(Repeat(Link(OB_LINE, 71), 10));
    // The settings are still the defaults from SetUp, so the header to expect is that of
    // empty.qmd.
    const Bytes saved = Cat(Slice(Fixture("empty.qmd"), 0, 64), Repeat(Link(OB_LINE, 71), 10));
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    {
        // Mode bits do not hold back the superuser, so without this a run as root would create
        // files in the locked directory and the case would not be tested.
        filetest::WithoutFilePrivileges plain;
        ASSERT_TRUE(plain.ok());
        for (const long budget : {10L, 64L + 100}) {
            SCOPED_TRACE(budget);
            harness::ClearMessageBoxes();
            platform::test::FailWritesAfter(budget);
            EXPECT_EQ(Save(objects.hObjects, objects.objectBytesUsed, path, "keep.qmd"), 0);
            platform::test::ResetFileFaults();
            ExpectOneMessage("Cannot write file keep.qmd to disk");
            EXPECT_EQ(ReadBytes(path), old);
        }
        harness::ClearMessageBoxes();
        EXPECT_EQ(Save(objects.hObjects, objects.objectBytesUsed, path, "keep.qmd"), 1);
        EXPECT_TRUE(harness::MessageBoxes().empty());
    }
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(path), saved);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"keep.qmd"});
}

// Three reasons for one message: the parent directory is missing, the name is a directory, or the
// directory takes no new file.
TEST_F(DrawingFile, UncreatableFileIsReported) {
    fs::create_directory(Path("folder.qmd"));
    fs::create_directory(Path("locked"));
    // Read and execute stay, so that the emptiness check below and the clean-up can still list the
    // directory.
    fs::permissions(Path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser writes into a locked directory all the same.
    const bool root = geteuid() == 0;
    for (const std::string& path :
         {Path("missing/x.qmd"), Path("folder.qmd"), Path("locked/x.qmd")}) {
        if (root && path == Path("locked/x.qmd")) {
            continue;
        }
        SCOPED_TRACE(path);
        harness::ClearMessageBoxes();
        EXPECT_EQ(Save(objects.hObjects, 0, path, "x.qmd"), 0);
        ExpectOneMessage("Cannot create file x.qmd");
    }
    // The failed saves must not have replaced the folder with a file or left anything in the
    // locked directory.
    EXPECT_TRUE(fs::is_directory(Path("folder.qmd")));
    EXPECT_TRUE(fs::is_empty(Path("locked")));
}

TEST_F(DrawingFile, SaveResolvesTheNameWhenThereIsNoPath) {
    const fs::path before = fs::current_path();
    // The working directory belongs to the whole process, and TearDown deletes this one. It is set
    // back before the results are checked, and the save is checked with EXPECT so that a failure
    // does not skip that step.
    fs::current_path(dir_);
    OFSTRUCT of;
    EXPECT_EQ(SaveDrawing(HINSTANCE(), app.hwndMain, objects.hObjects, 0, &of, "named.qmd"), 1);
    fs::current_path(before);
    // The empty path was filled in with the full name, so the caller learns where the file went.
    EXPECT_EQ(of.path, Path("named.qmd"));
    EXPECT_EQ(ReadBytes(Path("named.qmd")), Fixture("empty.qmd"));
}

// The wait cursor and the status window's capture last only as long as the
// operation, whether it succeeds or not.
TEST_F(DrawingFile, CursorAndCaptureComeBack) {
    const HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    const std::string good = Put("good.qmd", Fixture("empty.qmd"));
    // Runs once with no capture and once with the frame holding it, because the previous holder
    // has to be put back and not merely the capture released.
    for (const HWND before : {HWND(), app.hwndMain}) {
        SetCursor(arrow);
        if (before) {
            SetCapture(before);
        } else {
            ReleaseCapture();
        }
        HGLOBAL block = Load(good);
        EXPECT_TRUE(block);
        GlobalFree(block);
        EXPECT_FALSE(Load(Path("missing.qmd")));
        EXPECT_EQ(Save(objects.hObjects, 0, Path("out.qmd")), 1);
        EXPECT_EQ(GetCursor(), arrow);
        EXPECT_EQ(GetCapture(), before);
    }
}

// The byte reader behind the tool and the fuzzer gives what LoadDrawing
// gives, for every fixture.
TEST_F(DrawingFile, ByteReaderAgreesWithLoadDrawing) {
    // Takes whatever lies in the directory, good and bad files alike, so a new fixture is covered
    // without a change here.
    for (const auto& entry : fs::directory_iterator(std::string(QUILLMAR_TEST_DATA) + "/qmd")) {
        SCOPED_TRACE(entry.path().filename().string());
        const Bytes file = ReadBytes(entry.path().string());
        DrawingHeader header;
        Bytes records;
        // Uses the same resolution as LoadDrawing, as otherwise old text heights would convert to
        // different sizes and the records would not match.
        const DrawingError error = ReadDrawing(file.data(), static_cast<std::uint32_t>(file.size()),
                                               metrics.logPixelsY, &header, &records);
        harness::ClearMessageBoxes();
        HGLOBAL block = Load(entry.path().string());
        if (error == DrawingError::None) {
            ASSERT_TRUE(block);
            EXPECT_EQ(Records(block, static_cast<std::uint32_t>(records.size())), records);
            GlobalFree(block);
        } else {
            EXPECT_FALSE(block);
            // The file is loaded by its real path but under the default name, so the expected text
            // is built with x.qmd.
            ExpectOneMessage(FormatFileMessage(DrawingErrorMessage(error), "x.qmd"));
        }
    }
}

}  // namespace
