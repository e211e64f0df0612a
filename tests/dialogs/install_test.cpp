// Start-up hands the view its text dialog.
#include "dialogs/dialogs.h"
#include "dialogs/edit_text_dialog.h"
#include "tests/shell/shell_fixture.h"
#include "view/mouse.h"

namespace {

// Runs the program's own start-up and checks that it points editTextDialog, which the view calls
// to edit a text, at RunEditTextDialog.
class InstallDialogsTest : public ShellTest {};

TEST_F(InstallDialogsTest, TheProgramsStartUpGivesTheViewTheTextDialog) {
    int (*const before)(HWND) = editTextDialog;
    ASSERT_NE(before, &RunEditTextDialog);
    RunProgram();
    EXPECT_EQ(editTextDialog, &RunEditTextDialog);
    // The pointer is global, so it is put back for the tests that follow.
    editTextDialog = before;
}

}  // namespace
