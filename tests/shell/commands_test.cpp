// The frame's commands and its menus: what each command changes, and what
// the menus show when they open afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include "panels/description.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_menu.h"
#include "platform/harness/harness_system.h"
#include "platform/system/help.h"
#include "platform/system/memory.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/menu.h"
#include "resources/pictures.h"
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

using Bytes = std::vector<BYTE>;

// UM_TOOLSCHANGED posts that reached the objects window.
int toolsChanged = 0;
// Filled in by SetUp from the class the program registered. It must be set before the objects
// window is created, since the counting procedure forwards its messages through it.
WNDPROC realObjectsProc = nullptr;

// Counts the notice and then passes the message on like any other, so the objects window behaves
// as it does without the counter.
LRESULT CountingObjectsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == UM_TOOLSCHANGED) {
        ++toolsChanged;
    }
    return realObjectsProc(hwnd, msg, wParam, lParam);
}

// A default printer that opens, at the start-up resolution.
class WorkingPrinter : public PrinterSource {
  public:
    // At 150 pixels an inch the page comes to 8.5 by 11 inches (1275 / 150 and 1650 / 150) and the
    // printable part to 8 by 10.5 inches. Returning true reports that a printer is there.
    bool Read(PrinterInfo* info) override {
        info->logPixelsX = info->logPixelsY = 150;
        info->physPageWidth = 1275;
        info->physPageHeight = 1650;
        info->printableWidth = 1200;
        info->printableHeight = 1575;
        return true;
    }
};

// Every seam as the program starts with it, put back after each test.
struct Seams {
    void (*newDoc)(HWND) = newCommand;
    LRESULT (*save)(HWND) = saveCommand;
    int (*setupDoc)(HWND) = setupDocumentDialog;
    void (*copy)(HWND) = copyCommand;
    void (*fontCommand)(HWND, UINT) = fontMenuCommand;
    bool (*pastable)() = clipboardHasPastable;
    void (*refresh)(HWND) = refreshFontMenus;
    void (*forget)() = forgetSizesMenuFace;
    int (*ask)(HWND, const std::string&) = askSaveChanges;

    void Restore() const {
        newCommand = newDoc;
        saveCommand = save;
        setupDocumentDialog = setupDoc;
        copyCommand = copy;
        fontMenuCommand = fontCommand;
        clipboardHasPastable = pastable;
        refreshFontMenus = refresh;
        forgetSizesMenuFace = forget;
        askSaveChanges = ask;
    }
};

// What the stand-ins of the seams saw.
struct SeamCalls {
    int news = 0;
    int refreshes = 0;
    int forgets = 0;
    std::vector<UINT> fontCommands;
    std::vector<std::uint16_t> copiedWithSelected;  // selectedCount at each copy
    std::vector<std::string> askedAbout;
    int answer = IDNO;
    bool pastable = false;
    int setupDocumentResult = IDCANCEL;
};
SeamCalls calls;

// The seams are plain function pointers, so the lambdas cannot capture anything and share their
// state through the global calls. It runs after InitInstance, which would otherwise overwrite
// them.
void InstallStandIns() {
    newCommand = [](HWND) { ++calls.news; };
    // The return type is spelled out because a bare 1 would make the lambda return int, which does
    // not convert to this pointer type. The 1 stands for a save that worked.
    saveCommand = [](HWND) -> LRESULT { return 1; };
    setupDocumentDialog = [](HWND) { return calls.setupDocumentResult; };
    // Notes how many objects were selected at the moment of the copy, which lets a test prove that
    // the copy ran before the selection was removed.
    copyCommand = [](HWND) { calls.copiedWithSelected.push_back(selection.selectedCount); };
    fontMenuCommand = [](HWND, UINT command) { calls.fontCommands.push_back(command); };
    clipboardHasPastable = [] { return calls.pastable; };
    refreshFontMenus = [](HWND) { ++calls.refreshes; };
    forgetSizesMenuFace = [] { ++calls.forgets; };
    askSaveChanges = [](HWND, const std::string& name) {
        calls.askedAbout.push_back(name);
        return calls.answer;
    };
}

// The program keeps its state in globals that outlive a test, so each is set back to its default
// value. This runs before start-up and again after Shutdown, when no window uses the state any
// more.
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

// The whole program started in test mode, the welcome window closed, the
// objects window counting what it is told. The loop is the harness's, so
// the program keeps running between the steps of a test.
class CommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
        platform::test::ClearHelpCalls();
        calls = SeamCalls{};
        // The snapshot is taken here, ahead of InitInstance, so that TearDown puts back the
        // pointers as they were before start-up.
        seams_ = Seams{};
        toolsChanged = 0;

        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        WNDCLASS wc;
        // Reads the class as the program registered it, so that the replacement differs in its
        // window procedure alone.
        ASSERT_TRUE(GetClassInfo(HINSTANCE(1), "Quillmar20_Objects", &wc));
        realObjectsProc = wc.lpfnWndProc;
        wc.lpfnWndProc = CountingObjectsProc;
        wc.lpszClassName = "Quillmar20_Objects";
        // A class name can be registered once at a time, so the program's class goes before the
        // counting one takes its name. This must happen before InitInstance creates the window,
        // which keeps the procedure of the class it was made from.
        ASSERT_TRUE(UnregisterClass("Quillmar20_Objects", HINSTANCE(1)));
        ASSERT_NE(RegisterClass(&wc), 0);

        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        // Start-up puts the real pieces in the seams; the stand-ins replace them.
        InstallStandIns();
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView && app.hwndStatus && app.hwndObjects);
        // Any key closes the welcome window.
        harness::Key('A');
        harness::RunUntilIdle();
        // No window may still hold the mouse capture, or the tests would begin with the welcome
        // window in the way.
        ASSERT_FALSE(GetCapture());
        harness::ClearMessageBoxes();
        // Start-up sends notices and refreshes of its own; they are dropped so that the tests
        // count from zero.
        toolsChanged = 0;
        calls.refreshes = 0;
    }

    void TearDown() override {
        harness::Stop();
        Shutdown();
        // A printer source may be an object local to a test, so its address is removed before the
        // next test begins.
        SetPrinterSource(nullptr);
        seams_.Restore();
        ResetProgramState();
    }

    // Posts the command and runs the loop until it is idle, so the command and the messages it
    // posted are finished on return. Tests that need the state between the command and the repaint
    // call ExecuteCommand directly instead.
    static void Command(UINT command) {
        PostMessage(app.hwndMain, WM_COMMAND, command, 0);
        harness::RunUntilIdle();
    }

    // Appends a record of the kind, selected or not, on the sheet.
    static std::uint32_t Add(BYTE kind, bool selected, WORD sheet = 1) {
        // Records are appended at the end, so the bytes used so far are the offset of the new
        // record. The offset stays valid until a command removes or reorders records in front of
        // it.
        const std::uint32_t offset = objects.objectBytesUsed;
        Bytes r = panels_test::Record(kind, {1.0f, 1.0f, 2.0f, 1.5f});
        rec::SetWord(r.data(), rec::kSelected, static_cast<std::uint16_t>(selected ? 1 : 0));
        rec::SetWord(r.data(), rec::kSheet, sheet);
        EXPECT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        // The selected flag was written straight into the record, so the summary has to be counted
        // again before a command or a menu looks at it.
        UpdateSelectionSummary();
        return offset;
    }

    static std::uint16_t Word(std::uint32_t offset, std::uint32_t field) {
        LockedBlock block(objects.hObjects);
        // The read covers two bytes, so offset + field + 2 must not pass the end of the block.
        // Otherwise the test is marked as failed and 0xFFFF comes back, since a function returning
        // a value cannot use a fatal assertion.
        if (block.data() == nullptr || offset + field + 2 > block.size()) {
            ADD_FAILURE() << "no record at " << offset;
            return 0xFFFF;
        }
        return rec::GetUWord(block.data() + offset, field);
    }

    // The item as the open popup at that bar position shows it.
    static harness::QtMenuItem MenuItem(int position, UINT id) {
        // Opening the popup makes the frame bring the item states up to date, so the items are
        // read after that. Without it a test would see the states of an earlier opening.
        harness::OpenMenuPopup(app.hwndMain, position);
        for (const harness::QtMenuItem& item : harness::QtMenuItems(app.hwndMain, position)) {
            if (item.id == id) {
                return item;
            }
        }
        ADD_FAILURE() << "no item " << id << " in popup " << position;
        return {};
    }

    static std::string UndoItemText() { return MenuItem(1, 200).text; }

  private:
    Seams seams_;
};

TEST_F(CommandsTest, TheEditMenuGreysTheSelectionCommandsUntilSomethingIsSelected) {
    // The Edit commands that act on selected objects. Clear Clipboard, 235, is not among them and
    // is expected to be enabled with nothing selected.
    const UINT selectionCommands[] = {201, 202, 204, 207, 225, 226, 220, 228};
    for (UINT id : selectionCommands) {
        EXPECT_FALSE(MenuItem(1, id).enabled) << id;
    }
    const harness::QtMenuItem undoItem = MenuItem(1, 200);
    EXPECT_EQ(undoItem.text, "&Undo\tAlt+BkSp");
    EXPECT_FALSE(undoItem.enabled);
    EXPECT_TRUE(MenuItem(1, 235).enabled);

    Add(OB_RECTANGLE, true);
    for (UINT id : selectionCommands) {
        EXPECT_TRUE(MenuItem(1, id).enabled) << id;
    }
}

TEST_F(CommandsTest, PasteFollowsOnlyTheClipboard) {
    struct Case {
        bool selected;
        bool pastable;
    };
    for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " pastable " << c.pastable);
        // The buffer is emptied in each round so that the line selected in one case cannot count
        // in the next.
        EmptyObjectBuffer();
        if (c.selected) {
            Add(OB_LINE, true);
        }
        calls.pastable = c.pastable;
        EXPECT_EQ(MenuItem(1, 203).enabled, c.pastable);
    }
}

TEST_F(CommandsTest, TheEditMenuRecountsTheSelectionWhenItOpens) {
    // Selected behind the summary's back, as a view operation leaves it.
    Add(OB_RECTANGLE, false);
    {
        // The inner braces unlock the block before the menu opens. The record just added is the
        // first one, so its fields begin at the start of the block.
        LockedBlock block(objects.hObjects);
        rec::SetWord(block.data(), rec::kSelected, std::uint16_t{1});
    }
    // The summary must still be out of date here; otherwise the test could not show that opening
    // the menu does the counting.
    ASSERT_EQ(selection.selectedCount, 0);
    EXPECT_TRUE(MenuItem(1, 204).enabled);
    EXPECT_EQ(selection.selectedCount, 1);
}

TEST_F(CommandsTest, EditSelectedTextIsCheckedOnlyWithBothModes) {
    // Command 212 turns text editing off only when both modes are on. From any other combination
    // it turns both on, so 1,1 becomes 1,0 while 0,0 and 0,1 both become 1,1.
    struct Case {
        WORD selectMode, editTextOnSelect;
        WORD wantSelectMode, wantEditText;  // after command 212
    };
    const Case cases[] = {
        {1, 1, 1, 0},
        {1, 0, 1, 1},
        {0, 0, 1, 1},
        {0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selectMode " << c.selectMode << " editTextOnSelect "
                                        << c.editTextOnSelect);
        modes.selectMode = c.selectMode;
        modes.editTextOnSelect = c.editTextOnSelect;
        EXPECT_EQ(MenuItem(1, 212).checked, c.selectMode && c.editTextOnSelect);
        toolsChanged = 0;
        ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 212));
        harness::RunUntilIdle();
        EXPECT_EQ(modes.selectMode, c.wantSelectMode);
        EXPECT_EQ(modes.editTextOnSelect, c.wantEditText);
        EXPECT_EQ(MenuItem(1, 212).checked, c.wantSelectMode && c.wantEditText);
        EXPECT_EQ(toolsChanged, 1);
    }
}

TEST_F(CommandsTest, TheStylesMenuChecksTheCurrentStylesJustificationAndBackground) {
    struct Step {
        UINT command;
        std::vector<UINT> checked;  // of 600..604, 606..608, 611, 612
    };
    // The steps build on one another. The second 601 takes bold off again and leaves underline,
    // 600 clears the four styles at once, and a justification or a background replaces the one
    // before it. Item 600 is checked just while none of the four styles is on.
    const Step steps[] = {
        {0, {600, 606, 611}},  // start-up
        {601, {601, 606, 611}},      {603, {601, 603, 606, 611}},      {601, {603, 606, 611}},
        {602, {602, 603, 606, 611}}, {604, {602, 603, 604, 606, 611}}, {600, {600, 606, 611}},
        {607, {600, 607, 611}},      {608, {600, 608, 611}},           {612, {600, 608, 612}},
        {606, {600, 606, 612}},      {611, {600, 606, 611}},
    };
    const UINT items[] = {600, 601, 602, 603, 604, 606, 607, 608, 611, 612};
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "after " << s.command);
        if (s.command != 0) {
            ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, s.command));
            harness::RunUntilIdle();
        }
        for (UINT id : items) {
            const bool want = std::find(s.checked.begin(), s.checked.end(), id) != s.checked.end();
            EXPECT_EQ(MenuItem(4, id).checked, want) << id;
        }
    }
}

TEST_F(CommandsTest, TheOptionsMenuChecksGridsGridLinesAndSnap) {
    struct Step {
        UINT command;
        bool grids, gridLines, snap;
    };
    // Each step starts from the result of the one before, with all three settings on at first. The
    // two 1011 steps switch the grids off and on again, and 1013 does the same for the snap, while
    // the other settings stay as they were.
    const Step steps[] = {
        {0, true, true, true},       {1011, false, true, true},  {1012, false, false, true},
        {1013, false, false, false}, {1011, true, false, false}, {1013, true, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "after " << s.command);
        if (s.command != 0) {
            ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, s.command));
            harness::RunUntilIdle();
        }
        EXPECT_EQ(settings.showGrids, s.grids);
        EXPECT_EQ(settings.showGridLines, s.gridLines);
        EXPECT_EQ(settings.snapOn, s.snap);
        EXPECT_EQ(MenuItem(5, 1011).checked, s.grids);
        EXPECT_EQ(MenuItem(5, 1012).checked, s.gridLines);
        EXPECT_EQ(MenuItem(5, 1013).checked, s.snap);
    }
}

TEST_F(CommandsTest, GridCommandsRedrawTheViewAndSnapDoesNot) {
    struct Case {
        UINT command;
        bool redraws;
    };
    for (const Case c : {Case{1011, true}, Case{1012, true}, Case{1014, true}, Case{1013, false}}) {
        SCOPED_TRACE(c.command);
        // Clearing the update region first means that whatever is found afterwards comes from this
        // command.
        ValidateRect(app.hwndView, nullptr);
        // The command is called directly because running the loop would paint the view and empty
        // the update region before it could be read. The loop runs at the end of the round.
        ExecuteCommand(app.hwndMain, c.command);
        RECT update;
        EXPECT_EQ(GetUpdateRect(app.hwndView, &update, FALSE) != 0, c.redraws);
        harness::RunUntilIdle();
    }
}

TEST_F(CommandsTest, PrintAndSetupPrinterNeedAPrinter) {
    // No printer source was set, so start-up found no printer. Setup Document, 105, stays enabled
    // because it does not depend on one.
    ASSERT_EQ(metrics.printerAvailable, 0);
    EXPECT_FALSE(MenuItem(0, 104).enabled);
    EXPECT_FALSE(MenuItem(0, 106).enabled);
    EXPECT_TRUE(MenuItem(0, 105).enabled);

    // The system reports a new default printer.
    WorkingPrinter printer;
    SetPrinterSource(&printer);
    // This message makes the frame read the printer again, through the source set just above;
    // setting the source does not change metrics by itself.
    SendMessage(app.hwndMain, WM_WININICHANGE, 0, 0);
    harness::RunUntilIdle();
    ASSERT_EQ(metrics.printerAvailable, 1);
    EXPECT_TRUE(MenuItem(0, 104).enabled);
    EXPECT_TRUE(MenuItem(0, 106).enabled);
}

TEST_F(CommandsTest, UndoOfAClearBringsTheObjectsBackAndTheMenuNamesBothWays) {
    const std::uint32_t offset = Add(OB_RECTANGLE, true);
    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 204));
    harness::RunUntilIdle();
    EXPECT_EQ(objects.objectBytesUsed, 0u);
    EXPECT_EQ(UndoItemText(), "&Undo Clear\tAlt+BkSp");
    EXPECT_TRUE(MenuItem(1, 200).enabled);

    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 200));
    harness::RunUntilIdle();
    // Makes sure that a record is there again at the old offset before its fields are read.
    ASSERT_GT(objects.objectBytesUsed, offset);
    EXPECT_EQ(Word(offset, rec::kSelected), 1);
    // An undo can itself be undone, so the item now names the way back: the brackets show that the
    // next choice clears the objects again.
    EXPECT_EQ(UndoItemText(), "&Undo (Undo Clear)\tAlt+BkSp");
    EXPECT_EQ(selection.selectedCount, 1);
}

TEST_F(CommandsTest, NextSheetOnTheLastAndPreviousOnTheFirstOnlyBeep) {
    settings.sheetCount = 3;
    struct Step {
        UINT command;
        WORD sheet;
        bool beeps;
    };
    // The steps run on from sheet 1 of 3. The first 1021 has no sheet before it and beeps; two
    // 1020 reach sheet 3 and the third beeps there. 1023 and 1024 go straight to the first and the
    // last sheet.
    const Step steps[] = {
        {1021, 1, true},  {1020, 2, false}, {1020, 3, false}, {1020, 3, true},
        {1021, 2, false}, {1023, 1, false}, {1024, 3, false}, {1021, 2, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.command << " to sheet " << s.sheet);
        // The harness keeps a running total of beeps, so each step is judged by the difference.
        const int beeps = harness::Beeps();
        toolsChanged = 0;
        ValidateRect(app.hwndView, nullptr);
        ExecuteCommand(app.hwndMain, s.command);
        RECT update;
        // The update region is read before the loop runs, as painting would clear it. A step
        // either beeps or redraws the view and tells the toolbox, not both.
        const bool redrawn = GetUpdateRect(app.hwndView, &update, FALSE) != 0;
        harness::RunUntilIdle();
        EXPECT_EQ(current.currentSheet, s.sheet);
        EXPECT_EQ(harness::Beeps() - beeps, s.beeps ? 1 : 0);
        EXPECT_EQ(redrawn, !s.beeps);
        EXPECT_EQ(toolsChanged, s.beeps ? 0 : 1);
    }
}

TEST_F(CommandsTest, ChoosingAToolDeselectsEverythingAndTurnsAddModeOn) {
    for (UINT command = 313; command <= 320; ++command) {
        SCOPED_TRACE(command);
        EmptyObjectBuffer();
        // A selected object and an active selection window are set up anew for each tool, so that
        // each command has something to end.
        const std::uint32_t offset = Add(OB_ELLIPSE, true);
        modes.addMode = 0;
        modes.selectBoxMode = 1;
        toolsChanged = 0;
        Command(command);
        // The kind is the command less 300, so 313 gives kind 13 and 320 gives kind 20.
        EXPECT_EQ(current.currentKind, command - 300);
        EXPECT_EQ(modes.addMode, 1);
        EXPECT_EQ(modes.selectBoxMode, 0);
        EXPECT_EQ(Word(offset, rec::kSelected), 0);
        EXPECT_EQ(selection.selectedCount, 0);
        EXPECT_EQ(undo.undoName, "UnSelect-All");
        // Deselecting and choosing the tool may each send a notice, so the test asks for at least
        // one and leaves the number open.
        EXPECT_GE(toolsChanged, 1);
    }
}

TEST_F(CommandsTest, SelectModeButtonEndsASelectionWindowOrTogglesSelecting) {
    struct Case {
        const char* name;
        WORD selectBoxMode, selectMode;
        WORD wantSelectMode;
        bool deselects;  // command 206 follows
    };
    // While a selection window is active the command ends it and leaves selecting on, whatever it
    // was before. Without one it toggles selecting, and turning it off also deselects the objects.
    const Case cases[] = {
        {"during a selection window", 1, 1, 1, false},
        {"selection window with selecting off", 1, 0, 1, false},
        {"selecting on", 0, 1, 0, true},
        {"selecting off", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyObjectBuffer();
        const std::uint32_t offset = Add(OB_RECTANGLE, true);
        modes.selectBoxMode = c.selectBoxMode;
        modes.selectMode = c.selectMode;
        toolsChanged = 0;
        Command(210);
        EXPECT_EQ(modes.selectBoxMode, 0);
        EXPECT_EQ(modes.selectMode, c.wantSelectMode);
        EXPECT_EQ(Word(offset, rec::kSelected), c.deselects ? 0 : 1);
        EXPECT_EQ(toolsChanged, 1);
    }
}

TEST_F(CommandsTest, AddModeAndSelectionWindowButtonsToggle) {
    struct Case {
        UINT command;
        // A pointer to member lets one loop body check two different modes; modes.*c.mode reads
        // the one this case names.
        WORD ViewModes::*mode;
    };
    for (const Case c : {Case{211, &ViewModes::addMode}, Case{208, &ViewModes::selectBoxMode}}) {
        SCOPED_TRACE(c.command);
        const WORD before = modes.*c.mode;
        toolsChanged = 0;
        Command(c.command);
        EXPECT_EQ(modes.*c.mode, before ? 0 : 1);
        Command(c.command);
        EXPECT_EQ(modes.*c.mode, before);
        // One notice for each of the two toggles.
        EXPECT_EQ(toolsChanged, 2);
    }
}

// One attribute command over a selection of one of two objects.
struct AttributeCase {
    // A case names both the record field and the attribute for new objects, because one command
    // must change the two and they can hold different values. Command 715 stores pen style 5 in
    // the record but is remembered as 715 itself.
    UINT command;
    const char* undoName;
    BYTE kind;
    std::uint32_t field;
    std::uint16_t value;            // the selected record's field afterwards
    WORD CurrentAttributes::*attr;  // what new objects get
    WORD attrValue;
};

class AttributeCommandTest : public CommandsTest,
                             public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeCommandTest, AppliesToTheSelectionInOneUndoableStep) {
    const AttributeCase& c = GetParam();
    const std::uint32_t chosen = Add(c.kind, true);
    const std::uint32_t other = Add(c.kind, false);
    const std::uint16_t before = Word(chosen, c.field);
    // The new value must differ from the old one, or neither the change nor its undo would show. A
    // new case needs a command whose value is not the one test records start with.
    ASSERT_NE(before, c.value);

    Command(c.command);
    EXPECT_EQ(Word(chosen, c.field), c.value);
    // The second object has the same kind but is not selected, so it shows that the command keeps
    // to the selection.
    EXPECT_EQ(Word(other, c.field), before);
    EXPECT_EQ(current.*c.attr, c.attrValue);
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(UndoItemText(), std::string("&Undo ") + c.undoName + "\tAlt+BkSp");

    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 200));
    // One choice of Undo must bring the old value back and keep the object selected, which shows
    // that the command was recorded as a single step.
    harness::RunUntilIdle();
    EXPECT_EQ(Word(chosen, c.field), before);
    EXPECT_EQ(Word(chosen, rec::kSelected), 1);
    // Undo leaves the attributes for new objects as they are.
    EXPECT_EQ(current.*c.attr, c.attrValue);
}

// The brush value is the command less 800, so 804 gives 4, and the ROP2 value is the command less
// 900, so 916 gives 16. For pens, 703 sets the width to 3, while 712 and 715 set the styles 2 and
// 5.
INSTANTIATE_TEST_SUITE_P(
    Commands, AttributeCommandTest,
    ::testing::Values(
        AttributeCase{703, "Pen", OB_RECTANGLE, rec::kPenWidth, 3, &CurrentAttributes::curPenWidth,
                      3},
        AttributeCase{712, "Pen", OB_LINE, rec::kPenStyle, 2, &CurrentAttributes::curPenStyle, 2},
        AttributeCase{715, "Pen", OB_ELLIPSE, rec::kPenStyle, 5, &CurrentAttributes::curPenCommand,
                      715},
        AttributeCase{800, "Brush", OB_RECTANGLE, rec::kBrush, 0, &CurrentAttributes::curBrush, 0},
        AttributeCase{804, "Brush", OB_RRECTANGLE, rec::kBrush, 4, &CurrentAttributes::curBrush, 4},
        AttributeCase{901, "ROP2", OB_RECTANGLE, rec::kRop2, 1, &CurrentAttributes::curRop2, 1},
        AttributeCase{907, "ROP2", OB_PIE, rec::kRop2, 7, &CurrentAttributes::curRop2, 7},
        AttributeCase{916, "ROP2", OB_RECTANGLE, rec::kRop2, 16, &CurrentAttributes::curRop2, 16},
        AttributeCase{612, "BkMode", OB_RECTANGLE, rec::kBkMode, 2, &CurrentAttributes::curBkMode,
                      2},
        AttributeCase{601, "Bold", OB_TEXT, rec::kBold, 1, &CurrentAttributes::curBold, 1},
        AttributeCase{602, "Italic", OB_TEXT, rec::kItalic, 1, &CurrentAttributes::curItalic, 1},
        AttributeCase{603, "Underline", OB_TEXT, rec::kUnderline, 1,
                      &CurrentAttributes::curUnderline, 1},
        AttributeCase{604, "Strikeout", OB_TEXT, rec::kStrikeout, 1,
                      &CurrentAttributes::curStrikeout, 1},
        AttributeCase{607, "Center", OB_TEXT, rec::kJustifyCenter, 1,
                      &CurrentAttributes::curJustifyCenter, 1},
        AttributeCase{608, "Right", OB_TEXT, rec::kJustifyRight, 1,
                      &CurrentAttributes::curJustifyRight, 1}));

TEST_F(CommandsTest, PenCommandsKeepTheCommandChosenForTheToolbox) {
    struct Case {
        UINT command;
        WORD style, width;
    };
    // Commands 701 to 703 give style 0 and the command less 700 as width; 711 and 713 give the
    // command less 710 as style and width 1. The order matters: 711 follows 703, so the width must
    // drop from 3 back to 1.
    const Case cases[] = {{702, 0, 2}, {713, 3, 1}, {703, 0, 3}, {711, 1, 1}, {701, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        toolsChanged = 0;
        Command(c.command);
        EXPECT_EQ(current.curPenCommand, c.command);
        EXPECT_EQ(current.curPenStyle, c.style);
        EXPECT_EQ(current.curPenWidth, c.width);
        EXPECT_EQ(toolsChanged, 1);
    }
}

TEST_F(CommandsTest, NormalClearsEveryStyleOfTheSelectedText) {
    const std::uint32_t text = Add(OB_TEXT, true);
    // The styles are set one after another and checked together, so a command that cleared an
    // earlier style would be noticed.
    for (UINT command : {601u, 602u, 603u, 604u}) {
        Command(command);
    }
    for (std::uint32_t field : {rec::kBold, rec::kItalic, rec::kUnderline, rec::kStrikeout}) {
        EXPECT_EQ(Word(text, field), 1);
    }
    Command(600);
    for (std::uint32_t field : {rec::kBold, rec::kItalic, rec::kUnderline, rec::kStrikeout}) {
        EXPECT_EQ(Word(text, field), 0);
    }
    // The attributes are unsigned, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(current.curBold + current.curItalic + current.curUnderline + current.curStrikeout, 0);
    EXPECT_EQ(undo.undoName, "Normal");
}

TEST_F(CommandsTest, DeleteCutsTheSelectionOnlyWhenThereIsOne) {
    Add(OB_RECTANGLE, false);
    // Cut is grey, so its key does nothing.
    harness::Key(VK_DELETE);
    harness::RunUntilIdle();
    EXPECT_TRUE(calls.copiedWithSelected.empty());
    ASSERT_GT(objects.objectBytesUsed, 0u);

    EmptyObjectBuffer();
    Add(OB_RECTANGLE, true);
    Add(OB_LINE, false);
    // What should be left is the unselected line, and its record has the plain length.
    const std::uint32_t secondLength = rec::kPlainLength;
    harness::Key(VK_DELETE);
    harness::RunUntilIdle();
    // The copy ran first, on the selection, then the clear removed it.
    ASSERT_EQ(calls.copiedWithSelected.size(), 1u);
    EXPECT_EQ(calls.copiedWithSelected[0], 1);
    // The rectangle's bytes are gone and the line's remain, so the cut closed the gap as well as
    // dropping the object.
    EXPECT_EQ(objects.objectBytesUsed, secondLength);
    EXPECT_EQ(undo.undoName, "Clear");
    EXPECT_TRUE(description.descriptionLine1.empty());
}

TEST_F(CommandsTest, JustificationIsOneOfThreeOnTheSelectedText) {
    const std::uint32_t text = Add(OB_TEXT, true);
    struct Step {
        UINT command;
        std::uint16_t left, center, right;
    };
    // Left is the setting at start-up, so it comes last; by then the other two have switched it
    // off and its return can be seen.
    for (const Step s : {Step{608, 0, 0, 1}, Step{607, 0, 1, 0}, Step{606, 1, 0, 0}}) {
        SCOPED_TRACE(s.command);
        Command(s.command);
        EXPECT_EQ(Word(text, rec::kJustifyLeft), s.left);
        EXPECT_EQ(Word(text, rec::kJustifyCenter), s.center);
        EXPECT_EQ(Word(text, rec::kJustifyRight), s.right);
        EXPECT_EQ(current.curJustifyLeft, s.left);
        EXPECT_EQ(current.curJustifyCenter, s.center);
        EXPECT_EQ(current.curJustifyRight, s.right);
    }
}

TEST_F(CommandsTest, PutInFrontAndBackReorderTheSelection) {
    const std::uint32_t first = Add(OB_RECTANGLE, true);
    Add(OB_LINE, false);
    Command(225);
    EXPECT_EQ(undo.undoName, "MoveToFront");
    {
        LockedBlock block(objects.hObjects);
        // The first byte of a record is its kind. Moving the rectangle to the front puts it at the
        // end of the buffer, so the line now stands at the first offset; moving it back reverses
        // that.
        EXPECT_EQ(block.data()[first], OB_LINE);
    }
    Command(226);
    EXPECT_EQ(undo.undoName, "MoveToBack");
    LockedBlock block(objects.hObjects);
    EXPECT_EQ(block.data()[first], OB_RECTANGLE);
}

TEST_F(CommandsTest, SelectAllNoneAndSwitch) {
    const std::uint32_t a = Add(OB_RECTANGLE, false);
    const std::uint32_t b = Add(OB_LINE, true);
    // Switching turns each flag round: the rectangle becomes selected and the line does not.
    // Select All then reaches two, and None goes back to zero.
    Command(207);
    EXPECT_EQ(Word(a, rec::kSelected), 1);
    EXPECT_EQ(Word(b, rec::kSelected), 0);
    EXPECT_EQ(undo.undoName, "Switch-Select");
    Command(205);
    EXPECT_EQ(selection.selectedCount, 2);
    EXPECT_EQ(undo.undoName, "Select-All");
    Command(206);
    EXPECT_EQ(selection.selectedCount, 0);
    EXPECT_EQ(undo.undoName, "UnSelect-All");
}

TEST_F(CommandsTest, ZoomCommandsChangeTheZoomAndTellTheToolbox) {
    struct Step {
        UINT command;
        float zoom;
    };
    // 1002 doubles the zoom and 1003 halves it, while 1004 returns to 1. The steps run on from
    // zoom 1, and as these are powers of two the floats can be compared exactly.
    const Step steps[] = {{1002, 2.0f}, {1002, 4.0f}, {1003, 2.0f}, {1004, 1.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.command);
        toolsChanged = 0;
        Command(s.command);
        EXPECT_EQ(view.zoom, s.zoom);
        EXPECT_EQ(toolsChanged, 1);
    }
    // The whole 7 by 10 inch sheet in the view area.
    Command(1006);
    EXPECT_LE(view.zoom, 1.0f);
    // The zoom that fits depends on the size of the view window, so the test checks the effect,
    // that the visible area covers the sheet both ways, and not a fixed number.
    EXPECT_GE(view.visibleWidthUnits, settings.sheetWidthUnits);
    EXPECT_GE(view.visibleHeightUnits, settings.sheetHeightUnits);
}

TEST_F(CommandsTest, SideWindowTogglesCollapseAndExpandThem) {
    struct Case {
        UINT command;
        WORD AppWindows::*flag;
    };
    for (const Case c :
         {Case{1017, &AppWindows::statusExpanded}, Case{1018, &AppWindows::objectsExpanded}}) {
        SCOPED_TRACE(c.command);
        // The handles are noted first so that the end of the round can show that expanding uses
        // the same windows and does not create new ones.
        const HWND status = app.hwndStatus;
        const HWND toolbox = app.hwndObjects;
        ASSERT_EQ(app.*c.flag, 1);
        Command(c.command);
        EXPECT_EQ(app.*c.flag, 0);
        Command(c.command);
        EXPECT_EQ(app.*c.flag, 1);
        // The windows exist already and are kept.
        EXPECT_EQ(app.hwndStatus, status);
        EXPECT_EQ(app.hwndObjects, toolbox);
    }
}

TEST_F(CommandsTest, ConfirmedSetupDocumentMarksTheDocumentAndShowsAnExistingSheet) {
    settings.sheetCount = 3;
    current.currentSheet = 3;
    calls.setupDocumentResult = IDCANCEL;
    // A cancelled dialog must neither mark the document as changed nor move the view from sheet 3.
    Command(105);
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_EQ(current.currentSheet, 3);

    // The dialog left two sheets.
    calls.setupDocumentResult = IDOK;
    setupDocumentDialog = [](HWND) {
        settings.sheetCount = 2;
        return calls.setupDocumentResult;
    };
    Command(105);
    EXPECT_EQ(objects.documentDirty, 1);
    // Sheet 3 no longer exists with two sheets left, so the view falls back to the last one, 2.
    EXPECT_EQ(current.currentSheet, 2);
}

TEST_F(CommandsTest, SaveReturnsTheResultOfTheSave) {
    // SendMessage is used because the result is what matters here, and a posted message returns
    // none.
    EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 102, 0), 1);
    saveCommand = [](HWND) -> LRESULT { return 0; };
    EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 102, 0), 0);
}

TEST_F(CommandsTest, FontMenusAreRefreshedAfterTheFramesOwnMessagesOnly) {
    struct Case {
        const char* name;
        UINT msg;
        WPARAM wParam;
        int refreshes;
    };
    // The expected count tells who handles the message. A command the dispatcher knows, such as
    // 1014, brings no refresh, while font and size commands are handled in the frame and followed
    // by one.
    const Case cases[] = {
        {"UM_FONTCHANGED", UM_FONTCHANGED, 0, 1},
        {"a key", WM_KEYDOWN, 'A', 1},
        {"a command of the dispatcher", WM_COMMAND, 1014, 0},
        {"a face", WM_COMMAND, 400, 1},
        {"any size", WM_COMMAND, 440, 1},
        {"a size", WM_COMMAND, 590, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.refreshes = 0;
        SendMessage(app.hwndMain, c.msg, c.wParam, 0);
        EXPECT_EQ(calls.refreshes, c.refreshes);
    }
    // The list gathers over all the rounds, so it shows that the three font commands arrived in
    // order and that 1014 did not go that way.
    EXPECT_EQ(calls.fontCommands, (std::vector<UINT>{400, 440, 590}));
}

TEST_F(CommandsTest, FontAndPrinterChangesMakeTheFontMenusBeBuiltAgain) {
    for (UINT msg : {WM_FONTCHANGE, WM_WININICHANGE, WM_DEVMODECHANGE}) {
        SCOPED_TRACE(msg);
        // Set to built by hand, so that the 0 afterwards is the work of the message.
        app.fontsMenuBuilt = 1;
        calls.forgets = 0;
        calls.refreshes = 0;
        SendMessage(app.hwndMain, msg, 0, 0);
        EXPECT_EQ(app.fontsMenuBuilt, 0);
        EXPECT_EQ(calls.forgets, 1);
        EXPECT_EQ(calls.refreshes, 1);
    }
}

TEST_F(CommandsTest, TheEndOfTheSessionIsRefusedOnlyByCancel) {
    struct Case {
        WORD dirty;
        int answer;
        LRESULT result;
        bool asked;
    };
    const Case cases[] = {
        {0, IDCANCEL, 1, false},
        {1, IDNO, 1, true},
        {1, IDYES, 1, true},
        {1, IDCANCEL, 0, true},
    };
    currentFileName = "PLAN.QMD";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dirty " << c.dirty << " answer " << c.answer);
        objects.documentDirty = c.dirty;
        calls.answer = c.answer;
        calls.askedAbout.clear();
        calls.refreshes = 0;
        EXPECT_EQ(SendMessage(app.hwndMain, WM_QUERYENDSESSION, 0, 0), c.result);
        EXPECT_EQ(calls.askedAbout.size(), c.asked ? 1u : 0u);
        // A refused end is handled by the frame; an allowed one is not.
        EXPECT_EQ(calls.refreshes, c.result == 0 ? 1 : 0);
    }
    ASSERT_FALSE(calls.askedAbout.empty());
    // The list is cleared in each round, so this is the question of the last case, which does ask.
    // It shows that the file's name is passed on.
    EXPECT_EQ(calls.askedAbout.back(), "PLAN.QMD");
}

TEST_F(CommandsTest, CancelKeepsTheFrameOpenOnClose) {
    objects.documentDirty = 1;
    calls.answer = IDCANCEL;
    Command(107);
    EXPECT_TRUE(IsWindow(app.hwndMain));
    // The question came up once and Cancel stopped the close, so the same window can take command
    // 107 again below.
    EXPECT_EQ(calls.askedAbout.size(), 1u);

    calls.answer = IDNO;
    Command(107);
    EXPECT_FALSE(IsWindow(app.hwndMain));
    EXPECT_TRUE(harness::QuitReceived());
}

TEST_F(CommandsTest, ACorruptBufferIsFollowedByNew) {
    PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
    harness::RunUntilIdle();
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    // The harness collects message boxes instead of waiting for someone to press a button, so the
    // text can be read afterwards.
    EXPECT_EQ(harness::MessageBoxes()[0].text,
              "Object buffer is corrupt\nMust start from scratch.");
    EXPECT_EQ(calls.news, 1);
}

TEST_F(CommandsTest, ASideMenuOpeningLeavesTheMainMenuAlone) {
    // The toolbox pops the side menus up with the frame as their owner.
    const HMENU select = GetSubMenu(app.hSideMenu, 0);
    ASSERT_TRUE(select);
    ASSERT_EQ(metrics.printerAvailable, 0);
    const UINT printState = GetMenuState(app.hMainMenu, 104, MF_BYCOMMAND);
    // There is no printer, yet Print is not grey, because the File popup has not been opened and
    // its state was not updated. If the message below were taken for the File popup, Print would
    // turn grey and the comparison would fail.
    ASSERT_EQ(printState & MF_GRAYED, 0u);
    // Position 0 is Select on the side menu but File on the main menu, so the frame has to tell
    // the popups apart by handle and not by position.
    SendMessage(app.hwndMain, WM_INITMENUPOPUP, select.value, MAKELPARAM(0, 0));
    EXPECT_EQ(GetMenuState(app.hMainMenu, 104, MF_BYCOMMAND), printState);
}

// What the value dialog showed when it opened, and the answer given.
struct ValueDialogSeen {
    // Filled in by the step that runs while the dialog is up and read by the test after the dialog
    // has closed. open stays false if no dialog came.
    bool open = false;
    HWND owner;
    std::string prompt;
    std::string start;
};
ValueDialogSeen seenValueDialog;

std::string ItemText(HWND dlg, int id) {
    // The zeroed buffer gives an empty string if nothing is written into it.
    char text[128] = {};
    GetDlgItemText(dlg, id, text, sizeof text);
    return text;
}

// Types into the next value dialog and presses the button.
void AnswerValueDialog(const std::string& typed, int button = IDOK) {
    seenValueDialog = ValueDialogSeen{};
    // The step is queued before the command that opens the dialog, because that command does not
    // return until the dialog closes. It captures by value, as it runs after this function has
    // returned.
    harness::OnIdle([typed, button](HWND dlg) {
        ASSERT_TRUE(dlg);
        seenValueDialog.open = true;
        seenValueDialog.owner = GetWindowOwner(dlg);
        seenValueDialog.prompt = ItemText(dlg, 192);
        // Control 193 holds the value to edit and 192 the prompt. The starting value is read
        // before the typed text replaces it.
        seenValueDialog.start = ItemText(dlg, 193);
        harness::SetControlText(GetDlgItem(dlg, 193), typed);
        harness::ClickControl(GetDlgItem(dlg, button));
    });
}

TEST_F(CommandsTest, RotateTurnsTheSelectionAndTheUndoItemNamesItBothWays) {
    const std::uint32_t offset = Add(OB_RECTANGLE, true);
    AnswerValueDialog("90");
    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 220));
    harness::RunUntilIdle();
    // No step is left over, so the dialog opened and used up the prepared answer. A leftover step
    // would act on some later dialog.
    EXPECT_EQ(harness::PendingSteps(), 0u);
    ASSERT_TRUE(seenValueDialog.open);
    EXPECT_EQ(seenValueDialog.owner, app.hwndMain);
    EXPECT_EQ(seenValueDialog.prompt, "Enter the angle to rotate:");
    EXPECT_EQ(seenValueDialog.start, "0");
    EXPECT_EQ(Word(offset, rec::kAngle), 90);
    EXPECT_EQ(UndoItemText(), "&Undo Rotate\tAlt+BkSp");

    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 200));
    harness::RunUntilIdle();
    EXPECT_EQ(Word(offset, rec::kAngle), 0);
    EXPECT_EQ(UndoItemText(), "&Undo (Undo Rotate)\tAlt+BkSp");

    // And once more, the rotation is back.
    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 200));
    harness::RunUntilIdle();
    EXPECT_EQ(Word(offset, rec::kAngle), 90);
    EXPECT_EQ(UndoItemText(), "&Undo Rotate\tAlt+BkSp");
}

TEST_F(CommandsTest, RotateCancelledChangesNothing) {
    const std::uint32_t offset = Add(OB_RECTANGLE, true);
    // Cleared after the record was added, so that a mark found at the end could only come from the
    // cancelled command.
    objects.documentDirty = 0;
    AnswerValueDialog("45", IDCANCEL);
    Command(220);
    EXPECT_TRUE(seenValueDialog.open);
    EXPECT_EQ(Word(offset, rec::kAngle), 0);
    EXPECT_EQ(undo.undoAvailable, 0);
    EXPECT_EQ(objects.documentDirty, 0);
}

TEST_F(CommandsTest, MoveToSheetThreeTakesTheSelectionAndTheViewThere) {
    settings.sheetCount = 3;
    const std::uint32_t moved = Add(OB_RECTANGLE, true);
    const std::uint32_t stays = Add(OB_LINE, false);
    AnswerValueDialog("3");
    toolsChanged = 0;
    Command(228);
    ASSERT_TRUE(seenValueDialog.open);
    EXPECT_EQ(seenValueDialog.prompt, "Enter the sheet to move to.");
    // The dialog starts with the number of the sheet on view.
    EXPECT_EQ(seenValueDialog.start, "1");
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(Word(moved, rec::kSheet), 3);
    EXPECT_EQ(Word(moved, rec::kSelected), 1);
    EXPECT_EQ(Word(stays, rec::kSheet), 1);
    // The view follows the moved object, which stays selected, so the selection's sheet has to
    // change as well. The unselected line remains on sheet 1.
    EXPECT_EQ(current.currentSheet, 3);
    EXPECT_EQ(selection.selectionSheet, 3);
    EXPECT_EQ(selection.selectedCount, 1);
    EXPECT_EQ(undo.undoName, "Move-To-Sheet");
    EXPECT_GE(toolsChanged, 1);
}

TEST_F(CommandsTest, MoveToSheetRefusesTheSheetOnViewAndSheetsThatDoNotExist) {
    settings.sheetCount = 3;
    current.currentSheet = 2;
    // The view, the selection and the record are put on sheet 2 together, so that the state is
    // consistent before the command runs.
    selection.selectionSheet = 2;
    const std::uint32_t offset = Add(OB_RECTANGLE, true, 2);
    // With three sheets the valid numbers are 1 to 3. 2 is refused as the sheet on view, 0, 4 and
    // -1 lie outside the range, and none is not a number.
    for (const char* typed : {"2", "0", "4", "-1", "none"}) {
        SCOPED_TRACE(typed);
        // Cleared in each round, so that the count of one below belongs to this input.
        harness::ClearMessageBoxes();
        AnswerValueDialog(typed);
        Command(228);
        EXPECT_EQ(seenValueDialog.start, "2");
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, "Invalid sheet number.");
        EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar - ERROR");
        EXPECT_EQ(harness::MessageBoxes()[0].type, static_cast<unsigned>(MB_OK));
        EXPECT_EQ(Word(offset, rec::kSheet), 2);
        EXPECT_EQ(current.currentSheet, 2);
        EXPECT_EQ(undo.undoAvailable, 0);
    }
}

TEST_F(CommandsTest, SetGridsRedrawsTheViewOnlyWhenConfirmed) {
    struct Case {
        int button;
        float gridX;
        bool redrawn;
    };
    // Cancel comes first, while the grid still has its starting value of 0.125; after OK it would
    // be 0.5 and a cancelled change could not be told apart.
    for (const Case c : {Case{IDCANCEL, 0.125f, false}, Case{IDOK, 0.5f, true}}) {
        SCOPED_TRACE(c.button);
        bool open = false;
        // open is captured by reference, which works because the step runs inside ExecuteCommand
        // below, while the variable still exists.
        harness::OnIdle([&open, c](HWND dlg) {
            ASSERT_TRUE(dlg);
            open = GetWindowOwner(dlg) == app.hwndMain;
            harness::SetControlText(GetDlgItem(dlg, 17), "0.5");
            harness::ClickControl(GetDlgItem(dlg, c.button));
        });
        harness::RunUntilIdle();
        ValidateRect(app.hwndView, nullptr);
        // Called directly, so that the update region can be read before the loop paints the view.
        ExecuteCommand(app.hwndMain, 1010);
        RECT update;
        EXPECT_EQ(GetUpdateRect(app.hwndView, &update, FALSE) != 0, c.redrawn);
        EXPECT_TRUE(open);
        EXPECT_EQ(settings.gridX, c.gridX);
        harness::RunUntilIdle();
    }
}

TEST_F(CommandsTest, AboutShowsTheAboutBoxOwnedByTheFrame) {
    HWND owner;
    bool open = false;
    // The step closes the box itself; without the click on OK the modal dialog would stay open and
    // the command would not return.
    harness::OnIdle([&](HWND dlg) {
        ASSERT_TRUE(dlg);
        open = true;
        owner = GetWindowOwner(dlg);
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    ASSERT_TRUE(harness::ChooseMenuItem(app.hwndMain, 1034));
    harness::RunUntilIdle();
    EXPECT_TRUE(open);
    EXPECT_EQ(owner, app.hwndMain);
    EXPECT_EQ(harness::PendingSteps(), 0u);
}

}  // namespace
