// The Fonts and Sizes menus: what they list for the printer's fonts, when
// they are built again, their check marks and the commands they send.
#include "shell/font_menus.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/value_dialog.h"
#include "files/document_name.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "panels/description.h"
#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_menu.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "resources/resources.h"
#include "shell/commands.h"
#include "shell/init.h"
#include "state/app.h"
#include "tests/panels/object_records.h"
#include "view/handles.h"
#include "view/pointer.h"
#include "view/view_modes.h"
#include "view/view_paint.h"
#include "view/view_transform.h"

namespace {

// The two resolutions differ so that the dpi noted for each enumeration tells whether its fonts
// came from the printer or from the screen.
constexpr int kPrinterDpi = 300;
constexpr int kScreenDpi = 96;
// Has the form name, driver, port. The middle field is the string the factory in UseFakePrinter
// compares, so the two must stay in step.
constexpr const char* kFakePrinterEntry = "Fake Printer,fake,LPT1:";

// The cell height the platform gives a point size: rounded up, so the
// program's truncating conversion gives the points back.
int Height(int points, int dpi = kPrinterDpi) {
    // Adding 71 before dividing by 72 rounds up. 10 points at 300 dpi are 41.67 dots and give 42,
    // and 42 * 72 / 300 = 10.08 truncates back to 10. Rounded down, 41 dots would come back as 9.
    return (points * dpi + 71) / 72;
}
// Takes its argument by value and turns points into printer dots in place, so the lists in the
// tests can be written in points.
std::vector<int> Heights(std::vector<int> points) {
    for (int& p : points) {
        p = Height(p);
    }
    return points;
}

// A face the scripted enumeration offers, in its cell heights.
struct FakeFace {
    std::string name;
    // The bits DEVICE_FONTTYPE and RASTER_FONTTYPE, handed to the callback unchanged. 0 stands for
    // a scalable face that is not the printer's own.
    int type = 0;
    std::vector<int> heights;
    BYTE charSet = ANSI_CHARSET;
};

// One EnumFonts call: the face asked for ("" for all faces), the
// resolution of the surface, how many fonts it was given and whether the
// view had been painted by then.
struct EnumCall {
    // An enumeration of all faces is passed as a null face and noted here as "", so the two kinds
    // of call can be told apart in the expected lists.
    std::string face;
    int dpi = 0;
    // Includes the font at which the callback asked to stop, because it is counted before the
    // callback runs.
    int delivered = 0;
    bool viewPainted = false;
    // Compares the face and the resolution only, so a test can write {"System", 300} as an
    // expected call and check delivered and viewPainted separately where they matter.
    bool operator==(const EnumCall& o) const { return face == o.face && dpi == o.dpi; }
};
// googletest finds this by argument lookup when a comparison fails. It prints just the two fields
// that operator== looks at.
void PrintTo(const EnumCall& c, std::ostream* os) {
    *os << "{\"" << c.face << "\", " << c.dpi << "}";
}

// What the scripted enumeration offers and the record of how it was asked. SetUp replaces it, and
// tests may change the faces at any time, since each enumeration reads them afresh.
struct Script {
    std::vector<FakeFace> faces;
    std::vector<EnumCall> calls;
};
Script script;

// Stands in for EnumFonts behind enumerateMenuFonts. A null face gives one font for each face, a
// name gives all the heights of that face, and an unknown name gives nothing and returns 0.
// Otherwise the result is what the callback returned last, and a 0 from it ends the enumeration as
// it does on the platform.
int ScriptedEnumFonts(HDC hdc, const char* face, FONTENUMPROC proc, void* data) {
    // Shown and laid out, the view is invalid until it has painted.
    const bool painted = app.hwndView && IsWindowVisible(app.hwndView) &&
                         !GetUpdateRect(app.hwndView, nullptr, FALSE);
    EnumCall call{face != nullptr ? face : "", GetDeviceCaps(hdc, LOGPIXELSY), 0, painted};
    int result = 0;
    // Delivers one font and tells whether to go on. It captures by reference because it updates
    // both the count in call and the result to return.
    auto give = [&](const FakeFace& f, int height) {
        LOGFONT lf;
        lf.lfHeight = height;
        lf.lfCharSet = f.charSet;
        std::strncpy(lf.lfFaceName, f.name.c_str(), LF_FACESIZE - 1);
        TEXTMETRIC tm;
        tm.tmHeight = height;
        ++call.delivered;
        result = proc(&lf, &tm, f.type, data);
        return result != 0;
    };
    for (const FakeFace& f : script.faces) {
        if (face == nullptr) {
            // The height is the same 12 points for each face, whatever heights it really offers.
            // The real ones come only when the face is asked for by name.
            if (!give(f, Height(12))) {
                break;
            }
        } else if (f.name == face) {
            for (int h : f.heights) {
                if (!give(f, h)) {
                    break;
                }
            }
            // The first face with the name is the only one used, so a second entry of the same
            // name in the script would never be reached by name.
            break;
        }
    }
    // Noted after the callbacks have run, so that delivered is final. Calls therefore appear in
    // the order in which they ended.
    script.calls.push_back(call);
    return result;
}

// A printer behind CreateDC("fake", ...), at 300 dots per inch.
class FakePrinter : public platform::detail::PrinterSurface {
  public:
    explicit FakePrinter(bool deviceFonts)
        : deviceFonts_(deviceFonts), page_(8, 8, QImage::Format_RGB32) {}
    QImage* Page() override { return &page_; }
    int DeviceCaps(int index) override {
        // Only the resolution is answered, and it is what ScriptedEnumFonts reads through
        // GetDeviceCaps to note where a call came from. Other capabilities read as 0.
        return index == LOGPIXELSX || index == LOGPIXELSY ? kPrinterDpi : 0;
    }
    int Escape(int, int, const void*, void*) override { return 0; }
    bool DeviceFonts() const override { return deviceFonts_; }

  private:
    bool deviceFonts_;
    QImage page_;
};

// The printer metrics the same printer gives.
class PrinterMetrics : public PrinterSource {
  public:
    bool Read(PrinterInfo* info) override {
        info->logPixelsX = info->logPixelsY = kPrinterDpi;
        // At 300 dots per inch this is a page of 8.5 by 11 inches with 8 by 10.5 inches printable.
        // The resolution has to match that of FakePrinter, or heights would be converted to the
        // wrong points.
        info->physPageWidth = 2550;
        info->physPageHeight = 3300;
        info->printableWidth = 2400;
        info->printableHeight = 3150;
        return true;
    }
};
// A global, because SetPrinterSource is given its address and the program may read it until
// TearDown sets the source to null.
PrinterMetrics printerMetrics;

// The program keeps its state in globals, which would otherwise carry over from one test to the
// next in the same process. Runs before the program starts and again after it has shut down. State
// added to the program that these tests depend on needs a line here.
void ResetProgramState() {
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
    currentFileName.clear();
}

// The faces most tests offer, at 300 dots per inch.
std::vector<FakeFace> StandardFaces() {
    return {
        {"System", DEVICE_FONTTYPE, Heights({10, 12})},
        {"Raster", RASTER_FONTTYPE, Heights({8, 10, 12})},
        {"Device", DEVICE_FONTTYPE, Heights({10, 12}), 2},
        {"Device Raster", DEVICE_FONTTYPE | RASTER_FONTTYPE, Heights({8})},
        {"Outline", 0, Heights({10})},
        // 8 points and exactly twice its height: a multiple and a native
        // entry of the same size.
        {"Doubled", RASTER_FONTTYPE, {Height(8), 2 * Height(8)}},
        {"Nine", DEVICE_FONTTYPE, Heights({8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"Ten", DEVICE_FONTTYPE, Heights({8, 9, 10, 11, 12, 13, 14, 15, 16, 17})},
    };
}

// The whole program started in test mode with a scripted font source and,
// unless told otherwise, the fake printer as the settings file's default.
class FontMenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the name it chose over
        // the X characters.
        char pattern[] = "/tmp/font_menus_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* saved = std::getenv("QUILLMAR_WININI");
        // Copied before the setenv below, since the pointer from getenv may no longer hold the old
        // value after it.
        savedWinIni_ = saved != nullptr ? saved : "";
        hadWinIni_ = saved != nullptr;
        // Points the program at a settings file of its own for this test, so the default printer
        // of the machine running the tests plays no part.
        setenv("QUILLMAR_WININI", (dir_ + "/win.ini").c_str(), 1);
        SetDevice(kFakePrinterEntry);
        UseFakePrinter(false);

        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
        // A fresh script drops the faces and calls of the test before. Tests that need more faces
        // add them after this and before they make the program enumerate.
        script = Script{};
        script.faces = StandardFaces();
        enumerateMenuFonts = ScriptedEnumFonts;
    }

    // Stops the harness and shuts the program down first, and only then takes away the printer
    // source, the factory and the enumeration the program was using.
    void TearDown() override {
        harness::Stop();
        Shutdown();
        SetPrinterSource(nullptr);
        platform::detail::SetPrinterFactory(nullptr);
        enumerateMenuFonts = EnumFonts;
        ResetProgramState();
        // An unset variable and an empty one are different, which is why the flag is kept beside
        // the saved text.
        if (hadWinIni_) {
            setenv("QUILLMAR_WININI", savedWinIni_.c_str(), 1);
        } else {
            unsetenv("QUILLMAR_WININI");
        }
        // The file has to go first, as rmdir removes only an empty directory.
        std::remove((dir_ + "/win.ini").c_str());
        rmdir(dir_.c_str());
    }

    // The "device" entry of section "windows"; null writes no entry.
    void SetDevice(const char* entry) const {
        // Truncates, so each call replaces the whole file. The stream's destructor writes it out
        // before the function returns, and a message sent afterwards finds the new entry.
        std::ofstream out(dir_ + "/win.ini", std::ios::trunc);
        out << "[windows]\n";
        if (entry != nullptr) {
            out << "device=" << entry << "\n";
        }
    }

    static void UseFakePrinter(bool deviceFonts) {
        platform::detail::SetPrinterFactory(
            [deviceFonts](const std::string& driver, const std::string&, const std::string&) {
                // The flag is captured by value because the factory runs long after this call. Any
                // other driver name gets a null surface, which is how a test makes a driver that
                // does not open.
                return driver == "fake" ? std::make_shared<FakePrinter>(deviceFonts) : nullptr;
            });
    }

    // Runs start-up to the running program, the welcome window closed and,
    // unless told otherwise, the font menus built after the first paint.
    static void StartProgram(bool menusBuilt = true) {
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        // Read when UM_INIT comes, after whatever start-up put in place.
        SetPrinterSource(&printerMetrics);
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView);
        // The key press closes the welcome window. It does not move the manual clock, so the font
        // menus' timer is still to come when this block ends.
        harness::Key('A');
        harness::RunUntilIdle();
        if (menusBuilt) {
            RunFontMenusTimer();
        }
        // Drops the calls made by start-up, so a test sees only the enumerations that its own
        // actions cause.
        script.calls.clear();
    }

    // The frame's timer for the font menus is due at once; the manual
    // clock has to move for it.
    static void RunFontMenusTimer() { harness::Advance(1); }

    // Makes face current as picking a text object does.
    static void MakeFaceCurrent(const char* face) {
        // Cleared first so that nothing of a longer name is left and the last byte stays a
        // terminator, which strncpy with one byte less never writes.
        std::memset(current.curFaceName, 0, sizeof current.curFaceName);
        std::strncpy(current.curFaceName, face, sizeof current.curFaceName - 1);
        PostMessage(app.hwndMain, UM_FONTCHANGED, 0, 0);
        harness::RunUntilIdle();
    }

    // Opens the popup before reading it, as a user would. That is itself a use of the menus: a
    // build still waiting for its timer runs now, so read script.calls before calling this.
    // Position 2 is the Fonts menu and 3 the Sizes menu.
    static std::vector<harness::QtMenuItem> Items(int position) {
        harness::OpenMenuPopup(app.hwndMain, position);
        return harness::QtMenuItems(app.hwndMain, position);
    }
    static std::vector<std::string> Texts(int position) {
        std::vector<std::string> texts;
        for (const harness::QtMenuItem& item : Items(position)) {
            texts.push_back(item.text);
        }
        return texts;
    }
    // The ids of the checked items of the popup.
    static std::vector<UINT> Checked(int position) {
        std::vector<UINT> ids;
        for (const harness::QtMenuItem& item : Items(position)) {
            if (item.checked) {
                ids.push_back(item.id);
            }
        }
        return ids;
    }

    // Returns whether the item could be chosen, and runs the messages that follow, so that the
    // effects of the command can be checked at once.
    static bool Choose(UINT id) {
        const bool shown = harness::ChooseMenuItem(app.hwndMain, id);
        harness::RunUntilIdle();
        return shown;
    }

    // Appends a text record in face "System" at 12 points.
    static std::uint32_t AddText(bool selected) {
        // The bytes used before the append are where the new record begins. The offset is returned
        // instead of an address because the block is locked anew for each read.
        const std::uint32_t offset = objects.objectBytesUsed;
        panels_test::Bytes r = panels_test::Record(OB_TEXT, {1.0f, 1.0f, 2.0f, 1.5f}, "Hi");
        rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
        EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        // The record is put into the buffer behind the program's back, so the summary that
        // commands on the selection go by has to be brought up to date by hand.
        UpdateSelectionSummary();
        return offset;
    }
    static std::uint16_t PointSize(std::uint32_t offset) {
        // Locked for this one read and released on return. The size is in eighths of a point, so
        // 96 means 12 points.
        LockedBlock block(objects.hObjects);
        return rec::GetUWord(block.data() + offset, rec::kPointSize8);
    }
    static std::string Face(std::uint32_t offset) {
        LockedBlock block(objects.hObjects);
        return reinterpret_cast<const char*>(block.data() + offset + rec::kFaceName);
    }
    static BYTE CharSet(std::uint32_t offset) {
        LockedBlock block(objects.hObjects);
        return rec::GetByte(block.data() + offset, rec::kCharSet);
    }

  private:
    std::string dir_;
    std::string savedWinIni_;
    bool hadWinIni_ = false;
};

// For 18 sizes the columns hold six each, and nine sizes stay in one column. Ten make three
// columns of 3, 3 and 4, the rest going to the last. The star marks a size the face really has.
// Multiples are taken in dots: 8 points are 34 dots, five times that is 170 dots or 40.8 points,
// shown as 40.
TEST_F(FontMenusTest, TheSizesMenuListsTheFacesSizesSortedInColumns) {
    struct Case {
        const char* face;
        std::vector<std::string> texts;  // the sizes, before the separator
        std::vector<int> columnStarts;
    };
    const Case cases[] = {
        // Each native size and its five multiples.
        {"Raster",
         {" 8 *", "10 *", "12 *", "16", "20", "24", "24", "30", "32", "36", "40", "40", "48", "48",
          "50", "60", "60", "72"},
         {0, 6, 12}},
        {"Device", {"10 *", "12 *"}, {0}},
        // A device raster face has no multiples either.
        {"Device Raster", {" 8 *"}, {0}},
        // A scalable face that is not the printer's gets the multiples.
        {"Outline", {"10 *", "20", "30", "40", "50", "60"}, {0}},
        // The multiple of 8 points comes before the native 16 of the same
        // size, as they arrived.
        {"Doubled",
         {" 8 *", "16", "16 *", "24", "32", "32", "40", "48", "48", "65", "81", "97"},
         {0, 4, 8}},
        {"Nine", {" 8 *", " 9 *", "10 *", "11 *", "12 *", "13 *", "14 *", "15 *", "16 *"}, {0}},
        {"Ten",
         {" 8 *", " 9 *", "10 *", "11 *", "12 *", "13 *", "14 *", "15 *", "16 *", "17 *"},
         {0, 3, 6}},
        // A face the printer does not know.
        {"Nowhere", {}, {0}},
    };
    StartProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        MakeFaceCurrent(c.face);
        const std::vector<harness::QtMenuItem> items = Items(3);
        // The two further items are the separator and "Any Size...", which are there even when the
        // face has no sizes.
        ASSERT_EQ(items.size(), c.texts.size() + 2);
        std::vector<int> starts;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(items[i].text, c.texts[i]) << i;
            // The ids follow the sorted order, starting at 441, so an id means a different size
            // once the menu has been built for another face.
            EXPECT_EQ(items[i].id, 441 + i);
            if (i == 0 || items[i].column != items[i - 1].column) {
                starts.push_back(static_cast<int>(i));
            }
        }
        // Without sizes there is no column start to compare, so the {0} of "Nowhere" is not used.
        if (!c.texts.empty()) {
            EXPECT_EQ(starts, c.columnStarts);
        }
        EXPECT_TRUE(items[c.texts.size()].separator);
        EXPECT_EQ(items.back().text, "Any Size...");
        EXPECT_EQ(items.back().id, 440u);
    }
}

// A raster face takes six entries for each size, so 25 sizes fill 150 entries and the callback
// stops there. A device face takes one each and gets to 150 sizes. Both are offered more than
// fits, to show that the enumeration is cut short.
TEST_F(FontMenusTest, TheSizeTableStopsAtOneHundredFiftyEntries) {
    struct Case {
        const char* face;
        int type;
        int offered;    // sizes 1, 2, ... points
        int delivered;  // sizes the enumeration got to before it was stopped
        const char* lastNative;
    };
    const Case cases[] = {
        // 25 sizes with their multiples fill the table.
        {"Many", RASTER_FONTTYPE, 30, 25, "25 *"},
        {"Huge", DEVICE_FONTTYPE, 160, 150, "150 *"},
    };
    for (const Case& c : cases) {
        std::vector<int> points;
        for (int p = 1; p <= c.offered; ++p) {
            points.push_back(p);
        }
        script.faces.push_back({c.face, c.type, Heights(points)});
    }
    StartProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        MakeFaceCurrent(c.face);
        // The faces are not enumerated again for a new current face. The one call is for its
        // sizes.
        ASSERT_EQ(script.calls.size(), 1u);
        EXPECT_EQ(script.calls[0].delivered, c.delivered);
        // Emptied for the next pass, which again expects exactly one call.
        script.calls.clear();
        const std::vector<harness::QtMenuItem> items = Items(3);
        // 150 sizes, the separator and "Any Size...". The last size has the id 441 + 149 = 590.
        ASSERT_EQ(items.size(), 152u);
        EXPECT_EQ(items[149].id, 590u);
        // The list is sorted, so the last starred entry is the largest native size that went in.
        // It shows that the sizes dropped are those that came after the table was full.
        std::vector<std::string> natives;
        for (std::size_t i = 0; i < 150; ++i) {
            if (items[i].text.back() == '*') {
                natives.push_back(items[i].text);
            }
        }
        ASSERT_FALSE(natives.empty());
        EXPECT_EQ(natives.back(), c.lastNative);
        // 150 entries make three columns of 50, so the column changes at entries 50 and 100.
        EXPECT_EQ(items[50].column, items[49].column + 1);
        EXPECT_EQ(items[100].column, items[99].column + 1);
    }
}

// [D] follows the device bit and [V] the absence of the raster bit, so a device raster face has
// just [D] and a plain raster face neither. The faces keep the order of the enumeration, and their
// ids count up from 400.
TEST_F(FontMenusTest, TheFontsMenuNamesEachFaceWithItsKind) {
    StartProgram();
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"System [D] [V]", "Raster", "Device [D] [V]",
                                                  "Device Raster [D]", "Outline [V]", "Doubled",
                                                  "Nine [D] [V]", "Ten [D] [V]"}));
    const std::vector<harness::QtMenuItem> items = Items(2);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].id, 400 + i);
    }
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// Exactly 40 faces already warn, though none is left out: the enumeration is stopped at the
// fortieth, before it could show whether another follows. 39 faces run to the end without a
// warning.
TEST_F(FontMenusTest, FortyFacesWarnAndKeepTheFortieth) {
    struct Case {
        int offered;
        int listed;
        bool warned;
    };
    StartProgram();
    for (const Case c : {Case{39, 39, false}, Case{40, 40, true}, Case{45, 40, true}}) {
        SCOPED_TRACE(c.offered);
        script.faces.clear();
        for (int i = 1; i <= c.offered; ++i) {
            script.faces.push_back({"Face " + std::to_string(i), 0, Heights({10})});
        }
        harness::ClearMessageBoxes();
        script.calls.clear();
        // Sent and not posted, so the menus have been built again and the message box noted by the
        // time it returns.
        SendMessage(app.hwndMain, WM_FONTCHANGE, 0, 0);
        ASSERT_FALSE(script.calls.empty());
        // The fortieth face stops the enumeration.
        EXPECT_EQ(script.calls[0].delivered, c.listed);
        const std::vector<harness::QtMenuItem> items = Items(2);
        ASSERT_EQ(items.size(), static_cast<std::size_t>(c.listed));
        EXPECT_EQ(items.back().text, "Face " + std::to_string(c.listed) + " [V]");
        EXPECT_EQ(items.back().id, 400u + static_cast<UINT>(c.listed) - 1);
        const auto& boxes = harness::MessageBoxes();
        ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(boxes[0].text, "Unable to show all of the available fonts.");
            EXPECT_EQ(boxes[0].caption, "Quillmar - Warning");
            EXPECT_EQ(boxes[0].owner, app.hwndMain);
            // The low four bits of the type hold the buttons, so masking leaves out any icon or
            // other flag.
            EXPECT_EQ(boxes[0].type & 0xF, static_cast<unsigned>(MB_OK));
        }
    }
}

// The dpi of the calls tells which surface was used. The good entry comes again at the end to show
// that falling back to the screen does not last once the printer can be opened.
TEST_F(FontMenusTest, TheMenusComeFromThePrinterElseFromTheScreen) {
    struct Case {
        const char* entry;
        int dpi;
    };
    const Case cases[] = {
        {kFakePrinterEntry, kPrinterDpi},    {"", kScreenDpi},  // no printer
        {"Fake Printer,fake", kScreenDpi},                      // no port
        {"Gone,nodriver,LPT1:", kScreenDpi},                    // a driver that does not open
        {kFakePrinterEntry, kPrinterDpi},
    };
    StartProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SetDevice(c.entry);
        script.calls.clear();
        SendMessage(app.hwndMain, WM_FONTCHANGE, 0, 0);
        // Two calls in this order: all faces for the Fonts menu, then the current face for the
        // Sizes menu, both on the same surface.
        EXPECT_EQ(script.calls, (std::vector<EnumCall>{{"", c.dpi}, {"System", c.dpi}}));
    }
}

// Goes through the start-up steps itself instead of calling StartProgram, because it has to look
// at the calls between them and StartProgram clears them. The key that closes the welcome window
// is not needed for the build.
TEST_F(FontMenusTest, StartUpBuildsBothMenusOnceTheViewHasPainted) {
    ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
    ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
    SetPrinterSource(&printerMetrics);
    // Neither the frame's creation nor the stages after it enumerate.
    EXPECT_TRUE(script.calls.empty());
    harness::RunUntilIdle();
    ASSERT_TRUE(app.hwndView);
    EXPECT_TRUE(script.calls.empty());
    // The printer's metrics are in place before the menus are built. With the screen's 96 dpi the
    // 42 dots of 10 points would be listed as 31.
    EXPECT_EQ(metrics.logPixelsY, kPrinterDpi);

    RunFontMenusTimer();
    ASSERT_EQ(script.calls, (std::vector<EnumCall>{{"", kPrinterDpi}, {"System", kPrinterDpi}}));
    for (const EnumCall& call : script.calls) {
        EXPECT_TRUE(call.viewPainted) << call.face;
    }
    // In the printer's points, not in those of the resolution before it was read.
    EXPECT_EQ(Texts(3), (std::vector<std::string>{"10 *", "12 *", "-", "Any Size..."}));
    EXPECT_EQ(Texts(2).size(), StandardFaces().size());
    EXPECT_EQ(app.fontsMenuBuilt, 1);
    EXPECT_EQ(app.fontMenusDeferred, 0);

    // Once only: the timer is gone.
    script.calls.clear();
    // Moves the clock far past the first due time, so a timer that repeated would show up as
    // further calls.
    harness::Advance(1000);
    EXPECT_TRUE(script.calls.empty());
}

// Each of these messages builds menus once the program is running. While the first build is still
// to come they leave it pending, and a single build then covers them all.
TEST_F(FontMenusTest, ChangesBeforeTheDeferredBuildWaitForIt) {
    struct Case {
        const char* what;
        UINT msg;
    };
    const Case cases[] = {
        {"a font change", WM_FONTCHANGE},
        {"a settings change", WM_WININICHANGE},
        {"a printer setup", WM_DEVMODECHANGE},
        {"a change of the current font", UM_FONTCHANGED},
    };
    StartProgram(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SendMessage(app.hwndMain, c.msg, 0, 0);
        EXPECT_TRUE(script.calls.empty());
        EXPECT_EQ(app.fontMenusDeferred, 1);
    }
    RunFontMenusTimer();
    EXPECT_EQ(script.calls, (std::vector<EnumCall>{{"", kPrinterDpi}, {"System", kPrinterDpi}}));
    EXPECT_EQ(Texts(2).size(), StandardFaces().size());
}

// The steps build on each other, each starting from the face the one before left current. Sizes
// are built for the face noted in sizesMenuFace, so the same face again costs no enumeration,
// while a change of fonts or printer builds both menus whatever the face.
TEST_F(FontMenusTest, TheSizesAreBuiltAgainOnlyForAnotherFaceOrAChangeOfFonts) {
    StartProgram();
    struct Step {
        const char* what;
        UINT msg;
        const char* face;  // made current before the message, or null
        std::vector<EnumCall> calls;
    };
    const std::vector<EnumCall> none;
    // "Device" is the current face from the third step on, and the font, settings and printer
    // changes come after it.
    const std::vector<EnumCall> both{{"", kPrinterDpi}, {"Device", kPrinterDpi}};
    const Step steps[] = {
        {"the same face", UM_FONTCHANGED, "System", none},
        {"a key", WM_KEYDOWN, nullptr, none},
        {"another face", UM_FONTCHANGED, "Device", {{"Device", kPrinterDpi}}},
        {"that face again", UM_FONTCHANGED, "Device", none},
        {"a font change", WM_FONTCHANGE, nullptr, both},
        {"a settings change", WM_WININICHANGE, nullptr, both},
        {"a printer setup", WM_DEVMODECHANGE, nullptr, both},
        {"a face the printer lacks", UM_FONTCHANGED, "Nowhere", {{"Nowhere", kPrinterDpi}}},
        {"and again", UM_FONTCHANGED, "Nowhere", none},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.face != nullptr) {
            // strncpy fills the rest of the space it is given with zeros, so a shorter name leaves
            // nothing of the one before.
            std::strncpy(current.curFaceName, s.face, sizeof current.curFaceName - 1);
        }
        script.calls.clear();
        SendMessage(app.hwndMain, s.msg, 0, 0);
        EXPECT_EQ(script.calls, s.calls);
        // Holds for a face without sizes too. "Nowhere" is noted although it gave nothing, which
        // is why the last step does not ask for it again.
        EXPECT_STREQ(fontMenus.sizesMenuFace, current.curFaceName);
        EXPECT_EQ(app.fontsMenuBuilt, 1);
    }
}

TEST_F(FontMenusTest, AFaceAppliesToTheSelectedTextInOneStepAndRebuildsTheSizes) {
    StartProgram();
    const std::uint32_t chosen = AddText(true);
    const std::uint32_t other = AddText(false);
    // The third face of StandardFaces, the one with character set 2, so the test can see that the
    // character set travels with the name.
    ASSERT_TRUE(Choose(402));  // "Device [D] [V]"
    EXPECT_STREQ(current.curFaceName, "Device");
    EXPECT_EQ(current.curCharSet, 2);
    EXPECT_EQ(Face(chosen), "Device");
    EXPECT_EQ(CharSet(chosen), 2);
    EXPECT_EQ(Face(other), "System");
    // One Undo below brings back both the face and the character set, so they must be changed in
    // the same undo step.
    EXPECT_EQ(undo.undoAvailable, 1);
    EXPECT_EQ(undo.undoName, "Font");
    EXPECT_EQ(script.calls, (std::vector<EnumCall>{{"Device", kPrinterDpi}}));
    EXPECT_EQ(Texts(3), (std::vector<std::string>{"10 *", "12 *", "-", "Any Size..."}));
    EXPECT_EQ(Checked(2), (std::vector<UINT>{402}));

    ASSERT_TRUE(Choose(200));  // Undo
    EXPECT_EQ(Face(chosen), "System");
    EXPECT_EQ(CharSet(chosen), 0);
}

// "Raster" is current but the records are still in "System" at 96 eighths. A size command takes
// the height from the menu and leaves the other attributes and the unselected text alone.
TEST_F(FontMenusTest, ASizeAppliesItsEighthsToTheSelectedText) {
    StartProgram();
    MakeFaceCurrent("Raster");
    const std::uint32_t chosen = AddText(true);
    const std::uint32_t other = AddText(false);
    // "10 *": 42 dots at 300 dpi are 80.64 eighths, truncated.
    ASSERT_TRUE(Choose(442));
    EXPECT_EQ(current.curPointSize8, 80);
    EXPECT_EQ(PointSize(chosen), 80);
    EXPECT_EQ(PointSize(other), 96);
    EXPECT_EQ(undo.undoName, "Size");
    EXPECT_EQ(Checked(3), (std::vector<UINT>{442}));
    ASSERT_TRUE(Choose(200));
    EXPECT_EQ(PointSize(chosen), 96);
}

// Types into the next value dialog and presses the button; what it showed.
struct ValueDialogSeen {
    bool open = false;
    HWND owner;
    std::string prompt;
    std::string start;
};
// A global, since the step that fills it runs later, inside the dialog's message loop, when
// AnswerValueDialog has already returned.
ValueDialogSeen seenValueDialog;

std::string ItemText(HWND dlg, int id) {
    char text[128] = {};
    GetDlgItemText(dlg, id, text, sizeof text);
    return text;
}

// Must be called before the command that opens the dialog, because that command does not return
// until the dialog is closed. Resetting the record first lets open stay false if no dialog comes.
void AnswerValueDialog(const std::string& typed, int button) {
    seenValueDialog = ValueDialogSeen{};
    // Captures by value, as the arguments are gone when the step runs.
    harness::OnIdle([typed, button](HWND dlg) {
        ASSERT_TRUE(dlg);
        seenValueDialog.open = true;
        seenValueDialog.owner = GetWindowOwner(dlg);
        // 192 is the prompt and 193 the edit field. What the field shows is read before the new
        // text is put in.
        seenValueDialog.prompt = ItemText(dlg, 192);
        seenValueDialog.start = ItemText(dlg, 193);
        harness::SetControlText(GetDlgItem(dlg, 193), typed);
        harness::ClickControl(GetDlgItem(dlg, button));
    });
}

TEST_F(FontMenusTest, AnySizeAsksForWholePoints) {
    struct Case {
        WORD before;
        const char* typed;
        int button;
        const char* shown;
        WORD current;  // afterwards
        WORD record;   // of the selected text, which starts at 96
        bool undone;   // an undo step was taken
    };
    // The field starts with whole points, 100 / 8 = 12 and 57 / 8 = 7, and what is typed is stored
    // times eight, so 7 gives 56. Cancelling keeps the 57 eighths as they are and does not round
    // them to the 7 that was shown.
    const Case cases[] = {
        {96, "7", IDOK, "12", 56, 56, true},
        {100, "30", IDOK, "12", 240, 240, true},
        // 0 leaves the selected text alone but is the size of new text.
        {96, "0", IDOK, "12", 0, 96, true},
        {0, "14", IDCANCEL, "0", 0, 96, false},
        {57, "9", IDCANCEL, "7", 57, 96, false},
    };
    StartProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts with an empty buffer and no undo, so the one text is the whole
        // selection and undoAvailable speaks for this command alone.
        EmptyObjectBuffer();
        undo = UndoState{};
        const std::uint32_t text = AddText(true);
        // Set apart from the text's 96 eighths, so the fourth and fifth cases show that the dialog
        // starts from the current size and not from the selected text.
        current.curPointSize8 = c.before;
        AnswerValueDialog(c.typed, c.button);
        ASSERT_TRUE(Choose(440));
        // Nothing may be left queued: an answer that was not used would go to the next dialog.
        EXPECT_EQ(harness::PendingSteps(), 0u);
        ASSERT_TRUE(seenValueDialog.open);
        EXPECT_EQ(seenValueDialog.owner, app.hwndMain);
        EXPECT_EQ(seenValueDialog.prompt, "Enter/Modify the desired point size.");
        EXPECT_EQ(seenValueDialog.start, c.shown);
        EXPECT_EQ(current.curPointSize8, c.current);
        EXPECT_EQ(PointSize(text), c.record);
        EXPECT_EQ(undo.undoAvailable, c.undone ? 1 : 0);
        if (c.undone) {
            EXPECT_EQ(undo.undoName, "Size");
        }
    }
}

// Sizes are matched by whole points, so 100 eighths mark 12 and 104, which is 13 points, marks
// nothing. In "Raster" two entries read 24: twice 50 dots gives 192 eighths and three times 34
// dots gives 195. For 196 the first of them is marked, not the nearer one.
TEST_F(FontMenusTest, TheCheckMarksFollowTheCurrentFaceAndSize) {
    StartProgram();
    struct Step {
        const char* what;
        const char* face;
        WORD pointSize8;
        std::vector<UINT> faces;
        std::vector<UINT> sizes;
    };
    const Step steps[] = {
        {"start-up", "System", 96, {400}, {442}},
        {"twelve and a half points", "Raster", 100, {401}, {443}},
        // 24 points: 192 eighths come before 195.
        {"the first of equal points", "Raster", 196, {401}, {446}},
        {"a size not offered", "Raster", 104, {401}, {}},
        {"a face not offered", "Nowhere", 96, {}, {}},
        {"back in the menu", "Device", 80, {402}, {441}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        current.curPointSize8 = s.pointSize8;
        MakeFaceCurrent(s.face);
        EXPECT_EQ(Checked(2), s.faces);
        EXPECT_EQ(Checked(3), s.sizes);
    }
    // The menus built again show their marks again.
    SendMessage(app.hwndMain, WM_FONTCHANGE, 0, 0);
    // The current face is still "Device" at 80 eighths from the last step, so the same items have
    // to be marked after the rebuild.
    EXPECT_EQ(Checked(2), (std::vector<UINT>{402}));
    EXPECT_EQ(Checked(3), (std::vector<UINT>{441}));
}

// The record is never added to the objects. Only its attributes are taken over, as when a text is
// picked, and the face is one the script does not offer.
TEST_F(FontMenusTest, PickingATextInAFaceNotInTheMenuChecksNoFace) {
    StartProgram();
    EXPECT_EQ(Checked(2), (std::vector<UINT>{400}));
    panels_test::Bytes r = panels_test::Record(OB_TEXT, {1.0f, 1.0f, 2.0f, 1.5f}, "Hi");
    panels_test::SetFace(&r, "Gone Face");
    TakeObjectAttributes(r.data());
    harness::RunUntilIdle();
    EXPECT_STREQ(current.curFaceName, "Gone Face");
    EXPECT_TRUE(Checked(2).empty());
    // No sizes of the earlier face may remain, or a command could apply a height the new face was
    // never asked about.
    EXPECT_EQ(Texts(3), (std::vector<std::string>{"-", "Any Size..."}));
}

// The platform's own enumeration on a printer with fonts of its own, and on
// the screen: nothing assumes the printer's fonts are raster fonts.
TEST_F(FontMenusTest, ThePlatformsFontsOfThePrinterOrTheScreen) {
    // SetUp put the scripted source in place. From here the fonts come from the platform itself,
    // so the test checks rules that hold for any set of fonts and not a fixed list.
    enumerateMenuFonts = EnumFonts;
    struct Case {
        const char* entry;
        PrinterSource* metricsSource;
        bool device;     // every face is the printer's
        bool multiples;  // the Sizes menu holds sizes the face does not have
    };
    const Case cases[] = {
        {kFakePrinterEntry, &printerMetrics, true, false},
        {"", nullptr, false, true},
    };
    // Replaces the factory before the program starts, so the surface opened for the first build
    // already reports fonts of its own.
    UseFakePrinter(true);
    StartProgram();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        SetDevice(c.entry);
        SetPrinterSource(c.metricsSource);
        // Both the entry and the metrics source have changed by now, and this one message has to
        // make the program take up both.
        SendMessage(app.hwndMain, WM_WININICHANGE, 0, 0);
        const std::vector<std::string> faces = Texts(2);
        ASSERT_FALSE(faces.empty());
        EXPECT_LE(faces.size(), 40u);
        const std::string suffix = c.device ? " [D] [V]" : " [V]";
        EXPECT_EQ(faces[0], "System" + suffix);
        for (const std::string& f : faces) {
            ASSERT_GT(f.size(), suffix.size());
            EXPECT_EQ(f.substr(f.size() - suffix.size()), suffix) << f;
            // The suffix alone is not enough for the screen, because a name ending in " [D] [V]"
            // also ends in " [V]".
            EXPECT_EQ(f.find(" [D]") != std::string::npos, c.device) << f;
        }
        const std::vector<std::string> sizes = Texts(3);
        ASSERT_GE(sizes.size(), 3u);
        bool multiple = false;
        int last = 0;
        // Leaves out the last two items, the separator and "Any Size...", which have no number for
        // stoi to read. stoi skips the blank in front of a single digit and stops before the star.
        for (std::size_t i = 0; i + 2 < sizes.size(); ++i) {
            multiple = multiple || sizes[i].back() != '*';
            const int points = std::stoi(sizes[i]);
            // Not strictly rising, since different heights can truncate to the same points.
            EXPECT_GE(points, last);
            last = points;
        }
        EXPECT_EQ(multiple, c.multiples);
        EXPECT_EQ(Checked(2), (std::vector<UINT>{400}));
    }
}

// The first use of the font menus, with the build that follows the first
// paint still to come or already done: either way the use finds them
// complete and acts on them, and the build is not done twice.
enum class Use { OpenFonts, OpenSizes, FaceCommand, SizeCommand, PickText };

struct FirstUse {
    const char* name;
    Use use;
    // Only the faces are listed. The test checks separately that each call was made at the
    // printer's resolution.
    std::vector<std::string> enumsBefore;  // faces enumerated ("" all) when not built yet
    std::vector<std::string> enumsAfter;   // when built
    const char* face;                      // current afterwards
    std::vector<UINT> facesChecked;
    std::vector<std::string> sizes;
    std::vector<UINT> sizesChecked;
    const char* textFace;  // of the selected text
    WORD textSize;
};

// Has to be defined before kFirstUses, which copies it when it is initialized. "System" and
// "Device" offer the same two sizes, so both use it.
const std::vector<std::string> kSystemSizes{"10 *", "12 *", "-", "Any Size..."};

// With the build pending, AFaceCommand expects three calls: the whole build for "System" runs
// first, then the sizes of the chosen "Device". PickingATextInAnotherFace expects only two,
// because "Outline" is already current when the build runs. There no size is checked, as 12 points
// is not among the multiples of 10.
const FirstUse kFirstUses[] = {
    {"OpeningTheFontsMenu",
     Use::OpenFonts,
     {"", "System"},
     {},
     "System",
     {400},
     kSystemSizes,
     {442},
     "System",
     96},
    {"OpeningTheSizesMenu",
     Use::OpenSizes,
     {"", "System"},
     {},
     "System",
     {400},
     kSystemSizes,
     {442},
     "System",
     96},
    {"AFaceCommand",
     Use::FaceCommand,
     {"", "System", "Device"},
     {"Device"},
     "Device",
     {402},
     kSystemSizes,
     {442},
     "Device",
     96},
    // "10 *" of System: 42 dots at 300 dpi.
    {"ASizeCommand",
     Use::SizeCommand,
     {"", "System"},
     {},
     "System",
     {400},
     kSystemSizes,
     {441},
     "System",
     80},
    // Picked before the build, the face is current by the time it runs.
    {"PickingATextInAnotherFace",
     Use::PickText,
     {"", "Outline"},
     {"Outline"},
     "Outline",
     {404},
     {"10 *", "20", "30", "40", "50", "60", "-", "Any Size..."},
     {},
     "System",
     96},
};

// The parameters are an index into kFirstUses and whether the deferred build has already run.
class FontMenusFirstUseTest : public FontMenusTest,
                              public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(FontMenusFirstUseTest, FindsTheMenusCompleteAndBuiltOnce) {
    const FirstUse& c = kFirstUses[std::get<0>(GetParam())];
    const bool built = std::get<1>(GetParam());
    StartProgram(built);
    ASSERT_EQ(app.fontMenusDeferred, built ? 0 : 1);
    // Selected, so the two commands have something to change, while opening a menu or picking
    // another text must leave it as it is.
    const std::uint32_t text = AddText(true);
    switch (c.use) {
        case Use::OpenFonts:
            Items(2);
            break;
        case Use::OpenSizes:
            Items(3);
            break;
        case Use::FaceCommand:
            // Posted straight to the frame, with no popup opened before it, so the command itself
            // is the first use of the menus.
            PostMessage(app.hwndMain, WM_COMMAND, 402, 0);  // "Device [D] [V]"
            harness::RunUntilIdle();
            break;
        case Use::SizeCommand:
            PostMessage(app.hwndMain, WM_COMMAND, 441, 0);
            harness::RunUntilIdle();
            break;
        case Use::PickText: {
            panels_test::Bytes r = panels_test::Record(OB_TEXT, {1.0f, 1.0f, 2.0f, 1.5f}, "Hi");
            panels_test::SetFace(&r, "Outline");
            // Takes the attributes from a record outside the buffer, so the selected text keeps
            // "System". While the build is pending, the change of face does not cause it. Opening
            // the Fonts menu below does.
            TakeObjectAttributes(r.data());
            harness::RunUntilIdle();
            Items(2);
            break;
        }
    }
    // Collected before the checks below, which open both popups through Items and would otherwise
    // count as uses of their own.
    std::vector<std::string> faces;
    for (const EnumCall& call : script.calls) {
        faces.push_back(call.face);
        EXPECT_EQ(call.dpi, kPrinterDpi);
    }
    EXPECT_EQ(faces, built ? c.enumsAfter : c.enumsBefore);
    EXPECT_EQ(app.fontMenusDeferred, 0);
    EXPECT_STREQ(current.curFaceName, c.face);
    EXPECT_EQ(Texts(2).size(), StandardFaces().size());
    EXPECT_EQ(Checked(2), c.facesChecked);
    EXPECT_EQ(Texts(3), c.sizes);
    EXPECT_EQ(Checked(3), c.sizesChecked);
    EXPECT_EQ(Face(text), c.textFace);
    EXPECT_EQ(PointSize(text), c.textSize);

    // The timer, if it was still to come, finds nothing left to do.
    script.calls.clear();
    // In the cases started without the build the clock has not moved until now, so this is when
    // the timer would have come due.
    RunFontMenusTimer();
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(Checked(2), c.facesChecked);
}

// Each use runs with the build pending and with it done, five uses giving ten tests. Range follows
// the size of the table, so a new row is picked up by itself.
INSTANTIATE_TEST_SUITE_P(
    Uses, FontMenusFirstUseTest,
    ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kFirstUses))),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
        // googletest accepts only letters, digits and underscores here and needs each name to be
        // unique, so the name of a row in kFirstUses must hold no spaces.
        return std::string(kFirstUses[std::get<0>(info.param)].name) +
               (std::get<1>(info.param) ? "AfterTheBuild" : "BeforeTheBuild");
    });

}  // namespace
