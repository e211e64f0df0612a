// The program icon: found by name and shown by windows of its class.
#include <gtest/gtest.h>

#include <QIcon>
#include <QWidget>

#include "platform/harness.h"
#include "platform/internal/window_internal.h"
#include "platform/window.h"

namespace {

LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

class AppIconTest : public ::testing::Test {
  protected:
    void SetUp() override { harness::Start(); }
    void TearDown() override { harness::Stop(); }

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
    EXPECT_EQ(LoadIcon(HINSTANCE(), "APPICON"), LoadIcon(HINSTANCE(), "AppIcon"));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), "OtherIcon"));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), ""));
    EXPECT_FALSE(LoadIcon(HINSTANCE(), nullptr));
}

TEST_F(AppIconTest, WindowOfTheIconClassShowsThePicture) {
    const QIcon icon = IconOf("IconFrame", LoadIcon(HINSTANCE(), "AppIcon"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
    EXPECT_TRUE(IconOf("PlainFrame", HICON()).isNull());
}

}  // namespace
