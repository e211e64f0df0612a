// Test harness: scripted answers and synthetic Qt input for the real
// window procedures.
#include "platform/harness/harness.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <deque>

#include "platform/drawing/internal/gdi_internal.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/menu.h"
#include "platform/windowing/window.h"

namespace {

// Drives window procedures from test code with scripted answers and synthetic Qt events, and reads
// back what was drawn. Start installs the hook functions and a fresh shared state; tests queue
// steps, answers and popup choices there, and the hooks take them from the front. Mouse and key
// functions send events straight to a widget and do not pump the message queue, so a test calls
// RunUntilIdle or Advance to let queued messages run. The image functions turn surfaces and PNG
// files into one opaque pixel format for CompareImages.
struct HarnessState {
    HWND accelWindow;
    HACCEL accel;
    bool quit = false;
    int quitCode = 0;
    std::deque<std::function<void(HWND)>> steps;
    std::deque<int> answers;
    std::vector<harness::ShownMessageBox> boxes;
    std::deque<unsigned> popupChoices;
    std::vector<HMENU> popped;
    int beeps = 0;
};

HarnessState& H() {
    static HarnessState h;
    return h;
}

using platform::detail::FindWindowRec;
using platform::detail::WindowRec;

// The modal window a script step works on: the newest visible, enabled
// dialog or owned top-level window.
HWND ActiveDialog() {
    // Each match overwrites the one before, so the last in AllWindows order wins; that order has
    // to run from oldest to newest. With no match the step gets a null handle.
    HWND found;
    for (HWND h : platform::detail::AllWindows()) {
        WindowRec* w = FindWindowRec(h);
        const bool dialog = w != nullptr && (w->owner || w->className == "#Dialog");
        if (dialog && !(w->style & WS_CHILD) && w->visible && w->enabled && !w->destroying) {
            found = h;
        }
    }
    return found;
}

QWidget* WidgetOf(HWND hwnd, QPoint* offset) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->widget.isNull()) {
        return nullptr;
    }
    // A non-native child with WS_BORDER has its client area one pixel inside its widget, so client
    // point (0, 0) is widget point (1, 1).
    const int b = (!w->native && (w->style & WS_CHILD) && (w->style & WS_BORDER)) ? 1 : 0;
    if (offset != nullptr) {
        *offset = QPoint(b, b);
    }
    return w->widget.data();
}

Qt::KeyboardModifiers Mods(bool shift, bool ctrl = false, bool alt = false) {
    Qt::KeyboardModifiers m;
    if (shift) {
        m |= Qt::ShiftModifier;
    }
    if (ctrl) {
        m |= Qt::ControlModifier;
    }
    if (alt) {
        m |= Qt::AltModifier;
    }
    return m;
}

void SendMouse(HWND hwnd, QEvent::Type type, int x, int y, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    QPoint offset;
    QWidget* widget = WidgetOf(hwnd, &offset);
    if (widget == nullptr) {
        return;
    }
    const QPointF local(x + offset.x(), y + offset.y());
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent ev(type, local, global, button, buttons, mods);
    // sendEvent runs the handlers before it returns, so the event can live on the stack. The
    // widget is not touched afterwards, as a handler may have destroyed it.
    QApplication::sendEvent(widget, &ev);
}

bool RunIdleStep() {
    HarnessState& h = H();
    if (h.steps.empty()) {
        return false;
    }
    // Taken off the queue before it runs: a step may enter another modal loop that calls back in
    // here, and a step still at the front would run twice.
    auto step = std::move(h.steps.front());
    h.steps.pop_front();
    step(ActiveDialog());
    return true;
}

int ScriptedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    HarnessState& h = H();
    h.boxes.push_back({owner, text, caption, type});
    if (!h.answers.empty()) {
        const int a = h.answers.front();
        h.answers.pop_front();
        return a;
    }
    // The first button of each set.
    switch (type & 0x0F) {
        case 2:  // abort, retry, ignore
            return 3;
        case 3:  // yes, no, cancel
        case 4:  // yes, no
            // For example, type 0x24 masks to 4, a yes/no box, and answers 6 for yes.
            return 6;
        case 5:  // retry, cancel
            return 4;
        default:
            return 1;
    }
}

UINT ScriptedPopupChoice(HMENU menu) {
    HarnessState& h = H();
    h.popped.push_back(menu);
    if (h.popupChoices.empty()) {
        return 0;
    }
    const unsigned c = h.popupChoices.front();
    h.popupChoices.pop_front();
    return c;
}

void CountBeep() {
    ++H().beeps;
}

}  // namespace

namespace harness {

void Start() {
    platform::detail::ResetWindowState();
    // Follows the window reset, so anything the closing windows record here, such as a beep, is
    // wiped as well.
    H() = HarnessState{};
    platform::detail::SetTestHooks(
        {RunIdleStep, ScriptedMessageBox, ScriptedPopupChoice, CountBeep});
    platform::detail::SetTestMode(true);
    SetManualClock(true);
}

void Stop() {
    platform::detail::ResetWindowState();
    H() = HarnessState{};
    SetManualClock(false);
    platform::detail::SetTestMode(false);
}

void SetLoopAccelerators(HWND hwnd, HACCEL accel) {
    H().accelWindow = hwnd;
    H().accel = accel;
}

int RunUntilIdle(int maxMessages) {
    HarnessState& h = H();
    h.quit = false;
    int count = 0;
    MSG msg;
    // The limit is tested first, so no message is taken off the queue and then lost when
    // maxMessages is reached.
    while (count < maxMessages && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT ends the run uncounted and undispatched; messages behind it stay queued for the
        // next call.
        if (msg.message == WM_QUIT) {
            h.quit = true;
            h.quitCode = static_cast<int>(msg.wParam);
            break;
        }
        ++count;
        if (h.accel && TranslateAccelerator(h.accelWindow, h.accel, &msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return count;
}

bool QuitReceived() {
    return H().quit;
}
int QuitCode() {
    // A run without WM_QUIT leaves the earlier code in place, so the value only means something
    // while QuitReceived is true.
    return H().quitCode;
}

void Advance(DWORD ms) {
    // The clock jumps by the whole amount before any message is dispatched, so one call of 1000
    // can give other timer messages than ten calls of 100.
    AdvanceClock(ms);
    RunUntilIdle();
}

void Press(HWND hwnd, int x, int y, bool shift) {
    // Qt reports the buttons held after the event, so a press includes the left button and a
    // release does not. A move names no changed button.
    SendMouse(hwnd, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, Mods(shift));
}

void Move(HWND hwnd, int x, int y, bool shift, bool buttonDown) {
    SendMouse(hwnd, QEvent::MouseMove, x, y, Qt::NoButton,
              buttonDown ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton),
              Mods(shift));
}

void Release(HWND hwnd, int x, int y, bool shift) {
    SendMouse(hwnd, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, Mods(shift));
}

void Click(HWND hwnd, int x, int y, bool shift) {
    Press(hwnd, x, y, shift);
    // Looks the window up afresh, so if the press destroyed it, the release finds no widget and
    // does nothing.
    Release(hwnd, x, y, shift);
}

bool RequestEndSession() {
    return platform::QueryEndSession();
}

void Key(unsigned virtualKey, bool shift, bool ctrl, bool alt, HWND hwnd) {
    QWidget* widget = nullptr;
    if (hwnd) {
        widget = WidgetOf(hwnd, nullptr);
    } else if (GetFocus()) {
        widget = WidgetOf(GetFocus(), nullptr);
    }
    // Also reached when the given or focused window has no widget; the key then goes to whichever
    // widget Qt has focused.
    if (widget == nullptr) {
        widget = QApplication::focusWidget();
    }
    if (widget == nullptr) {
        return;
    }
    const int key = platform::detail::ShiftedQtKeyOf(virtualKey, shift);
    QString text = platform::detail::KeyTextOf(virtualKey, shift);
    // Ctrl+Z thus gives character 26. With Alt held too, or for a key that is not a letter, the
    // text is cleared below and only key code and modifiers remain.
    if (ctrl && virtualKey >= 'A' && virtualKey <= 'Z' && !alt) {
        // As the keyboard types it: Ctrl+A is character 1.
        text = QString(QChar(static_cast<char16_t>(virtualKey - 'A' + 1)));
    } else if (ctrl || alt) {
        text.clear();
    }
    auto mods = Mods(shift, ctrl, alt);
    if (platform::detail::IsKeypadKey(virtualKey)) {
        // Qt gives a digit the same key code on the main row and the keypad; this modifier tells
        // them apart.
        mods |= Qt::KeypadModifier;
    }
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(widget, &release);
}

void OnIdle(std::function<void(HWND)> step) {
    H().steps.push_back(std::move(step));
}
std::size_t PendingSteps() {
    return H().steps.size();
}

void AnswerMessageBox(int answer) {
    H().answers.push_back(answer);
}
const std::vector<ShownMessageBox>& MessageBoxes() {
    // A live reference: later boxes extend it, and ClearMessageBoxes, Start and Stop empty it.
    return H().boxes;
}
void ClearMessageBoxes() {
    H().boxes.clear();
}
std::string WindowTitle(HWND hwnd) {
    const WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr) {
        return {};
    }
    return w->top.isNull() ? w->text : w->top->windowTitle().toStdString();
}

void ChoosePopupItem(unsigned command) {
    H().popupChoices.push_back(command);
}
const std::vector<HMENU>& PoppedMenus() {
    return H().popped;
}

int Beeps() {
    return H().beeps;
}

namespace {

harness::Image ImageOf(const QImage& image) {
    harness::Image out;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    out.width = argb.width();
    out.height = argb.height();
    out.pixels.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < out.width; ++x) {
            // Forces alpha to 255, so 0x00102030 is stored as 0xFF102030 whatever the source held.
            out.pixels.push_back(line[x] | 0xFF000000u);
        }
    }
    return out;
}

}  // namespace

Image WindowImage(HWND hwnd) {
    QImage* img = platform::detail::BackingImage(hwnd);
    WindowRec* w = FindWindowRec(hwnd);
    if (img == nullptr || w == nullptr) {
        return Image{};
    }
    // Cuts the backing image to the client size, so pixels beyond the client area stay out of
    // comparisons.
    return ImageOf(img->copy(0, 0, w->clientWidth, w->clientHeight));
}

Image SurfaceImage(HDC hdc) {
    platform::detail::DcState* dc = platform::detail::FindDc(hdc);
    if (dc == nullptr) {
        return {};
    }
    if (dc->kind == platform::detail::DcKind::Window) {
        return WindowImage(dc->hwnd);
    }
    // Looking leaves a grey surface grey.
    const QImage* image = platform::detail::SurfaceImage(*dc, true);
    return image != nullptr ? ImageOf(platform::detail::RepackPixels(*image, QImage::Format_RGB32))
                            : Image{};
}

bool BitmapIsGrey(HBITMAP bitmap) {
    const platform::detail::GdiObject* o = platform::detail::FindGdiObject(bitmap);
    // Judged by storage format, not by colours: a 32-bit bitmap holding nothing but greys answers
    // false.
    return o != nullptr && o->kind == platform::detail::GdiKind::Bitmap &&
           o->image.format() == QImage::Format_Grayscale8;
}

bool ReadPng(const std::string& path, Image* out) {
    QImage image;
    // On failure the caller's image keeps its old contents.
    if (out == nullptr || !image.load(QString::fromStdString(path), "PNG")) {
        return false;
    }
    *out = ImageOf(image);
    return true;
}

bool WritePng(const Image& image, const std::string& path) {
    // Image::at checks no bounds, so the pixel count must match before the loop reads: a 4 by 3
    // image needs exactly 12.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        return false;
    }
    QImage q(image.width, image.height, QImage::Format_RGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(q.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            line[x] = image.at(x, y) | 0xFF000000u;
        }
    }
    return q.save(QString::fromStdString(path), "PNG");
}

Difference CompareImages(const Image& a, const Image& b, int width, int height) {
    Difference d;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask drops alpha: 0xFF102030 against 0x00102030 leaves 0. The count rises only
            // when colours differ, and its old value of 0 marks the first difference, so firstX
            // and firstY are set once.
            if (((a.at(x, y) ^ b.at(x, y)) & 0xFFFFFFu) != 0 && d.count++ == 0) {
                d.firstX = x;
                d.firstY = y;
            }
        }
    }
    return d;
}

}  // namespace harness
