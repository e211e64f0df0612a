// The Setup Document dialog driven through its real controls, on its own
// and through the File menu's command in the running program.
#include "dialogs/setdoc_dialog.h"

#include <string>
#include <vector>

#include "shell/commands.h"
#include "shell/init.h"
#include "tests/dialogs/dialog_fixture.h"
#include "view/view_modes.h"
#include "view/view_transform.h"

namespace {

// Checks that the Setup Document dialog shows the settings and that OK either stores all its
// fields or, at the first unusable one, shows a message, focuses a field to mend and stays open
// with nothing stored. The size limits depend on the printer's resolution, so a fake PrinterSource
// supplies the metrics before a dialog opens. SetDocDialogTest runs the dialog alone;
// SetupDocumentCommandTest starts the program and posts the menu command, to see what follows an
// OK: the sheet on view, the changed mark and the fit to the printer's page.
constexpr const char* kErrorCaption = "Quillmar - ERROR";

// A default printer with an 8.5 by 11 inch page and an 8 by 10.5 inch
// printable area at the resolution asked for.
class Printer : public PrinterSource {
  public:
    Printer(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}
    bool Read(PrinterInfo* info) override {
        info->logPixelsX = dpiX_;
        info->logPixelsY = dpiY_;
        // Multiplied before dividing, to keep the halves in whole numbers. At 150 dots per inch
        // the page is 1275 by 1650 units and the printable area 1200 by 1575.
        info->physPageWidth = 17 * dpiX_ / 2;
        info->physPageHeight = 11 * dpiY_;
        info->printableWidth = 8 * dpiX_;
        info->printableHeight = 21 * dpiY_ / 2;
        return true;
    }

  private:
    int dpiX_;
    int dpiY_;
};

// Every value the dialog can store, to see that a refusal or Cancel kept
// them all.
void ExpectSettings(const DocumentSettings& want) {
    // sheetWidthUnits and sheetHeightUnits are not compared, as they follow from the sheet size
    // and the resolution.
    EXPECT_EQ(settings.sheetCount, want.sheetCount);
    EXPECT_EQ(settings.sheetWidth, want.sheetWidth);
    EXPECT_EQ(settings.sheetHeight, want.sheetHeight);
    EXPECT_EQ(settings.usePrinterPageSize, want.usePrinterPageSize);
    EXPECT_EQ(settings.marginTop, want.marginTop);
    EXPECT_EQ(settings.marginLeft, want.marginLeft);
    EXPECT_EQ(settings.marginRight, want.marginRight);
    EXPECT_EQ(settings.marginBottom, want.marginBottom);
    EXPECT_EQ(settings.usePageMargins, want.usePageMargins);
}

// Adds a printer of 150 by 150 dots per inch to the dialog fixture. The metrics and the printer
// source are globals that DialogsTest::ResetState does not touch, so this class sets them up and
// clears them itself.
class SetDocDialogTest : public DialogsTest {
  protected:
    void SetUp() override {
        DialogsTest::SetUp();
        metrics = DeviceMetrics{};
        UsePrinter(150, 150);
        // Works off what creating the frame left in the queue, so that a test's steps start from
        // an idle program.
        harness::RunUntilIdle();
    }
    void TearDown() override {
        // The source points at the member printer_, so it has to be cleared before this object is
        // destroyed.
        SetPrinterSource(nullptr);
        metrics = DeviceMetrics{};
        DialogsTest::TearDown();
    }

    // May be called again within a test to change the resolution. The metrics are updated last, so
    // that they come from the new printer, and a dialog opened afterwards shows the new maxima.
    void UsePrinter(int dpiX, int dpiY) {
        printer_ = Printer(dpiX, dpiY);
        SetPrinterSource(&printer_);
        UpdatePrinterMetrics();
    }

    static int RunSetDoc() { return Run("SetDocDlgBox", SETDOCDLGPROC); }

    static void Type(HWND dlg, int id, const std::string& text) {
        harness::SetControlText(GetDlgItem(dlg, id), text);
    }

    // The one message box shown since the last clear, from the frame.
    static void ExpectOneMessage(const char* text) {
        // Guards the [0] below. It leaves just this helper on failure, so the calling step goes
        // on.
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, text);
        EXPECT_EQ(harness::MessageBoxes()[0].caption, kErrorCaption);
        EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndMain);
        // Compared whole, without MB_TYPEMASK, so an added icon or other flag would fail too.
        EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK);
    }

  private:
    Printer printer_{150, 150};
};

TEST_F(SetDocDialogTest, ShowsTheSettingsInTheirFormats) {
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Setup Document...");
        // The sheet count is padded to two digits, and sizes and margins get two decimals and a
        // unit.
        EXPECT_EQ(ItemText(dlg, kSheetsEdit), "01");
        EXPECT_EQ(ItemText(dlg, kSheetWidthEdit), "7.00 in.");
        EXPECT_EQ(ItemText(dlg, kSheetHeightEdit), "10.00 in.");
        EXPECT_EQ(ItemText(dlg, kMaxWidthText), "218 in.");
        EXPECT_EQ(ItemText(dlg, kMaxHeightText), "218 in.");
        for (int id : {kMarginTopEdit, kMarginLeftEdit, kMarginRightEdit, kMarginBottomEdit}) {
            EXPECT_EQ(ItemText(dlg, id), "0.50 in.") << id;
        }
        EXPECT_EQ(ItemText(dlg, kPrinterPageNote), "");
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePrinterPageBox), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePageMarginsBox), BST_CHECKED);
        // Ten characters at most in every edit.
        for (int id : {kSheetsEdit, kSheetWidthEdit, kSheetHeightEdit, kMarginTopEdit,
                       kMarginLeftEdit, kMarginRightEdit, kMarginBottomEdit}) {
            Type(dlg, id, "123456789012");
            EXPECT_EQ(ItemText(dlg, id), "1234567890") << id;
        }
        // The fields now hold values that OK would refuse, such as 1234567890 sheets, but Cancel
        // must end the dialog regardless.
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunSetDoc(), IDCANCEL);

    // Values that bring out the formats: a two-digit count needs no zero in front, 0.756 is
    // rounded to 0.76, and 0 still shows its decimals. Both boxes are the reverse of their
    // start-up state.
    settings.sheetCount = 12;
    settings.sheetWidth = 8.5f;
    settings.sheetHeight = 109.2f;
    settings.marginTop = 0.25f;
    settings.marginLeft = 1.0f;
    settings.marginRight = 0.756f;
    settings.marginBottom = 0.0f;
    settings.usePrinterPageSize = 1;
    settings.usePageMargins = 0;
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kSheetsEdit), "12");
        EXPECT_EQ(ItemText(dlg, kSheetWidthEdit), "8.50 in.");
        EXPECT_EQ(ItemText(dlg, kSheetHeightEdit), "109.20 in.");
        EXPECT_EQ(ItemText(dlg, kMarginTopEdit), "0.25 in.");
        EXPECT_EQ(ItemText(dlg, kMarginLeftEdit), "1.00 in.");
        EXPECT_EQ(ItemText(dlg, kMarginRightEdit), "0.76 in.");
        EXPECT_EQ(ItemText(dlg, kMarginBottomEdit), "0.00 in.");
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePrinterPageBox), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePageMarginsBox), BST_UNCHECKED);
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunSetDoc(), IDCANCEL);
}

// 32760 device units: 218.4 inches at 150 dots per inch, 109.2 at 300.
TEST_F(SetDocDialogTest, ShowsTheMaximaInWholeInchesForEachAxis) {
    // The mixed resolutions show that each maximum comes from its own axis: 150 across and 300
    // down gives 218 wide but 109 high.
    const struct {
        int dpiX;
        int dpiY;
        const char* maxWidth;
        const char* maxHeight;
    } cases[] = {
        {150, 150, "218 in.", "218 in."},
        {300, 300, "109 in.", "109 in."},
        {150, 300, "218 in.", "109 in."},
        {300, 150, "109 in.", "218 in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpiX << " by " << c.dpiY);
        UsePrinter(c.dpiX, c.dpiY);
        harness::OnIdle([&](HWND dlg) {
            EXPECT_EQ(ItemText(dlg, kMaxWidthText), c.maxWidth);
            EXPECT_EQ(ItemText(dlg, kMaxHeightText), c.maxHeight);
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(RunSetDoc(), IDCANCEL);
    }
}

// The shown maximum is truncated; the check is made on the exact one.
TEST_F(SetDocDialogTest, TheSizeIsCheckedOnTheExactMaximum) {
    // At 150 dots per inch, 218.4 inches are 32760 units and pass, although the dialog shows 218;
    // 218.5 would be 32775 and is refused. At 300, 109.2 inches reach the same limit. 1e39 and
    // "inf" are beyond any float size and count as too high.
    const struct {
        int dpi;
        int field;
        const char* typed;
        const char* message;  // null: accepted
        float stored;
    } cases[] = {
        {150, kSheetWidthEdit, "218.5", "Horizontal Pages are too high!", 0},
        {150, kSheetWidthEdit, "218.3", nullptr, 218.3f},
        {150, kSheetWidthEdit, "218.4", nullptr, 218.4f},
        {150, kSheetWidthEdit, "219", "Horizontal Pages are too high!", 0},
        {150, kSheetHeightEdit, "218.5", "Vertical Pages are too high!", 0},
        {150, kSheetHeightEdit, "218.3", nullptr, 218.3f},
        {300, kSheetWidthEdit, "109.3", "Horizontal Pages are too high!", 0},
        {300, kSheetWidthEdit, "109.2", nullptr, 109.2f},
        {300, kSheetHeightEdit, "109.3", "Vertical Pages are too high!", 0},
        {300, kSheetHeightEdit, "109.1", nullptr, 109.1f},
        {150, kSheetWidthEdit, "1e39", "Horizontal Pages are too high!", 0},
        {150, kSheetHeightEdit, "inf", "Vertical Pages are too high!", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " at " << c.dpi << " in " << c.field);
        settings = DocumentSettings{};
        UsePrinter(c.dpi, c.dpi);
        harness::ClearMessageBoxes();
        // Starts as a null handle, so the comparison in the second step fails if the first step
        // did not run.
        HWND seen = HWND();
        harness::OnIdle([&](HWND dlg) {
            seen = dlg;
            Type(dlg, c.field, c.typed);
            Click(dlg, IDOK);
        });
        // A second step is queued for refused cases alone. After an accepted value the dialog is
        // gone, and the step would be left waiting.
        if (c.message) {
            harness::OnIdle([&](HWND dlg) {
                EXPECT_EQ(dlg, seen) << "the dialog must stay open";
                ExpectOneMessage(c.message);
                EXPECT_EQ(ItemText(dlg, c.field), c.typed);
                EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.field));
                ExpectSettings(DocumentSettings{});
                Click(dlg, IDCANCEL);
            });
            // The IDCANCEL comes from the second step, so it also shows that the first step's OK
            // did not end the dialog.
            EXPECT_EQ(RunSetDoc(), IDCANCEL);
            ExpectSettings(DocumentSettings{});
        } else {
            EXPECT_EQ(RunSetDoc(), IDOK);
            EXPECT_TRUE(harness::MessageBoxes().empty());
            const float stored =
                c.field == kSheetWidthEdit ? settings.sheetWidth : settings.sheetHeight;
            // Compared exactly: what is kept is the typed number as a float, not a size converted
            // back from whole device units.
            EXPECT_EQ(stored, c.stored);
        }
    }
}

TEST_F(SetDocDialogTest, BothSizesTooLargeGiveTheHorizontalMessageFirst) {
    HWND seen = HWND();
    // Three faults at once: 300 and 250 inches are both above 218.4, and 0 is no valid sheet
    // count. One press of OK reports one fault, so mending the width brings up the height, and
    // mending that brings up the count.
    harness::OnIdle([&](HWND dlg) {
        seen = dlg;
        Type(dlg, kSheetWidthEdit, "300");
        Type(dlg, kSheetHeightEdit, "250 in.");
        // A sheet count out of range waits for the sizes.
        Type(dlg, kSheetsEdit, "0");
        Click(dlg, IDOK);
        ExpectOneMessage("Horizontal Pages are too high!");
        // ExpectOneMessage wants exactly one box, so this one must be gone before the next OK.
        harness::ClearMessageBoxes();
    });
    harness::OnIdle([&](HWND dlg) {
        EXPECT_EQ(dlg, seen);
        // The refused text stays as it was typed and is not rewritten in the "300.00 in." format.
        EXPECT_EQ(ItemText(dlg, kSheetWidthEdit), "300");
        EXPECT_EQ(ItemText(dlg, kSheetHeightEdit), "250 in.");
        Type(dlg, kSheetWidthEdit, "200");
        Click(dlg, IDOK);
        ExpectOneMessage("Vertical Pages are too high!");
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kSheetHeightEdit));
        harness::ClearMessageBoxes();
    });
    harness::OnIdle([&](HWND dlg) {
        EXPECT_EQ(dlg, seen);
        Type(dlg, kSheetHeightEdit, "100");
        Click(dlg, IDOK);
        ExpectOneMessage("Sheets must be from 1 to 99!");
        harness::ClearMessageBoxes();
        // Two sizes are good by now, but nothing may be stored until the whole dialog is accepted.
        ExpectSettings(DocumentSettings{});
    });
    harness::OnIdle([&](HWND dlg) {
        EXPECT_EQ(dlg, seen);
        Type(dlg, kSheetsEdit, "2");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunSetDoc(), IDOK);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(settings.sheetWidth, 200.0f);
    EXPECT_EQ(settings.sheetHeight, 100.0f);
    EXPECT_EQ(settings.sheetCount, 2);
    // The sheet in device units follows at once.
    EXPECT_EQ(settings.sheetWidthUnits, 30000);
    EXPECT_EQ(settings.sheetHeightUnits, 15000);
}

// Only the leading number counts, so the shown " in." does not matter.
TEST_F(SetDocDialogTest, ReadsTheLeadingNumberOfEachField) {
    // value is a pointer to member, so one loop can check whichever setting the field fills. Note
    // that an empty margin is accepted as 0, whereas a sheet size or count read as 0 would be
    // refused.
    const struct {
        int field;
        const char* typed;
        float DocumentSettings::*value;
        float stored;
    } cases[] = {
        {kSheetWidthEdit, "12", &DocumentSettings::sheetWidth, 12.0f},
        {kSheetWidthEdit, "12 in.", &DocumentSettings::sheetWidth, 12.0f},
        {kSheetHeightEdit, "12", &DocumentSettings::sheetHeight, 12.0f},
        {kSheetHeightEdit, "12 in.", &DocumentSettings::sheetHeight, 12.0f},
        {kSheetHeightEdit, " 8.25in", &DocumentSettings::sheetHeight, 8.25f},
        // The edit takes ten characters and nine of them are read.
        {kSheetWidthEdit, "1.23456789", &DocumentSettings::sheetWidth, 1.2345678f},
        {kMarginTopEdit, "1 in.", &DocumentSettings::marginTop, 1.0f},
        {kMarginLeftEdit, "+.75", &DocumentSettings::marginLeft, 0.75f},
        {kMarginRightEdit, "0.3", &DocumentSettings::marginRight, 0.3f},
        {kMarginBottomEdit, "2e-1", &DocumentSettings::marginBottom, 0.2f},
        // A field with no leading number gives 0.
        {kMarginBottomEdit, "in.", &DocumentSettings::marginBottom, 0.0f},
        {kMarginTopEdit, "", &DocumentSettings::marginTop, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Resets the settings in each pass, because "12" and "12 in." must both store 12 and the
        // second would otherwise pass without storing anything.
        settings = DocumentSettings{};
        harness::ClearMessageBoxes();
        harness::OnIdle([&](HWND dlg) {
            Type(dlg, c.field, c.typed);
            Click(dlg, IDOK);
        });
        EXPECT_EQ(RunSetDoc(), IDOK);
        EXPECT_TRUE(harness::MessageBoxes().empty());
        EXPECT_EQ(settings.*c.value, c.stored);
    }

    // The sheet count is read by the same rule but as a whole number. The settings stay as the
    // loop above left them, which is valid, so the count alone decides whether OK is accepted.
    const struct {
        const char* typed;
        WORD stored;
    } sheets[] = {{"3", 3}, {"3 sheets", 3}, {" +7", 7}, {"1", 1}, {"99", 99}, {"05", 5}};
    for (const auto& c : sheets) {
        SCOPED_TRACE(c.typed);
        harness::OnIdle([&](HWND dlg) {
            Type(dlg, kSheetsEdit, c.typed);
            Click(dlg, IDOK);
        });
        EXPECT_EQ(RunSetDoc(), IDOK);
        EXPECT_EQ(settings.sheetCount, c.stored);
    }
}

// The boxes change only the dialog's copies until OK.
TEST_F(SetDocDialogTest, CancelAfterTogglingTheCheckBoxesStoresNothing) {
    harness::OnIdle([](HWND dlg) {
        Click(dlg, kUsePrinterPageBox);
        Click(dlg, kUsePageMarginsBox);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePrinterPageBox), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePageMarginsBox), BST_UNCHECKED);
        ExpectSettings(DocumentSettings{});
        // Typed changes are dropped as well: both values would be accepted on OK, so they would
        // show up in the settings if Cancel stored them.
        Type(dlg, kSheetsEdit, "4");
        Type(dlg, kMarginTopEdit, "1");
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(RunSetDoc(), IDCANCEL);
    ExpectSettings(DocumentSettings{});

    // Opened again, the boxes show the settings, not the copies left behind.
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePrinterPageBox), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePageMarginsBox), BST_CHECKED);
        // Three clicks from checked go off, on and off again, so the 0 stored below shows that
        // each click flips the state.
        Click(dlg, kUsePageMarginsBox);
        Click(dlg, kUsePageMarginsBox);
        Click(dlg, kUsePageMarginsBox);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kUsePageMarginsBox), BST_UNCHECKED);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunSetDoc(), IDOK);
    EXPECT_EQ(settings.usePrinterPageSize, 0);
    EXPECT_EQ(settings.usePageMargins, 0);

    // Flips both boxes from the 0 just stored, so this run covers storing 1 for each of them.
    harness::OnIdle([](HWND dlg) {
        Click(dlg, kUsePrinterPageBox);
        Click(dlg, kUsePageMarginsBox);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunSetDoc(), IDOK);
    EXPECT_EQ(settings.usePrinterPageSize, 1);
    EXPECT_EQ(settings.usePageMargins, 1);
}

// Values the rest of the program cannot work with are refused: the dialog
// stays open with every field as typed and the one to mend focused, and
// nothing is stored. The page here is 8.5 by 11 inches at 150 per inch.
TEST_F(SetDocDialogTest, RefusesValuesThatLeaveNoSheetOrPage) {
    // A case may fill several fields, because some faults need two of them, such as a left and a
    // right margin that together use up the page.
    struct Field {
        int id;
        const char* typed;
    };
    // Some values sit on an edge. 0.005 inches are 0.75 of a unit, which leaves no whole one;
    // margins of 4.25 and 4.25 add up to the page's 8.5 inches; and 65537 would turn into 1 if it
    // were cut to the 16 bits of sheetCount before its range was checked.
    const struct {
        const char* name;
        std::vector<Field> fields;
        const char* message;
        // Where two margins share the blame, the focus goes to the left or the top one, even in
        // the case that types just the bottom margin.
        int focus;
    } cases[] = {
        {"no sheets", {{kSheetsEdit, "0"}}, "Sheets must be from 1 to 99!", kSheetsEdit},
        {"negative sheets", {{kSheetsEdit, "-1"}}, "Sheets must be from 1 to 99!", kSheetsEdit},
        {"a hundred sheets", {{kSheetsEdit, "100"}}, "Sheets must be from 1 to 99!", kSheetsEdit},
        {"65537 sheets", {{kSheetsEdit, "65537"}}, "Sheets must be from 1 to 99!", kSheetsEdit},
        {"sheets not a number",
         {{kSheetsEdit, "many"}},
         "Sheets must be from 1 to 99!",
         kSheetsEdit},
        {"zero width",
         {{kSheetWidthEdit, "0"}},
         "Horizontal Pages are too small!",
         kSheetWidthEdit},
        {"negative width",
         {{kSheetWidthEdit, "-3 in."}},
         "Horizontal Pages are too small!",
         kSheetWidthEdit},
        {"width under a unit",
         {{kSheetWidthEdit, "0.005"}},
         "Horizontal Pages are too small!",
         kSheetWidthEdit},
        {"width not a number",
         {{kSheetWidthEdit, "nan"}},
         "Horizontal Pages are too small!",
         kSheetWidthEdit},
        {"zero height",
         {{kSheetHeightEdit, "0.00 in."}},
         "Vertical Pages are too small!",
         kSheetHeightEdit},
        {"negative height",
         {{kSheetHeightEdit, "-1e9"}},
         "Vertical Pages are too small!",
         kSheetHeightEdit},
        {"negative top",
         {{kMarginTopEdit, "-0.5"}},
         "Page Margins can not be negative!",
         kMarginTopEdit},
        {"negative left",
         {{kMarginLeftEdit, "-0.01"}},
         "Page Margins can not be negative!",
         kMarginLeftEdit},
        {"negative right",
         {{kMarginRightEdit, "-1 in."}},
         "Page Margins can not be negative!",
         kMarginRightEdit},
        {"negative bottom",
         {{kMarginBottomEdit, "-inf"}},
         "Page Margins can not be negative!",
         kMarginBottomEdit},
        {"left and right fill the page",
         {{kMarginLeftEdit, "4.25"}, {kMarginRightEdit, "4.25"}},
         "Page Margins leave no room on the page!",
         kMarginLeftEdit},
        {"left beyond the page",
         {{kMarginLeftEdit, "9"}, {kMarginRightEdit, "0"}},
         "Page Margins leave no room on the page!",
         kMarginLeftEdit},
        {"top and bottom fill the page",
         {{kMarginTopEdit, "5.5"}, {kMarginBottomEdit, "5.5"}},
         "Page Margins leave no room on the page!",
         kMarginTopEdit},
        {"a huge bottom margin",
         {{kMarginBottomEdit, "1e30"}},
         "Page Margins leave no room on the page!",
         kMarginTopEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept off, the margins would still count once the Print dialog
        // puts them in force.
        settings = DocumentSettings{};
        settings.usePageMargins = 0;
        harness::ClearMessageBoxes();
        HWND seen = HWND();
        harness::OnIdle([&](HWND dlg) {
            seen = dlg;
            for (const Field& f : c.fields) {
                Type(dlg, f.id, f.typed);
            }
            Click(dlg, IDOK);
        });
        harness::OnIdle([&](HWND dlg) {
            EXPECT_EQ(dlg, seen) << "the dialog must stay open";
            ExpectOneMessage(c.message);
            for (const Field& f : c.fields) {
                EXPECT_EQ(ItemText(dlg, f.id), f.typed);
            }
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.focus));
            // Pressed again, OK refuses again.
            harness::PressKey(GetDlgItem(dlg, c.focus), VK_RETURN);
            // Nothing was mended, so Enter brings up the same refusal again, and the list, not
            // cleared since, holds both messages.
            EXPECT_EQ(harness::MessageBoxes().size(), 2u);
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(RunSetDoc(), IDCANCEL);
        // The defaults apart from usePageMargins, which the test itself turned off before opening
        // the dialog.
        DocumentSettings kept;
        kept.usePageMargins = 0;
        ExpectSettings(kept);
    }
}

// Just inside each limit the values are stored.
TEST_F(SetDocDialogTest, AcceptsValuesJustInsideTheLimits) {
    harness::OnIdle([](HWND dlg) {
        Type(dlg, kSheetsEdit, "99");
        Type(dlg, kSheetWidthEdit, "0.01");    // 1.5 units
        Type(dlg, kSheetHeightEdit, "0.007");  // 1.05 units
        Type(dlg, kMarginLeftEdit, "4.2");     // 15 units of page left
        Type(dlg, kMarginRightEdit, "4.2");
        Type(dlg, kMarginTopEdit, "0");
        Type(dlg, kMarginBottomEdit, "10.99");  // 2 units left
        Click(dlg, IDOK);
    });
    EXPECT_EQ(RunSetDoc(), IDOK);
    EXPECT_TRUE(harness::MessageBoxes().empty());
    EXPECT_EQ(settings.sheetCount, 99);
    EXPECT_EQ(settings.sheetWidth, 0.01f);
    // 1.5 and 1.05 units are both cut to 1, the smallest size that still leaves a sheet.
    EXPECT_EQ(settings.sheetWidthUnits, 1);
    EXPECT_EQ(settings.sheetHeightUnits, 1);
    EXPECT_EQ(settings.marginLeft, 4.2f);
    EXPECT_EQ(settings.marginBottom, 10.99f);
    // Works with the margins just stored. A positive page area on both axes shows that even the
    // tightest margins the dialog accepts leave some page.
    FitSheetToPrinter();
    EXPECT_GT(metrics.pageAreaWidth, 0);
    EXPECT_GT(metrics.pageAreaHeight, 0);
}

// The whole program: command 105 of the File menu opens the dialog and
// does what follows an OK.
class SetupDocumentCommandTest : public ::testing::Test {
  protected:
    // Brings the program up in order: resources and cleared globals, then the fake printer, so
    // that start-up already finds it, then the window classes and the windows that need them.
    void SetUp() override {
        harness::Start();
        RegisterProgramResources();
        ResetProgramState();
        SetPrinterSource(&printer_);
        ASSERT_TRUE(RegisterWindowClasses(HINSTANCE(1)));
        ASSERT_TRUE(InitInstance(HINSTANCE(1), SW_SHOWNORMAL));
        harness::SetLoopAccelerators(app.hwndMain, app.hAccel);
        harness::RunUntilIdle();
        ASSERT_TRUE(app.hwndView && app.hwndObjects);
        // Any key closes the welcome window.
        harness::Key('A');
        harness::RunUntilIdle();
        // Drops what start-up may have shown, so that the tests count their own messages.
        harness::ClearMessageBoxes();
    }
    void TearDown() override {
        harness::Stop();
        Shutdown();
        // The source points at the member printer_, so it is cleared while that still exists.
        SetPrinterSource(nullptr);
        ResetProgramState();
    }

    // Clears more than the dialog fixture does, because the running program also changes the view,
    // the current attributes, the metrics and the modes.
    static void ResetProgramState() {
        app = AppWindows{};
        view = ViewTransform{};
        objects = ObjectBufferState{};
        settings = DocumentSettings{};
        current = CurrentAttributes{};
        metrics = DeviceMetrics{};
        modes = ViewModes{};
    }

    // Posts the command and runs the loop until nothing is left to do, which includes the whole
    // life of the modal dialog. The steps that drive the dialog must therefore be queued before
    // this is called.
    static void SetupDocument() {
        PostMessage(app.hwndMain, WM_COMMAND, 105, 0);
        harness::RunUntilIdle();
    }

  private:
    Printer printer_{150, 150};
};

TEST_F(SetupDocumentCommandTest, FewerSheetsMoveTheViewToTheNewLastSheet) {
    // Sheet 4 of 5 is on view. With 2 sheets left it no longer exists, so the view has to move to
    // sheet 2.
    settings.sheetCount = 5;
    current.currentSheet = 4;
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Setup Document...");
        harness::SetControlText(GetDlgItem(dlg, kSheetsEdit), "2");
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    SetupDocument();
    // No step left over means that the dialog opened and was driven; without it the checks below
    // would say little about the dialog.
    EXPECT_EQ(harness::PendingSteps(), 0u);
    EXPECT_EQ(settings.sheetCount, 2);
    EXPECT_EQ(current.currentSheet, 2);
    // After an OK the command marks the document as changed; the test for Cancel expects 0 here.
    EXPECT_EQ(objects.documentDirty, 1);
    EXPECT_TRUE(harness::MessageBoxes().empty());

    // A sheet still in the document stays on view.
    harness::OnIdle([](HWND dlg) {
        harness::SetControlText(GetDlgItem(dlg, kSheetsEdit), "1");
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    // Can be set after queueing the step, since that runs no earlier than the command. Sheet 1
    // survives the cut from 3 sheets to 1, so it must stay on view.
    current.currentSheet = 1;
    settings.sheetCount = 3;
    SetupDocument();
    EXPECT_EQ(current.currentSheet, 1);
    EXPECT_EQ(settings.sheetCount, 1);
}

TEST_F(SetupDocumentCommandTest, CancelChangesNothing) {
    harness::OnIdle([](HWND dlg) {
        harness::ClickControl(GetDlgItem(dlg, kUsePrinterPageBox));
        // OK would refuse a count of 0, but Cancel does not check the fields, so no message may
        // appear.
        harness::SetControlText(GetDlgItem(dlg, kSheetsEdit), "0");
        harness::ClickControl(GetDlgItem(dlg, IDCANCEL));
    });
    SetupDocument();
    EXPECT_EQ(harness::PendingSteps(), 0u);
    EXPECT_EQ(objects.documentDirty, 0);
    EXPECT_EQ(settings.usePrinterPageSize, 0);
    EXPECT_EQ(settings.sheetCount, 1);
    EXPECT_TRUE(harness::MessageBoxes().empty());
}

// With the printer's page size in use, the typed size gives way to the page
// less the margins: 8.5 by 11 inches less half an inch each side.
TEST_F(SetupDocumentCommandTest, UsingThePrinterPageFitsTheSheetAfterOk) {
    harness::OnIdle([](HWND dlg) {
        harness::ClickControl(GetDlgItem(dlg, kUsePrinterPageBox));
        // 12 inches is a valid width, so the dialog accepts it, and the fitting that follows is
        // what replaces it.
        harness::SetControlText(GetDlgItem(dlg, kSheetWidthEdit), "12");
        harness::ClickControl(GetDlgItem(dlg, IDOK));
    });
    SetupDocument();
    // This is a notice and not an error: its caption is the plain program name, and the new
    // settings are kept.
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text,
              "Changing the current sheet size to match the printer.");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
    EXPECT_EQ(settings.usePrinterPageSize, 1);
    EXPECT_EQ(settings.sheetWidth, 7.5f);
    EXPECT_EQ(settings.sheetHeight, 10.0f);
    // 7.5 and 10 inches at 150 units per inch.
    EXPECT_EQ(settings.sheetWidthUnits, 1125);
    EXPECT_EQ(settings.sheetHeightUnits, 1500);
    EXPECT_EQ(objects.documentDirty, 1);
}

}  // namespace
