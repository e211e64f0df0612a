// The "Scrollbar" control: a real scroll bar that reports what the user did
// and moves only when the program sets its position.
#include <QScrollBar>
#include <algorithm>

#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {
namespace {

// Reports what the user does on a Qt scroll bar to the parent window as WM_HSCROLL or WM_VSCROLL,
// and lets the program set range and position. The position that counts is scrollPos in the window
// record, not the widget's value. After each action or thumb release the widget is put back to
// scrollPos, so it stays moved only if the program called SetScrollPos, for example while handling
// the message. The Set functions block the widget's signals, so the program's own changes are not
// reported as the user's.
class ControlScrollBar : public QScrollBar {
  public:
    ControlScrollBar(HWND hwnd, Qt::Orientation o, QWidget* parent)
        : QScrollBar(o, parent), hwnd_(hwnd) {
        // Without tracking, a drag moves sliderPosition() but leaves value() alone until the
        // release.
        setTracking(false);
        setRange(0, 100);
        // Qt emits actionTriggered after moving the slider position but before copying it to the
        // value, so Restore can still undo the step from inside the handler.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int a) { Action(a); });
        connect(this, &QAbstractSlider::sliderMoved, this,
                [this](int pos) { Notify(SB_THUMBTRACK, pos); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] { ThumbReleased(); });
    }

  private:
    // The low word of lParam is the position and the high word the low 16 bits of the control's
    // handle, which tells the parent which bar moved: position 40 and handle 0x12345 give
    // 0x23450028.
    void Notify(WPARAM code, int pos) {
        WindowRec* w = FindWindowRec(hwnd_);
        if (w == nullptr) {
            return;
        }
        const UINT msg = orientation() == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
        SendFromQt(w->parent, msg, code, MAKELPARAM(pos, LOWORD(hwnd_.value)));
    }

    // The thumb snaps back to the program's position unless it set a new one.
    void Restore() {
        if (WindowRec* w = FindWindowRec(hwnd_)) {
            setSliderPosition(w->scrollPos);
        }
    }

    void Action(int action) {
        WPARAM code = SB_ENDSCROLL;
        switch (action) {
            case SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            case SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case SliderToMinimum:
                code = SB_TOP;
                break;
            case SliderToMaximum:
                code = SB_BOTTOM;
                break;
            case SliderMove:
                // While dragged the thumb follows the pointer (sliderMoved
                // reports it); a move without a drag (the wheel) ends at once.
                if (!isSliderDown()) {
                    ThumbReleased();
                }
                return;
            default:
                return;
        }
        WindowRec* w = FindWindowRec(hwnd_);
        // Line and page steps report the position before the step, and the program works out the
        // new one. At 40, a click on the arrow sends SB_LINEDOWN and then SB_ENDSCROLL, both with
        // 40; if the handler sets 41, Restore leaves the thumb at 41.
        const int pos = w ? w->scrollPos : value();
        Notify(code, pos);
        Notify(SB_ENDSCROLL, pos);
        Restore();
    }

    void ThumbReleased() {
        // Where the user left the thumb. It is read before the first message because a handler
        // that calls SetScrollPos changes it.
        const int pos = sliderPosition();
        Notify(SB_THUMBPOSITION, pos);
        Notify(SB_ENDSCROLL, pos);
        Restore();
    }

    HWND hwnd_;
};

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Registrar {
    Registrar() {
        RegisterNativeClass("Scrollbar", ScrollBarProc,
                            [](HWND hwnd, DWORD style, QWidget* parent) {
                                const auto o = (style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal;
                                return static_cast<QWidget*>(new ControlScrollBar(hwnd, o, parent));
                            });
    }
};

// Null for SB_HORZ and SB_VERT, an unknown window or a widget that is gone or is no scroll bar. A
// non-null result means the window has a record, which the functions below rely on when they use
// it unchecked.
QScrollBar* BarOf(HWND hwnd, int bar) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || bar != SB_CTL || w->widget.isNull()) {
        return nullptr;
    }
    return qobject_cast<QScrollBar*>(w->widget.data());
}

}  // namespace

void RegisterScrollBarClass() {
    // The static local registers the class on the first call; later calls do nothing.
    static Registrar once;
}

}  // namespace platform::detail

using namespace platform::detail;

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL) {
    QScrollBar* sb = BarOf(hwnd, bar);
    if (sb == nullptr) {
        return 0;
    }
    WindowRec* w = FindWindowRec(hwnd);
    const int old = w->scrollPos;
    // The range may be stored reversed, and std::clamp needs its bounds in order: with 100 to 0, a
    // position of 130 becomes 100.
    w->scrollPos =
        std::clamp(pos, std::min(w->scrollMin, w->scrollMax), std::max(w->scrollMin, w->scrollMax));
    // Moving the slider during a drag would otherwise emit sliderMoved and send the parent an
    // SB_THUMBTRACK.
    const QSignalBlocker block(sb);
    sb->setValue(w->scrollPos);
    sb->setSliderPosition(w->scrollPos);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    if (BarOf(hwnd, bar) == nullptr) {
        return 0;
    }
    return FindWindowRec(hwnd)->scrollPos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL) {
    QScrollBar* sb = BarOf(hwnd, bar);
    if (sb == nullptr) {
        return FALSE;
    }
    WindowRec* w = FindWindowRec(hwnd);
    // The bounds are kept as given, so GetScrollRange returns them in the same order; Qt gets them
    // sorted. A position outside the new range moves to its nearest end, such as 80 to 50 for 0 to
    // 50.
    w->scrollMin = minPos;
    w->scrollMax = maxPos;
    w->scrollPos = std::clamp(w->scrollPos, std::min(minPos, maxPos), std::max(minPos, maxPos));
    const QSignalBlocker block(sb);
    sb->setRange(std::min(minPos, maxPos), std::max(minPos, maxPos));
    // A page is a tenth of the range, so clicks beside the thumb and its
    // size look familiar; the program decides what a page means.
    sb->setPageStep(std::max(1, (std::max(minPos, maxPos) - std::min(minPos, maxPos)) / 10));
    sb->setValue(w->scrollPos);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
    if (BarOf(hwnd, bar) == nullptr) {
        return FALSE;
    }
    WindowRec* w = FindWindowRec(hwnd);
    if (minPos) {
        *minPos = w->scrollMin;
    }
    if (maxPos) {
        *maxPos = w->scrollMax;
    }
    return TRUE;
}
