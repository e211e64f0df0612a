// The value dialog driven through its real controls.
#include "dialogs/value_dialog.h"

#include "tests/dialogs/dialog_fixture.h"

namespace {

// Each test sets the shared valueDialog state, queues a callback with harness::OnIdle and only
// then calls RunValue, which returns the button that ended the dialog. The callback works the open
// dialog's controls and closes it by Cancel, Enter or Escape; afterwards the test checks what
// valueDialogValue holds.
class ValueDialogTest : public DialogsTest {
  protected:
    static int RunValue() { return Run("ValueDlgBox", VALUEDLGPROC); }
};

TEST_F(ValueDialogTest, ShowsThePromptAndTheValueWithAtLeastOneDigit) {
    const struct {
        std::int16_t value;
        const char* shown;
    } cases[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {32767, "32767"}, {-32768, "-32768"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        valueDialog.valuePrompt = "Enter the angle to rotate:";
        valueDialog.valueDialogValue = c.value;
        harness::OnIdle([&](HWND dlg) {
            EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Enter value...");
            EXPECT_EQ(ItemText(dlg, kValuePrompt), "Enter the angle to rotate:");
            EXPECT_EQ(ItemText(dlg, kValueEdit), c.shown);
            // No case uses 99, so a Cancel that stored the edit's text would fail the check after
            // the dialog ends.
            harness::SetControlText(GetDlgItem(dlg, kValueEdit), "99");
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(RunValue(), IDCANCEL);
        EXPECT_EQ(valueDialog.valueDialogValue, c.value) << "Cancel keeps the value";
    }
}

// A plain cast to 16 bits would turn 70000 into 4464 and 32768 into -32768; the rows past either
// end tell clamping from that.
TEST_F(ValueDialogTest, OkConvertsLikeTheStandardConversionAndClampsTo16Bits) {
    const struct {
        const char* typed;
        std::int16_t value;
    } cases[] = {
        {"42", 42},
        {"  -17", -17},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"32767", 32767},
        {"-32768", -32768},
        // Beyond 16 bits the nearest end, never a wrapped value.
        {"32768", 32767},
        {"70000", 32767},
        {"-32769", -32768},
        {"-99999", -32768},
        {"999999999", 32767},
        // Ten characters fit; nine are read.
        {"1234567890", 32767},
        {"-123456789", -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // No row expects 5, so an OK that stored nothing fails even for the inputs that convert to
        // 0.
        valueDialog.valueDialogValue = 5;
        harness::OnIdle([&](HWND dlg) {
            harness::SetControlText(GetDlgItem(dlg, kValueEdit), c.typed);
            harness::PressKey(GetDlgItem(dlg, kValueEdit), VK_RETURN);
        });
        EXPECT_EQ(RunValue(), IDOK);
        EXPECT_EQ(valueDialog.valueDialogValue, c.value);
    }
}

TEST_F(ValueDialogTest, TheEditTakesTenCharactersAndEscapeCancels) {
    valueDialog.valueDialogValue = 3;
    harness::OnIdle([](HWND dlg) {
        // Two characters over the limit, so the trailing "12" must be dropped. Storing the rest on
        // Escape would clamp to 32767, not leave 3.
        harness::SetControlText(GetDlgItem(dlg, kValueEdit), "123456789012");
        EXPECT_EQ(ItemText(dlg, kValueEdit), "1234567890");
        harness::PressKey(GetDlgItem(dlg, kValueEdit), VK_ESCAPE);
    });
    EXPECT_EQ(RunValue(), IDCANCEL);
    EXPECT_EQ(valueDialog.valueDialogValue, 3);
}

}  // namespace
