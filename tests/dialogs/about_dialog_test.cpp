// The about box: what it shows, and that only its OK button closes it.
#include "dialogs/about_dialog.h"

#include "tests/dialogs/dialog_fixture.h"

namespace {

// Each test queues steps with harness::OnIdle that act as the user, then starts the about box
// through Run, which returns once a step has closed it. The steps must therefore be queued before
// Run, and the last one has to press OK.
class AboutDialogTest : public DialogsTest {};

TEST_F(AboutDialogTest, ShowsTheNameTheVersionAndItsDate) {
    harness::OnIdle([](HWND dlg) {
        EXPECT_EQ(harness::DialogCaption(dlg), "");
        RECT client;
        GetClientRect(dlg, &client);
        // The template's size in dialog units; MapDialogRect converts it to pixels with the
        // dialog's own font, so the check holds for whatever font is in use.
        RECT units{0, 0, 160, 104};
        MapDialogRect(dlg, &units);
        EXPECT_EQ(client.right, units.right);
        EXPECT_EQ(client.bottom, units.bottom);
        EXPECT_TRUE(GetDlgItem(dlg, kAboutIcon));
        EXPECT_EQ(ItemText(dlg, kAboutName), "Q U I L L M A R");
        const std::string first = ItemText(dlg, kAboutFirstLine);
        EXPECT_NE(first.find("Version 2.1"), std::string::npos);
        EXPECT_NE(first.find("August 30 1991"), std::string::npos);
        for (int id = kAboutFirstLine; id < kAboutFirstLine + 3; ++id) {
            EXPECT_NE(ItemText(dlg, id), "") << "line " << id - kAboutFirstLine + 1;
        }
        EXPECT_EQ(ItemText(dlg, IDOK), "&OK");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(Run("AboutDlgBox", ABOUTDLGPROC), 0);
}

TEST_F(AboutDialogTest, OnlyItsOkButtonClosesIt) {
    HWND about;
    harness::OnIdle([&](HWND dlg) {
        about = dlg;
        // Escape, the close box and a cancel command are three separate ways to ask for closing,
        // and the dialog must outlive them all.
        harness::PressKey(GetDlgItem(dlg, IDOK), VK_ESCAPE);
        SendMessage(dlg, WM_CLOSE, 0, 0);
        SendMessage(dlg, WM_COMMAND, IDCANCEL, MAKELPARAM(0, BN_CLICKED));
    });
    harness::OnIdle([&](HWND dlg) {
        EXPECT_EQ(dlg, about) << "still open";
        EXPECT_TRUE(IsWindowVisible(dlg));
        // Enter presses the default button, OK.
        harness::PressKey(GetDlgItem(dlg, IDOK), VK_RETURN);
    });
    EXPECT_EQ(Run("AboutDlgBox", ABOUTDLGPROC), 0);
    // Had the box closed too early, the second step would still be queued and its checks would not
    // have run.
    EXPECT_EQ(harness::PendingSteps(), 0u);
}

}  // namespace
