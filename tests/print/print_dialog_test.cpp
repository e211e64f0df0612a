// The Print dialog driven through its real controls in the running
// program: the sizes and page counts, which options start afresh, the
// range, the printer's name, and what it hands to the job.
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/harness/harness_menu.h"
#include "platform/windowing/internal/window_internal.h"
#include "print/print_messages.h"
#include "tests/print/print_fixture.h"

namespace printtest {
namespace {

// Opens the Print dialog in the running program and checks what its controls show, what they write
// to printOptions, settings and metrics, and what reaches the print job. Typically a test starts
// the program, sets up the document or printer, then passes a step to Inspect, which cancels
// afterwards, or to Print, whose step must end the dialog itself. The step runs while the dialog
// is open; whatever must outlast the dialog is checked after the call returns. The tests work on
// the program's globals, the settings file written by SetDevice and the fake printer in rig, whose
// job log tells whether printing began.
class PrintDialogTest : public PrintTest {
  protected:
    // Opens the dialog through command 104, lets check look at it, then
    // cancels it.
    void Inspect(const std::function<void(HWND)>& check) {
        // A failed ASSERT inside check returns from check alone, so the cancel below still runs
        // and the dialog does not stay open for the rest of the test.
        Print([&](HWND dlg) {
            ASSERT_TRUE(dlg);
            check(dlg);
            Click(dlg, IDCANCEL);
        });
    }
};

// The fields show inches while the cases give sheet units of 1/150 inch. SetSheetUnits adds half a
// unit, so 1201 units become 1201.5 / 150 = 8.01 inches. The largest case, 2401 by 3151 on a page
// area of 1200 by 1575, needs 3 tiles across and 3 down, hence "09".
TEST_F(PrintDialogTest, ShowsTheSheetThePageAndThePagesPerSheet) {
    StartProgram();
    // The expected strings below rest on these figures of the fake printer: 1200 / 150 = 8.00 and
    // 1575 / 150 = 10.50 inches.
    ASSERT_EQ(metrics.printerAvailable, 1);
    ASSERT_EQ(metrics.printableWidth, 1200);
    ASSERT_EQ(metrics.printableHeight, 1575);
    // At 150 dots per inch: margins off, the page area is the printable
    // area; on, the 8.5 by 11 inch paper less an inch each way.
    const struct {
        // 0 or 1, stored in settings.usePageMargins. With 0 the page size field carries the suffix
        // "max".
        WORD margins;
        int sheetW;
        int sheetH;
        const char* sheetField;
        const char* pageField;
        const char* pages;
    } cases[] = {
        {0, 1050, 1500, "(7.00, 10.00)", "(8.00, 10.50) max", "01"},
        {0, 1200, 1500, "(8.00, 10.00)", "(8.00, 10.50) max", "01"},
        {0, 1201, 1500, "(8.01, 10.00)", "(8.00, 10.50) max", "02"},
        {0, 1200, 1576, "(8.00, 10.51)", "(8.00, 10.50) max", "02"},
        {0, 2401, 3151, "(16.01, 21.01)", "(8.00, 10.50) max", "09"},
        {1, 1050, 1500, "(7.00, 10.00)", "(7.50, 10.00)", "01"},
        {1, 1126, 1500, "(7.51, 10.00)", "(7.50, 10.00)", "02"},
        {1, 1500, 1500, "(10.00, 10.00)", "(7.50, 10.00)", "02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sheetW << " by " << c.sheetH << " margins " << c.margins);
        settings.usePageMargins = c.margins;
        // The page area follows the margins setting through this call; changing the setting alone
        // is not enough. The sheet size of the case is set after it, so that it is the size the
        // dialog opens with.
        FitSheetToPrinter();
        SetSheetUnits(c.sheetW, c.sheetH);
        Inspect([&](HWND dlg) {
            EXPECT_EQ(harness::DialogCaption(dlg), "Quillmar - Print...");
            EXPECT_EQ(ItemText(dlg, kPrintSheetSizeField), c.sheetField);
            EXPECT_EQ(ItemText(dlg, kPrintPageSizeField), c.pageField);
            EXPECT_EQ(ItemText(dlg, kPrintPagesField), c.pages);
            EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintUsePageMargins), c.margins);
        });
    }
}

// 1049 / 1200 + 1 by 1499 / 1575 + 1 is one page; a sheet exactly as wide
// as the page area needs one page across, one unit more needs two.
TEST_F(PrintDialogTest, CountsTheTilesThatCoverTheSheet) {
    StartProgram();
    settings.usePageMargins = 0;
    FitSheetToPrinter();
    ASSERT_EQ(metrics.pageAreaWidth, 1200);
    ASSERT_EQ(metrics.pageAreaHeight, 1575);
    const struct {
        // The rows sit on both sides of a tile boundary. At 150 units per inch, 16.0 inches are
        // 2400 units and just fit 2 tiles of 1200, while 24.01 inches are over 3600 and need a
        // 4th. Down the sheet, 31.6 inches are about 4740 units, just past 3 tiles of 1575.
        float width;  // inches
        float height;
        int across;
        int down;
    } cases[] = {
        {7.0f, 10.0f, 1, 1}, {8.0f, 10.0f, 1, 1},   {1201.5f / 150.0f, 10.0f, 2, 1},
        {8.0f, 10.5f, 1, 1}, {16.0f, 10.51f, 2, 2}, {24.01f, 31.6f, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        settings.sheetWidth = c.width;
        settings.sheetHeight = c.height;
        // The sizes were written in inches straight into settings; this brings the sheet's size in
        // units into line before the dialog opens.
        RecomputeSheetUnits();
        // Nothing to look at in the dialog itself: the counts are read from tiling after it has
        // been cancelled.
        Inspect([](HWND) {});
        EXPECT_EQ(tiling.pagesAcross, c.across);
        EXPECT_EQ(tiling.pagesDown, c.down);
    }
}

TEST_F(PrintDialogTest, CopiesDraftAndRangeStartAfreshWhileTheAdditionsStay) {
    StartProgram();
    settings.sheetCount = 12;
    // Shared by both openings, so the second is held to the same start as the first. The upper
    // bound is the sheet count, 12, and numbers are shown with at least two digits.
    const auto expectStart = [](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kPrintCopiesEdit), "01");
        EXPECT_EQ(ItemText(dlg, kPrintFromEdit), "01");
        EXPECT_EQ(ItemText(dlg, kPrintToEdit), "12");
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintDraft), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintAllSheets), BST_CHECKED);
        // The four range choices exclude one another: with all sheets chosen, the other three must
        // be off.
        for (int id : {kPrintCurrentSheet, kPrintSelectedSheet, kPrintSheetRange}) {
            EXPECT_EQ(IsDlgButtonChecked(dlg, id), BST_UNCHECKED) << id;
        }
    };
    Inspect([&](HWND dlg) {
        expectStart(dlg);
        // The additions at start-up: sheet borders only.
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSheetBorders), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintPageBorders), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSheetNumbers), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintPageNumbers), BST_UNCHECKED);
        // Ten characters at most in each edit.
        for (int id : {kPrintCopiesEdit, kPrintFromEdit, kPrintToEdit}) {
            harness::SetControlText(GetDlgItem(dlg, id), "123456789012");
            EXPECT_EQ(ItemText(dlg, id), "1234567890") << id;
        }
        // From here on the dialog is moved away from its starting state; without that, the second
        // opening could not show that anything was reset.
        harness::SetControlText(GetDlgItem(dlg, kPrintCopiesEdit), "3");
        Click(dlg, kPrintDraft);
        Click(dlg, kPrintCurrentSheet);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintDraft), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintCurrentSheet), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintAllSheets), BST_UNCHECKED);
        for (int id :
             {kPrintSheetBorders, kPrintPageBorders, kPrintSheetNumbers, kPrintPageNumbers}) {
            Click(dlg, id);
        }
    });
    // The dialog was cancelled, yet the clicks are in printOptions: the check boxes and range
    // choices take effect when clicked, without waiting for OK.
    EXPECT_EQ(printOptions.draftMode, 1);
    EXPECT_EQ(printOptions.printCurrentSheet, 1);
    EXPECT_EQ(printOptions.printAllSheets, 0);
    // A copy, because the second opening changes printOptions again; the last two checks of the
    // test compare against it.
    const PrintOptions toggled = printOptions;
    EXPECT_EQ(toggled.sheetBorders, 0);
    EXPECT_EQ(toggled.pageBorders, 1);
    EXPECT_EQ(toggled.sheetNumbers, 1);
    EXPECT_EQ(toggled.pageNumbers, 1);

    // Cancelled or not, the next opening starts copies, draft and range
    // afresh and shows the additions as they were left.
    Inspect([&](HWND dlg) {
        expectStart(dlg);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSheetBorders), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintPageBorders), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSheetNumbers), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintPageNumbers), BST_CHECKED);
        // The reset reaches printOptions as well as the controls, and does so by the time the
        // dialog is open, before any click.
        EXPECT_EQ(printOptions.copies, 1);
        EXPECT_EQ(printOptions.draftMode, 0);
        EXPECT_EQ(printOptions.printAllSheets, 1);
        EXPECT_EQ(printOptions.printCurrentSheet, 0);
        EXPECT_EQ(printOptions.fromSheet, 1);
        EXPECT_EQ(printOptions.toSheet, 12);
        // A second click turns each addition back.
        Click(dlg, kPrintPageNumbers);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintPageNumbers), BST_UNCHECKED);
    });
    EXPECT_EQ(printOptions.pageNumbers, 0);
    EXPECT_EQ(printOptions.sheetBorders, toggled.sheetBorders);
    EXPECT_EQ(printOptions.pageBorders, toggled.pageBorders);
}

// Clicking the edit is enough; no text is typed. Another choice is made first, so that the range
// is known to be off before the click. The second pass needs no clean-up, since a new opening
// starts the range afresh.
TEST_F(PrintDialogTest, AClickIntoFromOrToChoosesTheRange) {
    StartProgram();
    for (int edit : {kPrintFromEdit, kPrintToEdit}) {
        SCOPED_TRACE(edit);
        Inspect([&](HWND dlg) {
            Click(dlg, kPrintSelectedSheet);
            ASSERT_EQ(IsDlgButtonChecked(dlg, kPrintSheetRange), BST_UNCHECKED);
            Click(dlg, edit);
            EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSheetRange), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintSelectedSheet), BST_UNCHECKED);
            EXPECT_EQ(printOptions.printSheetRange, 1);
            EXPECT_EQ(printOptions.printSelectedSheet, 0);
        });
    }
}

// An entry is "name,driver,port", and it is complete when none of the three parts is missing or
// empty. The path with an ampersand must appear unchanged, not with the character taken as a
// shortcut mark.
TEST_F(PrintDialogTest, NamesThePrinterOnlyForACompleteEntry) {
    const struct {
        const char* entry;
        const char* shown;
    } cases[] = {
        {"Fake Printer,fake,LPT1:", "Fake Printer on LPT1:"},
        {"Fake Printer,fake,/tmp/out & more.pdf", "Fake Printer on /tmp/out & more.pdf"},
        {"Fake Printer", "None"},
        {"Fake Printer,fake", "None"},
        {"Fake Printer,fake,", "None"},
        {",fake,LPT1:", "None"},
    };
    StartProgram();
    // The dialog opens whatever the entry: it needs a printer only for the
    // metrics, which were read at start-up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // Just the settings file changes between the cases, so the dialog has to look the name up
        // again at each opening.
        SetDevice(c.entry);
        Inspect([&](HWND dlg) { EXPECT_EQ(ItemText(dlg, kPrintPrinterField), c.shown); });
    }
}

TEST_F(PrintDialogTest, WithoutAPrinterItSaysSoAndCloses) {
    // Present but empty: no printer, whatever the system offers.
    SetDevice("");
    // The empty entry must be in place before this call, because the printer's metrics are read at
    // start-up.
    StartProgram();
    EXPECT_EQ(metrics.printerAvailable, 0);
    // The File menu greys Print and Setup Printer.
    harness::OpenMenuPopup(app.hwndMain, 0);
    for (const harness::QtMenuItem& item : harness::QtMenuItems(app.hwndMain, 0)) {
        if (item.id == 104 || item.id == 106) {
            EXPECT_FALSE(item.enabled) << item.text;
        }
    }
    // The dialog cancels itself once it has opened; no step is needed.
    PostMessage(app.hwndMain, WM_COMMAND, 104, 0);
    harness::RunUntilIdle();
    ASSERT_EQ(harness::MessageBoxes().size(), 1u);
    EXPECT_EQ(harness::MessageBoxes()[0].text, "No printer is installed!");
    EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
    EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(harness::MessageBoxes()[0].owner, app.hwndMain);
    EXPECT_TRUE(rig.JobLog().empty()) << "no job";
}

TEST_F(PrintDialogTest, PrintAndSetupPrinterFollowThePrinter) {
    StartProgram();
    // Opens the File menu anew for each question, so the answer reflects the printer as it stands
    // at that moment. An item that is not found counts as a failure, not as a disabled one.
    const auto enabled = [](UINT id) {
        harness::OpenMenuPopup(app.hwndMain, 0);
        for (const harness::QtMenuItem& item : harness::QtMenuItems(app.hwndMain, 0)) {
            if (item.id == id) {
                return item.enabled;
            }
        }
        ADD_FAILURE() << "no item " << id;
        return false;
    };
    EXPECT_TRUE(enabled(104));
    EXPECT_TRUE(enabled(106));
    // The settings change; the frame reads the printer again.
    SetDevice("Fake Printer");
    PrinterChanged();
    EXPECT_EQ(metrics.printerAvailable, 0);
    EXPECT_FALSE(enabled(104));
    EXPECT_FALSE(enabled(106));
    SetDevice(kFakeEntry);
    // Different resolutions across and down, so that a mix-up of the two axes would show. The
    // paper stays 8.5 by 11 inches: 2550 / 300 and 6600 / 600.
    rig.model.dpiX = 300;
    rig.model.dpiY = 600;
    rig.model.printableWidth = 2400;
    rig.model.printableHeight = 6300;
    rig.model.paperWidth = 2550;
    rig.model.paperHeight = 6600;
    PrinterChanged();
    EXPECT_TRUE(enabled(104));
    EXPECT_EQ(metrics.printerAvailable, 1);
    EXPECT_EQ(metrics.logPixelsX, 300);
    EXPECT_EQ(metrics.logPixelsY, 600);
    EXPECT_EQ(metrics.xScale, 300.0f);
    EXPECT_EQ(metrics.yScale, 600.0f);
    EXPECT_EQ(metrics.printableWidth, 2400);
    EXPECT_EQ(metrics.printableHeight, 6300);
    EXPECT_EQ(metrics.physPageWidth, 2550);
    EXPECT_EQ(metrics.physPageHeight, 6600);
    // 8.5 by 11 inches less an inch each way.
    EXPECT_EQ(metrics.pageAreaWidth, 2250);
    EXPECT_EQ(metrics.pageAreaHeight, 6000);
    EXPECT_EQ(rig.surfacesAlive, 0) << "each reading closes its printer";
}

TEST_F(PrintDialogTest, UsePageMarginsChangesTheDocumentAtOnce) {
    StartProgram();
    Inspect([&](HWND dlg) {
        EXPECT_EQ(ItemText(dlg, kPrintPageSizeField), "(7.50, 10.00)");
        // Written behind the open dialog's back; the fields pick it up with the next click. At 8
        // inches the sheet is 1200 units wide: one tile without margins, two on the 1125 units
        // that margins leave.
        settings.sheetWidth = 8.0f;
        Click(dlg, kPrintUsePageMargins);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kPrintUsePageMargins), BST_UNCHECKED);
        EXPECT_EQ(ItemText(dlg, kPrintPageSizeField), "(8.00, 10.50) max");
        EXPECT_EQ(ItemText(dlg, kPrintSheetSizeField), "(8.00, 10.00)");
        EXPECT_EQ(ItemText(dlg, kPrintPagesField), "01");
        Click(dlg, kPrintUsePageMargins);
        EXPECT_EQ(ItemText(dlg, kPrintPageSizeField), "(7.50, 10.00)");
        EXPECT_EQ(ItemText(dlg, kPrintPagesField), "02");
        // A third click, so that the dialog is cancelled with margins off; the checks after it and
        // the next part start from there.
        Click(dlg, kPrintUsePageMargins);
    });
    // Cancelled, and still off.
    EXPECT_EQ(settings.usePageMargins, 0);
    EXPECT_EQ(metrics.pageAreaWidth, 1200);
    EXPECT_TRUE(rig.JobLog().empty());

    // With the printer's page size, the sheet follows the page area.
    settings.usePrinterPageSize = 1;
    Inspect([&](HWND dlg) {
        // Exactly one message is expected from the click below, so earlier ones must not be
        // counted.
        harness::ClearMessageBoxes();
        Click(dlg, kPrintUsePageMargins);
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text,
                  "Changing the current sheet size to match the printer.");
        EXPECT_EQ(ItemText(dlg, kPrintSheetSizeField), "(7.50, 10.00)");
        EXPECT_EQ(ItemText(dlg, kPrintPagesField), "01");
    });
    // The new width stays in the document although the dialog was cancelled.
    EXPECT_EQ(settings.sheetWidth, 7.5f);
}

TEST_F(PrintDialogTest, OkHandsCopiesDraftAndTheRangeToTheJob) {
    StartProgram();
    settings.sheetCount = 3;
    Print([](HWND dlg) {
        // The number is read from the leading digits: "3 copies" gives 3, and the "x" typed below
        // gives 0.
        harness::SetControlText(GetDlgItem(dlg, kPrintCopiesEdit), "3 copies");
        Click(dlg, kPrintDraft);
        Click(dlg, kPrintFromEdit);
        harness::SetControlText(GetDlgItem(dlg, kPrintFromEdit), "2");
        harness::SetControlText(GetDlgItem(dlg, kPrintToEdit), "x");
        Click(dlg, IDOK);
    });
    // The 0 stays in printOptions.toSheet as typed; it is the job that prints up to the last sheet
    // instead. The log's page numbers count printed pages, so sheets 2 and 3 appear as PAGE 1 and
    // PAGE 2.
    EXPECT_EQ(printOptions.copies, 3);
    EXPECT_EQ(printOptions.fromSheet, 2);
    EXPECT_EQ(printOptions.toSheet, 0) << "no digits read as 0";
    // A bound of 0 leaves the last sheet in its place: sheets 2 and 3.
    EXPECT_EQ(rig.JobLog(), (std::vector<std::string>{
                                "SETABORTPROC",
                                "STARTDOC Quillmar - (untitled)",
                                "SETCOPYCOUNT 3",
                                "DRAFTMODE 1",
                                "PAGE 1",
                                "PAGE 2",
                                "ENDDOC",
                            }));
}

// Margins as large as the page (from an old run or a file) leave no page
// area: the counts never divide by it, and OK does not start the job.
TEST_F(PrintDialogTest, MarginsThatLeaveNoRoomAreRefused) {
    StartProgram();
    // On the 8.5 by 11 inch paper: nothing left across, less than nothing
    // down, less than nothing across.
    const struct {
        // In inches, 8.5 - 4.0 - 4.5 leaves exactly 0 across, 11 - 12 leaves -1 down and 8.5 - 10
        // leaves -1.5 across, so both zero and negative page areas are tried.
        float left, right, top, bottom;
    } cases[] = {
        {4.0f, 4.5f, 0.5f, 0.5f},
        {0.5f, 0.5f, 6.0f, 6.0f},
        {5.0f, 5.0f, 0.5f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.left << " " << c.right << " " << c.top << " " << c.bottom);
        settings.marginLeft = c.left;
        settings.marginRight = c.right;
        settings.marginTop = c.top;
        settings.marginBottom = c.bottom;
        settings.usePageMargins = 1;
        FitSheetToPrinter();
        ASSERT_TRUE(metrics.pageAreaWidth <= 0 || metrics.pageAreaHeight <= 0);
        rig.log.clear();
        harness::ClearMessageBoxes();
        HWND seen = HWND();
        // Two steps are queued for one opening: the first presses OK and is refused, the second
        // finds the dialog still there. Print takes a single step, so the command is posted by
        // hand below.
        harness::OnIdle([&](HWND dlg) {
            seen = dlg;
            EXPECT_EQ(ItemText(dlg, kPrintPagesField), "00");
            Click(dlg, IDOK);
        });
        harness::OnIdle([&](HWND dlg) {
            EXPECT_EQ(dlg, seen) << "the dialog stays open";
            ASSERT_EQ(harness::MessageBoxes().size(), 1u);
            EXPECT_EQ(harness::MessageBoxes()[0].text, "Page Margins leave no room on the page!");
            EXPECT_EQ(harness::MessageBoxes()[0].caption, "Quillmar");
            EXPECT_EQ(harness::MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
            // Without the margins the printable area serves.
            Click(dlg, kPrintUsePageMargins);
            EXPECT_EQ(ItemText(dlg, kPrintPageSizeField), "(8.00, 10.50) max");
            EXPECT_EQ(ItemText(dlg, kPrintPagesField), "01");
            Click(dlg, kPrintUsePageMargins);
            EXPECT_EQ(ItemText(dlg, kPrintPagesField), "00");
            Click(dlg, IDCANCEL);
        });
        PostMessage(app.hwndMain, WM_COMMAND, 104, 0);
        harness::RunUntilIdle();
        // No step may be left over; otherwise the checks in the second one could have been skipped
        // unnoticed.
        EXPECT_EQ(harness::PendingSteps(), 0u);
        EXPECT_TRUE(rig.JobLog().empty()) << "no job";
    }

    // A printer whose page has no printable area at all.
    settings = DocumentSettings{};
    rig.model.printableWidth = 0;
    PrinterChanged();
    // With margins off, the page area is the printable area, now 0 wide. The refusal then names
    // the printer page instead of the margins.
    settings.usePageMargins = 0;
    FitSheetToPrinter();
    harness::ClearMessageBoxes();
    harness::OnIdle([&](HWND dlg) { Click(dlg, IDOK); });
    harness::OnIdle([&](HWND dlg) {
        ASSERT_EQ(harness::MessageBoxes().size(), 1u);
        EXPECT_EQ(harness::MessageBoxes()[0].text, "The printer page leaves no room to print on!");
        Click(dlg, IDCANCEL);
    });
    PostMessage(app.hwndMain, WM_COMMAND, 104, 0);
    harness::RunUntilIdle();
    EXPECT_TRUE(rig.JobLog().empty());
}

TEST_F(PrintDialogTest, WritePicture) {
    if (std::getenv("QUILLMAR_WRITE_DOCS") == nullptr) {
        GTEST_SKIP() << "set QUILLMAR_WRITE_DOCS to write docs/print_dialog.png";
    }
    StartProgram();
    // Values that give the picture something to show: three sheets, each 10 inches wide and so
    // wider than the 7.5 inch page area.
    settings.sheetCount = 3;
    settings.sheetWidth = 10.0f;
    RecomputeSheetUnits();
    printOptions.pageNumbers = 1;
    // Changes the printer's name in the dialog; the metrics remain those read from the fake
    // printer at start-up.
    SetDevice("PDF,pdf,FILE:");
    Inspect([](HWND dlg) {
        Click(dlg, kPrintToEdit);
        // Goes from the window handle to the Qt widget behind it, which can be grabbed as an
        // image. Both the record and its widget are checked before use.
        const platform::detail::WindowRec* w = platform::detail::FindWindowRec(dlg);
        ASSERT_TRUE(w != nullptr && !w->top.isNull());
        const QImage picture = w->top->grab().toImage();
        const std::filesystem::path docs =
            std::filesystem::path(QUILLMAR_TEST_DATA).parent_path().parent_path() / "docs";
        ASSERT_TRUE(picture.save(QString::fromStdString((docs / "print_dialog.png").string())));
    });
}

}  // namespace
}  // namespace printtest
