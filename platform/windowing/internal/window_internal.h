// What the layer's modules share about windows. Not for the program.
#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/windowing/window.h"

namespace platform::detail {

class ClientWidget;

// Builds the Qt widget of a built-in control class (edit, button, list box,
// static, scroll bar). The widget becomes a child of parentClient.
using NativeFactory = std::function<QWidget*(HWND hwnd, DWORD style, QWidget* parentClient)>;

struct WindowRec {
    HWND handle;
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    HWND parent;  // child windows
    HWND owner;   // owned top-level windows
    int id = 0;   // child identifier
    HMENU menu;   // menu bar of a top-level window
    HINSTANCE instance;
    std::string text;
    HBRUSH background;
    HCURSOR cursor;
    UINT classStyle = 0;
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    HWND lastFocus;  // top-level windows: the window in it that had the focus last
    // Top-level windows: the window system's decoration around the Qt
    // window, which rect includes.
    QMargins margins;
    bool fitPending = false;  // margins may still change the program's size
    // Placement: for a child, relative to the parent's client area; for a
    // top-level window, in screen coordinates.
    RECT rect;
    int clientWidth = 0;
    int clientHeight = 0;

    // Our own windows: a client widget over a backing image. Built-in
    // controls: the Qt control itself, and no backing image.
    QPointer<QWidget> top;      // top-level container (frame, menu bar, client); null for children
    QPointer<QWidget> widget;   // the client widget or the native control
    QPointer<QWidget> menuBar;  // set by the menu module
    bool native = false;
    QImage backing;
    QRegion update;
    bool erase = false;
    // The Qt-side scroll bar value we last set; scroll-bar controls keep
    // their own position and range here.
    int scrollMin = 0;
    int scrollMax = 100;
    int scrollPos = 0;
};

// Null when the handle names no live window.
WindowRec* FindWindowRec(HWND hwnd);
// The window whose client widget or control is w, or null.
HWND WindowOfWidget(const QWidget* w);
// The widget that holds a window's children (its client widget).
QWidget* ClientWidgetOf(HWND hwnd);
// Every live window, oldest first.
std::vector<HWND> AllWindows();
// The top-level window of hwnd (itself when it is top-level).
HWND TopLevelOf(HWND hwnd);

// Built-in classes with Qt widgets behind them.
void RegisterNativeClass(const char* name, WNDPROC proc, NativeFactory factory);
// The built-in classes register themselves on first use of the layer.
void RegisterScrollBarClass();
void RegisterControlClasses();  // dialog controls
// Back to a fresh process for the next test: no windows, messages, timers,
// capture, focus or program classes.
void ResetWindowState();

// Placing a menu bar (or removing it with null) on a top-level window; the
// client area shrinks or grows and WM_SIZE follows.
void SetMenuBarWidget(HWND hwnd, QWidget* menuBar);
// Implemented by the menu module: builds and attaches the menu bar widget
// for menu on a top-level window; called by CreateWindow and SetMenu.
void AttachMenuBar(HWND hwnd, HMENU menu);

// Input routed through the layer: the queue gets mouse and key messages
// here, after capture and focus routing.
void QueueInput(const MSG& msg);

// Inside a peek that removes nothing, no window procedure runs: what Qt's
// events would do goes to the queue as a call the loop makes later.
inline constexpr UINT kDeferredCall = 0x03F0;
bool InPassivePump();
void DeferToLoop(HWND hwnd, std::function<void()> call);
// How Qt's event handlers reach a window procedure: at once, or from the
// loop during a peek that removes nothing. For plain values only.
void SendFromQt(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Frame decoration assumed for top-level windows until the window system
// reports its own (tests set one; offscreen there is none).
void SetAssumedFrameMargins(const QMargins& margins);

// Gives a top-level window this client size and keeps it when the window
// system decorates the window: the decoration goes around the client
// instead of into it (dialogs, whose templates size the client).
void KeepClientSize(HWND hwnd, int width, int height);

// A nested loop of ours (modal dialogs, message boxes, popup menus) that
// runs until done() is true. Returns false when WM_QUIT arrived (it is
// posted again for the outer loop) or when a test script ran dry.
bool RunModalLoop(const std::function<bool()>& done);

// Presents a window's backing image on screen (after painting into it).
void Present(HWND hwnd, const QRect& area);
// The backing image of a window, grown to its client size; null for
// controls.
QImage* BackingImage(HWND hwnd);

// Test mode (set by the harness): no real modal Qt loops, scripted answers.
bool TestMode();
void SetTestMode(bool on);
// What test mode asks of the harness, which is a library above the layer
// and puts these in place when it starts.
struct TestHooks {
    bool (*runIdleStep)() = nullptr;
    int (*messageBox)(HWND owner, const std::string& text, const std::string& caption,
                      UINT type) = nullptr;
    UINT (*popupChoice)(HMENU menu) = nullptr;
    void (*countBeep)() = nullptr;
};
void SetTestHooks(const TestHooks& hooks);
// The nested loops' scripted step; true when one ran.
bool RunIdleStep();
// Records a message box and returns the scripted answer.
int ScriptedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
// The scripted choice for a popup menu: a command or 0.
UINT ScriptedPopupChoice(HMENU menu);
void CountBeep();

// ANSI (Windows-1252) text to and from Qt.
QString FromAnsi(const std::string& s);
std::string ToAnsi(const QString& s);

// Keys.
UINT VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                  quint32 nativeScanCode = 0);
int QtKeyOf(UINT vk);
// What Qt delivers for a virtual key, as a keyboard of ours would make it:
// the key (Shift+"," is Qt's "<") and the text it types.
int ShiftedQtKeyOf(UINT vk, bool shift);
QString KeyTextOf(UINT vk, bool shift);
bool IsKeypadKey(UINT vk);

}  // namespace platform::detail

namespace platform {
// Asks every top-level window (none owned by another) WM_QUERYENDSESSION;
// false as soon as one refuses.
bool QueryEndSession();
}  // namespace platform
