// The Set Grids dialog driven through its real controls.
#include "dialogs/grid_dialog.h"

#include "dialogs/dialog_messages.h"
#include "tests/dialogs/dialog_fixture.h"

namespace {

// Checks how the Set Grids dialog turns three rows, each an edit with six radio buttons, into the
// six spacings in settings. The edits show the X values, a radio button merely writes its column's
// number into its row's edit, and OK reads the edits and stores each number for both axes, or
// stores nothing if one of them is unusable. The tests queue the user's steps, call RunGrids, and
// compare its result and the settings afterwards.
class GridDialogTest : public DialogsTest {
  protected:
    static int RunGrids() { return Run("SetGridsDlgBox", SETGRIDSDLGPROC); }

    static void ExpectStartUpSpacings() {
        // A default-constructed object supplies the expected values, so this check stays right if
        // the defaults change.
        const DocumentSettings start;
        EXPECT_EQ(settings.gridX, start.gridX);
        EXPECT_EQ(settings.gridY, start.gridY);
        EXPECT_EQ(settings.gridLineX, start.gridLineX);
        EXPECT_EQ(settings.gridLineY, start.gridLineY);
        EXPECT_EQ(settings.snapX, start.snapX);
        EXPECT_EQ(settings.snapY, start.snapY);
    }
};

TEST_F(GridDialogTest, ShowsTheStartUpSpacingsAndCancelStoresNothing) {
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Set Grids...");
        EXPECT_EQ(ItemText(dlg, kGridsEdit), "0.1250");
        EXPECT_EQ(ItemText(dlg, kLineGridsEdit), "1.0000");
        EXPECT_EQ(ItemText(dlg, kSnapEdit), "0.1250");
        // Ten characters at most.
        harness::SetControlText(GetDlgItem(dlg, kGridsEdit), "123456789012");
        EXPECT_EQ(ItemText(dlg, kGridsEdit), "1234567890");
        Click(dlg, IDCANCEL);
    });
    // The dialog returns the ID of the button that ended it, so Cancel gives IDCANCEL and not 0.
    EXPECT_EQ(RunGrids(), IDCANCEL);
    ExpectStartUpSpacings();
}

TEST_F(GridDialogTest, ShowsTheXValuesOnly) {
    // The Y values are all 9, so one of them turning up in an edit would be noticed. A third is
    // shown rounded to four decimals, as 0.3333.
    settings.gridX = 0.3f;
    settings.gridY = 9.0f;
    settings.gridLineX = 2.0f;
    settings.gridLineY = 9.0f;
    settings.snapX = 1.0f / 3.0f;
    settings.snapY = 9.0f;
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kGridsEdit), "0.3000");
        EXPECT_EQ(ItemText(dlg, kLineGridsEdit), "2.0000");
        EXPECT_EQ(ItemText(dlg, kSnapEdit), "0.3333");
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunGrids(), IDCANCEL);
}

TEST_F(GridDialogTest, ARadioButtonFillsOnlyItsRowsEditAndIsNeverChecked) {
    harness::OnIdle([](HWND dlg) {
        // The buttons of a row have consecutive IDs, so the first plus 5 is the sixth column,
        // 0.0625.
        Click(dlg, kSnapFirstRadio + 5);  // "Snap:" under "1/16"
        EXPECT_EQ(ItemText(dlg, kSnapEdit), "0.0625");
        EXPECT_EQ(ItemText(dlg, kGridsEdit), "0.1250");
        EXPECT_EQ(ItemText(dlg, kLineGridsEdit), "1.0000");
        // The value lives in the edit alone; with no button left checked, a number typed later
        // cannot disagree with one.
        EXPECT_EQ(IsDlgButtonChecked(dlg, kSnapFirstRadio + 5), 0u);
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunGrids(), IDCANCEL);
    ExpectStartUpSpacings();
}

TEST_F(GridDialogTest, EveryRadioButtonPutsItsColumnsValue) {
    const char* const columns[] = {"2.0000", "1.0000", "0.5000", "0.2500", "0.1250", "0.0625"};
    const struct {
        int firstRadio;
        int edit;
    } rows[] = {{kGridsFirstRadio, kGridsEdit},
                {kLineGridsFirstRadio, kLineGridsEdit},
                {kSnapFirstRadio, kSnapEdit}};
    harness::OnIdle([&](HWND dlg) {
        for (const auto& row : rows) {
            for (int c = 0; c < kGridColumns; ++c) {
                const std::string others[] = {ItemText(dlg, kGridsEdit),
                                              ItemText(dlg, kLineGridsEdit),
                                              ItemText(dlg, kSnapEdit)};
                Click(dlg, row.firstRadio + c);
                EXPECT_EQ(ItemText(dlg, row.edit), columns[c]) << "button " << row.firstRadio + c;
                for (int i = 0; i < 3; ++i) {
                    // Relies on the three edits having consecutive IDs in the order in which
                    // others was filled. The clicked row is skipped, as its text was meant to
                    // change.
                    if (kGridsEdit + i != row.edit) {
                        EXPECT_EQ(ItemText(dlg, kGridsEdit + i), others[i])
                            << "button " << row.firstRadio + c;
                    }
                }
                EXPECT_EQ(IsDlgButtonChecked(dlg, row.firstRadio + c), 0u);
            }
        }
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunGrids(), IDOK);
    // Every row ends on its last column.
    EXPECT_EQ(settings.gridX, 0.0625f);
    EXPECT_EQ(settings.gridLineY, 0.0625f);
    EXPECT_EQ(settings.snapY, 0.0625f);
}

TEST_F(GridDialogTest, OkStoresEachRowIntoBothAxesAsFloats) {
    const struct {
        const char* typed;
        float stored;
    } cases[] = {
        {"0.3", 0.3f},
        {"2", 2.0f},
        {" +.5 ", 0.5f},
        {"1e-1", 0.1f},
        // The edit holds ten characters; nine of them are read.
        {"0.12345678", 0.1234567f},
        {"0.0625", 0.0625f},
        // As the standard conversion reads them: the number at the start.
        {"0.25 in", 0.25f},
        {"1/16", 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Starts from the defaults in each pass, so a value stored by the case before cannot pass
        // for this one.
        settings = DocumentSettings{};
        harness::OnIdle([&](HWND dlg) {
            harness::SetControlText(GetDlgItem(dlg, kGridsEdit), c.typed);
            harness::SetControlText(GetDlgItem(dlg, kLineGridsEdit), "2");
            // Column 2 is 0.5000, so this row shows that a number put there by a button is stored
            // just like a typed one.
            Click(dlg, kSnapFirstRadio + 2);
            Click(dlg, IDOK);
        });
        EXPECT_EQ(RunGrids(), IDOK);
        EXPECT_EQ(settings.gridX, c.stored);
        EXPECT_EQ(settings.gridY, c.stored);
        EXPECT_EQ(settings.gridLineX, 2.0f);
        EXPECT_EQ(settings.gridLineY, 2.0f);
        EXPECT_EQ(settings.snapX, 0.5f);
        EXPECT_EQ(settings.snapY, 0.5f);
        EXPECT_TRUE(harness::MessageBoxes().empty());
        // The dialog on its own does not mark the document as changed.
        EXPECT_EQ(objects.documentDirty, 0);
    }
}

// Spacings the view cannot use are refused: the dialog stays open with the
// field to mend selected, and nothing is stored, not even the good rows.
TEST_F(GridDialogTest, RefusesSpacingsThatAreNotPositiveNumbers) {
    // 1e-50 becomes zero and 1e39 infinity when stored as a float, so both are refused although
    // they are positive as written. "in 0.5" has no number at its start, so the 0.5 behind it does
    // not count.
    const char* const refused[] = {"0",      "0.0000", "-0.5", "-2",  "abc", "",
                                   "in 0.5", "1e-50",  "inf",  "nan", "1e39"};
    for (const char* typed : refused) {
        SCOPED_TRACE(typed);
        harness::ClearMessageBoxes();
        HWND seen;
        harness::OnIdle([&](HWND dlg) {
            seen = dlg;
            // A good value in the row before the bad one, so that storing rows one by one as they
            // are read would be noticed.
            harness::SetControlText(GetDlgItem(dlg, kGridsEdit), "0.5");
            harness::SetControlText(GetDlgItem(dlg, kLineGridsEdit), typed);
            Click(dlg, IDOK);
            // Guards the [0] below against an empty list; on failure it leaves just this step, and
            // the queued one still runs.
            ASSERT_EQ(harness::MessageBoxes().size(), 1u);
            EXPECT_EQ(harness::MessageBoxes()[0].text, kMsgBadSpacing);
            EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar - ERROR");
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kLineGridsEdit));
            ExpectStartUpSpacings();
        });
        harness::OnIdle([&](HWND dlg) {
            EXPECT_EQ(dlg, seen) << "the dialog must stay open";
            // The next mistake is in another row.
            harness::SetControlText(GetDlgItem(dlg, kLineGridsEdit), "1");
            harness::SetControlText(GetDlgItem(dlg, kSnapEdit), typed);
            // Enter in an edit must do the same as a click on OK. The list was not cleared in
            // between, so the second message makes the count 2.
            harness::PressKey(GetDlgItem(dlg, kSnapEdit), VK_RETURN);
            EXPECT_EQ(harness::MessageBoxes().size(), 2u);
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kSnapEdit));
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(RunGrids(), IDCANCEL);
        ExpectStartUpSpacings();
    }
}

}  // namespace
