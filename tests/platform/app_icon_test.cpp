// The program icon: found by name and shown by windows of its class.
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QWidget>

#include "platform/harness/harness.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace {

// Loads the program icon by name, gives it to window classes and dialog controls, and checks the
// pictures that the Qt widgets behind them end up with. The Win32-style calls set things up, and
// FindWindowRec leads from a window handle to its widget. This procedure leaves everything to
// DefWindowProc, since the windows only have to exist.
LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class AppIconTest : public ::testing::Test {
  protected:
    void SetUp() override { harness::Start(); }
    void TearDown() override { harness::Stop(); }

    // Registers a class with the icon, creates a window of it and returns the icon its top-level
    // widget carries. Each call within a test needs a new class name, because the registration is
    // expected to succeed.
    QIcon IconOf(const char* className, HICON icon) {
        WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = className;
        wc.hIcon = icon;
        EXPECT_NE(RegisterClass(&wc), 0);
        const HWND hwnd = CreateWindow(className, "Icon", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                       HWND(), HMENU(), HINSTANCE(), nullptr);
        EXPECT_TRUE(hwnd);
        return platform::detail::FindWindowRec(hwnd)->top->windowIcon();
    }
};

TEST_F(AppIconTest, OnlyTheProgramIconIsFound) {
    EXPECT_TRUE(LoadIcon(HINSTANCE(), "AppIcon"));
    // Names match without regard to case, and both spellings give the same handle.
    EXPECT_EQ(LoadIcon(HINSTANCE(), "APPICON"), LoadIcon(HINSTANCE(), "AppIcon"));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), "OtherIcon"));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), ""));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), nullptr));
}

TEST_F(AppIconTest, WindowOfTheIconClassShowsThePicture) {
    const QIcon icon = IconOf("IconFrame", LoadIcon(HINSTANCE(), "AppIcon"));
    ASSERT_FALSE(icon.isNull());
    // QIcon never scales a pixmap up, so getting the full size shows that the picture has at least
    // 32 by 32 pixels.
    EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_TRUE(IconOf("PlainFrame", HICON()).isNull());
}

// An icon control of a dialog shows the icon its text names.
TEST_F(AppIconTest, IconControlShowsTheNamedProgramIcon) {
    DialogTemplate t;
    t.cx = 100;
    t.cy = 60;
    t.controls = {
        {ControlKind::Icon, 10, "AppIcon", 4, 4, 20, 20, 0},
        {ControlKind::Icon, 11, "appicon", 30, 4, 20, 20, 0},
        {ControlKind::Icon, 12, "NoSuchIcon", 56, 4, 20, 20, 0},
    };
    RegisterDialogResource("IconBox", t);
    // Read straight from the Qt resource and not through LoadIcon, so the expected picture does
    // not depend on the code under test.
    const QImage program = QIcon(QStringLiteral(":/icons/appicon.png")).pixmap(32, 32).toImage();
    // Two null images compare equal, so a missing resource could otherwise pass as a match.
    ASSERT_FALSE(program.isNull());
    const auto shown = [](HWND dlg, int id) {
        // A control that is not a QLabel gives a null image, which fails the checks below.
        auto* label =
            qobject_cast<QLabel*>(platform::detail::FindWindowRec(GetDlgItem(dlg, id))->widget);
        return label == nullptr ? QImage() : label->pixmap().toImage();
    };
    // Set before DialogBox, which does not return until the dialog ends. The callback runs while
    // the dialog is up, inspects it and then ends it.
    harness::OnIdle([&](HWND dlg) {
        for (int id : {10, 11}) {
            const QImage image = shown(dlg, id);
            // QImage equality also compares format and size, so both sides are brought to ARGB32
            // and the shown picture to 32 by 32.
            EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32).scaled(32, 32),
                      program.convertToFormat(QImage::Format_ARGB32))
                << "control " << id;
        }
        // An unknown name still shows a picture, just not the program's.
        const QImage other = shown(dlg, 12);
        EXPECT_FALSE(other.isNull());
        EXPECT_NE(other.convertToFormat(QImage::Format_ARGB32).scaled(32, 32),
                  program.convertToFormat(QImage::Format_ARGB32));
        EndDialog(dlg, 1);
    });
    const DLGPROC proc = [](HWND, UINT msg, WPARAM, LPARAM) -> BOOL {
        return msg == WM_INITDIALOG;
    };
    // The 1 is the value handed to EndDialog, so it shows that the callback ran to its end.
    EXPECT_EQ(DialogBox(HINSTANCE(), "IconBox", HWND(), proc), 1);
}

}  // namespace
