/*
 * Checks WinHelp and the functions that tell where the program lies. Most help tests run in test
 * mode, where calls are recorded and the page shown can be asked for by name; one leaves that mode
 * and looks for the real window among the application's widgets. The fixture clears the record
 * before each test and closes help after it, so no test sees another's window.
 */
#include "platform/system/help.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QWidget>

#include "platform/harness/harness_system.h"
#include "platform/system/module.h"
#include "platform/windowing/internal/window_internal.h"

namespace {

using platform::test::HelpCalls;
using platform::test::HelpPageShown;
using platform::test::HelpWindowOpen;

class Help : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::detail::SetTestMode(true);
        platform::test::ClearHelpCalls();
    }
    void TearDown() override {
        // Closes whatever a test left open. The next line then carries out deletions that Qt has
        // put off, which would otherwise wait for an event loop.
        WinHelp(HWND(), nullptr, HELP_QUIT, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::detail::SetTestMode(false);
    }
};

TEST_F(Help, ChoosesThePageByFileName) {
    struct Case {
        const char* file;
        UINT command;
        const char* page;
    };
    // Only the last part of the path counts, in either case and after either slash, and it must
    // match as a whole: a longer name or a folder called winhelp.hlp gives the index.
    // HELP_HELPONHELP overrides the file name.
    const Case cases[] = {
        {"QUILLMAR.HLP", HELP_INDEX, "index.html"},
        {"WINHELP.HLP", HELP_INDEX, "using_help.html"},
        {"D:\\HELP\\winhelp.hlp", HELP_INDEX, "using_help.html"},
        {"/usr/share/help/WinHelp.Hlp", HELP_INDEX, "using_help.html"},
        {"winhelp.hlp.bak", HELP_INDEX, "index.html"},
        {"notwinhelp.hlp", HELP_INDEX, "index.html"},
        {"winhelp.hlp/quillmar.hlp", HELP_INDEX, "index.html"},
        {nullptr, HELP_INDEX, "index.html"},
        {"QUILLMAR.HLP", HELP_CONTEXT, "index.html"},
        {"QUILLMAR.HLP", HELP_HELPONHELP, "using_help.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file == nullptr ? "(null)" : c.file);
        // Cleared in each round, so that the one call counted below is this round's.
        platform::test::ClearHelpCalls();
        EXPECT_EQ(WinHelp(HWND(), c.file, c.command, 0), TRUE);
        EXPECT_TRUE(HelpWindowOpen());
        EXPECT_EQ(HelpPageShown(), c.page);
        ASSERT_EQ(HelpCalls().size(), 1u);
        EXPECT_EQ(HelpCalls()[0].file, c.file == nullptr ? "" : c.file);
        EXPECT_EQ(HelpCalls()[0].command, c.command);

        EXPECT_EQ(WinHelp(HWND(), c.file, HELP_QUIT, 0), TRUE);
        EXPECT_FALSE(HelpWindowOpen());
        EXPECT_EQ(HelpPageShown(), "");
    }
}

TEST_F(Help, UnknownCommandFailsAndOpensNothing) {
    EXPECT_EQ(WinHelp(HWND(), "QUILLMAR.HLP", 0x0099, 0), FALSE);
    EXPECT_FALSE(HelpWindowOpen());
    // A refused call is recorded all the same.
    EXPECT_EQ(HelpCalls().size(), 1u);
}

QWidget* HelpWindow() {
    QWidget* found = nullptr;
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Quillmar Help")) {
            found = w;
            ++count;
        }
    }
    // Null for two windows as well as for none, so a second window opened by mistake fails the
    // test.
    return count == 1 ? found : nullptr;
}

// Outside test mode a real window shows the pages compiled into the program.
TEST_F(Help, RealWindowShowsPagesAndCloses) {
    platform::detail::SetTestMode(false);
    ASSERT_EQ(WinHelp(HWND(), "QUILLMAR.HLP", HELP_INDEX, 0), TRUE);
    QWidget* window = HelpWindow();
    ASSERT_NE(window, nullptr);
    auto* browser = window->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("vector drawing program")));
    EXPECT_EQ(HelpPageShown(), "index.html");

    // Asking again raises the same window on the page asked for.
    ASSERT_EQ(WinHelp(HWND(), "WINHELP.HLP", HELP_INDEX, 0), TRUE);
    // The same window also keeps the browser pointer good for the check below.
    EXPECT_EQ(HelpWindow(), window);
    EXPECT_EQ(HelpPageShown(), "using_help.html");
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Closing help")));

    ASSERT_EQ(WinHelp(HWND(), "QUILLMAR.HLP", HELP_QUIT, 0), TRUE);
    EXPECT_FALSE(HelpWindowOpen());
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST(ModuleFileName, IsTheRunningProgram) {
    char path[4096];
    const DWORD n = GetModuleFileName(HINSTANCE(), path, sizeof path);
    ASSERT_GT(n, 0u);
    // n leaves out the closing null, so it is the length of the path.
    const QFileInfo info(QString::fromLocal8Bit(path, n));
    EXPECT_TRUE(info.isAbsolute());
    EXPECT_EQ(info.canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    EXPECT_EQ(ProgramDirectory(), info.absolutePath().toStdString());

    char small[8];
    std::fill(std::begin(small), std::end(small), 'X');
    // Five bytes hold four characters and the null, and the rest must stay X. The length 4 in the
    // next line is needed because the expected text starts with a null.
    EXPECT_EQ(GetModuleFileName(HINSTANCE(), small, 5), 4u);
    EXPECT_EQ(std::string(small, 8), std::string(path, 4) + std::string("\0XXX", 4));
    EXPECT_EQ(GetModuleFileName(HINSTANCE(), small, 0), 0u);
}

}  // namespace
