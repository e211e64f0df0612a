/*
 * Answers WinHelp by showing one of two pages from the program's Qt resources in a single reusable
 * window. WinHelp logs the call and picks a page from the command and file name; ShowPage builds
 * the window on first need, then loads the page and raises it, while HELP_QUIT goes to
 * CloseWindow. They share one static HelpState. In test mode ShowPage only records the page there
 * and creates no widget.
 */
#include "platform/system/help.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <string_view>

#include "platform/system/internal/help_internal.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace platform::detail {

HelpState& TheHelpState() {
    static HelpState state;
    return state;
}

}  // namespace platform::detail

namespace {

constexpr const char* kIndexPage = "index.html";
constexpr const char* kUsingHelpPage = "using_help.html";

using platform::detail::HelpState;
using platform::detail::TheHelpState;

// Compares only what follows the last slash of either kind: "C:\WIN\winhelp.hlp" is cut to
// "winhelp.hlp", 11 characters like kName. The length test comes first because std::equal reads as
// many characters from kName as file has.
bool IsHelpOnHelpFile(std::string_view file) {
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    constexpr std::string_view kName = "WINHELP.HLP";
    return file.size() == kName.size() &&
           std::equal(file.begin(), file.end(), kName.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

void CloseWindow() {
    HelpState& s = TheHelpState();
    s.testOpen = false;
    s.testPage.clear();
    if (s.window) {
        // deleteLater waits for the event loop, so the window is hidden at once, and the pointers
        // are cleared below so that a ShowPage before the deletion builds a new window.
        s.window->hide();
        s.window->deleteLater();
    }
    s.window = nullptr;
    s.browser = nullptr;
}

// A little below and right of its owner's corner, kept on the screen: a
// window with a place of its own is not placed by hand by any window
// manager.
void PlaceByOwner(QWidget* window, HWND owner) {
    RECT frame{};
    if (owner == nullptr || !IsWindow(owner) ||
        !GetWindowRect(platform::detail::TopLevelOf(owner), &frame)) {
        return;
    }
    constexpr int kOffset = 32;
    QPoint at(frame.left + kOffset, frame.top + kOffset);
    if (const QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect room = screen->availableGeometry();
        // The right edge allows for the window's width: with a room from 0 to 1919 and a width of
        // 640, x = 1532 becomes 1279. The inner max keeps the bounds in order when the window is
        // wider than the room, as std::clamp requires; the left edge then wins.
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - window->width())));
        at.setY(
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - window->height())));
    }
    window->move(at);
}

bool ShowPage(const char* page, HWND owner) {
    HelpState& s = TheHelpState();
    if (platform::detail::TestMode()) {
        s.testOpen = true;
        s.testPage = page;
        return true;
    }
    const QString path = QStringLiteral(":/help/") + QString::fromLatin1(page);
    if (!QFile::exists(path) || QCoreApplication::instance() == nullptr) {
        return false;
    }
    if (!s.window) {
        // Closing it from its frame only hides it; it is reused next time.
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setWindowTitle(QStringLiteral("Quillmar Help"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* browser = new QTextBrowser(window);
        browser->setOpenExternalLinks(false);
        layout->addWidget(browser);
        window->resize(640, 480);
        PlaceByOwner(window, owner);
        // The window has no parent to delete it, so quitting does. The QPointers in HelpState turn
        // null by themselves when it goes.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, window,
                         &QObject::deleteLater);
        s.window = window;
        s.browser = browser;
    }
    // QFile takes ":/help/index.html", but a URL needs the scheme in front:
    // "qrc:/help/index.html".
    s.browser->setSource(QUrl(QStringLiteral("qrc") + path));
    s.window->show();
    s.window->raise();
    s.window->activateWindow();
    return true;
}

}  // namespace

BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data) {
    // A null name becomes an empty string, which is no match for WINHELP.HLP and so leads to the
    // index.
    const std::string file = helpFile == nullptr ? std::string() : std::string(helpFile);
    TheHelpState().calls.push_back({file, command, data});
    switch (command) {
        case HELP_CONTEXT:
        case HELP_INDEX:
            return ShowPage(IsHelpOnHelpFile(file) ? kUsingHelpPage : kIndexPage, owner) ? TRUE
                                                                                         : FALSE;
        case HELP_HELPONHELP:
            return ShowPage(kUsingHelpPage, owner) ? TRUE : FALSE;
        case HELP_QUIT:
            CloseWindow();
            return TRUE;
        default:
            return FALSE;
    }
}
