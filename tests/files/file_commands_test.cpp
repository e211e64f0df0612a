// The File menu's document commands in the running program: New, Open,
// Save, Save As, the question before unsaved changes are lost, and the
// caption, driven through the real dialogs in a directory of their own.
#include "files/file_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/document_name.h"
#include "files/drawing_file.h"
#include "files/file_dialogs.h"
#include "files/open_command.h"
#include "model/document.h"
#include "model/object_buffer.h"
#include "model/object_record.h"
#include "model/pending_changes.h"
#include "model/selection.h"
#include "model/undo.h"
#include "platform/harness/harness.h"
#include "platform/harness/harness_dialog.h"
#include "platform/harness/harness_system.h"
#include "platform/system/file.h"
#include "platform/system/memory.h"
#include "platform/system/module.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "resources/pictures.h"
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

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// The control id of the name field. Choose uses it for Open and for Save As alike, so both dialogs
// have to keep this id.
constexpr int kNameEdit = 96;
// The style expected of the question about unsaved changes. The question about replacing a file
// offers Yes and No without Cancel, so its style is checked separately.
constexpr unsigned kQuestion = MB_YESNOCANCEL | MB_ICONQUESTION;

// A file that is missing or can't be opened gives an empty vector instead of an error, so a
// comparison with real content fails in the test that made it.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Any earlier content is dropped. The stream closes when the function returns, so the program can
// read the whole file right afterwards.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string Caption() {
    return GetWindowTextString(app.hwndMain);
}

// The buffer starts out zeroed and the result ends at the first zero byte, so a control without
// text gives an empty string. Text beyond the buffer's 4096 bytes would be cut.
std::string ItemText(HWND dlg, int id) {
    std::vector<char> text(4096, '\0');
    GetDlgItemText(dlg, id, text.data(), static_cast<int>(text.size()));
    return text.data();
}

// The whole program started in test mode in a fresh directory, the welcome
// window closed; the loop is the harness's, so the program keeps running
// between the steps of a test.
class FileCommandsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qmd_commands_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Links in the path are resolved because the tests compare Path() as plain text with
        // currentFilePath, and with the working directory after a dialog has changed it.
        dir_ = fs::canonical(pattern).string();
        oldDirectory_ = fs::current_path();
        // Names typed into the dialogs are relative, so the working directory must be the test's
        // own before the program starts.
        fs::current_path(dir_);

        harness::Start();
        RegisterProgramResources();
        // The program keeps its state in globals that outlive a test, so they are cleared before
        // any window is created.
        ResetProgramState();
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        // The harness's loop translates keys to commands, so it needs the frame and the
        // accelerator table, both set by the start above. The tests that save with F3 depend on
        // it.
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView && app.hwndStatus && app.hwndObjects);
        harness::Key('A');  // closes the welcome window
        harness::RunUntilIdle();
        // Several tests expect no message box at all, or read the first one by index, so the list
        // must start out empty.
        harness::ClearMessageBoxes();
    }

    void TearDown() override {
        // A step queued by InDialog carries its own checks. If its dialog never opens, those
        // checks would be skipped without notice, so a step left over fails the test.
        EXPECT_EQ(harness::PendingSteps(), 0u) << "a scripted dialog never opened";
        // Faults are set for the whole process. YesWhoseSaveFailsAsksAgain leaves its write fault
        // on, and the next test could not save if it stayed.
        platform::test::ResetMemoryFaults();
        platform::test::ResetFileFaults();
        harness::Stop();
        Shutdown();
        ResetProgramState();
        // The process must leave the directory before it is removed; otherwise the next SetUp
        // would ask for a working directory that no longer exists.
        fs::current_path(oldDirectory_);
        fs::remove_all(dir_);
    }

    // Puts the program's globals back to their initial values, before the start and again after
    // shutdown. A new global that commands change belongs here too, or one test's value reaches
    // the next.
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
        currentFileName.clear();
        currentFilePath.clear();
        // The file spec is the one name that does not start out empty: Save As proposes it for an
        // untitled drawing.
        currentFileSpec = "*.QMD";
    }

    // The result is absolute, so it still names the same file after a dialog has moved the working
    // directory. The name may include a subdirectory, as in "sub/orig.qmd".
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Posts the command to the frame, as the menu does, and runs it.
    static void Command(UINT command) {
        // Posting only queues the command; it runs in the call below, together with any dialog or
        // message box it opens. Answers and dialog steps must therefore be queued before Command
        // is called. Tests that need the command's result use SendMessage instead.
        PostMessage(app.hwndMain, WM_COMMAND, command, 0);
        harness::RunUntilIdle();
    }

    // A change of the drawing as an editing step makes it: a snapshot under
    // the name, one more line, the document dirty.
    static void Draw(float y) {
        // The snapshot has to come before the record is appended, or undo would bring back a
        // drawing that already has the new line.
        SetupUndo("Add");
        // The y value tells one line from another: Draw(2.0f) gives a line with the values 1, 2, 2
        // and 2.5. Drawings made with different y values therefore differ in their bytes even when
        // they have the same size.
        const Bytes r = panels_test::Record(OB_LINE, {1.0f, y, 2.0f, y + 0.5f});
        ASSERT_TRUE(AppendRecord(r.data(), static_cast<std::uint32_t>(r.size())));
        UpdateSelectionSummary();
    }

    // Copies just the bytes in use, while the block is locked. The result is independent of the
    // buffer, so it can be kept across a command and compared afterwards; an empty drawing gives
    // an empty vector.
    static Bytes Records() {
        LockedBlock block(objects.hObjects);
        return Bytes(block.data(), block.data() + objects.objectBytesUsed);
    }

    // The file the program writes for the drawing as it is now.
    static Bytes SavedForm() {
        // The result depends on the settings as well as the records. Where a command will close or
        // replace the drawing, take it before that command runs.
        const Bytes r = Records();
        return BuildDrawingFile(settings, r.data(), static_cast<std::uint32_t>(r.size()));
    }

    // The next dialog to open: checks its caption, then acts in it.
    static void InDialog(const char* caption, std::function<void(HWND)> act) {
        // The step runs later, when the harness finds the program idle, so caption and act are
        // captured by value. Steps queued one after another are played in that order, one for each
        // dialog.
        harness::OnIdle([caption, act](HWND dlg) {
            // With no dialog open the handle is null, and the assertion leaves the step before act
            // can use it.
            ASSERT_TRUE(dlg) << "no dialog open for " << caption;
            EXPECT_EQ(harness::DialogCaption(dlg), caption);
            act(dlg);
        });
    }
    // Types the name and presses the default button.
    static void Choose(const char* caption, const std::string& name) {
        // The name is copied into the step because the caller's string may be gone by the time the
        // dialog opens.
        InDialog(caption, [name](HWND dlg) {
            harness::SetControlTextUtf8(GetDlgItem(dlg, kNameEdit), name);
            harness::ClickControl(GetDlgItem(dlg, IDOK));
        });
    }
    static void CancelDialog(const char* caption) {
        InDialog(caption, [](HWND dlg) { harness::ClickControl(GetDlgItem(dlg, IDCANCEL)); });
    }

    // Saves the drawing as name through Save As.
    void SaveAs(const std::string& name) {
        // The dialog opens and closes inside the SendMessage below, so its step must already be
        // queued. The name needs its extension: a bare "first" is saved as "first.QMD", and the
        // path check at the end would fail.
        Choose("SaveAs...", name);
        // The command returns 1 when the drawing was saved and 0 when it was not, for instance
        // after No to replacing a file.
        EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 103, 0), 1);
        harness::RunUntilIdle();
        ASSERT_EQ(currentFilePath, Path(name));
    }

    // Gives the texts in the order the boxes appeared since the last ClearMessageBoxes, so one
    // comparison checks their number, order and wording.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : harness::MessageBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }

    // Has no separator at its end; Path adds it.
    std::string dir_;
    fs::path oldDirectory_;
};

TEST_F(FileCommandsTest, SaveOfAnUntitledDrawingAsksForANameWithOkDisabledUntilOneIsTyped) {
    Draw(1.0f);
    bool okAtFirst = true;
    std::string proposed;
    // Capturing by reference is sound here because the step runs within RunUntilIdle below, while
    // the locals still exist.
    InDialog("SaveAs...", [&](HWND dlg) {
        proposed = ItemText(dlg, kNameEdit);
        okAtFirst = harness::ControlEnabled(GetDlgItem(dlg, IDOK));
        // The text is set and OK checked within the same step, so the program must enable the
        // button in answer to the change itself.
        harness::SetControlText(GetDlgItem(dlg, kNameEdit), "first");
        EXPECT_TRUE(harness::ControlEnabled(GetDlgItem(dlg, IDOK)));
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    harness::Key(VK_F3);
    harness::RunUntilIdle();
    EXPECT_EQ(proposed, "*.QMD");
    EXPECT_FALSE(okAtFirst);
    // The name was typed as "first"; the extension is added by the program.
    EXPECT_EQ(ReadBytes(Path("first.QMD")), SavedForm());
    EXPECT_EQ(currentFileName, "first.QMD");
    EXPECT_EQ(Caption(), "Quillmar - first.QMD");
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

TEST_F(FileCommandsTest, TheCaptionFollowsNewOpenAndSaveAsButNotSave) {
    EXPECT_EQ(Caption(), "Quillmar - (untitled)");
    Draw(1.0f);
    SaveAs("drawing.qmd");
    EXPECT_EQ(Caption(), "Quillmar - drawing.qmd");

    Draw(2.0f);
    EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 102, 0), 1);
    EXPECT_EQ(Caption(), "Quillmar - drawing.qmd");
    // Taken before New empties the drawing, as the reference for what Open must bring back.
    const Bytes saved = SavedForm();
    EXPECT_EQ(ReadBytes(Path("drawing.qmd")), saved);

    // The drawing was just saved, so New must not ask about changes. The check for message boxes
    // at the end of the test would show it if it did.
    Command(100);
    EXPECT_EQ(Caption(), "Quillmar - (untitled)");
    EXPECT_EQ(objects.objectBytesUsed, 0u);
    EXPECT_EQ(currentFilePath, "");

    Choose("Open...", "drawing.qmd");
    Command(101);
    EXPECT_EQ(Caption(), "Quillmar - drawing.qmd");
    // The drawing read back must produce the same file again, which covers the settings in the
    // header as well as the records.
    EXPECT_EQ(SavedForm(), saved);
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_EQ(undo.undoName, "Open");
    // The streamed text is evaluated only when the expectation fails, so Texts() is not indexed
    // while it is empty.
    EXPECT_TRUE(harness::MessageBoxes().empty()) << Texts()[0];
}

// Exit and the desktop's close button both reach the frame as WM_CLOSE.
TEST_F(FileCommandsTest, ClosingWithUnsavedChangesAsksFirst) {
    // Cancel has to come before No: No closes the frame, and no further case could run after it.
    const struct {
        const char* name;
        int answer;
        bool closed;
    } cases[] = {
        {"Cancel keeps the program and the drawing", IDCANCEL, false},
        {"No lets the drawing go", IDNO, true},
    };
    Draw(1.0f);
    const Bytes before = Records();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::ClearMessageBoxes();
        harness::AnswerMessageBox(c.answer);
        Command(107);
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        const auto& box = harness::MessageBoxes()[0];
        EXPECT_EQ(box.text, "Save current changes: (untitled)");
        EXPECT_EQ(box.caption, "Quillmar");
        EXPECT_EQ(box.type, kQuestion);
        EXPECT_EQ(box.owner, app.hwndMain);
        EXPECT_EQ(IsWindow(app.hwndMain) == FALSE, c.closed);
        EXPECT_EQ(harness::QuitReceived(), c.closed);
        // The drawing has no name yet, so any file here would come from a save that neither answer
        // asked for.
        EXPECT_TRUE(fs::is_empty(dir_)) << "nothing is saved";
        if (!c.closed) {
            EXPECT_EQ(Records(), before);
            EXPECT_EQ(objects.documentDirty, 1);
        }
    }
}

TEST_F(FileCommandsTest, ClosingAfterYesSavesAndCloses) {
    Draw(1.0f);
    SaveAs("kept.qmd");
    Draw(2.0f);
    // Taken before the command, since the drawing may not outlive the frame.
    const Bytes expected = SavedForm();
    harness::AnswerMessageBox(IDYES);
    Command(107);
    // The drawing already has a file, so Yes writes it without a Save As dialog, and no dialog
    // step is queued.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Save current changes: kept.qmd"});
    EXPECT_EQ(ReadBytes(Path("kept.qmd")), expected);
    EXPECT_FALSE(IsWindow(app.hwndMain));
    EXPECT_TRUE(harness::QuitReceived());
}

TEST_F(FileCommandsTest, YesWhoseSaveFailsAsksAgain) {
    Draw(1.0f);
    SaveAs("full.qmd");
    const Bytes onDisk = ReadBytes(Path("full.qmd"));
    Draw(2.0f);
    // Set after SaveAs, so the first save succeeds and leaves a good file; from here on the very
    // first write fails.
    platform::test::FailWritesAfter(0);
    // Answers are used up in the order they are queued: Yes to the first question, OK to the write
    // error, then Cancel to the question asked again.
    harness::AnswerMessageBox(IDYES);
    harness::AnswerMessageBox(IDOK);  // the write error
    harness::AnswerMessageBox(IDCANCEL);
    // The failed save goes on to Save As, which is cancelled.
    CancelDialog("SaveAs...");
    Command(107);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Save current changes: full.qmd",
                                                 "Cannot write file full.qmd to disk",
                                                 "Save current changes: full.qmd"}));
    EXPECT_TRUE(IsWindow(app.hwndMain));
    EXPECT_FALSE(harness::QuitReceived());
    EXPECT_EQ(objects.documentDirty, 1);
    // The file still holds the one line of the first save, although the drawing now has two: a
    // failed save must not damage what is on disk.
    EXPECT_EQ(ReadBytes(Path("full.qmd")), onDisk);
}

TEST_F(FileCommandsTest, TheEndOfTheSessionIsRefusedOnlyByCancel) {
    const struct {
        const char* name;
        bool dirty;
        int answer;  // 0: none is asked
        LRESULT result;
    } cases[] = {
        {"nothing to lose", false, 0, 1},
        {"Cancel", true, IDCANCEL, 0},
        {"No", true, IDNO, 1},
    };
    Draw(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness::ClearMessageBoxes();
        // The flag is set directly, so the same drawing serves each case without being saved in
        // between.
        objects.documentDirty = c.dirty ? 1 : 0;
        if (c.answer != 0) {
            harness::AnswerMessageBox(c.answer);
        }
        // Asked as the session manager asks: every top-level window.
        EXPECT_EQ(harness::RequestEndSession(), c.result != 0);
        harness::RunUntilIdle();
        EXPECT_EQ(Texts(), c.answer != 0
                               ? std::vector<std::string>{"Save current changes: (untitled)"}
                               : std::vector<std::string>{});
        // The session decides whether the program goes.
        EXPECT_TRUE(IsWindow(app.hwndMain));
        // Even No leaves the drawing marked as changed, because the session may still go on and
        // the changes are then still unsaved.
        EXPECT_EQ(objects.documentDirty, c.dirty ? 1 : 0);
    }
}

// No is tried first because it leaves the drawing untitled, which the caption check relies on;
// after Yes the drawing has a name.
TEST_F(FileCommandsTest, ReplacingAnExistingFileIsAskedAndNoSavesNothing) {
    const struct {
        int answer;
        LRESULT result;
    } cases[] = {{IDNO, 0}, {IDYES, 1}};
    const Bytes old = {'o', 'l', 'd'};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Written anew for each case, so every round starts with a file that must be asked about.
        WriteBytes(Path("old.qmd"), old);
        harness::ClearMessageBoxes();
        Draw(1.0f);
        harness::AnswerMessageBox(c.answer);
        Choose("SaveAs...", "old.qmd");
        EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 103, 0), c.result);
        harness::RunUntilIdle();
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        const auto& box = harness::MessageBoxes()[0];
        EXPECT_EQ(box.text, "Replace existing old.qmd");
        EXPECT_EQ(box.caption, "Quillmar");
        EXPECT_EQ(box.type, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(box.owner, app.hwndView);
        std::vector<std::string> names;
        // The listing must show old.qmd alone, so a save that leaves a temporary or backup file
        // behind fails here, whichever answer was given.
        for (const auto& e : fs::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"old.qmd"});
        if (c.answer == IDNO) {
            EXPECT_EQ(ReadBytes(Path("old.qmd")), old);
            EXPECT_EQ(objects.documentDirty, 1);
            EXPECT_EQ(Caption(), "Quillmar - (untitled)");
        } else {
            EXPECT_EQ(ReadBytes(Path("old.qmd")), SavedForm());
            EXPECT_EQ(objects.documentDirty, 0);
            EXPECT_EQ(Caption(), "Quillmar - old.qmd");
        }
    }
}

// New and Open keep the drawing they replace, with its name and its file.
TEST_F(FileCommandsTest, UndoAfterNewOrOpenBringsTheOldDrawingBack) {
    Draw(1.0f);
    Draw(2.0f);
    SaveAs("other.qmd");
    // other.qmd holds the lines at 1 and 2; old.qmd will hold the line at 3 alone.
    const Bytes other = Records();
    Command(100);
    Draw(3.0f);
    SaveAs("old.qmd");
    // If the two drawings were equal, the checks after undo could not tell which one came back.
    ASSERT_NE(Records(), other);

    const struct {
        const char* name;
        UINT command;
        const char* undoName;
    } cases[] = {{"New", 100, "New"}, {"Open", 101, "Open"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken in each round because the drawing grows: it has the line at 3 in the New round,
        // and the lines at 3 and 4 in the Open round.
        const Bytes mine = Records();
        // New opens no dialog, so a step queued for it would be left over and fail in TearDown.
        if (c.command == 101) {
            Choose("Open...", "other.qmd");
        }
        Command(c.command);
        ASSERT_EQ(undo.undoName, c.undoName);
        EXPECT_EQ(Records(), c.command == 101 ? other : Bytes{});

        Command(200);
        EXPECT_EQ(Records(), mine);
        EXPECT_EQ(currentFileName, "old.qmd");
        EXPECT_EQ(currentFilePath, Path("old.qmd"));
        EXPECT_EQ(Caption(), "Quillmar - old.qmd");
        // Saving now writes the old drawing's own file.
        Draw(4.0f);
        // The save also clears the dirty state, so the next round's command replaces the drawing
        // without a question.
        EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 102, 0), 1);
        EXPECT_EQ(ReadBytes(Path("old.qmd")), SavedForm());
        // Shows that the save did not go to the file just opened. In the Open round the saved
        // drawing has three lines and other.qmd two, so writing to the wrong file would change its
        // size.
        EXPECT_EQ(ReadBytes(Path("other.qmd")).size(), 64u + other.size());
    }
    EXPECT_TRUE(harness::MessageBoxes().empty()) << Texts()[0];
}

TEST_F(FileCommandsTest, AFailedOpenLeavesEverythingAsItWas) {
    Draw(1.0f);
    SaveAs("mine.qmd");
    Draw(2.0f);

    // A file whose header asks for other settings, and whose only record
    // does not end where its length says.
    DocumentSettings theirs = settings;
    theirs.gridX = 0.5f;
    theirs.sheetCount = 4;
    theirs.sheetWidth = 3.0f;
    Bytes r = panels_test::Record(OB_LINE, {1.0f, 1.0f, 2.0f, 2.0f});
    // Flipping a bit always changes the byte and keeps the record's size, so the file has the
    // expected length and just the end of its record is wrong.
    r[r.size() - 2] ^= 0x40;
    WriteBytes(Path("bad.qmd"),
               BuildDrawingFile(theirs, r.data(), static_cast<std::uint32_t>(r.size())));

    const Bytes records = Records();
    const DocumentSettings before = settings;
    // The name and the byte count are compared later, to show that the failed Open did not replace
    // the snapshot made by the last Draw.
    const UndoState undoBefore = undo;
    harness::AnswerMessageBox(IDNO);  // the drawing is not saved first
    harness::AnswerMessageBox(IDOK);
    Choose("Open...", "bad.qmd");
    Command(101);
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Save current changes: mine.qmd",
                                        "The file bad.qmd is damaged and cannot be read."}));
    EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndView);
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(currentFileName, "mine.qmd");
    EXPECT_EQ(currentFilePath, Path("mine.qmd"));
    EXPECT_EQ(Caption(), "Quillmar - mine.qmd");
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_EQ(undo.undoName, undoBefore.undoName);
    EXPECT_EQ(undo.undoBytesUsed, undoBefore.undoBytesUsed);
    EXPECT_EQ(settings.gridX, before.gridX);
    EXPECT_EQ(settings.sheetCount, before.sheetCount);
    EXPECT_EQ(settings.sheetWidth, before.sheetWidth);
    EXPECT_EQ(settings.sheetWidthUnits, before.sheetWidthUnits);
}

// Cancel reads nothing, so it puts nothing back: a change made while the
// dialog was open (a printer fitted the sheet anew) stays.
TEST_F(FileCommandsTest, CancellingOpenKeepsSettingsChangedMeanwhile) {
    // The step changes the settings while Open is still waiting. An Open that saved the settings
    // beforehand and restored them on Cancel would lose the 5.0.
    InDialog("Open...", [](HWND dlg) {
        settings.sheetWidth = 5.0f;
        harness::ClickControl(GetDlgItem(dlg, IDCANCEL));
    });
    Command(101);
    EXPECT_EQ(settings.sheetWidth, 5.0f);
    EXPECT_EQ(Caption(), "Quillmar - (untitled)");
    EXPECT_TRUE(harness::MessageBoxes().empty()) << Texts()[0];
}

TEST_F(FileCommandsTest, CancellingTheOpenDialogElsewhereLeavesSaveWritingTheDocumentsFile) {
    fs::create_directory(Path("sub"));
    Draw(1.0f);
    SaveAs("orig.qmd");
    Draw(2.0f);
    harness::AnswerMessageBox(IDNO);
    // OK on a directory's name enters it instead of opening a file, so a second step is needed to
    // cancel. By then the working directory has changed.
    InDialog("Open...", [](HWND dlg) {
        harness::SetControlText(GetDlgItem(dlg, kNameEdit), "sub");
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    CancelDialog("Open...");
    Command(101);
    // The rest of the test means something only if the working directory really moved, hence the
    // assertion.
    ASSERT_EQ(fs::current_path(), fs::path(Path("sub"))) << "the dialog moved into sub";

    harness::Key(VK_F3);
    harness::RunUntilIdle();
    EXPECT_EQ(ReadBytes(Path("orig.qmd")), SavedForm());
    // The name orig.qmd, taken relative to the new working directory, would have ended up here.
    // The save must go by the document's full path.
    EXPECT_FALSE(fs::exists(Path("sub/orig.qmd")));
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_EQ(Caption(), "Quillmar - orig.qmd");
}

// The command line opens as Open does; a name of any length is kept whole.
TEST_F(FileCommandsTest, ALongPathIsShownWholeAndSavedTo) {
    std::string deep = dir_;
    // Each pass adds 36 characters. From a 24-character directory, five passes give 204, and the
    // file name brings the path to 216.
    while (deep.size() < 200) {
        deep += "/a_directory_with_a_rather_long_name";
    }
    fs::create_directories(deep);
    const std::string file = deep + "/drawing.qmd";
    const Bytes r = panels_test::Record(OB_RECTANGLE, {1.0f, 1.0f, 2.0f, 2.0f});
    WriteBytes(file, BuildDrawingFile(settings, r.data(), static_cast<std::uint32_t>(r.size())));

    ASSERT_TRUE(OpenDrawingFile(file));
    harness::RunUntilIdle();
    EXPECT_EQ(undo.undoName, "Open");
    EXPECT_EQ(Records(), r);
    // The file lies outside the working directory, so the caption shows its whole path rather than
    // just drawing.qmd.
    EXPECT_EQ(Caption(), "Quillmar - " + file);
    // New followed by undo sends the long name through the undo state, where it must not be
    // shortened either.
    Command(100);
    Command(200);
    EXPECT_EQ(currentFileName, file);
    Draw(3.0f);
    EXPECT_EQ(SendMessage(app.hwndMain, WM_COMMAND, 102, 0), 1);
    EXPECT_EQ(ReadBytes(file), SavedForm());
    EXPECT_TRUE(harness::MessageBoxes().empty()) << Texts()[0];
}

// File names are UTF-8: the dialog takes them, the file gets them, and the
// desktop's caption and the questions show them as they are.
TEST_F(FileCommandsTest, AUtf8NameIsSavedToAndShownWhole) {
    // Mixes characters of two and three bytes in UTF-8, so code that counts bytes as characters or
    // cuts inside one would spoil the name.
    const std::string name = "Gr\u00fc\u00dfe \u65e5\u672c.QMD";
    Draw(1.0f);
    SaveAs(name);
    EXPECT_EQ(ReadBytes(Path(name)), SavedForm());
    EXPECT_EQ(harness::WindowTitle(app.hwndMain), "Quillmar - " + name);

    Draw(2.0f);
    // The wording of the question is what matters here, so Cancel simply ends the command.
    harness::AnswerMessageBox(IDCANCEL);
    Command(100);
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "Save current changes: " + name);
}

// Needs no running program, so it does without the fixture.
TEST(ProgramDirectoryTest, EndsWithTheSeparatorBeforeTheProgramsName) {
    std::string dir;
    ProgramDirectory(&dir);
    char path[4096];
    // A null module handle asks for the path of the running program itself; the returned length
    // marks the part of the buffer that is valid.
    const DWORD n = GetModuleFileName(HINSTANCE(), path, sizeof path);
    ASSERT_GT(n, 0u);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(std::string(path, n).substr(0, dir.size()), dir);
    // Together with the prefix check above, this fixes where the directory ends: for "/a/b/prog"
    // it must be "/a/b/", since "/a/" would leave another separator behind it.
    EXPECT_EQ(std::string(path, n).find('/', dir.size()), std::string::npos);
}

}  // namespace
