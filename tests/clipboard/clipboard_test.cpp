// The clipboard in the running program: Copy and Cut keep the selection and
// announce three formats, rendered only when some program reads them; Paste
// takes our records or a picture back; Clear Clipboard, the program's end
// and another program taking the clipboard over.
#include "clipboard/clipboard.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dialogs/value_dialog.h"
#include "files/document_name.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_clipboard.h"
#include "platform/harness/harness_menu.h"
#include "platform/harness/harness_system.h"
#include "platform/system/clipboard.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "resources/resources.h"
#include "shell/init.h"
#include "state/app.h"
#include "tests/panels/object_records.h"
#include "view/handles.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

namespace {

using Bytes = std::vector<BYTE>;

// The type under which another program sees the private format; start-up is checked to map the
// registered format to it, and the tests both read and offer records through it.
constexpr const char* kPrivateType = "application/x-quillmar-v2";
constexpr const char* kErrorCaption = "Quillmar - ERROR";
constexpr const char* kTooLarge = "Bitmap too large\nUnable to Add.";
constexpr const char* kUnableToPaste = "Unable to PASTE.";
constexpr const char* kNoRoom = "Running low on Memory,\nUnable to Paste.";
constexpr const char* kDamaged = "Clipboard data is damaged,\nUnable to Paste.";

// A default printer of the given resolution, so that one device unit is
// one printer dot.
class Printer : public PrinterSource {
  public:
    // Describes a page of 8.5 by 11 inches with 8 by 10 printable. Multiplying by 17 before
    // halving keeps the width in whole numbers: at 150 dpi it is 17 * 150 / 2 = 1275 dots.
    bool Read(PrinterInfo* info) override {
        info->logPixelsX = info->logPixelsY = dpi;
        info->physPageWidth = 17 * dpi / 2;
        info->physPageHeight = 11 * dpi;
        info->printableWidth = 8 * dpi;
        info->printableHeight = 10 * dpi;
        return true;
    }
    // The tests that state positions in units without calling UsePrinterDpi count on this value:
    // one inch is 150 units.
    int dpi = 150;
};

// Copies the bytes out, so the result stays usable after the block is unlocked on return. A block
// that cannot be locked gives an empty vector, the same as one of size zero.
Bytes Contents(HGLOBAL h) {
    LockedBlock block(h);
    return block.data() == nullptr ? Bytes() : Bytes(block.data(), block.data() + block.size());
}

// A picture as another program offers it: a PNG of a colour bitmap whose
// left half is black and right half white.
Bytes HalfBlackPng(int width, int height) {
    const HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    const HDC dc = CreateCompatibleDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, width, height, WHITENESS);
    PatBlt(dc, 0, 0, width / 2, height, BLACKNESS);
    // The bitmap has to leave the device context before it is encoded and deleted, since GDI does
    // not delete a bitmap that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    Bytes png;
    EXPECT_TRUE(EncodeBitmapAsPng(bitmap, &png));
    DeleteObject(bitmap);
    return png;
}

// A PNG whose header claims width by height but whose data holds a 2 by 2
// picture: only a reader that decodes it finds out.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    Bytes png = HalfBlackPng(2, 2);
    auto put32 = [&png](std::size_t at, std::uint32_t v) {
        // PNG stores numbers with the high byte first, so the shifts run 24, 16, 8, 0: 30000 is
        // written as 00 00 75 30.
        for (int i = 0; i < 4; ++i) {
            png[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(v >> (24 - 8 * i));
        }
    };
    // Signature (8), IHDR length (4) and type (4), then width and height.
    put32(16, width);
    put32(20, height);
    // The chunk's checksum covers its type and 13 data bytes, 17 bytes from offset 12, and is
    // stored right after them at 29. Left stale, it would let a reader refuse the picture for a
    // bad checksum instead of for its size.
    put32(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

// The pixels of a PNG another program read off the clipboard.
harness::Image DecodePng(const Bytes& png) {
    // A writable array, because mkstemp puts the real name over the X characters. It also creates
    // the file, so the descriptor is closed at once and the stream below opens it by name.
    char path[] = "/tmp/qmd_clip_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    {
        // The inner scope closes the stream, which flushes it; without that ReadPng could meet a
        // file that is not fully written.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    harness::Image image;
    EXPECT_TRUE(harness::ReadPng(path, &image));
    unlink(path);
    return image;
}

// A rectangle on sheet 1 with the black brush, frame and bounds as given
// (inches).
Bytes BlackBox(rec::FRect frame, bool selected = true) {
    Bytes r = panels_test::Record(OB_RECTANGLE, frame);
    rec::SetWord(r.data(), rec::kBrush, std::uint16_t{BLACK_BRUSH});
    rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
    return r;
}

// At 254 units per inch, bounds half a unit inside (254, 254) to
// (703, 553): the box DrawObject culls by is (254, 254) to (704, 554).
Bytes Box450By300() {
    // The half units keep the edges well away from whole units, so rounding in the division here
    // and the multiplication back cannot push an edge into the next unit. The culling box is then
    // 704 - 254 = 450 by 554 - 254 = 300.
    const float u = 254.0f;
    return BlackBox({254.5f / u, 254.5f / u, 703.5f / u, 553.5f / u});
}

// The whole program started in test mode, the welcome window closed; the
// loop is the harness's, so the program keeps running between the steps of
// a test.
class ClipboardTest : public ::testing::Test {
  protected:
    // Brings the program up from fresh globals. The printer source is set before InitInstance so
    // that start-up can already read the test's resolution, and the loop is run until idle after
    // each step that leaves messages behind.
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
        SetPrinterSource(&printer_);
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView && app.hwndStatus && app.hwndObjects);
        harness::Key('A');  // closes the welcome window
        harness::RunUntilIdle();
        // Boxes shown during start-up must not count, because the tests compare the whole list of
        // texts.
        harness::ClearMessageBoxes();
        // Exact snap steps: 0.125 inch is 18.75 units, so a step is 18.
        settings.snapX = settings.snapY = 0.125f;
    }

    void TearDown() override {
        // Goes first, so that an allocation failure a test armed but did not use up cannot hit the
        // shutdown or the next test.
        platform::test::ResetMemoryFaults();
        harness::Stop();
        Shutdown();
        // The source points at a member of this fixture, which is destroyed after the test, so the
        // program must let go of it here.
        SetPrinterSource(nullptr);
        ResetProgramState();
    }

    // The program keeps its state in globals that outlive a test, so each is assigned a fresh
    // value. A new global of that kind needs a line here, or one test's leftovers reach the next.
    static void ResetProgramState() {
        app = AppWindows{};
        view = ViewTransform{};
        objects = ObjectBufferState{};
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        modes = ViewModes{};
        selection = SelectionSummary{};
        undo = UndoState{};
        pending = PendingChanges{};
        tracking = TrackingState{};
        pointer = PointerState{};
        gridDots = GridDotJob{};
        valueDialog = ValueDialogState{};
        clipboard = ClipboardState{};
        currentFileName.clear();
    }

    // Another printer resolution, taken over as a change of printer is.
    void UsePrinterDpi(int dpi) {
        printer_.dpi = dpi;
        SendMessage(app.hwndMain, WM_DEVMODECHANGE, 0, 0);
        harness::RunUntilIdle();
        // Confirms that the program took the new resolution, on which the expected sizes rest. A
        // failed ASSERT leaves just this helper; the calling test carries on.
        ASSERT_EQ(metrics.xScale, static_cast<float>(dpi));
    }

    // Posts the command, so it passes through the message loop as a menu choice does, and returns
    // when the loop is idle. Checks that follow see the finished result.
    static void Command(UINT command) {
        PostMessage(app.hwndMain, WM_COMMAND, command, 0);
        harness::RunUntilIdle();
    }

    // Appends the record as it is and returns where it starts, which is the number of bytes used
    // beforehand. The summary is refreshed by hand because the record goes straight into the
    // buffer and not through a command.
    static std::uint32_t Add(const Bytes& r) {
        const std::uint32_t offset = objects.objectBytesUsed;
        EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        UpdateSelectionSummary();
        return offset;
    }

    // The records and nothing after them.
    static Bytes Records() {
        LockedBlock block(objects.hObjects);
        return Bytes(block.data(), block.data() + objects.objectBytesUsed);
    }
    static Bytes RecordAt(std::uint32_t offset) {
        const Bytes all = Records();
        // Makes sure that the fixed part of a record lies inside the buffer before its length is
        // read. This function returns a value, so it cannot use ASSERT; it records the failure and
        // hands back a zeroed record whose fixed fields can still be read.
        if (offset + rec::kMinLength > all.size()) {
            ADD_FAILURE() << "no record at " << offset;
            return Bytes(rec::kMinLength, 0);
        }
        const std::uint16_t length = rec::Length(all.data() + offset);
        return Bytes(all.begin() + offset, all.begin() + offset + length);
    }

    static Bytes ClipData() { return Contents(objects.hClipboardData); }

    // Scrolls the view by its scroll bars' thumbs.
    static void ScrollTo(int x, int y) {
        // The scroll code travels in WPARAM and the position in the low word of LPARAM, so a
        // position has to fit in 16 bits.
        SendMessage(app.hwndView, WM_HSCROLL, SB_THUMBPOSITION, MAKELPARAM(x, 0));
        SendMessage(app.hwndView, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(y, 0));
        harness::RunUntilIdle();
    }

    static std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& box : harness::MessageBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // The item as the Edit menu shows it when it opens.
    static harness::QtMenuItem EditItem(UINT id) {
        // Opening the popup first lets the program set the items' text and enabled state; the
        // items are read after that. An id that is not found fails the test and yields an empty
        // item.
        harness::OpenMenuPopup(app.hwndMain, 1);
        for (const harness::QtMenuItem& item : harness::QtMenuItems(app.hwndMain, 1)) {
            if (item.id == id) {
                return item;
            }
        }
        ADD_FAILURE() << "no item " << id << " in the Edit menu";
        return {};
    }

    // Has to live as long as the program may read it, hence a member and not a local of SetUp.
    Printer printer_;
};

bool Black(std::uint32_t pixel) {
    // Drops the top byte, so opaque black, 0xFF000000, counts as black too.
    return (pixel & 0xFFFFFFu) == 0;
}

TEST_F(ClipboardTest, StartUpRegistersOurFormatAndHoldsNothing) {
    // Registering the same name again returns the same number, so the test can ask for it without
    // knowing it.
    EXPECT_EQ(app.privateClipboardFormat, RegisterClipboardFormat("Quillmar V2"));
    EXPECT_STREQ(ClipboardFormatMimeType(app.privateClipboardFormat), kPrivateType);
    EXPECT_EQ(clipboard.clipDataSize, 0u);
    const Bytes data = ClipData();
    // Three bytes starting with the end byte are the state of holding nothing. It can be told from
    // a Copy of an empty selection, which leaves two, and it comes back after Clear Clipboard and
    // after a take-over.
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0], 0);
}

TEST_F(ClipboardTest, CopyWithNothingSelectedHoldsNoRecordsYetAnnouncesTheFormats) {
    Add(BlackBox({1.0f, 1.0f, 2.0f, 2.0f}, false));
    const Bytes before = Records();

    Command(202);
    EXPECT_EQ(clipboard.clipDataSize, 0u);
    // Copy leaves the records followed by two zero bytes, the end byte and a spare, so no records
    // makes two bytes.
    EXPECT_EQ(ClipData(), Bytes(2, 0));
    for (UINT format : {app.privateClipboardFormat, CF_BITMAP, CF_METAFILEPICT}) {
        EXPECT_TRUE(IsClipboardFormatAvailable(format)) << format;
        // The formats are announced without data. A count above zero here would mean that Copy
        // itself, or the availability check, had caused the rendering.
        EXPECT_EQ(harness::RenderRequests(format), 0) << "rendered before anyone asked";
    }

    Command(203);
    EXPECT_EQ(Records(), before);
    EXPECT_TRUE(Texts().empty());
    // Paste asks for the private format once and accepts its empty list of records. It must not
    // turn to the bitmap, which would put a picture of nothing into the drawing.
    EXPECT_EQ(harness::RenderRequests(app.privateClipboardFormat), 1);
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 0);
    EXPECT_EQ(selection.selectedCount, 0);

    // Another program may still read the pictures of nothing.
    EXPECT_FALSE(harness::ReadClipboard("image/png").empty());
    // The bytes do not matter here; the read is made for the render request counted below.
    harness::ReadClipboard("image/svg+xml");
    EXPECT_EQ(harness::RenderRequests(CF_METAFILEPICT), 1);
}

TEST_F(ClipboardTest, ACopyThatCannotGrowItsBlockOffersWhatWasCopiedBefore) {
    const Bytes first = BlackBox({1.0f, 1.0f, 2.0f, 2.0f});
    Add(first);
    Command(202);
    const Bytes held = ClipData();
    SendMessage(app.hwndMain, WM_COMMAND, 206, 0);  // none selected
    // Longer than the first record, so the block that holds the earlier copy is too small and Copy
    // has to allocate.
    Add(panels_test::Record(OB_TEXT, {1.0f, 3.0f, 2.0f, 3.5f}, "longer than a box"));
    {
        // Selects the second record alone by writing its word in place. The scope releases the
        // lock before Copy works on the same buffer.
        LockedBlock block(objects.hObjects);
        rec::SetWord(block.data() + first.size(), rec::kSelected, std::uint16_t{1});
    }

    // Armed right before the command, so that the failure falls on the growth of the clipboard
    // block and not on the set-up above.
    platform::test::FailNextAllocations(1);
    Command(202);
    // The old block and its size must stay together: a new size with old bytes would describe
    // records that are not there. The failure is silent, and the earlier copy is still what other
    // programs read.
    EXPECT_EQ(ClipData(), held);
    EXPECT_EQ(clipboard.clipDataSize, first.size());
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), held);
}

TEST_F(ClipboardTest, PastedCopiesLandSelectedOnTheSheetOnViewAtTheViewsCornerInWholeSnapSteps) {
    // The group's corner is at (150, 150); a snap step is 18 units.
    struct Case {
        const char* what;
        int scrollX, scrollY;
        int moveX, moveY;  // whole steps toward the view's corner, rounded toward zero
    };
    // The offset is the view's corner less the group's, cut to whole steps. From 150 to 186 is 36,
    // two steps; to 204 is 54, three. From 150 to 173 is 23, one step of 18. From 150 back to 100
    // is -50, cut to -36, and to 120 is -30, cut to -18.
    const Case cases[] = {
        {"two and three whole steps", 186, 204, 36, 54},
        {"1.3 steps move one step", 173, 173, 18, 18},
        {"a corner past the view's moves back, rounded toward it", 100, 120, -36, -18},
    };
    settings.sheetCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyObjectBuffer();
        Command(1023);  // First Sheet
        // The case before left the selection on sheet 2, and emptying the buffer is not relied on
        // to change that.
        selection.selectionSheet = 1;
        // The line is added first, but the group's top-left corner comes from the box at (1, 1).
        // An offset measured from the first record alone would therefore show up as a wrong
        // position.
        const Bytes line = panels_test::Record(OB_LINE, {1.5f, 1.25f, 2.0f, 2.0f});
        const Bytes box = BlackBox({1.0f, 1.0f, 1.5f, 1.25f});
        Bytes marked = line;
        rec::SetWord(marked.data(), rec::kSelected, std::uint16_t{1});
        Add(marked);
        Add(box);
        Command(202);
        Command(1020);  // the copies go to sheet 2
        ASSERT_EQ(current.currentSheet, 2);
        ScrollTo(c.scrollX, c.scrollY);
        ASSERT_EQ(view.scrollX, c.scrollX);
        ASSERT_EQ(view.scrollY, c.scrollY);

        Command(203);
        EXPECT_TRUE(Texts().empty());
        // The originals stay, no longer selected.
        const std::uint32_t pasted = static_cast<std::uint32_t>(line.size() + box.size());
        // The copies are appended behind the originals, which keep their offsets, so the used size
        // doubles exactly.
        ASSERT_EQ(objects.objectBytesUsed, 2 * pasted);
        Bytes first = RecordAt(0);
        EXPECT_EQ(rec::GetUWord(first.data(), rec::kSelected), 0);
        EXPECT_EQ(rec::GetRect(first.data(), rec::kFrame), rec::GetRect(line.data(), rec::kFrame));
        EXPECT_EQ(rec::GetWord(first.data(), rec::kSheet), 1);

        const float dx = static_cast<float>(c.moveX) / metrics.xScale;
        const float dy = static_cast<float>(c.moveY) / metrics.yScale;
        std::uint32_t offset = pasted;
        for (const Bytes* original : {&line, &box}) {
            const Bytes copy = RecordAt(offset);
            ASSERT_EQ(copy.size(), original->size());
            EXPECT_EQ(rec::GetUWord(copy.data(), rec::kSelected), 1);
            EXPECT_EQ(rec::GetWord(copy.data(), rec::kSheet), 2);
            // Bounds and frame must move together, or drawing and hit areas would part. The floats
            // are compared exactly, so the program has to divide whole units by the scale as done
            // here: 36 / 150 = 0.24 inch.
            for (std::uint32_t field : {rec::kBounds, rec::kFrame}) {
                const rec::FRect was = rec::GetRect(original->data(), field);
                EXPECT_EQ(rec::GetRect(copy.data(), field),
                          (rec::FRect{was.x1 + dx, was.y1 + dy, was.x2 + dx, was.y2 + dy}));
            }
            offset += static_cast<std::uint32_t>(copy.size());
        }
        EXPECT_EQ(selection.selectedCount, 2);
        EXPECT_EQ(selection.selectionSheet, 2);
        EXPECT_EQ(objects.documentDirty, 1);
    }
}

TEST_F(ClipboardTest, ASnapSpacingBelowOneUnitKeepsTheWholeOffsetOnThatAxis) {
    // The group's corner at (150, 150), the view's at (173, 173): 23 units
    // each way, one step of 18 where the spacing makes a step.
    struct Case {
        float snapX, snapY;
        int moveX, moveY;
    };
    // A spacing of 0.001 inch is 0.15 units, which is zero as a whole number. No step can be
    // divided by it, so that axis moves the full 23 units while the other still moves 18.
    const Case cases[] = {
        {0.001f, 0.125f, 23, 18},
        {0.125f, 0.001f, 18, 23},
        {0.0f, 0.0f, 23, 23},
        // A negative spacing steps as the division goes: 23 / -18 * -18.
        {-0.125f, 0.125f, 18, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "snap " << c.snapX << " by " << c.snapY);
        EmptyObjectBuffer();
        const Bytes box = BlackBox({1.0f, 1.0f, 1.5f, 1.25f});
        Add(box);
        Command(202);
        ScrollTo(173, 173);
        // Set after Copy and scrolling, so the spacing under test is in force for the Paste.
        settings.snapX = c.snapX;
        settings.snapY = c.snapY;

        Command(203);
        const Bytes copy = RecordAt(static_cast<std::uint32_t>(box.size()));
        const rec::FRect frame = rec::GetRect(copy.data(), rec::kFrame);
        EXPECT_EQ(frame.x1, 1.0f + static_cast<float>(c.moveX) / metrics.xScale);
        EXPECT_EQ(frame.y1, 1.0f + static_cast<float>(c.moveY) / metrics.yScale);
    }
}

TEST_F(ClipboardTest, PicturesArePastedUpToTheLimitOfTheirMonochromeBits) {
    struct Case {
        const char* what;
        Bytes png;
        bool accepted;
        int width, height;
    };
    // The size that counts is that of the one-bit picture, its rows padded to 16 bits, and not
    // that of the PNG. The 40000 pixel row takes 5000 bytes, far below the limit, so it must be
    // refused for its width.
    const Case cases[] = {
        // 80 bytes a row: 38400 bytes.
        {"640 by 480", HalfBlackPng(640, 480), false, 640, 480},
        // 64 bytes a row: exactly 32768 bytes.
        {"512 by 512", HalfBlackPng(512, 512), true, 512, 512},
        // Refused by its header; decoding it would take gigabytes.
        {"30000 by 30000", PngHeaderOnly(30000, 30000), false, 30000, 30000},
        // Few bytes, but wider than a record's extents can say.
        {"40000 by 1", HalfBlackPng(40000, 1), false, 40000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyObjectBuffer();
        harness::ClearMessageBoxes();
        harness::PutForeignClipboard("image/png", c.png);
        harness::RunUntilIdle();

        Command(203);
        if (!c.accepted) {
            // An ASSERT, because the next lines index the first box and would read past an empty
            // list.
            ASSERT_EQ(Texts(), std::vector<std::string>{kTooLarge});
            EXPECT_EQ(harness::MessageBoxes()[0].caption, kErrorCaption);
            EXPECT_EQ(harness::MessageBoxes()[0].type, static_cast<unsigned>(MB_OK));
            EXPECT_EQ(objects.objectBytesUsed, 0u);
            continue;
        }
        EXPECT_TRUE(Texts().empty());
        const Bytes r = RecordAt(0);
        // Rounds the row up to whole 16-bit words: (512 + 15) / 16 = 32 words, 64 bytes, times 512
        // rows is 32768. That size is accepted, so the limit is inclusive.
        const std::uint32_t bits = (c.width + 15) / 16 * 2 * c.height;
        // The bits are surrounded by 78 bytes, of which the last two repeat the record's length.
        EXPECT_EQ(r.size(), 78 + bits);
        EXPECT_EQ(rec::GetUWord(r.data(), rec::kBmWidth), c.width);
        EXPECT_EQ(rec::GetUWord(r.data(), rec::kBmHeight), c.height);
    }
}

TEST_F(ClipboardTest, APictureBecomesASelectedMonochromeBitmapObjectAtTheViewsCorner) {
    UsePrinterDpi(300);
    ScrollTo(120, 240);
    // The corner is read back instead of assumed, and must lie away from the origin; at (0, 0) a
    // picture that ignored the scroll position would pass.
    const int x = view.scrollX;
    const int y = view.scrollY;
    ASSERT_GT(x, 1);
    ASSERT_GT(y, 1);
    Add(BlackBox({0.5f, 0.5f, 1.0f, 1.0f}));
    ASSERT_EQ(selection.selectedCount, 1);
    // The new object has to take over the current drawing attributes, so these are set here and
    // looked up in the record below.
    current.curBrush = 2;
    current.curPenStyle = 3;
    current.curPenWidth = 1;
    current.curBkMode = 2;
    current.curRop2 = 7;
    settings.sheetCount = 3;
    Command(1020);
    ASSERT_EQ(current.currentSheet, 2);
    // Cleared after the set-up, so that the dirty mark checked at the end can come from the Paste.
    objects.documentDirty = 0;
    harness::PutForeignClipboard("image/png", HalfBlackPng(300, 150));
    harness::RunUntilIdle();

    Command(203);
    EXPECT_TRUE(Texts().empty());
    const std::uint32_t at = rec::kPlainLength;
    // That is (300 + 15) / 16 = 19 words, or 38 bytes, where 300 bits alone would need 37.5. With
    // 150 rows the bits take 5700 bytes and the record 5778.
    const std::uint32_t rowBytes = 38;  // 300 pixels padded to 16 bits
    const std::uint32_t s = rowBytes * 150;
    ASSERT_EQ(objects.objectBytesUsed, at + 78 + s);
    EXPECT_EQ(CheckRecordChain(Records().data(), objects.objectBytesUsed), ChainFault::None);
    const Bytes r = RecordAt(at);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kKind), OB_BITMAP);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kSelected), 1);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kHeld), 0);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kBrush), 2);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kPenStyle), 3);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kPenWidth), 1);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kBkMode), 2);
    EXPECT_EQ(rec::GetUWord(r.data(), rec::kRop2), 7);
    EXPECT_EQ(rec::GetWord(r.data(), rec::kAngle), 0);
    EXPECT_EQ(rec::GetWord(r.data(), rec::kSheet), 2);
    EXPECT_EQ(rec::GetFloat(r.data(), rec::kReserved33), 1.0f);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kBmPlanes), 1);
    EXPECT_EQ(rec::GetByte(r.data(), rec::kBmBitsPixel), 1);
    // The trailing length sits right behind the bits and must agree with the record's full size:
    // 5778, stored at offset 5776.
    EXPECT_EQ(rec::GetUWord(r.data(), 76 + s), 78 + s);

    // One inch by half an inch at the view's top-left unit.
    const rec::FRect place{x / 300.0f, y / 300.0f, (x + 300) / 300.0f, (y + 150) / 300.0f};
    EXPECT_EQ(rec::GetRect(r.data(), rec::kFrame), place);
    EXPECT_EQ(rec::GetRect(r.data(), rec::kBounds), place);
    EXPECT_FLOAT_EQ(place.x2 - place.x1, 1.0f);
    EXPECT_FLOAT_EQ(place.y2 - place.y1, 0.5f);

    // 0 black, 1 white, the left half black.
    auto white = [&](int px, int py) {
        // Finds the byte by row and column. The leftmost pixel is in the top bit, so pixel 149 is
        // bit 2 of byte 18 and pixel 150 is bit 1 of the same byte. The change from black to white
        // falls inside a byte, which shows up a reversed bit order.
        const BYTE b = r[rec::kBits + static_cast<std::uint32_t>(py) * rowBytes +
                         static_cast<std::uint32_t>(px) / 8];
        return ((b >> (7 - px % 8)) & 1) != 0;
    };
    // The middle and last rows would shift if the rows were packed at another width than 38 bytes.
    for (int py : {0, 75, 149}) {
        EXPECT_FALSE(white(0, py));
        EXPECT_FALSE(white(149, py));
        EXPECT_TRUE(white(150, py));
        EXPECT_TRUE(white(299, py));
    }

    // The picture alone is selected, on the sheet on view.
    EXPECT_EQ(rec::GetUWord(RecordAt(0).data(), rec::kSelected), 0);
    EXPECT_EQ(selection.selectedCount, 1);
    EXPECT_EQ(selection.selectionSheet, 2);
    EXPECT_EQ(objects.documentDirty, 1);
}

TEST_F(ClipboardTest, TheBitmapIsTheUnionOfBoundsDrawnWithoutMarksAndMadeOnlyWhenRead) {
    UsePrinterDpi(254);
    Add(Box450By300());
    Command(202);
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 0);

    // This read is what makes the program draw the bitmap, hence the count goes from zero to one.
    const harness::Image image = DecodePng(harness::ReadClipboard("image/png"));
    EXPECT_EQ(harness::RenderRequests(CF_BITMAP), 1);
    ASSERT_EQ(image.width, 450);
    ASSERT_EQ(image.height, 300);
    // The rectangle leaves out its right and bottom edge; the mark at its
    // far corner would reach (449, 299).
    long wrong = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 450; ++x) {
            // Adds one for each pixel whose colour differs from the expected one. A single total
            // is checked instead of 135000 separate expectations, which would flood the report on
            // a failure.
            wrong += Black(image.at(x, y)) != (x < 449 && y < 299);
        }
    }
    EXPECT_EQ(wrong, 0);

    // Called directly to see the bitmap's own format, which the PNG does not show. The handle does
    // not go to the clipboard here, so the test deletes it.
    const HBITMAP bitmap = RenderClipboardBitmap(objects.hClipboardData);
    BITMAP bm;
    ASSERT_NE(GetObject(bitmap, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, 450);
    EXPECT_EQ(bm.bmHeight, 300);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(bitmap);
}

TEST_F(ClipboardTest, ThePicturesExtentsAreItsSizeInHundredthsOfAMillimetre) {
    UsePrinterDpi(254);
    Add(Box450By300());
    Command(202);
    ASSERT_TRUE(OpenClipboard(app.hwndMain));
    const HGLOBAL block = GetClipboardData(CF_METAFILEPICT);
    ASSERT_TRUE(block);
    // The handle belongs to the clipboard, so its bytes are copied while the clipboard is open and
    // the test does not free it.
    const Bytes bytes = Contents(block);
    CloseClipboard();
    ASSERT_EQ(bytes.size(), sizeof(METAFILEPICT));
    METAFILEPICT picture;
    // Copied into a real structure, since a byte vector is not a METAFILEPICT that could be read
    // through a cast.
    std::memcpy(&picture, bytes.data(), sizeof picture);
    EXPECT_EQ(picture.mm, MM_ANISOTROPIC);
    // At 254 units per inch a unit is a tenth of a millimetre, ten hundredths, so 450 units give
    // 4500 and 300 give 3000.
    EXPECT_EQ(picture.xExt, 4500);
    EXPECT_EQ(picture.yExt, 3000);
    EXPECT_TRUE(picture.hMF);
    EXPECT_EQ(harness::RenderRequests(CF_METAFILEPICT), 1);
    EXPECT_FALSE(harness::ReadClipboard("image/svg+xml").empty());
}

TEST_F(ClipboardTest, RenderAllRendersTheThreeFormatsOnlyWhileSomethingIsHeld) {
    Add(BlackBox({1.0f, 1.0f, 2.0f, 1.5f}));
    Command(202);
    // Sent directly to the window, as the system does before an owner goes away; the handler has
    // to put the data of the three formats on the clipboard.
    SendMessage(app.hwndMain, WM_RENDERALLFORMATS, 0, 0);
    harness::RunUntilIdle();
    // Rendered already: reading asks nothing more of the program.
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), ClipData());
    EXPECT_FALSE(harness::ReadClipboard("image/png").empty());
    EXPECT_FALSE(harness::ReadClipboard("image/svg+xml").empty());
    for (UINT format : {app.privateClipboardFormat, CF_BITMAP, CF_METAFILEPICT}) {
        // The reads above found finished data, so no format had to be requested from the program.
        EXPECT_EQ(harness::RenderRequests(format), 0) << format;
    }

    Command(235);
    EXPECT_EQ(clipboard.clipDataSize, 0u);
    ASSERT_EQ(ClipData().size(), 3u);
    EXPECT_EQ(ClipData()[0], 0);
    // With nothing held, the same message must leave the clipboard empty rather than fill it with
    // pictures of nothing.
    SendMessage(app.hwndMain, WM_RENDERALLFORMATS, 0, 0);
    harness::RunUntilIdle();
    EXPECT_TRUE(harness::ClipboardMimeTypes().empty());
    for (UINT format : {app.privateClipboardFormat, CF_BITMAP, CF_METAFILEPICT}) {
        EXPECT_FALSE(IsClipboardFormatAvailable(format)) << format;
    }
}

TEST_F(ClipboardTest, WhatTheProgramHeldStaysOnTheClipboardWhenItsWindowGoes) {
    Add(BlackBox({1.0f, 1.0f, 2.0f, 1.5f}));
    Command(202);
    // Taken before the window goes, because the program's own copy cannot be counted on
    // afterwards.
    const Bytes held = ClipData();
    DestroyWindow(app.hwndMain);
    harness::RunUntilIdle();
    EXPECT_EQ(harness::ReadClipboard(kPrivateType), held);
    const harness::Image image = DecodePng(harness::ReadClipboard("image/png"));
    // The box includes the unit its far edge falls on. From 150 to 300 is 151 units, and from 150
    // to 225 is 76.
    EXPECT_EQ(image.width, 151);
    EXPECT_EQ(image.height, 76);
}

TEST_F(ClipboardTest, DamagedRecordsFromTheClipboardAreRefusedAndTheDrawingStaysAsItWas) {
    // A sound block from another instance: a rectangle and a text, the end
    // byte and a spare byte, as Copy leaves it.
    const Bytes box = BlackBox({1.0f, 1.0f, 1.5f, 1.5f});
    const Bytes text = panels_test::Record(OB_TEXT, {1.0f, 2.0f, 2.0f, 2.5f}, "abc");
    Bytes sound = box;
    sound.insert(sound.end(), text.begin(), text.end());
    sound.push_back(0);
    sound.push_back(0);
    const std::uint32_t textAt = static_cast<std::uint32_t>(box.size());

    Bytes bitmapBlock = panels_test::Record(OB_BITMAP, {1.0f, 1.0f, 1.1f, 1.1f});
    // The one wrong field in an otherwise well-formed bitmap record, so a refusal must come from
    // the plane count.
    bitmapBlock[rec::kBmPlanes] = 2;
    bitmapBlock.push_back(0);
    // One text record too long for any drawing.
    const Bytes huge = panels_test::Record(OB_TEXT, {1.0f, 1.0f, 2.0f, 2.0f},
                                           std::string(65300 - rec::kTextBaseLength, 'x'));

    struct Case {
        const char* what;
        // Changes a copy of the sound block in place, or replaces it altogether.
        std::function<void(Bytes*)> damage;
        const char* message;  // null: pasted
    };
    // The undamaged block comes first as a control: it pastes, so the refusals after it are due to
    // the damage. The trailing length at textAt - 2 is the box's own, the last two bytes before
    // the text begins.
    const Case cases[] = {
        {"sound", [](Bytes*) {}, nullptr},
        {"a length below the shortest record",
         [](Bytes* b) { rec::SetWord(b->data(), rec::kLength, std::uint16_t{70}); }, kDamaged},
        {"a length past the block",
         [](Bytes* b) { rec::SetWord(b->data(), rec::kLength, std::uint16_t{0xFFFF}); }, kDamaged},
        {"a trailing length that disagrees",
         [&](Bytes* b) { rec::SetWord(b->data(), textAt - 2, std::uint16_t{72}); }, kDamaged},
        {"a kind that is no record", [](Bytes* b) { (*b)[0] = OB_FRAME; }, kDamaged},
        {"records not ended by the end byte", [](Bytes* b) { b->resize(b->size() - 2); }, kDamaged},
        {"a text without its zero byte",
         [&](Bytes* b) {
             // Stops four bytes before the end, which leaves the text's trailing length and the
             // two closing zero bytes intact. What is wrong is then just the missing zero byte
             // inside the text.
             for (std::uint32_t i = textAt + rec::kText; i < b->size() - 4; ++i) {
                 (*b)[i] = 'x';
             }
         },
         kDamaged},
        {"a coordinate that is not a number",
         [](Bytes* b) {
             rec::SetFloat(b->data(), rec::kBounds, std::numeric_limits<float>::quiet_NaN());
         },
         kDamaged},
        {"a bitmap of two planes", [&](Bytes* b) { *b = bitmapBlock; }, kDamaged},
        {"more than a drawing can hold",
         [&](Bytes* b) {
             *b = huge;
             // The end byte alone closes the block. The expected message is the one about memory,
             // so the record must pass as sound and fail on its size.
             b->push_back(0);
         },
         kNoRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyObjectBuffer();
        // Left unselected, so that the comparison with the earlier records also covers their
        // selection words.
        Add(BlackBox({3.0f, 3.0f, 4.0f, 4.0f}, false));
        const Bytes before = Records();
        Bytes data = sound;
        c.damage(&data);
        harness::PutForeignClipboard(kPrivateType, data);
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();

        Command(203);
        if (c.message == nullptr) {
            EXPECT_TRUE(Texts().empty());
            // The end byte and the spare byte of the block are not part of the records, so they
            // are not added to the size.
            EXPECT_EQ(objects.objectBytesUsed, before.size() + sound.size() - 2);
            continue;
        }
        ASSERT_EQ(Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(harness::MessageBoxes()[0].caption, kErrorCaption);
        EXPECT_EQ(harness::MessageBoxes()[0].type, static_cast<unsigned>(MB_OK));
        EXPECT_EQ(Records(), before);
        LockedBlock block(objects.hObjects);
        // The drawing's own end byte lies behind the last record, where Records does not reach. A
        // refused Paste must not have overwritten it.
        EXPECT_EQ(block.data()[objects.objectBytesUsed], 0);
    }
}

TEST_F(ClipboardTest, RecordsThatDoNotFitTheBufferAreNotPasted) {
    // Sized so that the buffer still takes one plain record behind it but not a second one.
    const Bytes big = panels_test::Record(OB_TEXT, {1.0f, 1.0f, 2.0f, 2.0f},
                                          std::string(65150 - rec::kTextBaseLength, 'x'));
    Add(big);
    Add(BlackBox({3.0f, 3.0f, 4.0f, 4.0f}));
    SendMessage(app.hwndMain, WM_COMMAND, 206, 0);  // none selected
    {
        // Selects the small box alone. The long text must stay out of the copy, so that the lack
        // of room concerns a single short record.
        LockedBlock block(objects.hObjects);
        rec::SetWord(block.data() + big.size(), rec::kSelected, std::uint16_t{1});
    }
    Command(202);
    // Shows that Copy itself worked; the refusal below is then the Paste's.
    ASSERT_EQ(clipboard.clipDataSize, rec::kPlainLength);
    const Bytes before = Records();

    Command(203);
    EXPECT_EQ(Texts(), std::vector<std::string>{kNoRoom});
    EXPECT_EQ(objects.objectBytesUsed, before.size());
}

TEST_F(ClipboardTest, CutKeepsTheSelectionOnTheClipboardAndTakesItOutOfTheDrawing) {
    const Bytes kept = BlackBox({1.0f, 1.0f, 2.0f, 2.0f}, false);
    const Bytes cut = BlackBox({3.0f, 3.0f, 3.5f, 4.0f});
    Add(kept);
    Add(cut);

    // Cut has to copy before it deletes, since both work from the same selection.
    Command(201);
    EXPECT_EQ(Records(), kept);
    Bytes held = cut;
    held.insert(held.end(), {0, 0});
    EXPECT_EQ(ClipData(), held);
    // The size counts the records alone, two bytes less than the block just compared.
    EXPECT_EQ(clipboard.clipDataSize, cut.size());
    EXPECT_TRUE(IsClipboardFormatAvailable(app.privateClipboardFormat));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));

    Command(203);
    // The cut record comes back from the clipboard and is the one selected object, because the
    // kept one was never marked.
    EXPECT_EQ(objects.objectBytesUsed, kept.size() + cut.size());
    EXPECT_EQ(selection.selectedCount, 1);
}

TEST_F(ClipboardTest, AnotherProgramTakingTheClipboardOverReleasesOurCopy) {
    Add(BlackBox({1.0f, 1.0f, 2.0f, 2.0f}));
    Command(202);
    // Copying again empties the clipboard we own: that is no take-over.
    Command(202);
    // Emptying the clipboard tells its owner that the contents are destroyed, and here the owner
    // is the program itself. Were that taken for a loss, the second Copy would throw away the
    // records it is about to offer.
    EXPECT_EQ(clipboard.clipDataSize, rec::kPlainLength);
    EXPECT_EQ(ClipData().size(), rec::kPlainLength + 2);

    // Text is no format the program can paste, but ownership has moved all the same, so the
    // private block is released.
    harness::PutForeignClipboard("text/plain", Bytes{'h', 'i'});
    harness::RunUntilIdle();
    EXPECT_EQ(clipboard.clipDataSize, 0u);
    ASSERT_EQ(ClipData().size(), 3u);
    EXPECT_EQ(ClipData()[0], 0);
}

TEST_F(ClipboardTest, UndoAfterPasteBringsBackTheDrawingAsItWas) {
    Add(BlackBox({1.0f, 1.0f, 2.0f, 2.0f}));
    Command(202);
    // Taken with the box still selected. Paste clears that mark on the original, so Undo has to
    // restore the mark as well as remove the copy.
    const Bytes before = Records();
    // Moves the view 50 units past the box's corner, so the copy lands two steps away and not on
    // top of the original.
    ScrollTo(200, 200);
    Command(203);
    ASSERT_EQ(objects.objectBytesUsed, 2 * before.size());
    // The menu text names the step that Undo would take back, which shows that Paste recorded
    // itself.
    EXPECT_EQ(EditItem(200).text, "&Undo Paste\tAlt+BkSp");

    Command(200);
    EXPECT_EQ(Records(), before);
}

TEST_F(ClipboardTest, PasteIsOfferedExactlyForOurFormatOrAPicture) {
    struct Case {
        const char* what;
        // Puts the clipboard into the state under test and is called from the loop, so each case
        // starts from what the one before left there.
        std::function<void()> offer;
        bool pastable;
    };
    // The last case copies from an empty drawing and still expects Paste to be enabled: what
    // counts is that the format is announced, not that it holds records.
    const Case cases[] = {
        {"nothing", [] { Command(235); }, false},
        {"text", [] { harness::PutForeignClipboard("text/plain", Bytes{'a'}); }, false},
        {"a web page",
         [] {
             harness::PutForeignClipboard("text/html", Bytes{'<', 'p', '>'});
         },
         false},
        {"a drawing as SVG, which is a picture too",
         [] {
             const std::string svg =
                 "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>";
             harness::PutForeignClipboard("image/svg+xml", Bytes(svg.begin(), svg.end()));
         },
         true},
        {"a picture", [] { harness::PutForeignClipboard("image/png", HalfBlackPng(8, 8)); }, true},
        {"records of another instance",
         [] {
             Bytes data = BlackBox({1.0f, 1.0f, 2.0f, 2.0f});
             data.push_back(0);
             harness::PutForeignClipboard(kPrivateType, data);
         },
         true},
        {"our own copy", [] { Command(202); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.offer();
        harness::RunUntilIdle();
        // Compared by equality, so an item wrongly enabled fails just like one wrongly greyed.
        EXPECT_EQ(EditItem(203).enabled, c.pastable);
    }
}

TEST_F(ClipboardTest, AClipboardWithNothingToTakeSaysSoAfterClearingTheSelection) {
    struct Case {
        const char* what;
        std::function<void()> offer;
    };
    const Case cases[] = {
        {"text",
         [] {
             harness::PutForeignClipboard("text/plain", Bytes{'a', 'b'});
         }},
        {"a metafile picture alone",
         [] {
             // Copy fills the block that the metafile is rendered from. Emptying the clipboard
             // then drops the formats Copy announced, so the metafile is the one thing left to
             // find.
             Command(202);
             const HGLOBAL picture = RenderClipboardMetafile(objects.hClipboardData);
             ASSERT_TRUE(OpenClipboard(app.hwndMain));
             EmptyClipboard();
             // Once this succeeds the clipboard owns the handle, so the test does not free it.
             EXPECT_TRUE(SetClipboardData(CF_METAFILEPICT, picture));
             CloseClipboard();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyObjectBuffer();
        Add(BlackBox({1.0f, 1.0f, 2.0f, 2.0f}));
        c.offer();
        harness::RunUntilIdle();
        harness::ClearMessageBoxes();

        Command(203);
        ASSERT_EQ(Texts(), std::vector<std::string>{kUnableToPaste});
        EXPECT_EQ(harness::MessageBoxes()[0].caption, kErrorCaption);
        EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndMain);
        // The drawing keeps its one record; only the selection mark is gone, as the next line
        // checks.
        EXPECT_EQ(objects.objectBytesUsed, rec::kPlainLength);
        EXPECT_EQ(selection.selectedCount, 0);
        // The step is recorded under this name although nothing was added, because clearing the
        // selection came before the refusal.
        EXPECT_EQ(undo.undoName, "Paste");
    }
}

TEST_F(ClipboardTest, OurFormatCarriesTheWholeBlockAndPastesByteForByte) {
    const Bytes a = BlackBox({1.0f, 1.0f, 1.5f, 1.5f});
    const Bytes b = panels_test::Record(OB_TEXT, {1.0f, 2.0f, 2.0f, 2.5f}, "words");
    Bytes marked = b;
    // Paste marks what it adds as selected. The text has to be selected beforehand too, or the
    // comparison byte by byte at the end would differ in that word.
    rec::SetWord(marked.data(), rec::kSelected, std::uint16_t{1});
    Add(a);
    Add(marked);
    Command(202);
    const Bytes offered = harness::ReadClipboard(kPrivateType);
    EXPECT_EQ(offered, ClipData());
    Bytes records = a;
    records.insert(records.end(), marked.begin(), marked.end());
    ASSERT_EQ(offered.size(), records.size() + 2);
    EXPECT_EQ(Bytes(offered.begin(), offered.end() - 2), records);

    // As a second instance gets them: a new drawing, the view's corner on
    // the group's, so nothing moves.
    EmptyObjectBuffer();
    // The buffer was emptied directly, so the summary still has to be brought in line with it.
    UpdateSelectionSummary();
    // Offering the bytes from outside also makes the program release its own copy, so the Paste
    // must work from these bytes alone.
    harness::PutForeignClipboard(kPrivateType, offered);
    harness::RunUntilIdle();
    ScrollTo(150, 150);
    Command(203);
    // The box begins at 1 inch, 150 units, where the view's corner now is. The offset is zero, so
    // coordinates, sheet and selection words must all come back unchanged.
    EXPECT_EQ(Records(), records);
}

}  // namespace
