// Windows on Qt widgets, with our own queue, loop and timers.
//
// Every window of ours is a ClientWidget showing a backing image; the
// program paints into that image when it handles WM_PAINT. Input arrives as
// Qt events, is routed by capture and focus, and waits in our queue.
// GetMessage returns queued messages first, then WM_PAINT for a window with
// an invalid area, then WM_TIMER.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSessionManager>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/printer_internal.h"
#include "platform/system/internal/clipboard_internal.h"
#include "platform/windowing/dialog.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {

namespace {

// One entry of the class table. The key is the lower-cased name, while name keeps the spelling
// given at registration for GetClassInfo. A non-empty factory marks a class whose windows are
// native: CreateWindow then lets it build the widget, and ResetWindowState keeps the entry.
struct ClassInfo {
    WNDCLASS wc;
    std::string name;
    NativeFactory factory;  // built-in controls only
};

// The keyboard as it was when an input message was made; GetKeyState
// reports it once the message has been taken from the queue.
struct KeyState {
    // Answers GetKeyState for Shift, Control and Alt; other keys are looked up in down by virtual
    // key code.
    Qt::KeyboardModifiers modifiers;
    std::set<UINT> down;
};

// The input flag decides the order in Fetch: entries with false (from PostMessage) are searched
// before entries with true. Deferred calls are queued with true, so they keep their place among
// mouse and key messages.
struct QueuedMessage {
    MSG msg;
    bool input = false;
    KeyState keys;  // input only
};

// Identified by window and id together; SetTimer on the same pair restarts the timer instead of
// adding one. Times are ticks of Now(), compared through the signed difference, so a wrap of the
// counter between now and due does no harm.
struct Timer {
    HWND hwnd;
    UINT id = 0;
    DWORD interval = 0;
    DWORD due = 0;
};

// Makes class names compare without regard to case. The cast to unsigned char is needed because
// std::tolower is undefined for negative values, which a plain char above 127 may have.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// The state of the whole layer, reached through S(). Records are held by unique_ptr, so a
// WindowRec pointer stays valid while other windows come and go, until its own entry is erased.
struct State {
    std::map<std::uint32_t, std::unique_ptr<WindowRec>> windows;  // creation order
    // Starts at 1 because 0 is the null handle; CreateWindow skips 0 again if the counter wraps.
    // Handles are map keys, so iterating the windows visits them in creation order as long as the
    // counter has not wrapped.
    std::uint32_t nextHandle = 1;
    std::map<std::string, ClassInfo> classes;  // by lower-case name
    std::deque<QueuedMessage> queue;
    // Kept outside the queue so that WM_QUIT comes after the messages still waiting, whenever
    // PostQuitMessage was called.
    bool quitPending = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    // This handle and the focus may outlive their windows for a while. GetCapture and GetFocus
    // drop a dead one; code that reads the fields directly checks with FindWindowRec or IsWindow.
    HWND capture;
    HWND focus;
    HCURSOR cursor;
    bool waitCursorShown = false;
    bool manualClock = false;
    DWORD manualNow = 0;
    DWORD realOffset = 0;  // keeps time running on when the manual clock ends
    QElapsedTimer clock;
    KeyState liveKeys;     // as the newest Qt event left it
    KeyState messageKeys;  // as the last input message taken left it
    Qt::MouseButtons buttons;
    bool testMode = false;
    bool appHooked = false;
    // Inside a peek that removes nothing: whatever Qt's events would send to
    // a window procedure waits in the queue instead.
    int passivePump = 0;
    // The last full pump was a passive peek's, at this time: peeks in a row
    // within the same millisecond leave the window system's queue alone.
    bool peeking = false;
    DWORD peekPumpedAt = 0;
    // Functions waiting for the loop, by the id that a kDeferredCall message carries in wParam. An
    // entry and its message belong together: whoever removes the message must erase the entry too,
    // as RemoveQueuedFor does.
    std::map<WPARAM, std::function<void()>> deferred;
    WPARAM nextDeferred = 1;
    // A press went to the capture window: the rest of that button's events
    // belong to it too, or to nobody once the capture is gone.
    bool pressTakenByCapture = false;
    QMargins assumedMargins;  // frame decoration before the window system tells
    QMargins knownMargins;    // the decoration the window system gave last
};

State& S() {
    static State state;
    return state;
}

// Milliseconds for message times and timers. Under the manual clock the value stands still until
// AdvanceClock moves it. Otherwise the clock starts at the first call, and the elapsed time is cut
// to a DWORD, so it wraps in the end.
DWORD Now() {
    State& s = S();
    if (s.manualClock) {
        return s.manualNow;
    }
    if (!s.clock.isValid()) {
        s.clock.start();
    }
    return s.realOffset + static_cast<DWORD>(s.clock.elapsed());
}

// Width of the frame that paintEvent draws inside the widget. Our own child windows with WS_BORDER
// have 1; native controls and top-level windows have 0. Client coordinates begin inside this
// frame, so each conversion between client and widget coordinates must add or subtract it.
int BorderOf(const WindowRec& w) {
    return (!w.native && (w.style & WS_CHILD) && (w.style & WS_BORDER)) ? 1 : 0;
}

bool IsTopLevel(const WindowRec& w) {
    return (w.style & WS_CHILD) == 0;
}

// Builds wParam of mouse messages from the state after the event. Qt leaves a button just released
// out of buttons(), so WM_LBUTTONUP arrives without MK_LBUTTON.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM k = 0;
    if (buttons & Qt::LeftButton) {
        k |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        k |= MK_RBUTTON;
    }
    if (mods & Qt::ShiftModifier) {
        k |= MK_SHIFT;
    }
    if (mods & Qt::ControlModifier) {
        k |= MK_CONTROL;
    }
    return k;
}

// Brings the backing image to the client size and keeps the old picture at the top left. Going
// from 100x50 to 120x40 keeps 100 columns, adds 20 white ones on the right and drops the last 10
// rows. Native controls paint themselves and have no use for an image.
void ResizeBacking(WindowRec& w) {
    if (w.native) {
        return;
    }
    const int cw = std::max(w.clientWidth, 0);
    const int ch = std::max(w.clientHeight, 0);
    if (w.backing.width() == cw && w.backing.height() == ch) {
        return;
    }
    // At least 1x1, because a QImage without pixels is null and cannot be painted on.
    QImage img(std::max(cw, 1), std::max(ch, 1), QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!w.backing.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, w.backing);
    }
    w.backing = img;
}

// The decoration the window system puts around a shown top-level window;
// null until it says.
QMargins MeasuredMargins(const WindowRec& w) {
    // A hidden window has no decoration to measure, so it yields null margins, which the callers
    // take as "not known yet".
    if (w.top.isNull() || !w.top->isVisible()) {
        return {};
    }
    const QRect f = w.top->frameGeometry();
    const QRect g = w.top->geometry();
    // QRect::right() and bottom() name the last pixel inside, one less than left plus width. The
    // difference of two such values is still the exact margin.
    return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// The decoration to allow for: the window's own, else the one seen last on
// any window (the window system decorates them all alike), else assumed.
QMargins ExpectedMargins(const WindowRec& w) {
    const QMargins m = MeasuredMargins(w);
    if (!m.isNull()) {
        return m;
    }
    return S().knownMargins.isNull() ? S().assumedMargins : S().knownMargins;
}

// The Qt window inside an outer rectangle.
QRect InnerOf(const RECT& outer, const QMargins& m) {
    // Outer {10,10,310,210} with margins 4, 30, 4, 4 (left, top, right, bottom) gives an inner
    // rectangle at (14,40) of 292x166. Sizes stop at 0 when the decoration alone is larger than
    // the outer rectangle.
    return QRect(outer.left + m.left(), outer.top + m.top(),
                 std::max(outer.right - outer.left - m.left() - m.right(), 0),
                 std::max(outer.bottom - outer.top - m.top() - m.bottom(), 0));
}

// The inverse of InnerOf, except where InnerOf had to stop at 0: then the outer rectangle comes
// back larger than it went in. Callers therefore store this result in rect rather than the size
// that was asked for.
RECT OuterOf(const QRect& inner, const QMargins& m) {
    return {inner.x() - m.left(), inner.y() - m.top(), inner.x() + inner.width() + m.right(),
            inner.y() + inner.height() + m.bottom()};
}

}  // namespace

// The widget behind each of our windows: shows the backing image and turns
// Qt input into messages.
class ClientWidget : public QWidget {
  public:
    ClientWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {
        // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would
        // stop between clicks.
        setMouseTracking(true);
        // The layer decides where the keys go (SetFocus, activation).
        setFocusPolicy(Qt::NoFocus);
        // Tells Qt not to clear the widget before paintEvent, which covers the requested area from
        // the backing image itself. This avoids a flash of background.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    HWND hwnd() const { return hwnd_; }

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONDOWN); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONUP); }
    // Qt delivers the second press of a quick pair here and not to mousePressEvent. Passing it on
    // as a press keeps fast clicking from losing every other one.
    void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, WM_LBUTTONDOWN); }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

  private:
    void Mouse(QMouseEvent* e, UINT message);
    void Key(QKeyEvent* e, bool down);
    HWND hwnd_;
};

void RouteKey(QKeyEvent* e, bool down, HWND receiver);

// Top-level container: the menu bar above the client widget.
class TopWidget : public QWidget {
  public:
    // The owner's widget is the Qt parent, yet Qt::Window makes this a window of its own. Qt
    // deletes children with their parent, which is one reason why DestroyWindow takes owned
    // windows down first.
    TopWidget(HWND hwnd, QWidget* ownerTop) : QWidget(ownerTop, Qt::Window), hwnd_(hwnd) {}
    HWND hwnd() const { return hwnd_; }

  protected:
    void resizeEvent(QResizeEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Qt lost its focus inside (a disabled window took it): ours still holds.
    void keyPressEvent(QKeyEvent* e) override { RouteKey(e, true, hwnd_); }
    void keyReleaseEvent(QKeyEvent* e) override { RouteKey(e, false, hwnd_); }

  private:
    HWND hwnd_;
};

namespace {

// Uses the size hint and not the current height, so the answer is usable before the bar has been
// laid out or shown.
int MenuBarHeight(const WindowRec& w) {
    if (w.menuBar.isNull()) {
        return 0;
    }
    return w.menuBar->sizeHint().height();
}

// Places menu bar and client inside a top-level container of the given
// size and reports a changed client size.
void LayoutTop(WindowRec& w, int width, int height) {
    // Reached from Qt's resize events and directly from MoveWindow, KeepClientSize and
    // SetMenuBarWidget. The direct calls are needed because Qt holds back the resize event of a
    // hidden window. When the event did come first, the comparison below finds no change and
    // WM_SIZE is not sent twice.
    const int mb = MenuBarHeight(w);
    if (!w.menuBar.isNull()) {
        w.menuBar->setGeometry(0, 0, width, mb);
    }
    const int cw = std::max(width, 0);
    const int ch = std::max(height - mb, 0);
    if (!w.widget.isNull()) {
        w.widget->setGeometry(0, mb, cw, ch);
    }
    if (cw == w.clientWidth && ch == w.clientHeight) {
        return;
    }
    const int oldW = w.clientWidth;
    const int oldH = w.clientHeight;
    w.clientWidth = cw;
    w.clientHeight = ch;
    ResizeBacking(w);
    if (w.classStyle & (CS_HREDRAW | CS_VREDRAW)) {
        InvalidateRect(w.handle, nullptr, TRUE);
    } else {
        // Only the newly exposed strips need painting, since ResizeBacking kept the rest. From
        // 200x100 to 250x80 this adds the 50x80 strip at x = 200.
        w.update += QRegion(0, 0, cw, ch).subtracted(QRegion(0, 0, oldW, oldH));
        w.erase = true;
    }
    // The handler may destroy the window, so w must not be used after this call.
    SendFromQt(w.handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
}

// Qt keeps override cursors on a stack. The flag limits us to one entry of our own, so repeated
// calls with the same cursor neither pile up entries nor remove one too many.
void ApplyCursor() {
    State& s = S();
    const bool wantWait = s.cursor.value == static_cast<std::uint32_t>(IDC_WAIT);
    if (wantWait && !s.waitCursorShown) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        s.waitCursorShown = true;
    } else if (!wantWait && s.waitCursorShown) {
        QGuiApplication::restoreOverrideCursor();
        s.waitCursorShown = false;
    }
}

// A null filter accepts messages for any window, those posted without a window included. A set
// filter matches that window alone, not its children. The range 0 to 0 means no limit on the
// message number.
bool MatchesFilter(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter && m.hwnd != filter) {
        return false;
    }
    if (first == 0 && last == 0) {
        return true;
    }
    return m.message >= first && m.message <= last;
}

// True when the window and its ancestors up to the top-level one are flagged visible. A child
// whose parent record is gone counts as hidden. The owner of a top-level window has no say.
bool VisibleChain(const WindowRec* w) {
    while (w != nullptr) {
        if (!w->visible) {
            return false;
        }
        if (!(w->style & WS_CHILD)) {
            return true;
        }
        w = FindWindowRec(w->parent);
    }
    return false;
}

void HookApplication();

// Takes the next message for the filter, without blocking. Paint and timer
// messages are made up when nothing is queued.
bool Fetch(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    // The order is posted messages, input, WM_QUIT, WM_PAINT, WM_TIMER. The last three are built
    // from state on demand, so they cannot pile up in the queue, and each comes only when nothing
    // before it matches the filter.
    State& s = S();
    // Posted messages go before input that was already waiting: a handler
    // that posts expects its message to arrive before the next input.
    for (const bool input : {false, true}) {
        for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
            if (it->input != input || !MatchesFilter(it->msg, filter, first, last)) {
                continue;
            }
            *out = it->msg;
            // The keyboard snapshot moves to messageKeys only when an input message is really
            // taken. A peek that leaves the message leaves GetKeyState as it was.
            if (remove) {
                if (input) {
                    s.messageKeys = std::move(it->keys);
                }
                s.queue.erase(it);
            }
            return true;
        }
    }
    // WM_QUIT is withheld from a caller that filters by window or by a range without it. The flag
    // then stays set for a later call that accepts it.
    const bool quitInRange = (first == 0 && last == 0) || (first <= WM_QUIT && WM_QUIT <= last);
    if (s.quitPending && !filter && quitInRange) {
        MSG q;
        q.message = WM_QUIT;
        q.wParam = static_cast<WPARAM>(s.quitCode);
        q.time = Now();
        *out = q;
        if (remove) {
            s.quitPending = false;
        }
        return true;
    }
    // Visits windows in handle order, so a parent normally paints before its children. Native
    // controls are passed over because Qt repaints them.
    for (auto& [id, w] : s.windows) {
        if (w->destroying || w->native || w->update.isEmpty() || !VisibleChain(w.get())) {
            continue;
        }
        MSG p;
        p.hwnd = w->handle;
        p.message = WM_PAINT;
        p.time = Now();
        if (MatchesFilter(p, filter, first, last)) {
            *out = p;
            return true;  // stays until the window is validated
        }
    }
    const DWORD now = Now();
    Timer* best = nullptr;
    for (Timer& t : s.timers) {
        // Not due while the signed difference is negative: at now = 1000 a timer due at 1016 gives
        // -16 and is skipped.
        if (static_cast<LONG>(now - t.due) < 0) {
            continue;
        }
        MSG m;
        m.hwnd = t.hwnd;
        m.message = WM_TIMER;
        if (!MatchesFilter(m, filter, first, last)) {
            continue;
        }
        // Picks the timer that has waited longest. With one due at 480 and one at 495, 480 - 495 =
        // -15, so the first wins, and a timer with a short period cannot starve the others.
        if (best == nullptr || static_cast<LONG>(t.due - best->due) < 0) {
            best = &t;
        }
    }
    if (best != nullptr) {
        MSG m;
        m.hwnd = best->hwnd;
        m.message = WM_TIMER;
        m.wParam = best->id;
        m.time = now;
        *out = m;
        // The next tick counts from now and not from the old due time. A timer of 100 ms due at
        // 1000 but taken at 1350 gives one message and is next due at 1450. A peek that removes
        // nothing leaves the timer due.
        if (remove) {
            // Late ticks are not made up: one message per period at most.
            best->due = now + best->interval;
        }
        return true;
    }
    return false;
}

// Once the window system has decorated a window, the Qt window shrinks so
// that the whole keeps the size the program gave.
void UpdateFrameMargins() {
    // Works in two passes, because setGeometry below can send resize events whose handlers create
    // or destroy windows. The first pass only collects handles; the second looks each one up
    // again.
    State& s = S();
    std::vector<HWND> changed;
    for (auto& [id, w] : s.windows) {
        if (!IsTopLevel(*w) || w->destroying) {
            continue;
        }
        const QMargins m = MeasuredMargins(*w);
        if (!m.isNull() && m != w->margins) {
            changed.push_back(w->handle);
        }
    }
    for (HWND h : changed) {
        WindowRec* w = FindWindowRec(h);
        if (w == nullptr || w->top.isNull()) {
            continue;
        }
        // Saved first: setGeometry can run moveEvent and resizeEvent, which overwrite rect. The
        // new margins are stored before that call, so those handlers already compute with them.
        const RECT outer = w->rect;
        w->margins = MeasuredMargins(*w);
        s.knownMargins = w->margins;
        // Only the size the program gave is kept; after that the user's
        // moves, resizes and maximizing stand.
        if (!w->fitPending || w->top->isMaximized() || w->top->isFullScreen()) {
            w->rect = OuterOf(w->top->geometry(), w->margins);
            continue;
        }
        // Done once per size the program gives. A window of 400x300 with margins 4, 30, 4, 4 gets
        // a Qt window of 392x266, and the whole stays 400x300. MoveWindow sets the flag again.
        w->fitPending = false;
        w->top->setGeometry(InnerOf(outer, w->margins));
        w->rect = outer;
    }
}

void PumpQt() {
    // Comes first so that the event filter and the focus connection are in place before Qt
    // delivers input.
    HookApplication();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents alone does not carry out deleteLater when no Qt event loop is running, as
    // here. Without this line the widgets of destroyed windows would stay in memory.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    UpdateFrameMargins();
    S().peeking = false;
}

// Pumps Qt for a peek that removes nothing. A job that peeks between small
// steps (the grid dots, a row at a time) would otherwise poll the window
// system and have Qt paint on every step: peeks in a row pump once per
// tick of the clock, so what they drew reaches the screen a millisecond's
// worth at a time, and input is noticed within that millisecond.
void PumpQtPassively() {
    // Peeks at ticks 70, 70 and 71 pump, skip and pump. A full pump or a wait clears peeking, so
    // the next peek pumps again. Under the manual clock time stands still, and further peeks skip
    // until the clock is advanced or a full pump runs.
    State& s = S();
    const DWORD now = Now();
    if (s.peeking && now == s.peekPumpedAt) {
        return;
    }
    // A counter and not a flag, so that a nested pump does not end the outer one's passive state
    // early. While it is above 0, SendFromQt and CallFromQt queue their work instead of running
    // it.
    ++s.passivePump;
    PumpQt();
    // Has to follow PumpQt, which clears the flag itself.
    s.peeking = true;
    s.peekPumpedAt = now;
    --s.passivePump;
}

// Blocks until Qt has input for us or the next timer is due.
void WaitForInput() {
    State& s = S();
    if (s.testMode) {
        return;
    }
    // -1 means no timer is running, and the wait is then open-ended. At now = 100, timers due at
    // 130 and 90 give 30 and 0; the smaller value, 0, wins and the wait ends at once.
    int timeout = -1;
    const DWORD now = Now();
    for (const Timer& t : s.timers) {
        const LONG left = static_cast<LONG>(t.due - now);
        const int ms = std::max<LONG>(left, 0);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    QTimer wake;
    wake.setSingleShot(true);
    if (timeout >= 0) {
        // Waiting does not move the manual clock, so sleeping would bring the timer no nearer.
        // Returning lets the caller go round its loop again.
        if (s.manualClock) {
            return;
        }
        // Has no slot connected: its timeout event alone is enough to end the blocking
        // processEvents below.
        wake.start(timeout);
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.peeking = false;
}

// Drops the deferred functions first, while the messages still hold their ids. After the erase
// below there would be no way to find them.
void RemoveQueuedFor(HWND hwnd) {
    State& s = S();
    auto& q = s.queue;
    for (const QueuedMessage& m : q) {
        if (m.msg.hwnd == hwnd && m.msg.message == kDeferredCall) {
            s.deferred.erase(m.msg.wParam);
        }
    }
    q.erase(std::remove_if(q.begin(), q.end(),
                           [hwnd](const QueuedMessage& m) { return m.msg.hwnd == hwnd; }),
            q.end());
}

// Focus changes made by Qt itself (a click into an edit, Tab in a dialog)
// become ours too.
// The top-level window of ours whose Qt window holds widget, or null (a
// popup menu, a message box, a widget of nobody's).
HWND OurTopLevelHolding(const QWidget* widget) {
    // window() is the nearest enclosing window in Qt's sense, so a popup menu or message box
    // answers for itself even when its parent is one of ours.
    const QWidget* win = widget ? widget->window() : nullptr;
    if (win == nullptr) {
        return nullptr;
    }
    for (auto& [id, rec] : S().windows) {
        if (rec->top.data() == win) {
            return rec->handle;
        }
    }
    return nullptr;
}

void ActivateTopLevel(HWND top);

// What Qt's event handlers do to windows (focus, activation) waits for the
// loop during a peek that removes nothing.
void CallFromQt(HWND hwnd, const std::function<void()>& call) {
    // The handle given here ties the waiting call to a window: when that window is destroyed,
    // RemoveQueuedFor discards the call with its messages.
    if (InPassivePump()) {
        DeferToLoop(hwnd, call);
    } else {
        call();
    }
}

// desktopToo: the closed window was the desktop's active one, so the
// owner takes that over; otherwise another program stays active.
void ActivateOwner(HWND owner, bool desktopToo) {
    WindowRec* o = FindWindowRec(owner);
    // An owner that is itself being destroyed is left alone. DestroyWindow on an owner closes its
    // owned windows first, and each of them would otherwise try to activate it.
    if (o == nullptr || !o->visible || o->destroying) {
        return;
    }
    if (desktopToo && !o->top.isNull() && !TestMode()) {
        o->top->activateWindow();
    }
    ActivateTopLevel(owner);
}

bool DesktopActive(const WindowRec& w) {
    return !w.top.isNull() && QApplication::activeWindow() == w.top.data();
}

bool TopLevelEnabled(HWND hwnd) {
    const WindowRec* top = FindWindowRec(TopLevelOf(hwnd));
    return top != nullptr && top->enabled;
}

// Returns 0 for events that are not mouse buttons or moves, which the callers use as a test. The
// result names the left button whichever one was used, so callers must check button() themselves.
UINT MouseMessageOf(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // No class asks for double clicks: they arrive as a second press.
            return WM_LBUTTONDOWN;
        case QEvent::MouseButtonRelease:
            return WM_LBUTTONUP;
        case QEvent::MouseMove:
            return WM_MOUSEMOVE;
        default:
            return 0;
    }
}

void QueueMouse(HWND target, QMouseEvent* e, UINT message) {
    WindowRec* w = FindWindowRec(target);
    if (w == nullptr || w->widget.isNull()) {
        return;
    }
    const QPoint global = e->globalPosition().toPoint();
    // Computed from the global position because under capture the event may have gone to another
    // widget. The result can lie outside the client area, with negative coordinates such as
    // (-5,12), so handlers must read the halves of lParam as signed.
    const QPoint local = w->widget->mapFromGlobal(global) - QPoint(BorderOf(*w), BorderOf(*w));
    // A press activates its top-level window but moves no keys inside it:
    // a click on the toolbox or the status window leaves them in the view.
    const HWND top = TopLevelOf(target);
    // Done before the press is queued. During a passive peek the activation becomes a queue entry,
    // and this order puts it ahead of the press it belongs to.
    if (message == WM_LBUTTONDOWN && TopLevelOf(GetFocus()) != top) {
        CallFromQt(top, [top] { ActivateTopLevel(top); });
    }
    MSG m;
    m.hwnd = target;
    m.message = message;
    m.wParam = MouseKeys(e->buttons(), e->modifiers());
    m.lParam = MAKELPARAM(local.x(), local.y());
    m.time = Now();
    m.pt = {global.x(), global.y()};
    QueueInput(m);
}

// While a window holds the capture, every mouse event in any of our
// windows (menu bar, scroll bars, dialog controls included) is its; a
// button pressed under the capture stays its until released. True when
// the event was taken.
bool RouteToCapture(QMouseEvent* e) {
    // The flag pressTakenByCapture covers a capture released while the button is still down. A
    // press under capture sets it. If the program then releases the capture, the following moves
    // and the release are swallowed, because no other window saw the press. The release clears the
    // flag and the next press is routed normally.
    State& s = S();
    const UINT message = MouseMessageOf(e->type());
    if (message == 0) {
        return false;
    }
    const HWND capture = s.capture && FindWindowRec(s.capture) ? s.capture : HWND();
    // Without a capture, a new press or a move with the left button up shows that the old press is
    // over. A release is excluded here, since it must still be swallowed below.
    if (!capture && s.pressTakenByCapture &&
        (message == WM_LBUTTONDOWN || !(e->buttons() & Qt::LeftButton)) &&
        message != WM_LBUTTONUP) {
        s.pressTakenByCapture = false;  // its release never came
    }
    if (!capture && !s.pressTakenByCapture) {
        return false;
    }
    s.liveKeys.modifiers = e->modifiers();
    s.buttons = e->buttons();
    const bool left = e->button() == Qt::LeftButton;
    // button() is empty for moves, so this test applies to presses and releases alone. Such an
    // event counts as taken and reaches no window.
    if (message != WM_MOUSEMOVE && !left) {
        return true;  // only the left button drives the program
    }
    if (message == WM_LBUTTONDOWN) {
        s.pressTakenByCapture = capture ? true : s.pressTakenByCapture;
    }
    // With the capture gone but its press unfinished, nothing is queued, yet the event is still
    // reported as taken.
    if (capture) {
        QueueMouse(capture, e, message);
    }
    if (message == WM_LBUTTONUP) {
        s.pressTakenByCapture = false;
    }
    return true;
}

// Installed on the application, so it sees events before the widgets do; returning true keeps Qt
// from delivering them. This is how the capture reaches over menu bars, scroll bars and native
// controls, whose own handlers we do not control.
class InputFilter : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* obj, QEvent* e) override {
        const bool wheel = e->type() == QEvent::Wheel;
        // Qt hands a mouse event to the native window object before the widget, and an application
        // filter sees both. Restricting it to widgets keeps one click from being queued twice.
        if ((!wheel && MouseMessageOf(e->type()) == 0) || !obj->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(obj);
        if (!OurTopLevelHolding(widget)) {
            return false;  // popup menus and message boxes take their own input
        }
        // The wheel is swallowed while a window holds the capture, so native controls do not
        // scroll in the meantime. It produces no message.
        if (wheel) {
            return S().capture && FindWindowRec(S().capture) != nullptr;
        }
        return RouteToCapture(static_cast<QMouseEvent*>(e));
    }
};

// Focus changes made by Qt itself (a click into an edit, Tab in a dialog)
// become ours too, and the capture sees every mouse event first.
void FocusFromQt(HWND h);

void HookApplication() {
    State& s = S();
    // Called from several places because the application object may not exist yet. The flag is set
    // only once it does, so an early call is simply repeated later, and the filter is installed
    // once.
    if (s.appHooked || qApp == nullptr) {
        return;
    }
    s.appHooked = true;
    qApp->installEventFilter(new InputFilter(qApp));
    // The session manager's request to end the session becomes the
    // program's question; a refusal cancels the shutdown.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [](QSessionManager& manager) {
        if (!manager.allowsInteraction()) {
            return;
        }
        const bool allowed = platform::QueryEndSession();
        manager.release();
        if (!allowed) {
            manager.cancel();
        }
    });
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        const HWND h = WindowOfWidget(now);
        // SetFocus stores the new focus before it tells Qt, so the signal it causes stops here
        // instead of calling back into SetFocus.
        if (!h || h == S().focus) {
            return;
        }
        CallFromQt(h, [h] { FocusFromQt(h); });
    });
}

void FocusFromQt(HWND h) {
    // Checked again because the call may have waited in the queue. The window can have been
    // destroyed or have received the focus since.
    if (!IsWindow(h) || h == S().focus) {
        return;
    }
    const WindowRec* w = FindWindowRec(h);
    if (w != nullptr && IsTopLevel(*w)) {
        // Qt focused the window itself: the keys go to its remembered
        // child, and stay where they are when that is inside it.
        if (TopLevelOf(S().focus) != h) {
            ActivateTopLevel(h);
        }
        return;
    }
    SetFocus(h);
}

}  // namespace

namespace {

// Where the keys go when a top-level window becomes active: the window in
// it that had them last, else its first child window of ours, else itself.
// The program never sets the focus itself, so the frame's keys reach the
// view.
void ActivateTopLevel(HWND top) {
    // Chooses a target in three steps: the remembered window if it is still alive, enabled,
    // visible and inside this top-level window; else the first direct child of ours that can take
    // keys; else the window itself. Native controls are passed over in the second step but may be
    // the remembered one.
    WindowRec* t = FindWindowRec(top);
    if (t == nullptr || !IsTopLevel(*t)) {
        return;
    }
    HWND target = top;
    const WindowRec* last = FindWindowRec(t->lastFocus);
    if (last != nullptr && last->handle != top && TopLevelOf(last->handle) == top &&
        last->enabled && VisibleChain(last)) {
        target = last->handle;
    } else {
        for (auto& [id, w] : S().windows) {
            if (w->parent == top && (w->style & WS_CHILD) && !w->native && w->enabled &&
                w->visible && !w->destroying) {
                target = w->handle;
                break;
            }
        }
    }
    if (GetFocus() != target) {
        SetFocus(target);
    }
}

}  // namespace

void ClientWidget::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    WindowRec* w = FindWindowRec(hwnd_);
    // The widget lives on until its deferred deletion after the record is gone, and Qt may still
    // ask it to paint.
    if (w == nullptr) {
        p.fillRect(rect(), Qt::white);
        return;
    }
    const int b = BorderOf(*w);
    if (b) {
        p.setPen(Qt::black);
        // A one-pixel outline drawn by drawRect covers one more column and row than the size
        // given, hence the -1.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }
    // Only what Qt asks for: a repaint usually changes a small part.
    const QRect image = w->backing.rect().translated(b, b);
    for (const QRect& r : e->region()) {
        const QRect part = r.intersected(image);
        if (!part.isEmpty()) {
            // The target is in widget coordinates and the source in image coordinates, which
            // differ by the border. With a border of 1, widget pixel (1,1) shows image pixel
            // (0,0).
            p.drawImage(part.topLeft(), w->backing, part.translated(-b, -b));
        }
    }
}

void ClientWidget::Mouse(QMouseEvent* e, UINT message) {
    State& s = S();
    HookApplication();
    // While a capture is held, the application's filter normally takes the event before it gets
    // here. The call also covers an event already on its way when the filter was installed by the
    // line above.
    if (RouteToCapture(e)) {
        return;
    }
    // Recorded even when the event is dropped below, so that the snapshot stored with the next
    // queued message is up to date.
    s.liveKeys.modifiers = e->modifiers();
    s.buttons = e->buttons();
    if (e->type() != QEvent::MouseMove && e->button() != Qt::LeftButton) {
        return;  // only the left button drives the program
    }
    // A disabled window, or one in a disabled top-level window, takes none.
    if (!IsWindowEnabled(hwnd_) || !TopLevelEnabled(hwnd_)) {
        return;
    }
    QueueMouse(hwnd_, e, message);
}

void ClientWidget::Key(QKeyEvent* e, bool down) {
    RouteKey(e, down, hwnd_);
}

// Keys go to the window with our focus, whichever widget Qt gave them to.
void RouteKey(QKeyEvent* e, bool down, HWND receiver) {
    State& s = S();
    const HWND hwnd_ = receiver;
    s.liveKeys.modifiers = e->modifiers();
    // A key without a code of ours is ignored, which lets Qt offer it to the parent widget. A key
    // with a code is recorded in liveKeys even if a disabled window then drops it, so that no key
    // stays down in the record after its release.
    const UINT vk = VirtualKeyOf(e->key(), e->modifiers(), e->nativeScanCode());
    if (vk == 0) {
        e->ignore();
        return;
    }
    if (down) {
        s.liveKeys.down.insert(vk);
    } else {
        s.liveKeys.down.erase(vk);
    }
    // Falls back to the widget's own window when nothing has the focus or the focused window is
    // gone.
    HWND target = s.focus && FindWindowRec(s.focus) ? s.focus : hwnd_;
    if (!IsWindowEnabled(target) || !TopLevelEnabled(target)) {
        return;
    }
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    MSG m;
    m.hwnd = target;
    m.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    m.wParam = vk;
    // Bit layout of Win32 key messages: repeat count 1, bit 29 for Alt, bits 30 and 31 for a
    // release. Releasing a key with Alt held gives 0xE0000001.
    m.lParam = 1 | (alt ? (1 << 29) : 0) | (down ? 0 : static_cast<LPARAM>(3u << 30));
    m.time = Now();
    const std::string text = ToAnsi(e->text());
    // The character travels with the key message, and TranslateMessage later turns it into
    // WM_CHAR. Text that is empty or longer than one byte in the ANSI code page gives no
    // character.
    if (down && text.size() == 1) {
        m.charCode = static_cast<unsigned char>(text[0]);
    }
    QueueInput(m);
}

void TopWidget::closeEvent(QCloseEvent* e) {
    // The window procedure decides; DefWindowProc destroys the window. A
    // disabled window (a print job runs) refuses the request.
    e->ignore();
    // The event was ignored above, so Qt leaves the window open whatever happens here. It goes
    // away only if the handling of WM_CLOSE calls DestroyWindow.
    const WindowRec* w = FindWindowRec(hwnd_);
    if (w != nullptr && w->enabled) {
        SendFromQt(hwnd_, WM_CLOSE, 0, 0);
    }
}

void TopWidget::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !TestMode()) {
        // The window holding the capture (the welcome window) keeps the
        // keys too, whichever window the desktop activates.
        const HWND capture = GetCapture();
        const bool heldElsewhere = capture && TopLevelOf(capture) != hwnd_;
        // Skipped when the focus is already inside, so activating a window again does not move the
        // keys to another child.
        if (!heldElsewhere && TopLevelOf(GetFocus()) != hwnd_) {
            const HWND self = hwnd_;
            CallFromQt(self, [self] { ActivateTopLevel(self); });
        }
    }
    QWidget::changeEvent(e);
}

void TopWidget::resizeEvent(QResizeEvent*) {
    WindowRec* w = FindWindowRec(hwnd_);
    if (w == nullptr) {
        return;
    }
    // rect is brought up to date before LayoutTop, whose WM_SIZE handler may ask GetWindowRect or
    // even destroy the window.
    w->rect = OuterOf(geometry(), w->margins);
    LayoutTop(*w, width(), height());
}

void TopWidget::moveEvent(QMoveEvent*) {
    if (WindowRec* w = FindWindowRec(hwnd_)) {
        w->rect = OuterOf(geometry(), w->margins);
    }
}

// Null for the null handle and for a window already destroyed. A window procedure can destroy any
// window, so a pointer obtained before SendMessage has to be looked up again afterwards if it is
// still needed.
WindowRec* FindWindowRec(HWND hwnd) {
    if (!hwnd) {
        return nullptr;
    }
    auto& ws = S().windows;
    auto it = ws.find(hwnd.value);
    return it == ws.end() ? nullptr : it->second.get();
}

// Climbs from the widget outwards and returns the first window it meets. The inner parts of a
// native control lead to that control, and a menu bar leads to its top-level window.
HWND WindowOfWidget(const QWidget* w) {
    for (; w != nullptr; w = w->parentWidget()) {
        for (auto& [id, rec] : S().windows) {
            if (rec->widget.data() == w || rec->top.data() == w) {
                return rec->handle;
            }
        }
    }
    return nullptr;
}

QWidget* ClientWidgetOf(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w ? w->widget.data() : nullptr;
}

// A copy of the handles, so the caller can create or destroy windows while going through it. Each
// handle should be checked again before use.
std::vector<HWND> AllWindows() {
    std::vector<HWND> all;
    for (auto& [id, w] : S().windows) {
        all.push_back(w->handle);
    }
    return all;
}

// Climbs parents, not owners: an owned dialog is its own top-level window. If a parent record is
// gone, the last window found is returned; an unknown handle gives null.
HWND TopLevelOf(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    while (w != nullptr && (w->style & WS_CHILD)) {
        WindowRec* p = FindWindowRec(w->parent);
        if (p == nullptr) {
            break;
        }
        w = p;
    }
    return w ? w->handle : nullptr;
}

// Unlike RegisterClass, this replaces an entry of the same name. The remaining WNDCLASS fields
// keep their defaults.
void RegisterNativeClass(const char* name, WNDPROC proc, NativeFactory factory) {
    ClassInfo info;
    info.name = name;
    info.wc.lpfnWndProc = proc;
    info.factory = std::move(factory);
    S().classes[Lower(name)] = std::move(info);
}

void SetMenuBarWidget(HWND hwnd, QWidget* menuBar) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->top.isNull()) {
        return;
    }
    // The old bar is hidden at once but deleted later, so that code of the bar still running on
    // the stack can finish.
    if (!w->menuBar.isNull() && w->menuBar.data() != menuBar) {
        w->menuBar->deleteLater();
        w->menuBar->hide();
    }
    w->menuBar = menuBar;
    if (menuBar != nullptr) {
        menuBar->setParent(w->top);
        menuBar->show();
    }
    // The outer size stays as it is, so the bar takes its height from the client area. In a Qt
    // window 300 high, a bar of 20 leaves 280.
    LayoutTop(*w, w->top->width(), w->top->height());
}

// Merges mouse moves so that a slow program does not fall behind. The search goes back over posted
// messages to the newest input entry: if that is a move for the same window it is overwritten in
// place. In move, press, move, both moves stay, because the press lies between them. Deferred
// calls count as input here too.
void QueueInput(const MSG& msg) {
    auto& q = S().queue;
    if (msg.message == WM_MOUSEMOVE) {
        // Only the latest position waits, unless other input came after it.
        for (auto it = q.rbegin(); it != q.rend(); ++it) {
            if (!it->input) {
                continue;
            }
            if (it->msg.message == WM_MOUSEMOVE && it->msg.hwnd == msg.hwnd) {
                it->msg = msg;
                it->keys = S().liveKeys;
                return;
            }
            break;
        }
    }
    q.push_back({msg, true, S().liveKeys});
}

bool InPassivePump() {
    return S().passivePump > 0;
}

// The values are copied into the waiting call, so lParam must not point to something that dies
// when the caller returns. The callers in this file pass plain numbers.
void SendFromQt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (InPassivePump()) {
        DeferToLoop(hwnd, [hwnd, msg, wParam, lParam] { SendMessage(hwnd, msg, wParam, lParam); });
        return;
    }
    SendMessage(hwnd, msg, wParam, lParam);
}

// Queues a function as a kDeferredCall message for hwnd; DispatchMessage runs it. A loop that
// takes messages without dispatching them would leave it undone.
void DeferToLoop(HWND hwnd, std::function<void()> call) {
    State& s = S();
    const WPARAM id = s.nextDeferred++;
    s.deferred[id] = std::move(call);
    MSG m;
    m.hwnd = hwnd;
    m.message = kDeferredCall;
    m.wParam = id;
    m.time = Now();
    // What the window system did keeps its place among the input around it.
    s.queue.push_back({m, true, s.liveKeys});
}

// Runs a nested message loop until done() holds, testing it before each step. True means done()
// ended the loop; false means WM_QUIT arrived or, in test mode, the script had no more steps.
bool RunModalLoop(const std::function<bool()>& done) {
    State& s = S();
    MSG msg;
    while (!done()) {
        PumpQt();
        if (Fetch(&msg, nullptr, 0, 0, true)) {
            if (msg.message == WM_QUIT) {
                // Taking WM_QUIT cleared the pending flag. Setting it again lets the loops outside
                // this one end as well.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return false;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        if (s.testMode) {
            if (!RunIdleStep()) {
                return false;
            }
            continue;
        }
        WaitForInput();
    }
    return true;
}

// Schedules a repaint of an area given in client coordinates. Qt copies the image to the screen at
// a later pump, so several calls can merge into one repaint.
void Present(HWND hwnd, const QRect& area) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->widget.isNull()) {
        return;
    }
    const int b = BorderOf(*w);
    w->widget->update(area.translated(b, b));
}

QImage* BackingImage(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->native) {
        return nullptr;
    }
    // Ensures the size first, so drawing code gets an image that fits the client area. The pointer
    // leads into the window's record: it must not be kept beyond the window's life.
    ResizeBacking(*w);
    return &w->backing;
}

bool TestMode() {
    return S().testMode;
}

// Takes the windows down in the regular way first, so that they receive WM_DESTROY, and clears the
// rest afterwards, since those handlers may post messages or start timers. The clock, the test
// mode and the next handle number carry over.
void ResetWindowState() {
    State& s = S();
    std::vector<HWND> tops;
    for (auto& [id, w] : s.windows) {
        if (!(w->style & WS_CHILD)) {
            tops.push_back(w->handle);
        }
    }
    // Destroying an owner also destroys its owned windows. For those, the later call finds no
    // record and does nothing.
    for (HWND h : tops) {
        DestroyWindow(h);
    }
    s.windows.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.queue.clear();
    s.deferred.clear();
    s.passivePump = 0;
    s.peeking = false;
    s.pressTakenByCapture = false;
    s.quitPending = false;
    s.quitCode = 0;
    s.timers.clear();
    s.capture = nullptr;
    s.focus = nullptr;
    // Goes through SetCursor, because a wait cursor still showing has to be taken off Qt's stack
    // as well.
    SetCursor(nullptr);
    s.liveKeys = {};
    s.messageKeys = {};
    s.assumedMargins = QMargins();
    s.knownMargins = QMargins();
    s.buttons = Qt::NoButton;
    // Built-in classes must survive: EnsureBuiltinClasses registers them once per process and
    // would not bring them back.
    for (auto it = s.classes.begin(); it != s.classes.end();) {
        it = it->second.factory ? std::next(it) : s.classes.erase(it);
    }
    ResetClipboardState();
    ResetPrinterState();
}
void SetTestMode(bool on) {
    S().testMode = on;
}

namespace {

// Kept apart from the window state: a reset between tests leaves them.
TestHooks& Hooks() {
    static TestHooks hooks;
    return hooks;
}

}  // namespace

void SetTestHooks(const TestHooks& hooks) {
    Hooks() = hooks;
}

// False without a hook, which makes the loops in test mode end instead of spinning.
bool RunIdleStep() {
    return Hooks().runIdleStep != nullptr && Hooks().runIdleStep();
}

int ScriptedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    return Hooks().messageBox != nullptr ? Hooks().messageBox(owner, text, caption, type) : IDOK;
}

UINT ScriptedPopupChoice(HMENU menu) {
    return Hooks().popupChoice != nullptr ? Hooks().popupChoice(menu) : 0;
}

void CountBeep() {
    if (Hooks().countBeep != nullptr) {
        Hooks().countBeep();
    }
}

// Sets the size of the client area and lets the outer rectangle follow, with the outer top left
// corner fixed. For a client of 300x200, a bar of 20 and margins 4, 30, 4, 4 at (10,10), the Qt
// window is 300x220 at (14,40) and the outer rectangle ends at (318,264).
void KeepClientSize(HWND hwnd, int width, int height) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || !IsTopLevel(*w) || w->top.isNull()) {
        return;
    }
    // Without a pending fit, a later decoration moves the outer rectangle.
    w->fitPending = false;
    const QRect inner(InnerOf(w->rect, w->margins).topLeft(),
                      QSize(std::max(width, 0), std::max(height, 0) + MenuBarHeight(*w)));
    w->top->setGeometry(inner);
    w->rect = OuterOf(inner, w->margins);
    LayoutTop(*w, inner.width(), inner.height());
}

void SetAssumedFrameMargins(const QMargins& margins) {
    S().assumedMargins = margins;
    // Measured margins take precedence over assumed ones in ExpectedMargins, so they are forgotten
    // for the new assumption to count. Existing windows keep the margins they have.
    S().knownMargins = QMargins();
}

}  // namespace platform::detail

using namespace platform::detail;

namespace {
void EnsureBuiltinClasses() {
    static bool done = false;
    if (!done) {
        // Set before the registrations, so a call that came back here from within them would not
        // start them over.
        done = true;
        RegisterScrollBarClass();
        RegisterControlClasses();
    }
}
}  // namespace

// Returns 0 on refusal. The value on success is just the number of classes at that moment, so it
// serves as a yes; windows are created by name.
ATOM RegisterClass(const WNDCLASS* wc) {
    EnsureBuiltinClasses();
    if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == '\0' ||
        wc->lpfnWndProc == nullptr) {
        return 0;
    }
    auto& classes = S().classes;
    const std::string key = Lower(wc->lpszClassName);
    // Names differing only in case are the same class: after "Main", "MAIN" is refused.
    if (classes.count(key) != 0) {
        return 0;
    }
    ClassInfo info;
    info.wc = *wc;
    info.name = wc->lpszClassName;
    // The caller's strings need not outlive this call, so the stored pointers are cleared.
    // GetClassInfo fills in the name from our own copy.
    info.wc.lpszClassName = nullptr;
    info.wc.lpszMenuName = nullptr;
    classes[key] = std::move(info);
    return static_cast<ATOM>(classes.size());
}

// Existing windows go on working, because CreateWindow copied the procedure, style, brush and
// cursor into their records.
BOOL UnregisterClass(const char* className, HINSTANCE) {
    if (className == nullptr) {
        return FALSE;
    }
    return S().classes.erase(Lower(className)) ? TRUE : FALSE;
}

// The name handed out points into the class table and is valid while the class stays registered.
// With a null out, this merely tests whether the class exists.
BOOL GetClassInfo(HINSTANCE, const char* className, WNDCLASS* out) {
    if (className == nullptr) {
        return FALSE;
    }
    auto it = S().classes.find(Lower(className));
    if (it == S().classes.end()) {
        return FALSE;
    }
    if (out != nullptr) {
        *out = it->second.wc;
        out->lpszClassName = it->second.name.c_str();
    }
    return TRUE;
}

// Builds the record, then the widget, then the backing image, and only then sends WM_CREATE,
// WM_SIZE and WM_MOVE and shows the window. Handlers can thus rely on a complete window from their
// first message on. Returns null when the class or a given parent is unknown, or when the window
// does not survive its own creation.
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parentOrOwner, HMENU menuOrId, HINSTANCE instance,
                  void* param) {
    State& s = S();
    EnsureBuiltinClasses();
    if (className == nullptr) {
        return nullptr;
    }
    auto cls = s.classes.find(Lower(className));
    if (cls == s.classes.end()) {
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    WindowRec* parent = FindWindowRec(parentOrOwner);
    // A child's widget is built inside the parent's client widget, so a child cannot exist without
    // one.
    if (child && (parent == nullptr || parent->widget.isNull())) {
        return nullptr;
    }
    if (!child && parentOrOwner && parent == nullptr) {
        return nullptr;
    }

    auto rec = std::make_unique<WindowRec>();
    rec->handle = HWND(s.nextHandle++);
    if (s.nextHandle == 0) {
        s.nextHandle = 1;
    }
    rec->className = cls->second.name;
    rec->proc = cls->second.wc.lpfnWndProc;
    rec->classStyle = cls->second.wc.style;
    rec->background = cls->second.wc.hbrBackground;
    rec->cursor = cls->second.wc.hCursor;
    rec->style = style;
    rec->instance = instance;
    rec->text = windowName ? windowName : "";

    if (!child) {
        const int sw = GetSystemMetrics(SM_CXSCREEN);
        const int sh = GetSystemMetrics(SM_CYSCREEN);
        // A default x also replaces y, and a default width also replaces height. On a screen of
        // 1600x800 this gives position (200,100) and size 1200x600. Children get no defaults.
        if (x == CW_USEDEFAULT) {
            x = sw / 8;
            y = sh / 8;
        }
        if (width == CW_USEDEFAULT) {
            width = sw * 3 / 4;
            height = sh * 3 / 4;
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Screen coordinates for a top-level window, the parent's client coordinates for a child.
    // GetWindowRect depends on this difference.
    rec->rect = {x, y, x + width, y + height};

    const HWND hwnd = rec->handle;
    WindowRec* w = rec.get();
    // Entered before the widget is made, so that code called with the handle from here on finds
    // the record. The pointer w stays good, since only the unique_ptr moves.
    s.windows[hwnd.value] = std::move(rec);

    if (child) {
        w->parent = parentOrOwner;
        // The one parameter serves two purposes: the control id for a child, the menu for a
        // top-level window.
        w->id = static_cast<int>(menuOrId.value);
        QWidget* parentClient = parent->widget;
        if (cls->second.factory) {
            w->native = true;
            w->widget = cls->second.factory(hwnd, style, parentClient);
        } else {
            w->widget = new ClientWidget(hwnd, parentClient);
        }
        const int pb = BorderOf(*parent);
        if (!w->widget.isNull()) {
            // A child's position counts from the parent's client area, so the parent's own border
            // is added to get widget coordinates.
            w->widget->setGeometry(x + pb, y + pb, width, height);
        }
        const int b = BorderOf(*w);
        w->clientWidth = std::max(width - 2 * b, 0);
        w->clientHeight = std::max(height - 2 * b, 0);
    } else {
        // The owner is raised to its top-level window, so a dialog opened from a child control
        // belongs to the window around it.
        w->owner = parentOrOwner ? TopLevelOf(parentOrOwner) : HWND();
        WindowRec* owner = FindWindowRec(w->owner);
        QWidget* ownerTop = owner ? owner->top.data() : nullptr;
        auto* top = new TopWidget(hwnd, ownerTop);
        w->top = top;
        top->setWindowTitle(FromAnsi(w->text));
        if (cls->second.wc.hIcon && cls->second.wc.hIcon == LoadIcon(instance, "AppIcon")) {
            top->setWindowIcon(QIcon(QStringLiteral(":/icons/appicon.png")));
        }
        w->widget = new ClientWidget(hwnd, top);
        // The size given is the whole window's, decoration included.
        w->margins = ExpectedMargins(*w);
        w->fitPending = true;
        const QRect inner = InnerOf(w->rect, w->margins);
        top->setGeometry(inner);
        w->rect = OuterOf(inner, w->margins);
        w->clientWidth = inner.width();
        w->clientHeight = inner.height();
        if (menuOrId) {
            w->menu = menuOrId;
            AttachMenuBar(hwnd, menuOrId);
        }
        // The client was given the full inner height above; now that the bar is known, its height
        // is taken off.
        const int mb = MenuBarHeight(*w);
        w->clientHeight = std::max(inner.height() - mb, 0);
        w->widget->setGeometry(0, mb, inner.width(), w->clientHeight);
    }
    ResizeBacking(*w);

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parentOrOwner;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    // The structure lives on this stack frame, so a handler may read it during WM_CREATE but must
    // not keep the pointer. An answer of -1 refuses the window.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The handler may have destroyed the window itself; w would then point to freed memory in the
    // lines below.
    if (FindWindowRec(hwnd) == nullptr) {
        return nullptr;
    }
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
    if (FindWindowRec(hwnd) == nullptr) {
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

// The steps depend on their order: clipboard data is rendered, owned windows go, the window is
// hidden and told WM_DESTROY, then its children go, and finally the traces in focus, capture,
// timers and queue are removed. WM_DESTROY thus comes while the children still exist. The
// destroying flag turns a nested call for the same window into a no-op.
BOOL DestroyWindow(HWND hwnd) {
    State& s = S();
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->destroying) {
        return FALSE;
    }
    w->destroying = true;
    // Everything it put on the clipboard is rendered while it can still
    // answer.
    ClipboardOwnerDestroying(hwnd);
    w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    // Closing the active window makes its owner active again.
    const bool wasActive = IsTopLevel(*w) && GetFocus() && TopLevelOf(GetFocus()) == hwnd;
    const bool desktopActive = DesktopActive(*w);
    const HWND owner = w->owner;
    // Owned windows go first, then the window, then its children.
    std::vector<HWND> owned, children;
    // Handles are collected before anything is destroyed, since each DestroyWindow erases entries
    // from the map being walked.
    for (auto& [id, r] : s.windows) {
        if (r->owner == hwnd && !(r->style & WS_CHILD)) {
            owned.push_back(r->handle);
        }
        if (r->parent == hwnd && (r->style & WS_CHILD)) {
            children.push_back(r->handle);
        }
    }
    for (HWND o : owned) {
        DestroyWindow(o);
    }
    if (w->visible && !w->top.isNull()) {
        w->top->hide();
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : children) {
        DestroyWindow(c);
    }
    w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return TRUE;
    }
    if (s.capture == hwnd) {
        s.capture = nullptr;
    }
    if (s.focus == hwnd) {
        s.focus = nullptr;
    }
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(),
                                  [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   s.timers.end());
    RemoveQueuedFor(hwnd);
    // For a top-level window the container is enough: Qt deletes the client widget and the menu
    // bar with it.
    QPointer<QWidget> doomed = w->top.isNull() ? w->widget : w->top;
    // The record goes before the widget is hidden, so events Qt sends while hiding it no longer
    // find a window.
    s.windows.erase(hwnd.value);
    if (!doomed.isNull()) {
        doomed->hide();
        doomed->deleteLater();
    }
    if (wasActive) {
        ActivateOwner(owner, desktopActive);
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return FindWindowRec(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w != nullptr && VisibleChain(w) ? TRUE : FALSE;
}

// Reports the window's own flag. A child of a disabled top-level window still counts as enabled
// here, which is why the input code also asks TopLevelEnabled.
BOOL IsWindowEnabled(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w != nullptr && w->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL was = w->visible ? TRUE : FALSE;
    QWidget* target = w->top.isNull() ? w->widget.data() : w->top.data();
    if (cmd == SW_HIDE) {
        // Taken before hiding, because hiding makes Qt move its focus and activation elsewhere.
        const bool wasActive = IsTopLevel(*w) && GetFocus() && TopLevelOf(GetFocus()) == hwnd;
        const bool desktopActive = DesktopActive(*w);
        w->visible = false;
        if (target) {
            target->hide();
        }
        if (wasActive) {
            ActivateOwner(w->owner, desktopActive);
        }
        return was;
    }
    w->visible = true;
    if (target) {
        if (cmd == SW_SHOWMAXIMIZED) {
            target->showMaximized();
        } else if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE) {
            target->showMinimized();
        } else {
            target->show();
        }
    }
    // Only a change from hidden to shown repaints the whole client area; showing a visible window
    // again costs nothing.
    if (!was) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    // Showing a top-level window activates it, so its keys reach it.
    if (IsTopLevel(*w) && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINIMIZED &&
        cmd != SW_MINIMIZE) {
        if (!w->top.isNull() && !TestMode()) {
            w->top->activateWindow();
        }
        const HWND focus = GetFocus();
        // A focus already inside this window is kept, so showing it again does not move the keys.
        if (!focus || TopLevelOf(focus) != hwnd) {
            ActivateTopLevel(hwnd);
        }
    }
    return was;
}

// Moves and sizes in the coordinates rect uses: screen for top-level windows, parent's client area
// for children. WM_SIZE is sent if the client size changed. WM_MOVE is sent here for children
// alone.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    const RECT old = w->rect;
    w->rect = {x, y, x + width, y + height};
    if (IsTopLevel(*w)) {
        // The program has given a new outer size, so a decoration measured later must again be
        // fitted inside it.
        w->fitPending = true;
        const QRect inner = InnerOf(w->rect, w->margins);
        if (!w->top.isNull()) {
            w->top->setGeometry(inner);
        }
        w->rect = OuterOf(inner, w->margins);
        LayoutTop(*w, inner.width(), inner.height());
    } else {
        WindowRec* parent = FindWindowRec(w->parent);
        const int pb = parent ? BorderOf(*parent) : 0;
        if (!w->widget.isNull()) {
            w->widget->setGeometry(x + pb, y + pb, width, height);
        }
        const int b = BorderOf(*w);
        const int cw = std::max(width - 2 * b, 0);
        const int ch = std::max(height - 2 * b, 0);
        if (cw != w->clientWidth || ch != w->clientHeight) {
            const int oldW = w->clientWidth;
            const int oldH = w->clientHeight;
            w->clientWidth = cw;
            w->clientHeight = ch;
            ResizeBacking(*w);
            if (!w->native) {
                if (w->classStyle & (CS_HREDRAW | CS_VREDRAW)) {
                    InvalidateRect(hwnd, nullptr, TRUE);
                } else {
                    w->update += QRegion(0, 0, cw, ch).subtracted(QRegion(0, 0, oldW, oldH));
                    w->erase = true;
                }
            }
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cw, ch));
        }
        if (old.left != x || old.top != y) {
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(x, y));
        }
    }
    // WM_SIZE and WM_MOVE ran program code above, so the record is looked up afresh before it is
    // touched.
    w = FindWindowRec(hwnd);
    if (w != nullptr && repaint && !w->native) {
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL wasDisabled = w->enabled ? FALSE : TRUE;
    w->enabled = enable != FALSE;
    if (!w->top.isNull()) {
        // Qt would disable the owned windows too; ours keep their own state.
        for (QObject* o : w->top->children()) {
            auto* part = qobject_cast<QWidget*>(o);
            if (part != nullptr && !part->isWindow()) {
                part->setEnabled(w->enabled);
            }
        }
    } else if (!w->widget.isNull()) {
        w->widget->setEnabled(w->enabled);
    }
    if (!w->enabled) {
        if (S().focus == hwnd) {
            S().focus = nullptr;
        }
    } else if (IsTopLevel(*w) && !w->top.isNull()) {
        // Disabling took Qt's focus from the window inside that has ours.
        const HWND focus = GetFocus();
        WindowRec* f = FindWindowRec(focus);
        if (f != nullptr && TopLevelOf(focus) == hwnd && !f->widget.isNull() &&
            !f->widget->hasFocus()) {
            f->widget->setFocus(Qt::OtherFocusReason);
        }
    }
    SendMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    *rect = {0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || rect == nullptr) {
        return FALSE;
    }
    if (IsTopLevel(*w)) {
        *rect = w->rect;
        return TRUE;
    }
    // A child's rect is relative to the parent's client area. With that area at screen (100,80),
    // {10,20,60,50} becomes {110,100,160,130}.
    POINT tl{0, 0};
    ClientToScreen(w->parent, &tl);
    *rect = {w->rect.left + tl.x, w->rect.top + tl.y, w->rect.right + tl.x, w->rect.bottom + tl.y};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || pt == nullptr || w->widget.isNull()) {
        return FALSE;
    }
    const int b = BorderOf(*w);
    // The border is added because client (0,0) lies inside the frame; ScreenToClient subtracts it
    // again, so the two calls undo each other.
    const QPoint g = w->widget->mapToGlobal(QPoint(pt->x + b, pt->y + b));
    *pt = {g.x(), g.y()};
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || pt == nullptr || w->widget.isNull()) {
        return FALSE;
    }
    const int b = BorderOf(*w);
    const QPoint l = w->widget->mapFromGlobal(QPoint(pt->x, pt->y));
    *pt = {l.x() - b, l.y() - b};
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return nullptr;
    }
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetWindowOwner(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w ? w->owner : HWND();
}

int GetDlgCtrlID(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w ? w->id : 0;
}

DWORD GetWindowStyle(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w ? w->style : 0;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    // Sent as a message and not written to the record, so the window's own procedure can store the
    // text in its way. A null text is set as an empty one.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                        : FALSE;
}

BOOL SetWindowTextUtf8(HWND hwnd, const std::string& text) {
    const QString title = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const std::string ansi = ToAnsi(title);
    if (!SetWindowText(hwnd, ansi.c_str())) {
        return FALSE;
    }
    WindowRec* w = FindWindowRec(hwnd);
    if (w != nullptr && !w->top.isNull()) {
        // Comes after SetWindowText, whose default handling sets the title from the ANSI text.
        // This puts back the characters that text could not hold.
        w->top->setWindowTitle(title);
    }
    return TRUE;
}

// maxCount includes the closing zero. The buffer is made an empty string first, so it is readable
// even when no window answers.
int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
    if (buffer == nullptr || maxCount <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (!IsWindow(hwnd)) {
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                        reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return 0;
    }
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::string GetWindowTextString(HWND hwnd) {
    const int n = GetWindowTextLength(hwnd);
    // One byte more than the text for the closing zero; the resize below cuts it to the length
    // actually delivered.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    const int got = GetWindowText(hwnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(got, 0)));
    return s;
}

BOOL BringWindowToTop(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    QWidget* target = w->top.isNull() ? w->widget.data() : w->top.data();
    if (target) {
        target->raise();
    }
    return TRUE;
}

HWND GetActiveWindow() {
    // The focus decides first. Only without one is Qt asked, and an active window that is not ours
    // gives null.
    if (S().focus) {
        return TopLevelOf(S().focus);
    }
    return WindowOfWidget(QApplication::activeWindow());
}

int GetSystemMetrics(int index) {
    QScreen* screen = QGuiApplication::primaryScreen();
    // The fixed sizes here and below stand in when Qt has no screen or no style to ask.
    const QRect g = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    switch (index) {
        case SM_CXSCREEN:
            return g.width();
        case SM_CYSCREEN:
            return g.height();
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
            return QApplication::style()
                       ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                       : 16;
        default:
            return 0;
    }
}

// Calls the window procedure directly, past the queue, and returns its answer. The procedure may
// destroy hwnd or other windows before it returns. An unknown window yields 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    return w->proc(hwnd, msg, wParam, lParam);
}

// A null window is accepted: the message reaches the loop, but DispatchMessage drops it, so the
// loop itself has to handle it.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !IsWindow(hwnd)) {
        return FALSE;
    }
    MSG m;
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    S().queue.push_back({m, false, {}});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    S().quitPending = true;
    S().quitCode = exitCode;
}

// Pumps Qt before looking, so fresh input competes with what waits already, and goes round until a
// message fits the filter. FALSE means WM_QUIT or a null msg.
BOOL GetMessage(MSG* msg, HWND filter, UINT first, UINT last) {
    if (msg == nullptr) {
        return FALSE;
    }
    for (;;) {
        PumpQt();
        if (Fetch(msg, filter, first, last, true)) {
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        if (S().testMode) {
            // A test drives the loop: when its script has nothing left to
            // do, the loop ends as if the program had quit.
            if (RunIdleStep()) {
                continue;
            }
            *msg = MSG{};
            msg->message = WM_QUIT;
            return FALSE;
        }
        WaitForInput();
    }
}

BOOL PeekMessage(MSG* msg, HWND filter, UINT first, UINT last, UINT remove) {
    if (msg == nullptr) {
        return FALSE;
    }
    const bool removing = (remove & PM_REMOVE) != 0;
    if (removing) {
        PumpQt();
    } else {
        PumpQtPassively();
    }
    return Fetch(msg, filter, first, last, removing) ? TRUE : FALSE;
}

// Looks without taking, so the message found is there for the next GetMessage. If nothing is ready
// it waits once, and may return with no message to fetch.
BOOL WaitMessage() {
    PumpQt();
    MSG m;
    if (!Fetch(&m, nullptr, 0, 0, false)) {
        WaitForInput();
    }
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) ||
        msg->charCode == 0) {
        return FALSE;
    }
    // Posted messages go before waiting input, so the character arrives ahead of the next key even
    // if that key is already queued.
    PostMessage(msg->hwnd, WM_CHAR, msg->charCode, msg->lParam);
    return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (msg == nullptr || !msg->hwnd) {
        return 0;
    }
    if (msg->message == kDeferredCall) {
        auto& deferred = S().deferred;
        auto it = deferred.find(msg->wParam);
        if (it != deferred.end()) {
            // Taken out of the table before it runs, because the call may itself defer work,
            // dispatch messages or destroy windows.
            const std::function<void()> call = std::move(it->second);
            deferred.erase(it);
            call();
        }
        return 0;
    }
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return 0;
    }
    switch (msg) {
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        // BeginPaint takes the update area away. Without the pair, a window that does not handle
        // WM_PAINT would keep its area, and Fetch would offer the same message again and again.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // 0 says that nothing was erased; BeginPaint then reports fErase as TRUE and leaves it
            // to the program.
            if (!w->background) {
                return 0;
            }
            RECT r{0, 0, w->clientWidth, w->clientHeight};
            FillRect(HDC(static_cast<std::uint32_t>(wParam)), &r, w->background);
            return 1;
        }
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            w->text = text ? text : "";
            if (!w->top.isNull()) {
                w->top->setWindowTitle(FromAnsi(w->text));
            }
            return TRUE;
        }
        case WM_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            const int max = static_cast<int>(wParam);
            if (out == nullptr || max <= 0) {
                return 0;
            }
            // Cuts the text to leave room for the closing zero: "Hello" with room for 4 gives
            // "Hel" and returns 3.
            const int n = std::min<int>(static_cast<int>(w->text.size()), max - 1);
            std::memcpy(out, w->text.data(), static_cast<std::size_t>(n));
            out[n] = '\0';
            return n;
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETCURSOR:
            if (w->cursor) {
                SetCursor(w->cursor);
                return TRUE;
            }
            return FALSE;
        default:
            return 0;
    }
}

short GetKeyState(int virtualKey) {
    // As the input message taken last saw it, not as the newest event left
    // it: keys queued behind it may have changed the keyboard since.
    const KeyState& k = S().messageKeys;
    bool down = false;
    switch (virtualKey) {
        case VK_SHIFT:
            down = (k.modifiers & Qt::ShiftModifier) != 0;
            break;
        case VK_CONTROL:
            down = (k.modifiers & Qt::ControlModifier) != 0;
            break;
        case VK_MENU:
            down = (k.modifiers & Qt::AltModifier) != 0;
            break;
        default:
            down = k.down.count(static_cast<UINT>(virtualKey)) != 0;
    }
    // The high bit makes the short negative, so callers can test for a value below 0. The toggle
    // state of keys such as Caps Lock is not reported.
    return down ? static_cast<short>(0x8000) : 0;
}

// Adds to the update area, from which Fetch makes WM_PAINT. A null rect means the whole client
// area; parts outside it are cut off. Native controls are handed to Qt instead.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (w->native) {
        if (!w->widget.isNull()) {
            w->widget->update();
        }
        return TRUE;
    }
    const QRect client(0, 0, w->clientWidth, w->clientHeight);
    QRect r = client;
    if (rect != nullptr) {
        // A QRect made from two points includes both, while a RECT excludes its right and bottom
        // edge, hence the -1. {10,10,20,15} becomes 10 wide and 5 high.
        r = QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                .normalized()
                .intersected(client);
        // normalized() would turn an empty or reversed rectangle into a real one, so such input is
        // thrown out explicitly.
        if (rect->right <= rect->left || rect->bottom <= rect->top) {
            r = QRect();
        }
    }
    if (!r.isEmpty()) {
        w->update += r;
        if (erase) {
            w->erase = true;
        }
    }
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (rect == nullptr) {
        w->update = QRegion();
    } else {
        w->update -=
            QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    }
    // The wish to erase belongs to the area; once nothing is left to paint it must not carry over
    // to the next invalidation.
    if (w->update.isEmpty()) {
        w->erase = false;
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    const QRect b = w->update.boundingRect();
    // QRect::right() is the last column inside, RECT's right the first one outside. Columns 10 to
    // 19 therefore give left 10 and right 20.
    if (rect != nullptr) {
        *rect = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    }
    return b.isEmpty() ? FALSE : TRUE;
}

// Paints at once instead of waiting for the loop, but only if there is something to paint and the
// window can be seen. Otherwise the area stays for later.
BOOL UpdateWindow(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return FALSE;
    }
    if (!w->native && !w->update.isEmpty() && VisibleChain(w)) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || ps == nullptr || w->native) {
        return nullptr;
    }
    ResizeBacking(*w);
    // Copied and then cleared before any drawing. What the program invalidates while it erases or
    // paints thus counts for the next WM_PAINT and is not lost.
    const QRegion region = w->update;
    const bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    const QRect b = region.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    ps->hdc = CreateWindowDC(hwnd, &region);
    ps->fErase = FALSE;
    if (erase) {
        // The sense is reversed: a handler that returns nonzero has erased, so fErase tells the
        // program there is nothing left to do.
        ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, ps->hdc.value, 0) ? FALSE : TRUE;
    }
    return ps->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
    if (ps == nullptr) {
        return FALSE;
    }
    ReleaseWindowDC(ps->hdc);
    return TRUE;
}

// Shifts the picture inside the backing image, so that just the uncovered part has to be painted.
// With a client of 100x100 and dy = -10, rows 10 to 99 move to 0 to 89, and rows 90 to 99 are
// invalidated.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->native) {
        return FALSE;
    }
    ResizeBacking(*w);
    QRect area(0, 0, w->clientWidth, w->clientHeight);
    if (scrollRect != nullptr) {
        area = area.intersected(QRect(scrollRect->left, scrollRect->top,
                                      scrollRect->right - scrollRect->left,
                                      scrollRect->bottom - scrollRect->top));
    }
    QRect clip = area;
    if (clipRect != nullptr) {
        clip =
            clip.intersected(QRect(clipRect->left, clipRect->top, clipRect->right - clipRect->left,
                                   clipRect->bottom - clipRect->top));
    }
    // Source and target overlap in the same image, so the copy is read while the original is
    // written.
    const QImage before = w->backing.copy();
    {
        QPainter p(&w->backing);
        p.setClipRect(clip);
        p.drawImage(area.topLeft() + QPoint(dx, dy), before, area);
    }
    // What waited to be painted moves with the contents; what was uncovered
    // must be painted anew.
    QRegion moved = w->update.intersected(area).translated(dx, dy).intersected(clip);
    w->update = w->update.subtracted(area).united(moved);
    const QRegion uncovered = QRegion(clip).subtracted(QRegion(area.translated(dx, dy)));
    if (!uncovered.isEmpty()) {
        w->update += uncovered;
        w->erase = true;
    }
    // Children move along only when the whole client area scrolls; with a given rectangle they
    // stay where they are.
    if (scrollRect == nullptr) {
        for (auto& [id, c] : S().windows) {
            if (c->parent == hwnd && (c->style & WS_CHILD)) {
                MoveWindow(c->handle, c->rect.left + dx, c->rect.top + dy,
                           c->rect.right - c->rect.left, c->rect.bottom - c->rect.top, FALSE);
            }
        }
    }
    Present(hwnd, clip);
    return TRUE;
}

// Refuses id 0, since 0 is the answer for failure. The last parameter is not used: ticks arrive as
// WM_TIMER.
UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, void*) {
    if (!IsWindow(hwnd) || id == 0) {
        return 0;
    }
    // At least 1 ms. With 0 the timer would be due again the moment its message was taken.
    const DWORD interval = std::max<UINT>(elapseMs, 1);
    for (Timer& t : S().timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = interval;
            t.due = Now() + interval;
            return id;
        }
    }
    S().timers.push_back({hwnd, id, interval, Now() + interval});
    return id;
}

// Ticks are made up in Fetch and do not wait in the queue, so no late WM_TIMER from this timer
// follows.
BOOL KillTimer(HWND hwnd, UINT id) {
    auto& ts = S().timers;
    const auto before = ts.size();
    ts.erase(std::remove_if(ts.begin(), ts.end(),
                            [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }),
             ts.end());
    return ts.size() != before ? TRUE : FALSE;
}

DWORD GetTickCount() {
    return Now();
}

HWND SetCapture(HWND hwnd) {
    HookApplication();  // the capture sees every mouse event from now on
    const HWND old = S().capture;
    S().capture = IsWindow(hwnd) ? hwnd : HWND();
    return old;
}

// pressTakenByCapture stays as it is, so the rest of a press made under the capture does not reach
// another window.
void ReleaseCapture() {
    S().capture = nullptr;
}

HWND GetCapture() {
    if (!IsWindow(S().capture)) {
        S().capture = nullptr;
    }
    return S().capture;
}

HWND SetFocus(HWND hwnd) {
    State& s = S();
    const HWND old = IsWindow(s.focus) ? s.focus : HWND();
    if (hwnd && !IsWindow(hwnd)) {
        return old;
    }
    if (old == hwnd) {
        // Qt may have dropped its focus meanwhile (the window was disabled
        // for a message box): give it back, or the keys go nowhere.
        if (WindowRec* w = FindWindowRec(hwnd); w != nullptr && !w->widget.isNull()) {
            if (!w->widget->hasFocus() && w->widget->isEnabled()) {
                w->widget->setFocus(Qt::OtherFocusReason);
            }
        }
        return old;
    }
    if (old) {
        // Sent while the old window still has the focus, so its handler sees itself in GetFocus
        // and the successor in wParam.
        SendMessage(old, WM_KILLFOCUS, hwnd.value, 0);
    }
    // Stored before Qt's setFocus below: the focusChanged signal then finds nothing new and does
    // not start a second change.
    s.focus = hwnd;
    if (WindowRec* top = FindWindowRec(TopLevelOf(hwnd))) {
        // What ActivateTopLevel returns to when this top-level window becomes active again.
        top->lastFocus = hwnd;
    }
    // Looked up only now, since the WM_KILLFOCUS handler may have destroyed the new window.
    // GetFocus clears a dead handle later.
    if (WindowRec* w = FindWindowRec(hwnd)) {
        if (!w->widget.isNull() && !w->widget->hasFocus()) {
            w->widget->setFocus(Qt::OtherFocusReason);
        }
        SendMessage(hwnd, WM_SETFOCUS, old.value, 0);
    }
    return old;
}

HWND GetFocus() {
    if (!IsWindow(S().focus)) {
        S().focus = nullptr;
    }
    return S().focus;
}

HCURSOR LoadCursor(HINSTANCE, int id) {
    switch (id) {
        case IDC_ARROW:
        case IDC_WAIT:
        case IDC_CROSS:
            // The handle is the id itself, which is what lets ApplyCursor recognise the wait
            // cursor by its value.
            return HCURSOR(static_cast<std::uint32_t>(id));
        default:
            return nullptr;
    }
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR old = S().cursor;
    S().cursor = cursor;
    ApplyCursor();
    return old;
}

HCURSOR GetCursor() {
    return S().cursor;
}

BOOL MessageBeep(UINT) {
    CountBeep();
    if (!TestMode()) {
        QApplication::beep();
    }
    return TRUE;
}

HICON LoadIcon(HINSTANCE, const char* name) {
    // The one icon resource; CreateWindow shows its picture.
    return name && Lower(name) == "appicon" ? HICON(1) : HICON();
}

// Time runs on without a jump in both directions. Going manual at 5000 and advancing by 300 gives
// 5300; back on the real clock, the offset is 5300 and the restarted timer adds to it. Running
// timers keep their due times.
void SetManualClock(bool manual) {
    State& s = S();
    if (manual && !s.manualClock) {
        s.manualNow = Now();
    }
    if (!manual && s.manualClock) {
        s.realOffset = s.manualNow;
        s.clock.restart();
    }
    s.manualClock = manual;
}

// Has no effect while the real clock runs.
void AdvanceClock(DWORD ms) {
    if (S().manualClock) {
        S().manualNow += ms;
    }
}

namespace platform {

// Asks the windows that have neither parent nor owner and stops at the first that answers 0, so
// later ones may not be asked. The handles are copied and checked again, because a handler can
// open a message box or close windows. DefWindowProc agrees.
bool QueryEndSession() {
    std::vector<HWND> tops;
    for (auto& [id, w] : S().windows) {
        if (!w->destroying && !w->parent && !w->owner) {
            tops.push_back(w->handle);
        }
    }
    for (const HWND h : tops) {
        if (IsWindow(h) && SendMessage(h, WM_QUERYENDSESSION, 0, 0) == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
