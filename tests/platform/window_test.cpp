// The window layer's contract: message order, capture, focus, timers,
// painting and the scroll-bar control.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/harness/harness.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace {

// One call of the window procedure, with its arguments as they came. Tests compare these records
// after the fact, so a handle in one may belong to a window that is destroyed by then.
struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by all windows of the test class, in the order in which their procedure was entered.
// Tests clear it just before the step they want to look at.
std::vector<Seen> g_log;
// Messages the test procedure answers itself instead of DefWindowProc.
bool g_paintWhite = true;

// What a test's procedure does besides recording.
std::function<void(HWND, UINT)> g_onMessage;

// The procedure of the frame, the child and the other "TestWindow" windows. It records first and
// calls the hook second, so a hook finds its own message in g_log.back(), and a message sent from
// inside the hook is logged after the one that caused it.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    g_log.push_back({hwnd, msg, wParam, lParam});
    if (g_onMessage) {
        g_onMessage(hwnd, msg);
    }
    // BeginPaint and EndPaint validate the window. Without that the update region would stay and
    // WM_PAINT would come again and again, so a run until idle could not end.
    if (msg == WM_PAINT && g_paintWhite) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Gives each test a visible frame of 400 by 300 and in it a child of 200 by 100 at (100, 50), both
// served by RecordingProc. Expected coordinates in the tests follow from these numbers: the
// frame's point (110, 60) is the child's (10, 10).
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        harness::Start();
        // The log and the hooks are globals that outlive a test, so each test has to start them
        // afresh.
        g_log.clear();
        g_paintWhite = true;
        g_onMessage = nullptr;
        WNDCLASS wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = RecordingProc;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "TestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        frame = CreateWindow("TestWindow", "Frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, HWND(),
                             HMENU(), HINSTANCE(), nullptr);
        ASSERT_TRUE(frame);
        ShowWindow(frame, SW_SHOWNORMAL);
        child = CreateWindow("TestWindow", "Child", WS_CHILD | WS_VISIBLE, 100, 50, 200, 100, frame,
                             HMENU(1), HINSTANCE(), nullptr);
        ASSERT_TRUE(child);
        // Creating and showing the windows causes messages of its own. They are run off and
        // forgotten here, so that a test sees just what it caused itself.
        harness::RunUntilIdle();
        g_log.clear();
    }
    void TearDown() override {
        // The hook may hold references to locals of the test body, which are gone by now. It must
        // be dropped before Stop, in case a message still reaches the procedure.
        g_onMessage = nullptr;
        harness::Stop();
    }

    // Picks from the log the messages of one window that are in the given set, in order of arrival
    // and with repeats. Tests use the size to count and the whole vector to check the order;
    // naming the wanted messages keeps unrelated ones from upsetting the comparison.
    std::vector<UINT> MessagesFor(HWND h, std::initializer_list<UINT> interesting) const {
        std::vector<UINT> out;
        for (const Seen& s : g_log) {
            if (s.hwnd == h &&
                std::find(interesting.begin(), interesting.end(), s.msg) != interesting.end()) {
                out.push_back(s.msg);
            }
        }
        return out;
    }

    HWND frame;
    HWND child;
};

// Numbers from WM_USER upward are free for a program's own messages, so these two cannot be
// mistaken for a system message.
constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;

// The posted message is issued first and still arrives second: SendMessage calls the procedure
// before it returns, while the posted one stays in the queue until the loop runs.
TEST_F(WindowTest, SentMessagesRunAtOncePostedOnesWaitForTheLoop) {
    PostMessage(frame, kPing, 1, 0);
    SendMessage(frame, kPong, 2, 0);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].msg, kPong);
    harness::RunUntilIdle();
    ASSERT_EQ(g_log.size(), 2u);
    EXPECT_EQ(g_log[1].msg, kPing);
    EXPECT_EQ(g_log[1].wParam, 1u);
}

// The four are caused in nearly the reverse of the expected order, so the result cannot come from
// mere order of arrival. The timer falls due first, then the frame is invalidated, and the posted
// message and the press come last, yet those two are delivered first.
TEST_F(WindowTest, QueueOrderIsPostedAndInputThenPaintThenTimers) {
    SetTimer(frame, 7, 100, nullptr);
    // Moves the clock without running the loop, so the timer is due but its message is still to
    // come when the rest is queued.
    AdvanceClock(100);
    InvalidateRect(frame, nullptr, FALSE);
    PostMessage(frame, kPing, 0, 0);
    harness::Press(frame, 10, 10);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {kPing, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}),
              (std::vector<UINT>{kPing, WM_LBUTTONDOWN, WM_PAINT, WM_TIMER}));
}

// The second look finds the same message because the first left it there. The last call fails,
// which shows that the looks did not add copies to the queue either.
TEST_F(WindowTest, PeekMessageWithoutRemovingLeavesTheMessageQueued) {
    PostMessage(frame, kPing, 5, 0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, kPing);
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, kPing);
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
}

// WM_PAINT stands for an update region and is not an entry in the queue. Removing the message
// therefore changes nothing, and it turns up again until ValidateRect empties the region. The
// messages are not dispatched here, so nothing else validates the frame.
TEST_F(WindowTest, PaintWaitsUntilTheWindowIsValidated) {
    g_paintWhite = false;  // a procedure that ignores WM_PAINT keeps getting it
    InvalidateRect(frame, nullptr, FALSE);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    ValidateRect(frame, nullptr);
    EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
}

// The quit request is made first but must not overtake the posted message, or work queued just
// before the program ends would be lost.
TEST_F(WindowTest, QuitComesAfterPostedMessagesAndCarriesTheCode) {
    PostQuitMessage(3);
    PostMessage(frame, kPing, 0, 0);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {kPing}).size(), 1u);
    EXPECT_TRUE(harness::QuitReceived());
    EXPECT_EQ(harness::QuitCode(), 3);
}

// Pins the edges of a period of 200: nothing at 199, one tick at 200. A jump of 1000 then gives
// one tick and not five, so a slow program is not flooded with old ones. Killing the timer a
// second time reports false because it no longer exists.
TEST_F(WindowTest, TimersTickOnTheManualClockWithoutMakingUpLateTicks) {
    ASSERT_EQ(SetTimer(child, 1, 200, nullptr), 1u);
    harness::Advance(199);
    EXPECT_TRUE(MessagesFor(child, {WM_TIMER}).empty());
    harness::Advance(1);
    EXPECT_EQ(MessagesFor(child, {WM_TIMER}).size(), 1u);
    harness::Advance(1000);  // five periods late: one tick
    EXPECT_EQ(MessagesFor(child, {WM_TIMER}).size(), 2u);
    EXPECT_TRUE(KillTimer(child, 1));
    harness::Advance(1000);
    EXPECT_EQ(MessagesFor(child, {WM_TIMER}).size(), 2u);
    EXPECT_FALSE(KillTimer(child, 1));
}

TEST_F(WindowTest, TimersOfADestroyedWindowStop) {
    SetTimer(child, 2, 10, nullptr);
    DestroyWindow(child);
    // Clears what the destruction itself logged. The handle in child is stale from here on, but it
    // still serves to search the log.
    g_log.clear();
    harness::Advance(100);
    EXPECT_TRUE(MessagesFor(child, {WM_TIMER}).empty());
}

// The position travels in lParam, x in the low word and y in the high word: (30, 40) is 40 * 65536
// + 30 = 2621470. Keys and buttons held are flags in wParam.
TEST_F(WindowTest, MouseCoordinatesArePackedClientWords) {
    harness::Press(child, 30, 40, /*shift=*/true);
    harness::RunUntilIdle();
    ASSERT_EQ(MessagesFor(child, {WM_LBUTTONDOWN}).size(), 1u);
    // Dereferencing the result needs no check, since the assertion above has shown that there is
    // such a message.
    const Seen& s = *std::find_if(g_log.begin(), g_log.end(),
                                  [](const Seen& x) { return x.msg == WM_LBUTTONDOWN; });
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(s.lParam)), 30);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(s.lParam)), 40);
    EXPECT_TRUE(s.wParam & MK_SHIFT);
    EXPECT_TRUE(s.wParam & MK_LBUTTON);
}

// The child starts at (100, 50) in the frame, so the frame's point (10, 60) is (-90, 10) for the
// child. Packed into a word, -90 becomes 65446, which is why code reading captured positions has
// to go through SignedWord.
TEST_F(WindowTest, CapturedInputGoesToTheCaptureWindowEvenLeftOfIt) {
    SetCapture(child);
    // The pointer is over the frame, 90 pixels left of the child's edge.
    harness::Move(frame, 10, 60);
    harness::RunUntilIdle();
    EXPECT_TRUE(MessagesFor(frame, {WM_MOUSEMOVE}).empty());
    const auto moves = MessagesFor(child, {WM_MOUSEMOVE});
    ASSERT_EQ(moves.size(), 1u);
    const Seen& s = *std::find_if(g_log.begin(), g_log.end(),
                                  [](const Seen& x) { return x.msg == WM_MOUSEMOVE; });
    const WORD x = LOWORD(static_cast<std::uintptr_t>(s.lParam));
    // Read without its sign the word lies in the upper half, which is the trap for a caller that
    // uses LOWORD alone.
    EXPECT_GT(x, 0x7FFF);
    EXPECT_EQ(SignedWord(x), -90);
    EXPECT_EQ(SignedWord(HIWORD(static_cast<std::uintptr_t>(s.lParam))), 10);

    ReleaseCapture();
    EXPECT_FALSE(GetCapture());
    g_log.clear();
    // The same move as before now goes to the frame, since the point lies outside the child and no
    // capture redirects it.
    harness::Move(frame, 10, 60);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_MOUSEMOVE}).size(), 1u);
}

// A capture left on a dead handle would swallow the mouse input of the windows that remain.
TEST_F(WindowTest, DestroyingTheCaptureWindowReleasesTheCapture) {
    SetCapture(child);
    DestroyWindow(child);
    EXPECT_FALSE(GetCapture());
}

// A waiting move is replaced by a newer one, but not across a button message. The moves to 1, 2
// and 3 shrink to 3, the press stays, and 4 and 5 shrink to 5. Merging past the press would put
// the pointer in the wrong place at the moment of the click.
TEST_F(WindowTest, OnlyTheLatestMouseMoveWaits) {
    harness::Move(child, 1, 1, false, false);
    harness::Move(child, 2, 2, false, false);
    harness::Move(child, 3, 3, false, false);
    harness::Press(child, 3, 3);
    harness::Move(child, 4, 4);
    harness::Move(child, 5, 5);
    harness::RunUntilIdle();
    std::vector<std::pair<UINT, int>> got;
    for (const Seen& s : g_log) {
        if (s.hwnd == child && (s.msg == WM_MOUSEMOVE || s.msg == WM_LBUTTONDOWN)) {
            got.emplace_back(s.msg, LOWORD(static_cast<std::uintptr_t>(s.lParam)));
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, int>>{
                       {WM_MOUSEMOVE, 3}, {WM_LBUTTONDOWN, 3}, {WM_MOUSEMOVE, 5}}));
}

// A click inside the active window moves no keys: only the program and
// activation do (a click on a side window keeps them in the view).
TEST_F(WindowTest, KeysGoToTheFocusedWindowWhereverTheClickIs) {
    SetFocus(child);
    harness::Click(frame, 5, 5);
    EXPECT_EQ(GetFocus(), child);
    harness::RunUntilIdle();
    g_log.clear();
    harness::Key(VK_HOME);
    // The shift flag makes no WM_KEYDOWN of its own, so two calls give two messages below.
    harness::Key('A', /*shift=*/true);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(child, {WM_KEYDOWN}), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN}));
    EXPECT_TRUE(MessagesFor(frame, {WM_KEYDOWN}).empty());
    std::vector<WPARAM> keys;
    for (const Seen& s : g_log) {
        if (s.msg == WM_KEYDOWN) {
            keys.push_back(s.wParam);
        }
    }
    EXPECT_EQ(keys, (std::vector<WPARAM>{VK_HOME, 'A'}));
    // TranslateMessage turned the letter into a character.
    EXPECT_EQ(MessagesFor(child, {WM_CHAR}).size(), 1u);
}

// SetFocus returns the window that had the focus before. Both windows hear of the change before
// the call returns, which is why the test checks them without running the loop.
TEST_F(WindowTest, FocusChangesAreAnnounced) {
    SetFocus(frame);
    g_log.clear();
    EXPECT_EQ(SetFocus(child), frame);
    EXPECT_EQ(MessagesFor(frame, {WM_KILLFOCUS}).size(), 1u);
    EXPECT_EQ(MessagesFor(child, {WM_SETFOCUS}).size(), 1u);
}

// Each call breaks one condition: a class nobody registered, a child whose parent handle names no
// window, and no class name at all. The answer is a null handle that callers have to test for.
TEST_F(WindowTest, UnknownClassAndMissingParentGiveNoWindow) {
    EXPECT_FALSE(CreateWindow("NoSuchClass", "", WS_OVERLAPPED, 0, 0, 10, 10, HWND(), HMENU(),
                              HINSTANCE(), nullptr));
    EXPECT_FALSE(CreateWindow("TestWindow", "", WS_CHILD, 0, 0, 10, 10, HWND(9999), HMENU(),
                              HINSTANCE(), nullptr));
    EXPECT_FALSE(CreateWindow(nullptr, "", WS_OVERLAPPED, 0, 0, 10, 10, HWND(), HMENU(),
                              HINSTANCE(), nullptr));
    // A class cannot be registered twice; names ignore case.
    WNDCLASS wc;
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "testwindow";
    // "testwindow" differs from the class made in SetUp by case alone, so it counts as taken and
    // registration returns 0.
    EXPECT_EQ(RegisterClass(&wc), 0);
}

// A handle may outlive its window, for instance in a variable of the program. Calls with such a
// handle must fail through their return value, 0 or false, without reaching a procedure or
// crashing.
TEST_F(WindowTest, StaleHandlesAreRefusedQuietly) {
    const HWND gone = child;
    DestroyWindow(child);
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(SendMessage(gone, kPing, 0, 0), 0);
    EXPECT_FALSE(PostMessage(gone, kPing, 0, 0));
    EXPECT_FALSE(MoveWindow(gone, 0, 0, 1, 1, TRUE));
    RECT r{1, 2, 3, 4};
    EXPECT_FALSE(GetClientRect(gone, &r));
    EXPECT_FALSE(InvalidateRect(gone, nullptr, TRUE));
    EXPECT_EQ(SetTimer(gone, 1, 10, nullptr), 0u);
}

TEST_F(WindowTest, CreationSendsCreateThenSizeAndMoveWindowSendsSize) {
    // The loop is not run between this line and the checks, so the log holds just what
    // CreateWindow sent before it returned.
    g_log.clear();
    HWND w = CreateWindow("TestWindow", "", WS_CHILD | WS_BORDER, 0, 0, 50, 40, frame, HMENU(2),
                          HINSTANCE(), nullptr);
    ASSERT_TRUE(w);
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(g_log[0].msg, WM_CREATE);
    EXPECT_EQ(g_log[1].msg, WM_SIZE);
    // A border takes a pixel on each side.
    EXPECT_EQ(g_log[1].lParam, MAKELPARAM(48, 38));
    g_log.clear();
    // The outer size of 60 by 30 leaves 58 by 28 inside the border.
    MoveWindow(w, 5, 5, 60, 30, TRUE);
    ASSERT_EQ(MessagesFor(w, {WM_SIZE}).size(), 1u);
    RECT r;
    GetClientRect(w, &r);
    EXPECT_EQ(r, (RECT{0, 0, 58, 28}));
    g_log.clear();
    MoveWindow(w, 9, 9, 60, 30, TRUE);  // same size: no WM_SIZE
    EXPECT_TRUE(MessagesFor(w, {WM_SIZE}).empty());
    // For a child window the menu argument of CreateWindow is its control id, here the 2 passed
    // above.
    EXPECT_EQ(GetDlgCtrlID(w), 2);
}

// The frame gets WM_DESTROY before the child, so a parent's handler can still use its children
// while it cleans up. Destroying the frame takes the child along, though nobody destroyed it by
// name.
TEST_F(WindowTest, DestroyTellsTheWindowBeforeItsChildren) {
    g_log.clear();
    DestroyWindow(frame);
    std::vector<HWND> order;
    for (const Seen& s : g_log) {
        if (s.msg == WM_DESTROY) {
            order.push_back(s.hwnd);
        }
    }
    EXPECT_EQ(order, (std::vector<HWND>{frame, child}));
    EXPECT_FALSE(IsWindow(child));
}

// Follows one partial repaint from InvalidateRect through BeginPaint to the pixels. The child is
// black beforehand, so white afterwards marks exactly what the class brush has erased.
TEST_F(WindowTest, BeginPaintReportsTheUpdateRectangleAndErasesWithTheClassBrush) {
    harness::RunUntilIdle();
    // Paint the child black by hand, then invalidate a part of it.
    HDC dc = GetDC(child);
    RECT all{0, 0, 200, 100};
    FillRect(dc, &all, GetStockObject(BLACK_BRUSH));
    ReleaseDC(child, dc);
    RECT part{10, 20, 30, 40};
    InvalidateRect(child, &part, TRUE);
    RECT update;
    // The rectangle equals the invalidated part and nothing more, so drawing through GetDC has not
    // marked the black area as needing paint.
    ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update, part);

    g_paintWhite = false;
    PAINTSTRUCT ps;
    // Called straight from the test, so ps can be looked at here. The erasing happens inside this
    // call, before any drawing of the program's own.
    BeginPaint(child, &ps);
    EndPaint(child, &ps);
    EXPECT_EQ(ps.rcPaint, part);
    EXPECT_FALSE(ps.fErase);  // DefWindowProc erased it
    const harness::Image img = harness::WindowImage(child);
    ASSERT_EQ(img.width, 200);
    // Right and bottom edges are exclusive. For a part from (10, 20) to (30, 40) the last erased
    // pixel is (29, 39); (30, 39) and (9, 20) lie just outside and must still be black.
    EXPECT_EQ(img.at(10, 20), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(29, 39), 0xFFFFFFFFu);
    EXPECT_EQ(img.at(30, 39), 0xFF000000u);
    EXPECT_EQ(img.at(9, 20), 0xFF000000u);
    // BeginPaint has used up the update region, so no further WM_PAINT is due.
    EXPECT_FALSE(GetUpdateRect(child, &update, FALSE));
}

// Records the regions Qt asks a widget to paint.
class PaintRecorder : public QObject {
  public:
    // Watches the widget through an event filter, so the widget's own painting goes on as usual.
    // It does not own the widget.
    explicit PaintRecorder(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintRecorder() override {
        if (!widget_.isNull()) {
            widget_->removeEventFilter(this);
        }
    }
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;
    // Lets Qt deliver what is pending and returns what it painted since.
    std::vector<QRegion> Flush() {
        regions_.clear();
        // Several rounds, because handling one event may post another, as an update does before it
        // becomes a paint event.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        return regions_;
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            regions_.push_back(static_cast<QPaintEvent*>(e)->region());
        }
        // False lets the event go on to the widget; true would swallow the paint and leave the
        // widget blank.
        return false;
    }

  private:
    // Turns null when the widget is deleted. The surface test destroys the window while its
    // recorder is still in scope, and the destructor must not touch the widget then.
    QPointer<QWidget> widget_;
    std::vector<QRegion> regions_;
};

// Drawing on a held surface goes into a backing image, and Qt hears of it when ReleaseDC hands the
// surface back. It is then asked for one repaint of the rectangle around all that was drawn,
// clipped to the client area.
TEST_F(WindowTest, AWindowSurfaceShowsWhatItChangedOnceOnRelease) {
    struct Case {
        const char* what;
        DWORD style;
        std::vector<RECT> fills;  // client coordinates, one FillRect each
        QRect shown;              // the one region Qt paints, widget coordinates; empty: none
    };
    // The first row draws squares from (10, 10) to (20, 20) and from (150, 70) to (160, 80), so
    // the box around both is 150 by 70 at (10, 10). The third fills beyond the client width of 200
    // and height of 100 and keeps 10 by 10. In the last the border shifts a box at (0, 0) to (1,
    // 1) in widget coordinates.
    const Case cases[] = {
        {"two far apart", 0, {{10, 10, 20, 20}, {150, 70, 160, 80}}, QRect(10, 10, 150, 70)},
        {"one", 0, {{40, 30, 45, 32}}, QRect(40, 30, 5, 2)},
        {"past the edge", 0, {{190, 90, 260, 140}}, QRect(190, 90, 10, 10)},
        {"nothing drawn", 0, {}, QRect()},
        {"bordered", WS_BORDER, {{0, 0, 4, 4}, {20, 10, 30, 12}}, QRect(1, 1, 30, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND w = CreateWindow("TestWindow", "Drawn", WS_CHILD | WS_VISIBLE | c.style, 100, 50,
                                    200, 100, frame, HMENU(2), HINSTANCE(), nullptr);
        ASSERT_TRUE(w);
        harness::RunUntilIdle();
        PaintRecorder recorder(platform::detail::ClientWidgetOf(w));
        // Runs off the paints that showing the new window caused, so they are not counted as
        // results of the drawing.
        recorder.Flush();

        HDC dc = GetDC(w);
        for (const RECT& r : c.fills) {
            FillRect(dc, &r, GetStockObject(BLACK_BRUSH));
        }
        // Nothing reaches Qt while the surface is held.
        EXPECT_TRUE(recorder.Flush().empty());
        ReleaseDC(w, dc);
        const std::vector<QRegion> painted = recorder.Flush();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(painted.empty());
        } else {
            // One paint event and no more: a repaint for each FillRect would show the drawing in
            // stages.
            ASSERT_EQ(painted.size(), 1u);
            EXPECT_EQ(painted[0], QRegion(c.shown));
        }

        // What the widget shows is the backing image, at the border's offset.
        QWidget* widget = platform::detail::ClientWidgetOf(w);
        // Grabbing makes the widget paint once more, but the regions to be checked were already
        // copied into painted. The conversion ensures 32 bits a pixel, on which the reading of
        // scan lines below relies.
        const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const harness::Image backing = harness::WindowImage(w);
        const int b = (c.style & WS_BORDER) ? 1 : 0;
        // A bordered window of 200 has a backing image of 198, and the border adds one pixel on
        // each side again.
        ASSERT_EQ(shown.width(), backing.width + 2 * b);
        for (int y = 0; y < backing.height; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(shown.constScanLine(y + b));
            for (int x = 0; x < backing.width; ++x) {
                // Forces the top byte to opaque on the widget's side, so the comparison is about
                // colour alone.
                ASSERT_EQ(line[x + b] | 0xFF000000u, backing.at(x, y)) << x << "," << y;
            }
        }
        // The next case puts its window in the same place with the same id, so this one has to go
        // first.
        DestroyWindow(w);
        harness::RunUntilIdle();
    }
}

// UpdateWindow does not wait for the loop: WM_PAINT is in the log as soon as the call returns. The
// procedure has validated the child by then, so a second call finds nothing to paint.
TEST_F(WindowTest, UpdateWindowPaintsAtOnce) {
    InvalidateRect(child, nullptr, FALSE);
    g_log.clear();
    UpdateWindow(child);
    EXPECT_EQ(MessagesFor(child, {WM_PAINT}).size(), 1u);
    g_log.clear();
    UpdateWindow(child);  // nothing invalid any more
    EXPECT_TRUE(MessagesFor(child, {WM_PAINT}).empty());
}

// The black mark covers x from 50 to 60, and scrolling by -20 puts it at 30 to 40. Thus pixel 39
// is black and 40 is white. The 20 columns that become free at the right edge, 180 to 200, are
// left to the program to repaint through the update region.
TEST_F(WindowTest, ScrollWindowMovesThePixelsAndInvalidatesTheUncoveredStrip) {
    harness::RunUntilIdle();
    HDC dc = GetDC(child);
    RECT mark{50, 0, 60, 100};
    FillRect(dc, &mark, GetStockObject(BLACK_BRUSH));
    ReleaseDC(child, dc);
    ScrollWindow(child, -20, 0, nullptr, nullptr);
    const harness::Image img = harness::WindowImage(child);
    EXPECT_EQ(img.at(30, 50), 0xFF000000u);
    EXPECT_EQ(img.at(39, 50), 0xFF000000u);
    EXPECT_EQ(img.at(40, 50), 0xFFFFFFFFu);
    RECT update;
    ASSERT_TRUE(GetUpdateRect(child, &update, FALSE));
    EXPECT_EQ(update, (RECT{180, 0, 200, 100}));
}

TEST_F(WindowTest, TheWaitCursorAndBeepsAreKept) {
    const HCURSOR wait = LoadCursor(HINSTANCE(), IDC_WAIT);
    const HCURSOR arrow = LoadCursor(HINSTANCE(), IDC_ARROW);
    // Sets a known cursor first, because SetCursor returns the one it replaces and the next line
    // checks that value.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(wait), arrow);
    EXPECT_EQ(GetCursor(), wait);
    SetCursor(arrow);
    // The counter may already have a value from before, so the test compares the difference.
    const int before = harness::Beeps();
    MessageBeep(0);
    EXPECT_EQ(harness::Beeps(), before + 1);
}

// Just the sign is checked, since the sizes depend on the screen the tests run on.
TEST_F(WindowTest, ScreenMetricsAreThoseOfTheScreen) {
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    EXPECT_GT(GetSystemMetrics(SM_CYHSCROLL), 0);
}

// Adds a horizontal scroll bar to the frame, with a range of 1 to 450 and position 10. The bar
// tells its parent what the user does, so its messages are looked for in the frame's part of the
// log.
class ScrollBarTest : public WindowTest {
  protected:
    void SetUp() override {
        // Must come first, since the bar needs the frame as its parent and the harness to be
        // running.
        WindowTest::SetUp();
        bar = CreateWindow("Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 280, 400, 16,
                           frame, HMENU(1001), HINSTANCE(), nullptr);
        ASSERT_TRUE(bar);
        SetScrollRange(bar, SB_CTL, 1, 450, FALSE);
        SetScrollPos(bar, SB_CTL, 10, TRUE);
        g_log.clear();
    }
    // Gives the Qt widget behind the control, so tests can act as the user does. The cast yields
    // null if the control is made of something else.
    QScrollBar* Bar() { return qobject_cast<QScrollBar*>(platform::detail::ClientWidgetOf(bar)); }
    // Collects the WM_HSCROLL messages of the frame as pairs of scroll code and position. The code
    // is the whole of wParam and the position the low word of lParam.
    std::vector<std::pair<WPARAM, int>> Codes() const {
        std::vector<std::pair<WPARAM, int>> out;
        for (const Seen& s : g_log) {
            if (s.hwnd == frame && s.msg == WM_HSCROLL) {
                out.emplace_back(s.wParam, LOWORD(static_cast<std::uintptr_t>(s.lParam)));
            }
        }
        return out;
    }
    HWND bar;
};

// A QScrollBar left to itself would move on such an action. Here the bar reports the wish and
// stays at 10 until the program calls SetScrollPos, so the bar cannot show a place to which the
// program has not scrolled. SB_ENDSCROLL closes each action.
TEST_F(ScrollBarTest, ActionsReachTheParentAsScrollCodesAndTheBarWaitsForTheProgram) {
    struct Case {
        QAbstractSlider::SliderAction action;
        WPARAM code;
    };
    const Case cases[] = {
        {QAbstractSlider::SliderSingleStepSub, SB_LINEUP},
        {QAbstractSlider::SliderSingleStepAdd, SB_LINEDOWN},
        {QAbstractSlider::SliderPageStepSub, SB_PAGEUP},
        {QAbstractSlider::SliderPageStepAdd, SB_PAGEDOWN},
        {QAbstractSlider::SliderToMinimum, SB_TOP},
        {QAbstractSlider::SliderToMaximum, SB_BOTTOM},
    };
    for (const Case& c : cases) {
        g_log.clear();
        Bar()->triggerAction(c.action);
        const auto codes = Codes();
        ASSERT_EQ(codes.size(), 2u) << c.code;
        EXPECT_EQ(codes[0].first, c.code);
        EXPECT_EQ(codes[1].first, SB_ENDSCROLL);
        // Nobody set a new position, so the bar stays where it was.
        EXPECT_EQ(Bar()->value(), 10) << c.code;
        EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    }
}

// Plays a drag through the slider's own interface: thumb down, move to 200, thumb up. The parent
// first hears SB_THUMBTRACK while the thumb moves, and once SB_THUMBPOSITION with the final place.
// A second one would make the program scroll twice for one drag.
TEST_F(ScrollBarTest, DraggingTheThumbTracksThenReportsThePosition) {
    Bar()->setSliderDown(true);
    Bar()->setSliderPosition(200);
    Bar()->setSliderDown(false);
    const auto codes = Codes();
    // Gives a lower bound, so further codes around the two that are checked do not fail the test.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes.front(), (std::pair<WPARAM, int>{SB_THUMBTRACK, 200}));
    const auto thumb = std::find_if(codes.begin(), codes.end(),
                                    [](const auto& c) { return c.first == SB_THUMBPOSITION; });
    ASSERT_NE(thumb, codes.end());
    EXPECT_EQ(thumb->second, 200);
    EXPECT_EQ(std::count_if(codes.begin(), codes.end(),
                            [](const auto& c) { return c.first == SB_THUMBPOSITION; }),
              1);
}

TEST_F(ScrollBarTest, RangeAndPositionAreKeptAndClamped) {
    int lo = 0;
    int hi = 0;
    ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 450);
    // The return value is the position before the call. The new one, 999, is beyond the range and
    // ends up at 450, in the Qt widget as well.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 999, TRUE), 10);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 450);
    EXPECT_EQ(Bar()->value(), 450);
    // Narrowing the range pulls the position along: 450 no longer fits into 1 to 100 and becomes
    // 100.
    SetScrollRange(bar, SB_CTL, 1, 100, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 100);
    // Not a scroll bar.
    EXPECT_FALSE(GetScrollRange(frame, SB_CTL, &lo, &hi));
}

}  // namespace

namespace {

// A window without WS_CHILD is a top-level one even when it names a parent, which is then its
// owner. Showing it moves the focus to it, without a call of SetFocus.
TEST_F(WindowTest, ShowingATopLevelWindowGivesItTheKeys) {
    HWND other = CreateWindow("TestWindow", "Other", WS_OVERLAPPED, 0, 0, 50, 50, frame, HMENU(),
                              HINSTANCE(), nullptr);
    ASSERT_TRUE(other);
    SetFocus(child);
    ShowWindow(other, SW_SHOW);
    EXPECT_EQ(GetFocus(), other);
    harness::Key('Q');
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(other, {WM_KEYDOWN}).size(), 1u);
    // Showing the frame again leaves the focus inside it alone.
    SetFocus(child);
    // The child lies in the frame and has the focus already, so showing the frame must not take it
    // away.
    ShowWindow(frame, SW_SHOW);
    EXPECT_EQ(GetFocus(), child);
}

}  // namespace

namespace {

// Press and release both wait in the queue before the loop starts. The hook posts during the
// press, and the posted message still comes ahead of the release, so a program can rely on its own
// follow-up being done before the next input.
TEST_F(WindowTest, APostedMessageComesBeforeInputThatWasAlreadyWaiting) {
    g_onMessage = [this](HWND h, UINT msg) {
        if (h == child && msg == WM_LBUTTONDOWN) {
            PostMessage(child, kPing, 0, 0);
        }
    };
    harness::Press(child, 5, 5);
    harness::Release(child, 5, 5);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(child, {WM_LBUTTONDOWN, kPing, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, kPing, WM_LBUTTONUP}));
}

// The capture has to win over a control that Qt would let handle the mouse itself. The child gets
// both halves of the click, and the bar neither reports a scroll nor moves from 10.
TEST_F(WindowTest, TheCaptureTakesClicksOnScrollBarsAndOtherControls) {
    const HWND bar = CreateWindow("Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 280, 400,
                                  16, frame, HMENU(1001), HINSTANCE(), nullptr);
    ASSERT_TRUE(bar);
    SetScrollRange(bar, SB_CTL, 1, 100, FALSE);
    SetScrollPos(bar, SB_CTL, 10, TRUE);
    harness::RunUntilIdle();
    g_log.clear();
    SetCapture(child);
    // A click near the bar's right end would page it down.
    harness::Click(bar, 390, 8);
    harness::RunUntilIdle();
    EXPECT_TRUE(MessagesFor(frame, {WM_HSCROLL}).empty());
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_EQ(MessagesFor(child, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// The capture ends while the press is being handled. The move and the release that follow belong
// to that press, so the frame under the pointer must not see them; it would get a release without
// a press.
TEST_F(WindowTest, AButtonPressedUnderTheCaptureStaysItsAfterTheCaptureEnds) {
    g_onMessage = [](HWND, UINT msg) {
        if (msg == WM_LBUTTONDOWN) {
            ReleaseCapture();
        }
    };
    SetCapture(child);
    harness::Press(frame, 10, 10);
    harness::RunUntilIdle();
    EXPECT_FALSE(GetCapture());
    harness::Move(frame, 12, 12);
    harness::Release(frame, 12, 12);
    harness::RunUntilIdle();
    EXPECT_TRUE(MessagesFor(frame, {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}).empty());
    // The next press is the frame's own again.
    harness::Click(frame, 10, 10);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_LBUTTONDOWN}).size(), 1u);
}

// Three keys are queued before any is handled. If GetKeyState told the state of the newest event,
// Shift would seem up during the first Delete, and Shift+Delete would be taken for plain Delete.
TEST_F(WindowTest, KeyStateIsThatOfTheMessageNotOfTheNewestEvent) {
    std::vector<std::pair<WPARAM, bool>> seen;
    g_onMessage = [&seen](HWND, UINT msg) {
        if (msg == WM_KEYDOWN) {
            // The record just added is the message being handled, as the procedure logs before it
            // calls the hook. A negative key state means that the key is down.
            seen.emplace_back(g_log.back().wParam, GetKeyState(VK_SHIFT) < 0);
        }
    };
    SetFocus(child);
    harness::Key(VK_DELETE, /*shift=*/true);
    harness::Key(VK_DELETE);
    harness::Key('A', false, /*ctrl=*/true);
    harness::RunUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, bool>>{
                        {VK_DELETE, true}, {VK_DELETE, false}, {'A', false}}));
}

TEST_F(WindowTest, APeekThatRemovesNothingRunsNoWindowProcedure) {
    // What the window system asks while the grid dots are drawn: a resize,
    // then a close request. Each waits for the loop.
    QWidget* top = platform::detail::ClientWidgetOf(frame)->window();
    // A timer of 0 fires as soon as Qt handles events, which here happens inside the peek, so the
    // resize arrives in the middle of that call.
    QTimer::singleShot(0, top, [top] { top->resize(350, 250); });
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(MessagesFor(frame, {WM_SIZE}).empty());
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_SIZE}).size(), 1u);

    // A posted event belongs to Qt from here on and must come from new.
    QCoreApplication::postEvent(top, new QCloseEvent);
    EXPECT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(MessagesFor(frame, {WM_CLOSE}).empty());
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_CLOSE}).size(), 1u);
    // Nothing in the hook or the procedure answers WM_CLOSE, so it reaches DefWindowProc, which
    // destroys the frame.
    EXPECT_FALSE(IsWindow(frame));
}

// Disabling the frame also cuts off the child inside it. The second half repeats the same click
// and close request on the enabled frame, to show that it was the disabling that stopped them.
TEST_F(WindowTest, ADisabledTopLevelWindowRefusesInputAndTheCloseRequest) {
    SetFocus(child);
    EnableWindow(frame, FALSE);
    g_log.clear();
    harness::Click(child, 5, 5);
    harness::Key('A', false, false, false, child);
    // Sent directly and not posted, so the event stays ours and can be sent a second time below.
    QCloseEvent close;
    QCoreApplication::sendEvent(platform::detail::ClientWidgetOf(frame)->window(), &close);
    harness::RunUntilIdle();
    EXPECT_TRUE(IsWindow(frame));
    EXPECT_TRUE(MessagesFor(frame, {WM_CLOSE}).empty());
    EXPECT_TRUE(MessagesFor(child, {WM_LBUTTONDOWN, WM_KEYDOWN}).empty());

    EnableWindow(frame, TRUE);
    harness::Click(child, 5, 5);
    harness::RunUntilIdle();
    // The log was not cleared in between, so a count of one also shows that the refused click was
    // dropped and not kept for later.
    EXPECT_EQ(MessagesFor(child, {WM_LBUTTONDOWN}).size(), 1u);
    QCoreApplication::sendEvent(platform::detail::ClientWidgetOf(frame)->window(), &close);
    harness::RunUntilIdle();
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(WindowTest, ClosingAnOwnedWindowGivesTheKeysBackToTheOwnersFirstChild) {
    // The frame never had the focus inside it before the other window came.
    HWND other = CreateWindow("TestWindow", "Other", WS_OVERLAPPED, 0, 0, 50, 50, frame, HMENU(),
                              HINSTANCE(), nullptr);
    ASSERT_TRUE(other);
    // Puts the focus on the frame itself, so there is no child to return to. When the other window
    // goes, the keys fall to the frame's first child.
    SetFocus(frame);
    ShowWindow(other, SW_SHOW);
    ASSERT_EQ(GetFocus(), other);
    DestroyWindow(other);
    EXPECT_EQ(GetFocus(), child);
    g_log.clear();
    harness::Key(VK_NEXT);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(child, {WM_KEYDOWN}).size(), 1u);
}

// The counterpart of the test above: second had the focus when the other window took it. It gets
// it back, although child is the frame's first child, and hiding the other window is enough to
// cause this.
TEST_F(WindowTest, ClosingAnOwnedWindowGivesTheKeysBackToWhereTheyWere) {
    HWND second = CreateWindow("TestWindow", "Second", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame,
                               HMENU(2), HINSTANCE(), nullptr);
    SetFocus(second);
    HWND other = CreateWindow("TestWindow", "Other", WS_OVERLAPPED, 0, 0, 50, 50, frame, HMENU(),
                              HINSTANCE(), nullptr);
    ShowWindow(other, SW_SHOW);
    ASSERT_EQ(GetFocus(), other);
    ShowWindow(other, SW_HIDE);
    EXPECT_EQ(GetFocus(), second);
}

// The size given to CreateWindow and MoveWindow is that of the whole window. With margins of 4
// left, 20 top, 4 right and 4 bottom, 400 by 300 leaves a client area of 392 by 276. Qt's geometry
// has no frame, so it starts at (10 + 4, 30 + 20).
TEST_F(WindowTest, ATopLevelWindowsSizeIncludesItsDecoration) {
    // Fixes the margins before the window exists, so the numbers below do not depend on the window
    // manager.
    platform::detail::SetAssumedFrameMargins(QMargins(4, 20, 4, 4));
    HWND w = CreateWindow("TestWindow", "Decorated", WS_OVERLAPPED | WS_CAPTION, 10, 30, 400, 300,
                          HWND(), HMENU(), HINSTANCE(), nullptr);
    ASSERT_TRUE(w);
    RECT outer;
    RECT inner;
    ASSERT_TRUE(GetWindowRect(w, &outer));
    ASSERT_TRUE(GetClientRect(w, &inner));
    EXPECT_EQ(outer.left, 10);
    EXPECT_EQ(outer.top, 30);
    EXPECT_EQ(outer.right - outer.left, 400);
    EXPECT_EQ(outer.bottom - outer.top, 300);
    EXPECT_EQ(inner.right, 392);
    EXPECT_EQ(inner.bottom, 276);
    const QRect q = platform::detail::ClientWidgetOf(w)->window()->geometry();
    EXPECT_EQ(q, QRect(14, 50, 392, 276));
    // The first WM_SIZE already said the client size.
    const auto size = std::find_if(g_log.begin(), g_log.end(),
                                   [w](const Seen& s) { return s.hwnd == w && s.msg == WM_SIZE; });
    ASSERT_NE(size, g_log.end());
    EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(size->lParam)), 392);
    EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(size->lParam)), 276);

    MoveWindow(w, 0, 0, 200, 100, TRUE);
    ASSERT_TRUE(GetWindowRect(w, &outer));
    ASSERT_TRUE(GetClientRect(w, &inner));
    // The same margins apply to a later move: 200 by 100 leaves 192 by 76.
    EXPECT_EQ(outer.right - outer.left, 200);
    EXPECT_EQ(inner.right, 192);
    EXPECT_EQ(inner.bottom, 76);
}

}  // namespace

namespace {

// Keys as Qt delivers them from a PC keyboard, and the messages they make.
TEST_F(WindowTest, EveryKeyOfAPcKeyboardMakesItsVirtualKeyAndCharacter) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        const char* text;
        UINT vk;
        WPARAM ch;  // 0: no WM_CHAR
    };
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
    // The keypad modifier alone separates keys that type the same: Qt::Key_Minus gives
    // VK_OEM_MINUS without it and VK_SUBTRACT with it. Rows with empty text expect no character.
    const Case cases[] = {
        {Qt::Key_Comma, none, ",", VK_OEM_COMMA, ','},
        {Qt::Key_Less, shift, "<", VK_OEM_COMMA, '<'},
        {Qt::Key_Minus, none, "-", VK_OEM_MINUS, '-'},
        {Qt::Key_Underscore, shift, "_", VK_OEM_MINUS, '_'},
        {Qt::Key_Equal, none, "=", VK_OEM_PLUS, '='},
        {Qt::Key_Period, none, ".", VK_OEM_PERIOD, '.'},
        {Qt::Key_Slash, none, "/", VK_OEM_2, '/'},
        {Qt::Key_Semicolon, none, ";", VK_OEM_1, ';'},
        {Qt::Key_Apostrophe, none, "'", VK_OEM_7, '\''},
        {Qt::Key_BracketLeft, none, "[", VK_OEM_4, '['},
        {Qt::Key_Backslash, none, "\\", VK_OEM_5, '\\'},
        {Qt::Key_BracketRight, none, "]", VK_OEM_6, ']'},
        {Qt::Key_QuoteLeft, none, "`", VK_OEM_3, '`'},
        {Qt::Key_Exclam, shift, "!", '1', '!'},
        {Qt::Key_ParenRight, shift, ")", '0', ')'},
        {Qt::Key_7, pad, "7", VK_NUMPAD0 + 7, '7'},
        {Qt::Key_Asterisk, pad, "*", VK_MULTIPLY, '*'},
        {Qt::Key_Plus, pad, "+", VK_ADD, '+'},
        {Qt::Key_Minus, pad, "-", VK_SUBTRACT, '-'},
        {Qt::Key_Slash, pad, "/", VK_DIVIDE, '/'},
        {Qt::Key_Period, pad, ".", VK_DECIMAL, '.'},
        {Qt::Key_Enter, pad, "\r", VK_RETURN, '\r'},
        {Qt::Key_Home, pad, "", VK_HOME, 0},  // Num Lock off
        {Qt::Key_Clear, pad, "", VK_CLEAR, 0},
        {Qt::Key_F1, none, "", VK_F1, 0},
        {Qt::Key_F12, none, "", VK_F12, 0},
        {Qt::Key_Insert, none, "", VK_INSERT, 0},
        {Qt::Key_Delete, none, "", VK_DELETE, 0},
        {Qt::Key_PageDown, none, "", VK_NEXT, 0},
        {Qt::Key_Escape, none, "\x1b", VK_ESCAPE, 27},
        {Qt::Key_Backspace, none, "\b", VK_BACK, 8},
        {Qt::Key_Tab, none, "\t", VK_TAB, 9},
        {Qt::Key_CapsLock, none, "", VK_CAPITAL, 0},
        {Qt::Key_Pause, none, "", VK_PAUSE, 0},
        {Qt::Key_Print, none, "", VK_SNAPSHOT, 0},
        {Qt::Key_ScrollLock, none, "", VK_SCROLL, 0},
        {Qt::Key_NumLock, none, "", VK_NUMLOCK, 0},
    };
    SetFocus(child);
    QWidget* widget = platform::detail::ClientWidgetOf(child);
    for (const Case& c : cases) {
        g_log.clear();
        QKeyEvent press(QEvent::KeyPress, c.qtKey, c.mods, QString::fromLatin1(c.text));
        QCoreApplication::sendEvent(widget, &press);
        harness::RunUntilIdle();
        std::vector<WPARAM> downs;
        std::vector<WPARAM> chars;
        for (const Seen& s : g_log) {
            if (s.hwnd == child && s.msg == WM_KEYDOWN) {
                downs.push_back(s.wParam);
            }
            if (s.hwnd == child && s.msg == WM_CHAR) {
                chars.push_back(s.wParam);
            }
        }
        EXPECT_EQ(downs, std::vector<WPARAM>{c.vk}) << c.qtKey;
        // Where ch is 0 the expected list is empty, so a stray WM_CHAR fails the test as surely as
        // a missing one does.
        EXPECT_EQ(chars, c.ch ? std::vector<WPARAM>{c.ch} : std::vector<WPARAM>{}) << c.qtKey;
    }
}

// Other layouts: keys that are no letter there are known by their place
// (the X key code Qt reports), and none that types is lost.
TEST_F(WindowTest, KeysOfOtherLayoutsAreKnownByTheirPlace) {
    struct Case {
        int qtKey;
        quint32 place;
        const char* text;
        UINT vk;
    };
    const Case cases[] = {
        {Qt::Key_Ampersand, 10, "&", '1'},           // French digit row
        {Qt::Key_Eacute, 11, "\xe9", '2'},           // French é
        {Qt::Key_section, 12, "\xa7", '3'},          // German Shift+3
        {Qt::Key_Slash, 16, "/", '7'},               // German Shift+7
        {Qt::Key_Less, 94, "<", VK_OEM_102},         // the extra key beside Shift
        {Qt::Key_Udiaeresis, 34, "\xfc", VK_OEM_4},  // German ü
        {0x20AC, 26, "\u20ac", 'E'},                 // AltGr+E
        {Qt::Key_A, 24, "a", 'A'},                   // French A where US has Q
        {Qt::Key_Comma, 59, ",", VK_OEM_COMMA},      // US as before
    };
    SetFocus(child);
    QWidget* widget = platform::detail::ClientWidgetOf(child);
    for (const Case& c : cases) {
        g_log.clear();
        // This constructor takes the place as the native scan code; the two zeros are the native
        // virtual key and the native modifiers.
        QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::NoModifier, c.place, 0, 0,
                        QString::fromUtf8(c.text));
        QCoreApplication::sendEvent(widget, &press);
        harness::RunUntilIdle();
        std::vector<WPARAM> downs;
        for (const Seen& s : g_log) {
            if (s.hwnd == child && s.msg == WM_KEYDOWN) {
                downs.push_back(s.wParam);
            }
        }
        EXPECT_EQ(downs, std::vector<WPARAM>{c.vk}) << c.qtKey;
    }
}

// The harness types the same keys as Qt would deliver them.
TEST_F(WindowTest, TheHarnessTypesPunctuationAndTheKeypad) {
    SetFocus(child);
    harness::Key(VK_OEM_COMMA, /*shift=*/true);
    harness::Key(VK_SUBTRACT);
    harness::RunUntilIdle();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const Seen& s : g_log) {
        if (s.hwnd == child && (s.msg == WM_KEYDOWN || s.msg == WM_CHAR)) {
            got.emplace_back(s.msg, s.wParam);
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_OEM_COMMA},
                                                         {WM_CHAR, '<'},
                                                         {WM_KEYDOWN, VK_SUBTRACT},
                                                         {WM_CHAR, '-'}}));
}

}  // namespace

namespace {

TEST_F(WindowTest, KeysStillArriveWhenDisablingTookQtsFocus) {
    // A message box disables its owner, which takes Qt's focus from the child.
    SetFocus(child);
    EnableWindow(frame, FALSE);
    EnableWindow(frame, TRUE);
    // The same window is named again, and the call must still bring Qt's own focus back to the
    // child's widget.
    SetFocus(child);
    QWidget* top = platform::detail::ClientWidgetOf(frame)->window();
    EXPECT_EQ(top->focusWidget(), platform::detail::ClientWidgetOf(child));
    // Whichever widget Qt gives the key to, it goes to our focus.
    g_log.clear();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    // The key is sent to the top-level widget and not to the child's, to show that its route does
    // not hang on Qt's choice.
    QCoreApplication::sendEvent(top, &press);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(child, {WM_KEYDOWN}).size(), 1u);
}

TEST_F(WindowTest, PeeksInARowSeeWhatQtBringsOnceTimeMoves) {
    // The grid dots peek after every row: what Qt brings, from the window
    // system's queue (here a resize from a zero timer) or posted (a close
    // request), must turn up at the first peek after the clock has moved.
    QWidget* top = platform::detail::ClientWidgetOf(frame)->window();
    harness::RunUntilIdle();
    MSG m;
    // Takes the look at Qt for the present clock time. Without it the next peek would find the
    // resize at once, as in APeekThatRemovesNothingRunsNoWindowProcedure.
    PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE);
    QTimer::singleShot(0, top, [top] { top->resize(360, 260); });
    // Nothing is found although the timer is due, because the clock has not moved since the last
    // peek. This keeps a peek in a tight loop cheap.
    EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    AdvanceClock(1);
    EXPECT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_SIZE}).size(), 1u);

    // Again uses up the look for this clock time, now for the case of a posted event.
    PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE);
    QCoreApplication::postEvent(top, new QCloseEvent);
    EXPECT_FALSE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    AdvanceClock(1);
    EXPECT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE));
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_CLOSE}).size(), 1u);
}

// The close request arrives between two keys and is put off by the peek. It has to stay between
// them: the first key comes before it, and Home comes too late, since closing has destroyed the
// child by then. Hence there is one WM_KEYDOWN below.
TEST_F(WindowTest, WhatAPassivePeekDefersKeepsItsPlaceAmongInput) {
    SetFocus(child);
    harness::Key(VK_NEXT);
    QWidget* top = platform::detail::ClientWidgetOf(frame)->window();
    QCoreApplication::postEvent(top, new QCloseEvent);
    MSG m;
    PeekMessage(&m, HWND(), 0, 0, PM_NOREMOVE);
    harness::Key(VK_HOME);
    harness::RunUntilIdle();
    std::vector<std::pair<HWND, UINT>> got;
    for (const Seen& s : g_log) {
        if (s.msg == WM_KEYDOWN || s.msg == WM_CLOSE) {
            got.emplace_back(s.hwnd, s.msg);
        }
    }
    EXPECT_EQ(got, (std::vector<std::pair<HWND, UINT>>{{child, WM_KEYDOWN}, {frame, WM_CLOSE}}));
}

// The two moves become one message. It must pair the newest position with the newest keys; keeping
// the state of the first move would report Shift as up.
TEST_F(WindowTest, AMergedMouseMoveCarriesTheNewestKeyState) {
    bool shift = false;
    g_onMessage = [&shift](HWND, UINT msg) {
        if (msg == WM_MOUSEMOVE) {
            shift = GetKeyState(VK_SHIFT) < 0;
        }
    };
    harness::Move(child, 1, 1, false, false);
    harness::Move(child, 2, 2, /*shift=*/true, false);
    harness::RunUntilIdle();
    ASSERT_EQ(MessagesFor(child, {WM_MOUSEMOVE}).size(), 1u);
    EXPECT_TRUE(shift);
}

// Covers two ends of the capture. A wheel turned over the bar must not scroll while another window
// has the capture, and a press whose release is never seen must not keep later clicks from the
// window under the pointer.
TEST_F(WindowTest, TheCaptureTakesTheWheelAndALostReleaseFreesTheNextClick) {
    const HWND bar = CreateWindow("Scrollbar", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 380, 0, 16,
                                  200, frame, HMENU(1002), HINSTANCE(), nullptr);
    ASSERT_TRUE(bar);
    SetScrollRange(bar, SB_CTL, 1, 100, FALSE);
    g_log.clear();
    SetCapture(child);
    QWidget* barWidget = platform::detail::ClientWidgetOf(bar);
    // An angle of -120 is one notch downward, which would make the bar report WM_VSCROLL if it
    // were allowed to handle the event.
    QWheelEvent wheel(QPointF(8, 100), barWidget->mapToGlobal(QPointF(8, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(barWidget, &wheel);
    harness::RunUntilIdle();
    EXPECT_TRUE(MessagesFor(frame, {WM_VSCROLL}).empty());

    // A press under the capture whose release went elsewhere.
    harness::Press(frame, 10, 10);
    ReleaseCapture();
    // A move with no button held is the sign that the release was lost. It ends the hold of the
    // earlier press, so the click that follows is the frame's own.
    harness::Move(frame, 11, 11, false, /*buttonDown=*/false);
    harness::Click(frame, 12, 12);
    harness::RunUntilIdle();
    EXPECT_EQ(MessagesFor(frame, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A peek limited to key messages must neither return the quit request nor use it up. The second
// call has no limits, as 0 and 0 mean the full range, and still finds it.
TEST_F(WindowTest, QuitComesOnlyToAPeekWhoseRangeHoldsIt) {
    PostQuitMessage(0);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, HWND(), WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, HWND(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
}

}  // namespace
