// Dialogs from templates: a window of ours with real Qt controls as its
// children, the program's dialog procedure in front of the default
// handling, and the dialog keys (Enter, Escape) taken before a Qt control
// can act on them.
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {
namespace {

// Turns registered templates into live windows and runs them, modal or modeless. The window and
// its controls are created first, then a DialogState is stored under the window's handle, and the
// window procedure, the key handling and EndDialog look it up there. StartDialog sends
// WM_INITDIALOG and shows the window; DialogBoxParam then loops until the state is marked ended,
// while CreateDialogParam returns at once. WM_DESTROY erases the state, so it has to be looked up
// again after a call that may run the program's procedure. The later functions reach controls by
// id or convert dialog units.
constexpr const char* kDialogClass = "#Dialog";

// Exists from the end of BuildDialog until WM_DESTROY. ended and result are written by EndDialog
// and read by the modal loop; defId is the button Enter presses when no push button has the focus,
// IDOK unless the template has a default button.
struct DialogState {
    DLGPROC proc = nullptr;
    bool modal = false;
    bool ended = false;
    int result = 0;
    int defId = IDOK;
};

std::map<std::uint32_t, DialogState>& Dialogs() {
    static std::map<std::uint32_t, DialogState> dialogs;
    return dialogs;
}

// Null for a window that is not a dialog, for one still being built and for one already destroyed.
// The pointer goes into the map and dies with the entry, so do not keep it across a call that can
// destroy the dialog.
DialogState* StateOf(HWND dlg) {
    auto it = Dialogs().find(dlg.value);
    return it == Dialogs().end() || !IsWindow(dlg) ? nullptr : &it->second;
}

std::string Lower(std::string s) {
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

std::map<std::string, DialogTemplate>& Templates() {
    static std::map<std::string, DialogTemplate> templates;
    return templates;
}

struct Units {
    int x = 1;
    int y = 1;
};

// Average letter width, rounded, and line height of the application font. Over 52 letters,
// alphabet / 26 is twice the average: a width of 338 gives 13, then (13 + 1) / 2 = 7 for a true
// average of 6.5. The floor of 1 keeps the units from collapsing to zero.
Units BaseUnits() {
    const QFontMetrics fm(QApplication::font());
    const int alphabet = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {std::max((alphabet / 26 + 1) / 2, 1), std::max(fm.height(), 1)};
}

// Dialog units to pixels; absurd template values are held to a range that
// cannot overflow anything downstream.
int PixelsX(int v, Units u) {
    const long long p = static_cast<long long>(v) * u.x / 4;
    return static_cast<int>(std::clamp(p, -100000LL, 100000LL));
}

// A vertical unit is an eighth of the base height: with u.y = 16, 14 units become 28 pixels.
int PixelsY(int v, Units u) {
    const long long p = static_cast<long long>(v) * u.y / 8;
    return static_cast<int>(std::clamp(p, -100000LL, 100000LL));
}

// The class and style a template control is made of; false for a kind we
// do not know.
bool ClassFor(const ControlTemplate& c, const char** cls, DWORD* style) {
    // The low bits of a button style name its type, the rest are flags. The kind decides the type
    // and the flags are kept; a type already in the style survives only where it is a variant of
    // the same kind, such as BS_AUTOCHECKBOX for a check box.
    const DWORD s = c.style;
    const DWORD type = s & BS_TYPEMASK;
    const DWORD rest = s & ~BS_TYPEMASK;
    switch (c.kind) {
        case ControlKind::PushButton:
            *cls = "Button";
            *style = rest | (type == BS_DEFPUSHBUTTON ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            return true;
        case ControlKind::DefPushButton:
            *cls = "Button";
            *style = rest | BS_DEFPUSHBUTTON;
            return true;
        case ControlKind::CheckBox:
            *cls = "Button";
            *style = (type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE)
                         ? s
                         : rest | BS_CHECKBOX;
            return true;
        case ControlKind::RadioButton:
            *cls = "Button";
            *style = type == BS_AUTORADIOBUTTON ? s : rest | BS_RADIOBUTTON;
            return true;
        case ControlKind::GroupBox:
            *cls = "Button";
            *style = rest | BS_GROUPBOX;
            return true;
        // Text alignments up to SS_RIGHT pass through; a higher static type falls back to SS_LEFT,
        // so a text label cannot turn into another sort of static control.
        case ControlKind::Static:
            *cls = "Static";
            *style =
                (s & ~SS_TYPEMASK) | ((s & SS_TYPEMASK) <= SS_RIGHT ? s & SS_TYPEMASK : SS_LEFT);
            return true;
        case ControlKind::Icon:
            *cls = "Static";
            *style = (s & ~SS_TYPEMASK) | SS_ICON;
            return true;
        case ControlKind::Edit:
            *cls = "Edit";
            *style = s;
            return true;
        case ControlKind::ListBox:
            *cls = "Listbox";
            *style = s;
            return true;
        case ControlKind::ScrollBar:
            *cls = "Scrollbar";
            *style = s;
            return true;
    }
    return false;
}

// Decides which controls a label's mnemonic may lead to; labels, icons and group boxes are passed
// over.
bool FocusableKind(ControlKind k) {
    return k != ControlKind::Static && k != ControlKind::Icon && k != ControlKind::GroupBox;
}

// Presses button id of the dialog as a click would; a disabled button only
// beeps. Works without a button of that id, as IDOK and IDCANCEL must.
void PressButton(HWND dlg, int id) {
    const HWND button = GetDlgItem(dlg, id);
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(0);
        return;
    }
    // wParam carries the id alone; lParam packs the low word of the button's handle with
    // BN_CLICKED.
    SendFromQt(dlg, WM_COMMAND, static_cast<WORD>(id),
               MAKELPARAM(LOWORD(button.value), BN_CLICKED));
}

// Enter and Escape in a dialog; ctl is the control the key went to. False
// when the control should get the key itself.
bool DialogKey(HWND dlg, HWND ctl, UINT vk, bool ctrl) {
    DialogState* st = StateOf(dlg);
    if (st == nullptr) {
        return false;
    }
    // Tested before Ctrl and before the edit control's own wishes, so Escape cancels from a
    // multi-line edit too.
    if (vk == VK_ESCAPE) {
        PressButton(dlg, IDCANCEL);
        return true;
    }
    const bool multiLine = IsMultiLineEdit(ctl) && TopLevelOf(ctl) == dlg;
    // Ctrl+Enter breaks the line in a multi-line edit, even one without ES_WANTRETURN. Elsewhere
    // it is swallowed and does not press the default button.
    if (ctrl) {
        if (multiLine) {
            InsertLineBreak(ctl);
        }
        return true;
    }
    if (multiLine && (GetWindowStyle(ctl) & ES_WANTRETURN)) {
        return false;
    }
    // A focused push button stands in for the default one.
    const int id = IsPushButton(ctl) && GetParent(ctl) == dlg ? GetDlgCtrlID(ctl) : st->defId;
    // The id is settled before this call because the procedure may destroy the dialog in response,
    // which would leave st dangling.
    PressButton(dlg, id);
    return true;
}

// The dialog whose top-level widget holds widget, or null.
HWND DialogOfWidget(QWidget* widget) {
    QWidget* win = widget->window();
    // A window record alone is not enough: the record's top-level widget must be this very widget,
    // and the window must have dialog state. Other windows therefore keep their Enter and Escape.
    const HWND h = WindowOfWidget(win);
    const WindowRec* w = FindWindowRec(h);
    if (w == nullptr || w->top.data() != win || StateOf(h) == nullptr) {
        return nullptr;
    }
    return h;
}

// Keys go straight to the Qt controls, so the dialog keys are caught for
// the whole application before any control sees them.
class DialogKeys : public QObject {
  protected:
    // Returning true swallows the key press, so the focused control never gets it; false lets Qt
    // deliver it as usual. The cheap tests on event type and key come first because the filter
    // sees the events of the whole application.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) {
            return false;
        }
        auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(o);
        const HWND dlg = DialogOfWidget(widget);
        if (!dlg) {
            return false;
        }
        return DialogKey(dlg, WindowOfWidget(widget), key == Qt::Key_Escape ? VK_ESCAPE : VK_RETURN,
                         (ke->modifiers() & Qt::ControlModifier) != 0);
    }
};

void EnsureKeyFilter() {
    // The filter is a child of the application object and is deleted with it. The QPointer then
    // turns null, so a later application object gets a filter of its own instead of a dangling
    // one.
    static QPointer<DialogKeys> filter;
    if (filter.isNull() && qApp != nullptr) {
        filter = new DialogKeys;
        filter->setParent(qApp);
        qApp->installEventFilter(filter);
    }
}

LRESULT DialogWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const DialogState* st = StateOf(hwnd);
    // Copied out before the call, since the procedure may destroy the dialog and with it the state
    // st points to. While BuildDialog is still creating controls there is no state, so messages go
    // to the default handling.
    const DLGPROC proc = st ? st->proc : nullptr;
    if (msg == WM_INITDIALOG) {
        // The answer goes back untouched, zero included: StartDialog reads zero as "leave the
        // focus alone", so it must not fall through to DefDlgProc, which would answer TRUE.
        return proc ? proc(hwnd, msg, wParam, lParam) : TRUE;
    }
    const BOOL handled = proc ? proc(hwnd, msg, wParam, lParam) : FALSE;
    if (msg == WM_DESTROY) {
        // Erased only after the procedure call above, and st must not be used past this point. For
        // a dialog that failed while being built there is no entry and the erase does nothing.
        Dialogs().erase(hwnd.value);
        return 0;
    }
    return handled ? handled : DefDlgProc(hwnd, msg, wParam, lParam);
}

void EnsureDialogClass() {
    if (GetClassInfo(HINSTANCE(), kDialogClass, nullptr)) {
        return;
    }
    WNDCLASS wc;
    wc.lpfnWndProc = DialogWndProc;
    wc.hbrBackground = SysColorBrush(COLOR_BTNFACE);
    wc.hCursor = LoadCursor(HINSTANCE(), IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
}

// Builds the window and its controls; the procedure is attached only once
// everything stands, so it never sees half a dialog.
HWND BuildDialog(HINSTANCE instance, const char* name, HWND owner, DLGPROC proc, bool modal) {
    if (name == nullptr || (owner && !IsWindow(owner))) {
        return nullptr;
    }
    // Names are lowered here and in RegisterDialogResource, so "About" and "ABOUT" find the same
    // template.
    const auto found = Templates().find(Lower(name));
    if (found == Templates().end()) {
        return nullptr;
    }
    // A copy: the procedure may register templates while this one runs.
    const DialogTemplate t = found->second;
    EnsureDialogClass();
    EnsureKeyFilter();
    const Units u = BaseUnits();
    POINT origin{PixelsX(t.x, u), PixelsY(t.y, u)};
    if (owner) {
        // With an owner the template position counts from the owner's client area; without one it
        // is taken as screen coordinates.
        ClientToScreen(owner, &origin);
    }
    // Stripping WS_VISIBLE keeps the window hidden until StartDialog, so the procedure can fill
    // the controls in WM_INITDIALOG before they are seen.
    const DWORD style = (t.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    // A dialog larger than the screen is of no use to anyone.
    const int width = std::clamp(PixelsX(t.cx, u), 0, GetSystemMetrics(SM_CXSCREEN));
    const int height = std::clamp(PixelsY(t.cy, u), 0, GetSystemMetrics(SM_CYSCREEN));
    const HWND dlg = CreateWindow(kDialogClass, t.caption.c_str(), style, origin.x, origin.y, width,
                                  height, owner, HMENU(), instance, nullptr);
    if (!dlg) {
        return nullptr;
    }
    KeepClientSize(dlg, width, height);
    DialogState state;
    state.modal = modal;
    bool haveDefault = false;
    std::vector<HWND> made;
    for (const ControlTemplate& c : t.controls) {
        const char* cls = nullptr;
        DWORD cstyle = 0;
        HWND h;
        if (ClassFor(c, &cls, &cstyle)) {
            h = CreateWindow(cls, c.text.c_str(), WS_CHILD | WS_VISIBLE | cstyle, PixelsX(c.x, u),
                             PixelsY(c.y, u), PixelsX(c.cx, u), PixelsY(c.cy, u), dlg,
                             HMENU(static_cast<std::uint32_t>(c.id)), instance, nullptr);
        }
        // An unknown kind skips CreateWindow and leaves h null, so it ends here just like a failed
        // creation: one bad control fails the whole dialog. No state has been stored yet, so
        // destroying the window never reaches the program's procedure.
        if (!h) {
            DestroyWindow(dlg);
            return nullptr;
        }
        // The first default push button in template order wins; later ones do not change defId.
        if (!haveDefault && IsDefPushButton(h)) {
            state.defId = c.id;
            haveDefault = true;
        }
        made.push_back(h);
    }
    // A label's "&x" moves the focus to the next control that can take it.
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (t.controls[i].kind != ControlKind::Static ||
            t.controls[i].text.find('&') == std::string::npos) {
            continue;
        }
        for (std::size_t j = i + 1; j < made.size(); ++j) {
            if (FocusableKind(t.controls[j].kind)) {
                SetLabelBuddy(made[i], made[j]);
                break;
            }
        }
    }
    state.proc = proc;
    Dialogs()[dlg.value] = state;
    return dlg;
}

// Prefers the first tab stop. Without one it takes the first edit that is enabled and visible, so
// a template lacking WS_TABSTOP can still start in a text field.
HWND FirstFocus(HWND dlg) {
    const HWND tab = GetNextDlgTabItem(dlg, HWND(), FALSE);
    if (tab) {
        return tab;
    }
    for (HWND h : ChildWindows(dlg)) {
        const WindowRec* w = FindWindowRec(h);
        if (IsEdit(h) && w->enabled && w->visible) {
            return h;
        }
    }
    return nullptr;
}

// WM_INITDIALOG, then show and focus unless the procedure ended the dialog
// already. False when the dialog is gone.
bool StartDialog(HWND dlg, LPARAM initParam) {
    const HWND first = FirstFocus(dlg);
    const LRESULT focusDefault = SendMessage(dlg, WM_INITDIALOG, first.value, initParam);
    // Looked up only now, because the procedure may have destroyed the dialog during
    // WM_INITDIALOG.
    DialogState* st = StateOf(dlg);
    if (st == nullptr) {
        return false;
    }
    // An EndDialog inside WM_INITDIALOG means the window is never shown. True still goes back,
    // since the state exists and DialogBoxParam has to read the result from it.
    if (st->ended) {
        return true;
    }
    ShowWindow(dlg, SW_SHOW);
    if (WindowRec* w = FindWindowRec(dlg); w != nullptr && !w->top.isNull()) {
        if (!TestMode()) {
            w->top->raise();
        }
        w->top->activateWindow();
    }
    // A nonzero answer to WM_INITDIALOG asks for the default focus; zero says the procedure has
    // set its own. The procedure may also have destroyed the control, hence the IsWindow test.
    if (focusDefault && IsWindow(first)) {
        SetFocus(first);
        if (IsEdit(first)) {
            // Start 0 and end -1 select the whole text, so typing replaces it.
            SendMessage(first, EM_SETSEL, 0, MAKELPARAM(0, -1));
        }
    }
    // Showing and focusing can run the procedure again, so the dialog may have gone since the last
    // lookup.
    return StateOf(dlg) != nullptr;
}

}  // namespace

// Returns the window it disabled, or null if there was nothing to do. With nested dialogs on one
// owner, the inner one finds the owner already disabled and gets null, so its end does not enable
// the owner while the outer dialog still runs.
HWND DisableOwner(HWND owner) {
    const HWND top = TopLevelOf(owner);
    if (!top || !IsWindowEnabled(top)) {
        return nullptr;
    }
    EnableWindow(top, FALSE);
    return top;
}

void RestoreOwner(HWND disabled) {
    if (IsWindow(disabled)) {
        EnableWindow(disabled, TRUE);
    }
}

// A dialog that no longer exists counts as ended, so a caller waiting on it does not wait forever.
bool DialogEnded(HWND dlg) {
    const DialogState* st = StateOf(dlg);
    return st == nullptr || st->ended;
}

}  // namespace platform::detail

using namespace platform::detail;

// A second registration under the same name replaces the first. Dialogs being built are
// unaffected, as they work from their own copy.
void RegisterDialogResource(const std::string& name, DialogTemplate dialog) {
    Templates()[Lower(name)] = std::move(dialog);
}

int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

// Returns the value given to EndDialog, or -1 if the dialog could not be built or was destroyed
// without EndDialog.
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                   LPARAM initParam) {
    // Taken before the dialog exists, as StartDialog moves the focus away.
    const HWND focus = GetFocus();
    const HWND dlg = BuildDialog(instance, templateName, owner, proc, true);
    if (!dlg) {
        return -1;
    }
    const HWND disabled = DisableOwner(owner);
    int result = -1;
    if (StartDialog(dlg, initParam)) {
        // The lambda looks the state up by handle each time rather than holding a pointer, so the
        // loop also stops when the dialog is destroyed from within.
        RunModalLoop([dlg] {
            const DialogState* st = StateOf(dlg);
            return st == nullptr || st->ended;
        });
        // Must come before DestroyWindow below, which erases the state along with the result.
        if (const DialogState* st = StateOf(dlg); st != nullptr && st->ended) {
            result = st->result;
        }
    }
    // The owner is enabled before the dialog goes, because a disabled window cannot take over the
    // activation.
    RestoreOwner(disabled);
    if (IsWindow(dlg)) {
        DestroyWindow(dlg);
    }
    if (IsWindow(focus) && IsWindowEnabled(focus)) {
        SetFocus(focus);
    }
    return result;
}

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParam(instance, templateName, owner, proc, 0);
}

// Does not disable the owner or run a loop. Null also covers a dialog the procedure destroyed
// during its own start.
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc,
                       LPARAM initParam) {
    const HWND dlg = BuildDialog(instance, templateName, owner, proc, false);
    if (!dlg || !StartDialog(dlg, initParam)) {
        return nullptr;
    }
    return dlg;
}

// Only marks the dialog. A modal one is destroyed by DialogBoxParam once its loop sees the mark; a
// modeless one is hidden and keeps its window and state until somebody destroys it. A second call
// overwrites the result.
BOOL EndDialog(HWND dlg, int result) {
    DialogState* st = StateOf(dlg);
    if (st == nullptr) {
        return FALSE;
    }
    st->ended = true;
    st->result = result;
    if (!st->modal) {
        ShowWindow(dlg, SW_HIDE);
    }
    return TRUE;
}

LRESULT DefDlgProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_INITDIALOG:
            return TRUE;
        // Nothing is destroyed here. If the dialog has a disabled IDCANCEL button, closing just
        // beeps and the dialog stays.
        case WM_CLOSE:
            // The close box means Cancel; the procedure decides.
            PressButton(dlg, IDCANCEL);
            return 0;
        default:
            return DefWindowProc(dlg, msg, wParam, lParam);
    }
}

// TRUE means the message has been dealt with, dispatch included, so the caller must not dispatch
// it again. Keys that DialogKey declines, such as Enter in an edit with ES_WANTRETURN, go on to
// the control below.
BOOL IsDialogMessage(HWND dlg, MSG* msg) {
    if (msg == nullptr || !msg->hwnd || !IsWindow(dlg) || TopLevelOf(msg->hwnd) != dlg) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) &&
        DialogKey(dlg, msg->hwnd, static_cast<UINT>(msg->wParam), GetKeyState(VK_CONTROL) < 0)) {
        return TRUE;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

// Ids are compared as 16-bit words, so -1 and 65535 name the same control. The first match wins
// when ids repeat.
HWND GetDlgItem(HWND dlg, int id) {
    for (HWND h : ChildWindows(dlg)) {
        if (static_cast<WORD>(GetDlgCtrlID(h)) == static_cast<WORD>(id)) {
            return h;
        }
    }
    return nullptr;
}

BOOL SetDlgItemText(HWND dlg, int id, const char* text) {
    const HWND h = GetDlgItem(dlg, id);
    return h ? SetWindowText(h, text) : FALSE;
}

int GetDlgItemText(HWND dlg, int id, char* buffer, int maxCount) {
    // Emptied first so that the caller has a terminated string even when the control does not
    // exist.
    if (buffer != nullptr && maxCount > 0) {
        buffer[0] = '\0';
    }
    const HWND h = GetDlgItem(dlg, id);
    return h ? GetWindowText(h, buffer, maxCount) : 0;
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    // Large enough for the longest case, "-2147483648", which takes 12 bytes with its terminator.
    char text[16];
    if (isSigned) {
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    } else {
        std::snprintf(text, sizeof text, "%u", value);
    }
    return SetDlgItemText(dlg, id, text);
}

// Blanks and tabs around the number are ignored, but other stray characters fail the whole text: "
// 42 " gives 42, "42x" gives 0. Only translated tells a failure from a real 0.
UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated != nullptr) {
        *translated = FALSE;
    }
    const HWND h = GetDlgItem(dlg, id);
    if (!h) {
        return 0;
    }
    const std::string s = GetWindowTextString(h);
    std::size_t i = s.find_first_not_of(" \t");
    const std::size_t end = s.find_last_not_of(" \t");
    if (i == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (isSigned && (s[i] == '-' || s[i] == '+')) {
        negative = s[i] == '-';
        ++i;
    }
    // A sign with no digits after it is not a number.
    if (i > end) {
        return 0;
    }
    // The limit is checked after each digit, so v stays far within long long however long the text
    // is. Signed "-2147483648" passes while "2147483648" fails.
    const long long max = isSigned ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
    long long v = 0;
    for (; i <= end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
            return 0;
        }
        v = v * 10 + (s[i] - '0');
        if (v > max) {
            return 0;
        }
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    // A negative value comes back as its 32-bit pattern, -1 as 4294967295; the caller casts it to
    // int.
    return static_cast<UINT>(negative ? -v : v);
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    const HWND h = GetDlgItem(dlg, id);
    if (!h) {
        return FALSE;
    }
    SendMessage(h, BM_SETCHECK, check, 0);
    return TRUE;
}

// Sets the button whose id is check and clears the others from first to last. If check lies
// outside that range, the whole group ends up cleared.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
    if (!IsWindow(dlg) || first > last) {
        return FALSE;
    }
    for (HWND h : ChildWindows(dlg)) {
        const int id = GetDlgCtrlID(h);
        if (id >= first && id <= last) {
            SendMessage(h, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

// A missing control gives 0, the same answer as an unchecked button.
UINT IsDlgButtonChecked(HWND dlg, int id) {
    const HWND h = GetDlgItem(dlg, id);
    return h ? static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

LRESULT SendDlgItemMessage(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND h = GetDlgItem(dlg, id);
    return h ? SendMessage(h, msg, wParam, lParam) : 0;
}

HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous) {
    const std::vector<HWND> kids = ChildWindows(dlg);
    // The control's own visibility: a dialog not shown yet has tab stops.
    const auto stop = [](HWND h) {
        const WindowRec* w = FindWindowRec(h);
        return w != nullptr && (w->style & WS_TABSTOP) && w->enabled && w->visible;
    };
    const int n = static_cast<int>(kids.size());
    const auto at = std::find(kids.begin(), kids.end(), ctl);
    // A null or unknown ctl starts just outside the list, so that the first step lands on the
    // first child going forward or the last going back.
    const int from = at == kids.end() ? (previous ? n : -1) : static_cast<int>(at - kids.begin());
    const int step = previous ? -1 : 1;
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second % keeps the index positive: with 4 children, going back from
        // 0 gives -1, then 3. At k = n the search is back at ctl, so a lone tab stop returns
        // itself. With no children the loop does not run and nothing is divided by zero.
        const int i = ((from + step * k) % n + n) % n;
        if (stop(kids[static_cast<std::size_t>(i)])) {
            return kids[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

// Width in the low word, height in the high word.
LONG GetDialogBaseUnits() {
    const Units u = BaseUnits();
    return MAKELONG(static_cast<WORD>(u.x), static_cast<WORD>(u.y));
}

BOOL MapDialogRect(HWND dlg, RECT* rect) {
    if (rect == nullptr || !IsWindow(dlg)) {
        return FALSE;
    }
    // The units come from the application font, the same ones BuildDialog uses; dlg is only
    // checked for being a window.
    const Units u = BaseUnits();
    *rect = {PixelsX(rect->left, u), PixelsY(rect->top, u), PixelsX(rect->right, u),
             PixelsY(rect->bottom, u)};
    return TRUE;
}
