// Opening the drawing named on the command line, and starting from scratch
// when the buffer is corrupt.
#include <string>

#include "model/object_record.h"
#include "model/selection.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/window.h"
#include "shell_fixture.h"

namespace {

// Runs the entry routine with different command lines and checks what the user would find: the
// caption, the object buffer and the message boxes shown. Idle callbacks are registered before the
// run, because they look at the state, or disturb it, while the program's loop is still going.
// They copy what they see into locals, which are compared after the entry routine has returned.
// Answers to message boxes also have to be queued before the run.
std::string Fixture(const char* name) {
    return std::string(QUILLMAR_TEST_DATA) + "/qmd/" + name;
}

std::string Caption() {
    return GetWindowTextString(app.hwndMain);
}

class CommandLineTest : public ShellTest {};

TEST_F(CommandLineTest, ADrawingNamedOnTheCommandLineIsOpenedAfterStartUp) {
    const std::string file = Fixture("every_kind.qmd");
    std::string caption;
    std::uint32_t used = 0;
    // Starts as the opposite of the expected 0, so a callback that never ran fails the test.
    WORD dirty = 1;
    harness::OnIdle([&](HWND) {
        caption = Caption();
        used = objects.objectBytesUsed;
        dirty = objects.documentDirty;
    });
    // The blanks around the path must be trimmed, since the caption is expected to hold the bare
    // path.
    QuillmarMain(HINSTANCE(1), HINSTANCE(), ("  " + file + " ").c_str(), SW_SHOWNORMAL);
    EXPECT_EQ(caption, "Quillmar - " + file);
    EXPECT_GT(used, 0u);
    EXPECT_EQ(dirty, 0);
    // The drawing asks for the printer's page size, which the fit announces;
    // nothing else is said.
    for (const auto& box : harness::MessageBoxes()) {
        EXPECT_EQ(box.text, "Changing the current sheet size to match the printer.");
    }
}

TEST_F(CommandLineTest, AFileThatCannotBeReadIsReportedAndTheProgramStartsEmpty) {
    const std::string file = Fixture("bad_trailing.qmd");
    std::string caption;
    std::uint32_t used = 1;
    harness::OnIdle([&](HWND) {
        caption = Caption();
        used = objects.objectBytesUsed;
    });
    QuillmarMain(HINSTANCE(1), HINSTANCE(), file.c_str(), SW_SHOWNORMAL);
    EXPECT_EQ(caption, "Quillmar - (untitled)");
    EXPECT_EQ(used, 0u);
    // Fatal on a mismatch, because the lines below index the first box.
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text,
              "The file " + file + " is damaged and cannot be read.");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
}

TEST_F(CommandLineTest, ACorruptBufferIsReportedAndEmptied) {
    std::uint32_t used = 1;
    BYTE first = 0xFF;
    DWORD size = 0;
    harness::OnIdle([&](HWND) {
        // A paint found two bad records: one report each, one message.
        objects.objectBytesUsed = 500;
        // Without unsaved changes the New would have nothing to ask, and the second message box
        // would not appear.
        objects.documentDirty = 1;
        PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
        PostMessage(app.hwndMain, UM_BUFFERCORRUPT, 0, 0);
    });
    // Runs at a later idle moment than the callback above, once the posted messages have been
    // handled.
    harness::OnIdle([&](HWND) {
        used = objects.objectBytesUsed;
        first = GlobalLock(objects.hObjects)[0];
        GlobalUnlock(objects.hObjects);
        size = GlobalSize(objects.hObjects);
    });
    // The New that follows offers to save first; No lets the drawing go.
    harness::AnswerMessageBox(IDOK);
    harness::AnswerMessageBox(IDNO);
    QuillmarMain(HINSTANCE(1), HINSTANCE(), "", SW_SHOWNORMAL);
    // Two posts give one report and one question about saving; the second post must not add a
    // report.
    ASSERT_EQ(harness::MessageBoxes().size(), 2u);
    EXPECT_EQ(harness::MessageBoxes()[0].text,
              "Object buffer is corrupt\nMust start from scratch.");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar - ERROR");
    EXPECT_EQ(harness::MessageBoxes()[0].type, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(harness::MessageBoxes()[1].text, "Save current changes: (untitled)");
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(first, OB_END);
    EXPECT_EQ(size, kInitialObjectBufferSize);
}

}  // namespace
