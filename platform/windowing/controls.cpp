// The built-in controls ("Button", "Edit", "Static", "Listbox"): real Qt
// controls whose window procedures answer the control messages and whose
// signals become WM_COMMAND notifications to the parent, sent at once as
// the platform does.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {
namespace {

// Stands for "no limit" in the edits and also caps message parameters before they are narrowed to
// int.
constexpr int kNoLimit = std::numeric_limits<int>::max();

bool EqualNoCase(const std::string& a, const char* b) {
    return QString::compare(QString::fromLatin1(a.c_str()), QLatin1String(b),
                            Qt::CaseInsensitive) == 0;
}

// The record must also be marked native; a matching class name alone is not enough.
bool IsClass(HWND hwnd, const char* name) {
    const WindowRec* w = FindWindowRec(hwnd);
    return w != nullptr && w->native && EqualNoCase(w->className, name);
}

// These style bits mean something else in other classes, so callers pair this with a test for
// "Button".
DWORD ButtonType(HWND hwnd) {
    return GetWindowStyle(hwnd) & BS_TYPEMASK;
}

bool IsRadio(HWND hwnd) {
    const DWORD t = ButtonType(hwnd);
    return IsClass(hwnd, "Button") && (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON);
}

// Null when the handle has no record or the record no widget. Casts pass null on, so callers need
// one test for both a missing widget and one of the wrong type.
QWidget* WidgetOf(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    return w ? w->widget.data() : nullptr;
}

void Prepare(QWidget* widget, DWORD style, bool focusable) {
    if (focusable) {
        // Tab visits only the controls marked as tab stops; a click still
        // focuses the others.
        widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    } else {
        widget->setFocusPolicy(Qt::NoFocus);
    }
    if (!(style & WS_VISIBLE)) {
        // Children of a window not shown yet would appear with it.
        widget->hide();
    }
}

// Run by each control procedure on WM_CREATE, so the disabled state goes through EnableWindow
// instead of being set on the widget directly.
void DisableIfAsked(HWND hwnd) {
    if (GetWindowStyle(hwnd) & WS_DISABLED) {
        EnableWindow(hwnd, FALSE);
    }
}

// "&x" underlines x where a label has a control to focus; elsewhere the
// prefix character is only dropped ("&&" stays one "&").
QString WithoutPrefix(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The character after '&' is copied untested, which turns "&&" into "&" and "Save &As"
        // into "Save As". A lone '&' at the very end has no successor and stays.
        if (s[i] == u'&' && i + 1 < s.size()) {
            ++i;
        }
        out.append(s[i]);
    }
    return out;
}

// ANSI text with CR LF line breaks to Qt's and back.
QString FromClassic(const std::string& s) {
    QString q = FromAnsi(s);
    // The pair has to go first; replacing single CRs before it would turn each CR LF into two
    // breaks.
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(u'\r', u'\n');
    return q;
}

std::string ToClassic(QString q) {
    // Both Unicode separators become '\n' before the last replacement, so every kind of break
    // leaves as one CR LF.
    q.replace(QChar::LineSeparator, u'\n');
    q.replace(QChar::ParagraphSeparator, u'\n');
    q.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToAnsi(q);
}

// The length as the program counts it: each '\n' is two characters, so "a\nb" is 4.
int ClassicLength(const QString& q) {
    return static_cast<int>(q.size() + q.count(u'\n'));
}

// Positions in the text as the program sees it (CR LF) and in Qt's.
int ClassicToQt(const QString& q, int pos) {
    // Counts program characters until the next one would pass pos. For "a\nb", 3 gives Qt position
    // 2, while 2 falls between CR and LF and gives 1, just before the break. A pos beyond the text
    // gives its end.
    int c = 0;
    for (qsizetype i = 0; i < q.size(); ++i) {
        const int step = q[i] == u'\n' ? 2 : 1;
        if (c + step > pos) {
            return static_cast<int>(i);
        }
        c += step;
    }
    return static_cast<int>(q.size());
}

int QtToClassic(const QString& q, int pos) {
    // Clamped first, so a position outside the text counts as its nearest end. In "a\nb", Qt
    // position 2 becomes 3.
    pos = std::clamp(pos, 0, static_cast<int>(q.size()));
    return pos + static_cast<int>(q.left(pos).count(u'\n'));
}

LRESULT CopyOut(const std::string& text, WPARAM wParam, LPARAM lParam) {
    char* out = reinterpret_cast<char*>(lParam);
    // Capped before the cast, as a huge buffer size could otherwise turn negative.
    const int max = static_cast<int>(std::min<WPARAM>(wParam, kNoLimit));
    if (out == nullptr || max <= 0) {
        return 0;
    }
    // The size in wParam includes the NUL, the returned count does not: "hello" with a size of 4
    // gives "hel" and 3.
    const int n = std::min(static_cast<int>(text.size()), max - 1);
    std::memcpy(out, text.data(), static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
}

// ---- Buttons ----

class CheckButton : public QCheckBox {
  public:
    CheckButton(bool automatic, QWidget* parent) : QCheckBox(parent), automatic_(automatic) {}

  protected:
    // A box that is not automatic keeps its state on a click, yet Qt still emits clicked. The
    // parent gets BN_CLICKED and can set the state itself with BM_SETCHECK.
    void nextCheckState() override {
        if (automatic_) {
            QCheckBox::nextCheckState();
        }
    }

  private:
    bool automatic_;
};

// The radio buttons of hwnd's group other than hwnd.
std::vector<HWND> GroupMates(HWND hwnd) {
    std::vector<HWND> out;
    const std::vector<HWND> kids = ChildWindows(GetParent(hwnd));
    const auto it = std::find(kids.begin(), kids.end(), hwnd);
    // ChildWindows leaves out windows being destroyed, so hwnd may be absent; it then has no
    // mates.
    if (it == kids.end()) {
        return out;
    }
    auto first = it;
    // A group runs from a control with WS_GROUP up to the next one that has it. With children A
    // (WS_GROUP), B, C, D (WS_GROUP), the group of C is A to C. If no control before hwnd has the
    // style, the group starts at the first child.
    while (first != kids.begin() && !(GetWindowStyle(*first) & WS_GROUP)) {
        --first;
    }
    auto last = it + 1;
    while (last != kids.end() && !(GetWindowStyle(*last) & WS_GROUP)) {
        ++last;
    }
    for (auto k = first; k != last; ++k) {
        // Other kinds of control may sit inside the group; they are passed over without ending it.
        if (*k != hwnd && IsRadio(*k)) {
            out.push_back(*k);
        }
    }
    return out;
}

// Qt's own exclusivity would span every radio button of the dialog; ours
// follows the WS_GROUP groups.
class RadioButton : public QRadioButton {
  public:
    RadioButton(HWND hwnd, bool automatic, QWidget* parent)
        : QRadioButton(parent), hwnd_(hwnd), automatic_(automatic) {
        setAutoExclusive(false);
    }

  protected:
    void nextCheckState() override {
        if (!automatic_) {
            return;
        }
        // Comes before the notification, because Qt emits clicked only after this function
        // returns: a program that queries the group on BN_CLICKED sees the final state.
        setChecked(true);
        for (HWND mate : GroupMates(hwnd_)) {
            if (auto* b = qobject_cast<QAbstractButton*>(WidgetOf(mate))) {
                // Unchecking a mate emits no clicked signal, so only the button the user pressed
                // notifies the parent. Qt would refuse this call if the mate were the checked
                // button of an exclusive group.
                b->setChecked(false);
            }
        }
    }

  private:
    HWND hwnd_;
    bool automatic_;
};

// The record of hwnd must exist with its text filled in, since it is read without a null test.
QWidget* MakeButton(HWND hwnd, DWORD style, QWidget* parent) {
    const QString text = FromAnsi(FindWindowRec(hwnd)->text);
    const DWORD type = style & BS_TYPEMASK;
    QAbstractButton* button = nullptr;
    switch (type) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* b = new CheckButton(type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE, parent);
            b->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
            button = b;
            break;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            button = new RadioButton(hwnd, type == BS_AUTORADIOBUTTON, parent);
            break;
        case BS_GROUPBOX: {
            auto* g = new QGroupBox(text, parent);
            // Only a frame: clicks reach the controls drawn inside it.
            g->setAttribute(Qt::WA_TransparentForMouseEvents);
            // Returns early because a group box is no QAbstractButton: it has no clicked signal to
            // connect and takes no focus.
            Prepare(g, style, false);
            return g;
        }
        // Any type not listed above becomes a push button.
        default: {
            auto* b = new QPushButton(parent);
            // Qt makes push buttons in a QDialog auto-default, which lets the focused one take
            // over the Enter key. Here only the style decides which button is the default.
            b->setAutoDefault(false);
            b->setDefault(type == BS_DEFPUSHBUTTON);
            button = b;
            break;
        }
    }
    button->setText(text);
    // Bound to clicked and not to toggled, so a state set through BM_SETCHECK is not reported. The
    // handle is captured by value and looked up again by NotifyParent, which does nothing once the
    // record is gone.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [hwnd] { NotifyParent(hwnd, BN_CLICKED); });
    Prepare(button, style, true);
    return button;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = WidgetOf(hwnd);
    switch (msg) {
        case WM_CREATE:
            DisableIfAsked(hwnd);
            return 0;
        case WM_SETTEXT: {
            // The default procedure takes the text first; it is then read back, so the widget
            // shows what the window now reports as its text.
            DefWindowProc(hwnd, msg, wParam, lParam);
            const QString text = FromAnsi(GetWindowTextString(hwnd));
            if (auto* b = qobject_cast<QAbstractButton*>(widget)) {
                b->setText(text);
            } else if (auto* g = qobject_cast<QGroupBox*>(widget)) {
                g->setTitle(text);
            }
            return TRUE;
        }
        case BM_GETCHECK:
            // Push buttons and group boxes match neither cast and report 0.
            if (auto* c = qobject_cast<QCheckBox*>(widget)) {
                switch (c->checkState()) {
                    case Qt::Checked:
                        return BST_CHECKED;
                    case Qt::PartiallyChecked:
                        return BST_INDETERMINATE;
                    default:
                        return BST_UNCHECKED;
                }
            }
            if (auto* r = qobject_cast<QRadioButton*>(widget)) {
                return r->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            }
            return 0;
        case BM_SETCHECK:
            if (auto* c = qobject_cast<QCheckBox*>(widget)) {
                if (wParam == BST_INDETERMINATE && c->isTristate()) {
                    c->setCheckState(Qt::PartiallyChecked);
                } else {
                    // Any value but BST_UNCHECKED checks the box, including BST_INDETERMINATE on a
                    // box with only two states.
                    c->setCheckState(wParam != BST_UNCHECKED ? Qt::Checked : Qt::Unchecked);
                }
            } else if (auto* r = qobject_cast<QRadioButton*>(widget)) {
                // Changes this button alone. The mates are cleared only by a click, in
                // nextCheckState, so a program that checks one this way must uncheck the others
                // itself.
                r->setChecked(wParam != BST_UNCHECKED);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- Statics ----

// Where a static keeps text set in Qt's characters.
constexpr char kUnicodeText[] = "quillmarUnicodeText";

QString StaticText(HWND hwnd, const QLabel* label) {
    // The test is for a valid property, not for a non-empty one: a label set to empty Unicode text
    // stays empty and does not fall back to the ANSI text.
    const QVariant unicode = label->property(kUnicodeText);
    return unicode.isValid() ? unicode.toString() : FromAnsi(GetWindowTextString(hwnd));
}

void ShowStaticText(HWND hwnd) {
    auto* label = qobject_cast<QLabel*>(WidgetOf(hwnd));
    const DWORD style = GetWindowStyle(hwnd);
    // An icon control is left alone because setText would replace its pixmap.
    if (label == nullptr || (style & SS_TYPEMASK) == SS_ICON) {
        return;
    }
    const QString text = StaticText(hwnd, label);
    // With a buddy, Qt itself turns '&' into a mnemonic, and with SS_NOPREFIX the character is
    // meant literally; both need the text as it is.
    if ((style & SS_NOPREFIX) || label->buddy() != nullptr) {
        label->setText(text);
    } else {
        label->setText(WithoutPrefix(text));
    }
}

// Builds the label without text; StaticProc fills it in on WM_CREATE through ShowStaticText.
QWidget* MakeStatic(HWND hwnd, DWORD style, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Keeps Qt from guessing that text with tags in it is rich text.
    label->setTextFormat(Qt::PlainText);
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_ICON) {
        // An icon control's text names its icon resource.
        const std::string& name = FindWindowRec(hwnd)->text;
        const HICON named = LoadIcon(HINSTANCE(), name.c_str());
        // The null test matters: if neither name could be loaded, two null handles would compare
        // equal. Other icon names get the application's window icon, or a standard one when that
        // is not set.
        QIcon icon = named && named == LoadIcon(HINSTANCE(), "AppIcon")
                         ? QIcon(QStringLiteral(":/icons/appicon.png"))
                         : QApplication::windowIcon();
        if (icon.isNull()) {
            icon = label->style()->standardIcon(QStyle::SP_ComputerIcon);
        }
        const int size = label->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
        label->setPixmap(icon.pixmap(size, size));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        label->setWordWrap(true);
        const Qt::Alignment h = type == SS_CENTER  ? Qt::AlignHCenter
                                : type == SS_RIGHT ? Qt::AlignRight
                                                   : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignTop);
    }
    if (style & WS_BORDER) {
        label->setFrameShape(QFrame::Box);
    }
    Prepare(label, style, false);
    return label;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_CREATE:
            ShowStaticText(hwnd);
            DisableIfAsked(hwnd);
            return 0;
        case WM_SETTEXT:
            if (QWidget* label = WidgetOf(hwnd)) {
                // Has to precede ShowStaticText, which would otherwise go on showing the older
                // Unicode text instead of the new one.
                label->setProperty(kUnicodeText, QVariant());
            }
            DefWindowProc(hwnd, msg, wParam, lParam);
            ShowStaticText(hwnd);
            return TRUE;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- Edits ----

class LineEdit;

// Holds what the user types or pastes to the limit; text the program sets
// passes as it is.
class LimitValidator : public QValidator {
  public:
    LimitValidator(const LineEdit* edit, QObject* parent) : QValidator(parent), edit_(edit) {}
    State validate(QString& input, int& pos) const override;

  private:
    // Not owned. The edit is also the validator's QObject parent, so the validator is deleted
    // along with it.
    const LineEdit* edit_;
};

class LineEdit : public QLineEdit {
  public:
    LineEdit(HWND hwnd, DWORD style, QWidget* parent) : QLineEdit(parent) {
        // Qt's own cap would cut the program's text.
        setMaxLength(kNoLimit);
        setFrame((style & WS_BORDER) != 0);
        setEchoMode((style & ES_PASSWORD) ? Password : Normal);
        setReadOnly((style & ES_READONLY) != 0);
        const DWORD align = style & 0x3;
        setAlignment(align == ES_CENTER  ? Qt::AlignHCenter
                     : align == ES_RIGHT ? Qt::AlignRight
                                         : Qt::AlignLeft);
        // Set before the signal is connected, so the initial text causes no EN_CHANGE.
        SetText(FromAnsi(FindWindowRec(hwnd)->text));
        setValidator(new LimitValidator(this, this));
        last_ = text();
        length_ = static_cast<int>(last_.size());
        connect(this, &QLineEdit::textChanged, this, [this, hwnd](const QString& t) {
            // A keystroke the limit took back is reported as a change of
            // nothing; the program hears only of real ones.
            if (t == last_) {
                return;
            }
            // Both fields are updated before the parent is told, because the message is sent at
            // once and its handler may change the text again and come back here.
            last_ = t;
            length_ = static_cast<int>(t.size());
            NotifyParent(hwnd, EN_CHANGE);
        });
    }

    // Raises program_ so that the validator lets the text through at any length. The change is
    // still reported with EN_CHANGE when the text differs.
    void SetText(const QString& t) {
        program_ = true;
        setText(t);
        program_ = false;
    }
    // Replaces the selection, or inserts at the caret, without applying the limit.
    void Replace(const QString& t) {
        program_ = true;
        insert(t);
        program_ = false;
    }

    int limit = kNoLimit;
    bool program_ = false;
    // Length of the last accepted text, which lets the validator tell growth from shrinking.
    int length_ = 0;

  private:
    QString last_;
};

QValidator::State LimitValidator::validate(QString& input, int& pos) const {
    if (edit_->program_) {
        return Acceptable;
    }
    // Text longer than the limit that the program set may shrink but not grow.
    const int allowed = std::max(edit_->limit, edit_->length_);
    if (input.size() <= allowed) {
        return Acceptable;
    }
    const int excess = static_cast<int>(input.size()) - allowed;
    // New text ends at the cursor, so the excess is looked for just before it. When fewer
    // characters than that precede the cursor, the whole change is refused.
    if (pos < excess) {
        return Invalid;
    }
    // Cuts the end of what was inserted and leaves the text after the cursor. With a limit of 5,
    // pasting "wxyz" after "abc" gives a length of 7 and a cursor at 7; two characters go and
    // "abcwx" remains.
    input.remove(pos - excess, excess);
    pos -= excess;
    MessageBeep(0);
    return Acceptable;
}

class TextEdit : public QPlainTextEdit {
  public:
    TextEdit(HWND hwnd, DWORD style, QWidget* parent) : QPlainTextEdit(parent) {
        // Tab moves on to the next control instead of typing a tab character.
        setTabChangesFocus(true);
        setLineWrapMode((style & ES_AUTOHSCROLL) ? NoWrap : WidgetWidth);
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded
                                                          : Qt::ScrollBarAlwaysOff);
        setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        setReadOnly((style & ES_READONLY) != 0);
        setPlainText(FromClassic(FindWindowRec(hwnd)->text));
        // Read back from the widget, so later comparisons are against Qt's own form of the text,
        // and done before connecting, so the initial text is not reported.
        last_ = toPlainText();
        connect(this, &QPlainTextEdit::textChanged, this, [this, hwnd] {
            // Qt also reports changes of layout and format; the program
            // hears of changes of the text only.
            QString now = toPlainText();
            if (now == last_) {
                return;
            }
            // Stored before the notification, as its handler may set new text and re-enter this
            // slot.
            last_ = std::move(now);
            NotifyParent(hwnd, EN_CHANGE);
        });
    }

    // Inserts at the caret what fits under the limit; beeps when cut.
    void InsertChecked(QString s) {
        if (isReadOnly()) {
            return;
        }
        // Qt separates selected paragraphs with its own character; ClassicLength counts only '\n',
        // so without this each selected break would count as one.
        const QString selected =
            textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        const int current = ClassicLength(toPlainText());
        const int after = current - ClassicLength(selected);
        // The room is what remains once the selection is replaced. With limit 10, 8 characters and
        // 3 selected, 5 stay and 5 may come in. If the text is already 12 long, 9 stay and only 3
        // may come in, so it never grows further.
        const int room = std::max(limit, current) - after;
        int take = 0;
        for (int used = 0; take < s.size(); ++take) {
            // A break uses two places, so it is taken whole or not at all.
            used += s[take] == u'\n' ? 2 : 1;
            if (used > room) {
                break;
            }
        }
        if (take < s.size()) {
            MessageBeep(0);
            s.truncate(take);
            // When nothing fits, returning here leaves the selection in place instead of replacing
            // it with nothing.
            if (s.isEmpty()) {
                return;
            }
        }
        insertPlainText(s);
    }

    // Text from the program passes neither the limit nor the read-only test.
    void SetText(const std::string& ansi) { setPlainText(FromClassic(ansi)); }

    // Counted as the program counts, with each line break as two characters.
    int limit = kNoLimit;

  protected:
    // Typed text and line breaks are diverted to InsertChecked, since Qt's own handling knows no
    // limit. Keys that add no printable text, such as arrows and Backspace, go on to Qt.
    void keyPressEvent(QKeyEvent* e) override {
        if (isReadOnly()) {
            QPlainTextEdit::keyPressEvent(e);
            return;
        }
        // Tested ahead of the printable check, as the text of these keys is a control character
        // and would fail it.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // One kind of line break whatever the modifiers.
            InsertChecked(QStringLiteral("\n"));
            e->accept();
            return;
        }
        const QString t = e->text();
        const bool printable =
            !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isPrint(); });
        // Ctrl with a letter is a command (Ctrl+A selects everything), as
        // Qt's own edits take it, even where the key still carries its text.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        // Compared for equality, so Ctrl together with Alt, as AltGr may report itself, is not a
        // command and its character is typed.
        const bool command =
            mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
        if (printable && !command) {
            InsertChecked(t);
            e->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    // Qt brings both pasted and dropped text here, so one override puts both under the limit.
    // Breaks are reduced to '\n' first, the only one InsertChecked counts as two. Content without
    // text is ignored.
    void insertFromMimeData(const QMimeData* source) override {
        if (source != nullptr && source->hasText()) {
            QString t = source->text();
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            t.replace(u'\r', u'\n');
            InsertChecked(t);
        }
    }

  private:
    QString last_;
};

QWidget* MakeEdit(HWND hwnd, DWORD style, QWidget* parent) {
    QWidget* w = nullptr;
    // The kind is fixed at creation; the functions below recognise it by the widget's type and do
    // not look at ES_MULTILINE again.
    if (style & ES_MULTILINE) {
        w = new TextEdit(hwnd, style, parent);
    } else {
        w = new LineEdit(hwnd, style, parent);
    }
    Prepare(w, style, true);
    return w;
}

// Positions count as the program sees the text, with CR LF as two; equal values mean a bare caret.
struct Selection {
    int start = 0;
    int end = 0;
};

Selection GetSelection(QWidget* widget) {
    // The edit classes carry no Q_OBJECT macro, so qobject_cast cannot tell them apart and
    // dynamic_cast is used throughout.
    if (auto* le = dynamic_cast<LineEdit*>(widget)) {
        if (!le->hasSelectedText()) {
            return {le->cursorPosition(), le->cursorPosition()};
        }
        return {le->selectionStart(), le->selectionStart() + le->selectionLength()};
    }
    if (auto* te = dynamic_cast<TextEdit*>(widget)) {
        const QString text = te->toPlainText();
        const QTextCursor c = te->textCursor();
        return {QtToClassic(text, c.selectionStart()), QtToClassic(text, c.selectionEnd())};
    }
    return {};
}

void SetSelection(QWidget* widget, int start, int end) {
    // The positions arrive as unsigned 16-bit halves, so -1 appears as 0xFFFF: as start it removes
    // the selection, as end it means the end of the text.
    const bool none = start == 0xFFFF;
    if (auto* le = dynamic_cast<LineEdit*>(widget)) {
        const int n = static_cast<int>(le->text().size());
        if (none) {
            le->deselect();
            return;
        }
        start = std::min(start, n);
        end = end == 0xFFFF ? n : std::min(end, n);
        // Qt takes a start and a length. In a text of 5, start 2 with end 0xFFFF becomes (2, 3);
        // an end before the start gives a negative length, which Qt selects backwards.
        le->setSelection(start, end - start);
    } else if (auto* te = dynamic_cast<TextEdit*>(widget)) {
        const QString text = te->toPlainText();
        QTextCursor c = te->textCursor();
        if (none) {
            c.clearSelection();
        } else {
            // The first call moves anchor and caret together, the second only the caret, which
            // leaves the range between them selected.
            c.setPosition(ClassicToQt(text, start));
            c.setPosition(end == 0xFFFF ? static_cast<int>(text.size()) : ClassicToQt(text, end),
                          QTextCursor::KeepAnchor);
        }
        // textCursor returned a copy, so nothing changes in the widget until it is set back.
        te->setTextCursor(c);
    }
}

// Serves both WM_GETTEXT and WM_GETTEXTLENGTH, so length and text agree, CR LF breaks included.
// Characters outside the code page become '?'.
std::string EditText(QWidget* widget) {
    if (auto* le = dynamic_cast<LineEdit*>(widget)) {
        return ToAnsi(le->text());
    }
    if (auto* te = dynamic_cast<TextEdit*>(widget)) {
        return ToClassic(te->toPlainText());
    }
    return {};
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    QWidget* widget = WidgetOf(hwnd);
    auto* le = dynamic_cast<LineEdit*>(widget);
    auto* te = dynamic_cast<TextEdit*>(widget);
    // Past this test exactly one of le and te is set, which is why the else branches below use te
    // without checking it.
    if (le == nullptr && te == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    const bool readOnly = le ? le->isReadOnly() : te->isReadOnly();
    switch (msg) {
        case WM_CREATE:
            DisableIfAsked(hwnd);
            return 0;
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            // A null pointer clears the text. It goes to the widget alone, which is also where
            // WM_GETTEXT reads it back.
            const std::string s = text ? text : "";
            if (le) {
                le->SetText(FromAnsi(s));
            } else {
                te->SetText(s);
            }
            return TRUE;
        }
        case WM_GETTEXT:
            return CopyOut(EditText(widget), wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(EditText(widget).size());
        case WM_SETFOCUS:
            NotifyParent(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyParent(hwnd, EN_KILLFOCUS);
            return 0;
        case EM_LIMITTEXT: {
            // Zero lifts the limit. Text already longer than a new limit is not cut; it only
            // cannot grow.
            const int limit =
                wParam == 0 ? kNoLimit : static_cast<int>(std::min<WPARAM>(wParam, kNoLimit));
            if (le) {
                le->limit = limit;
            } else {
                te->limit = limit;
            }
            return 0;
        }
        case EM_GETSEL: {
            const Selection s = GetSelection(widget);
            // The start goes in the low word and the end in the high word: a selection from 2 to 5
            // gives 0x00050002.
            return static_cast<LRESULT>(
                static_cast<DWORD>(MAKELONG(static_cast<WORD>(s.start), static_cast<WORD>(s.end))));
        }
        case EM_SETSEL:
            // Both positions come packed in lParam; wParam is not used.
            SetSelection(widget, LOWORD(static_cast<std::uintptr_t>(lParam)),
                         HIWORD(static_cast<std::uintptr_t>(lParam)));
            return TRUE;
        case EM_REPLACESEL: {
            const char* text = reinterpret_cast<const char*>(lParam);
            const std::string s = text ? text : "";
            // Limit and read-only state bind the user, not the program, so neither branch asks
            // about them.
            if (le) {
                le->Replace(FromAnsi(s));
            } else {
                te->insertPlainText(FromClassic(s));
            }
            return 0;
        }
        case EM_GETLINECOUNT:
            // Counts paragraphs, that is line breaks plus one; a long line wrapped on screen still
            // counts once.
            return te ? te->document()->blockCount() : 1;
        case WM_CUT:
        case WM_COPY:
            // A read-only edit copies what it would cut.
            if (msg == WM_CUT && !readOnly) {
                if (le) {
                    le->cut();
                } else {
                    te->cut();
                }
            } else if (le) {
                le->copy();
            } else {
                te->copy();
            }
            return 0;
        case WM_PASTE:
            if (readOnly) {
                return 0;
            }
            // The user's limit still holds here: a line edit pastes through its validator, a text
            // edit through insertFromMimeData.
            if (le) {
                le->paste();
            } else {
                te->paste();
            }
            return 0;
        case WM_CLEAR:
            if (readOnly) {
                return 0;
            }
            // Without a selection, del would erase the character after the caret, so the test is
            // needed. removeSelectedText simply does nothing in that case.
            if (le && le->hasSelectedText()) {
                le->del();
            } else if (te) {
                QTextCursor c = te->textCursor();
                c.removeSelectedText();
                te->setTextCursor(c);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

// ---- List boxes ----

class ListBox : public QListWidget {
  public:
    ListBox(HWND hwnd, DWORD style, QWidget* parent) : QListWidget(parent), style_(style) {
        setSelectionMode(SingleSelection);
        setUniformItemSizes(true);
        setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
        setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                        : Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(this, &QListWidget::itemSelectionChanged, this, [this, hwnd] {
            // Sent only when the user caused the change and the list was created with LBS_NOTIFY;
            // a Quiet guard on the stack silences it.
            if (quiet_ == 0 && (style_ & LBS_NOTIFY)) {
                NotifyParent(hwnd, LBN_SELCHANGE);
            }
        });
        connect(this, &QListWidget::itemDoubleClicked, this, [this, hwnd] {
            if (style_ & LBS_NOTIFY) {
                NotifyParent(hwnd, LBN_DBLCLK);
            }
        });
    }

    // Changes the program makes are not reported back to it.
    struct Quiet {
        // A depth count and not a flag, so guards may nest and reports resume only when the
        // outermost one ends.
        explicit Quiet(ListBox* l) : list(l) { ++list->quiet_; }
        ~Quiet() { --list->quiet_; }
        // A copy would lower the count twice for one raise.
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        ListBox* list;
    };

    int Add(const QString& text) {
        Quiet q(this);
        int at = count();
        if (style_ & LBS_SORT) {
            // After the equal ones, so items of the same name keep their order.
            int lo = 0;
            // Binary search: items before lo sort at or before text, items from at on sort after
            // it. Adding "B" to "a", "B", "b", "c" moves lo to 3 and then at to 3, just before
            // "c". The existing items must already be in order for this to hold.
            while (lo < at) {
                const int mid = lo + (at - lo) / 2;
                if (QString::compare(item(mid)->text(), text, Qt::CaseInsensitive) <= 0) {
                    lo = mid + 1;
                } else {
                    at = mid;
                }
            }
        }
        insertItem(at, text);
        return at;
    }

    int Insert(int at, const QString& text) {
        // Valid places are 0 to count(), plus -1 for the end. LBS_SORT is not consulted, so an
        // insertion here can break the order Add relies on.
        if (at < -1 || at > count()) {
            return static_cast<int>(LB_ERR);
        }
        Quiet q(this);
        if (at == -1) {
            at = count();
        }
        insertItem(at, text);
        return at;
    }

    int Selected() const {
        // Asks for the selection and not the current row, since Qt can keep a current row after
        // the selection is cleared.
        const auto sel = selectedItems();
        return sel.isEmpty() ? static_cast<int>(LB_ERR) : row(sel.front());
    }

    // The style at creation; later changes of the window's style are not seen here.
    DWORD style_;
    int quiet_ = 0;
};

ListBox* ListOf(HWND hwnd) {
    return dynamic_cast<ListBox*>(WidgetOf(hwnd));
}

int IndexOf(WPARAM wParam) {
    // Goes through a signed type of pointer size, so that a -1 passed as WPARAM comes back as -1.
    return static_cast<int>(static_cast<std::intptr_t>(wParam));
}

QWidget* MakeList(HWND hwnd, DWORD style, QWidget* parent) {
    auto* l = new ListBox(hwnd, style, parent);
    Prepare(l, style, true);
    return l;
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ListBox* l = ListOf(hwnd);
    if (l == nullptr) {
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    const int index = IndexOf(wParam);
    // Worked out for every message, but meaningful only where wParam is an index; likewise text is
    // read only where lParam holds a string.
    const bool valid = index >= 0 && index < l->count();
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (msg) {
        case WM_CREATE:
            DisableIfAsked(hwnd);
            return 0;
        case LB_ADDSTRING:
            return l->Add(FromAnsi(text ? text : ""));
        case LB_INSERTSTRING:
            return l->Insert(index, FromAnsi(text ? text : ""));
        case LB_DELETESTRING: {
            if (!valid) {
                return LB_ERR;
            }
            ListBox::Quiet q(l);
            // takeItem hands the item over to the caller, so it must be deleted here.
            delete l->takeItem(index);
            return l->count();
        }
        case LB_RESETCONTENT: {
            ListBox::Quiet q(l);
            l->clear();
            return 0;
        }
        case LB_GETCOUNT:
            return l->count();
        case LB_SETCURSEL: {
            ListBox::Quiet q(l);
            // An index out of range, including -1, clears the selection. LB_ERR is returned even
            // when clearing was what the program wanted.
            if (!valid) {
                l->clearSelection();
                return LB_ERR;
            }
            l->setCurrentRow(index);
            l->scrollToItem(l->item(index));
            return index;
        }
        case LB_GETCURSEL:
            return l->Selected();
        case LB_GETTEXTLEN:
            return valid ? static_cast<LRESULT>(ToAnsi(l->item(index)->text()).size()) : LB_ERR;
        case LB_GETTEXT: {
            char* out = reinterpret_cast<char*>(lParam);
            if (!valid || out == nullptr) {
                return LB_ERR;
            }
            const std::string s = ToAnsi(l->item(index)->text());
            // The message carries no buffer size: the caller has to provide the LB_GETTEXTLEN
            // result plus one byte for the NUL.
            std::memcpy(out, s.c_str(), s.size() + 1);
            return static_cast<LRESULT>(s.size());
        }
        case LB_DIR:
            return ListDirectory(hwnd, static_cast<UINT>(wParam), FromAnsi(text ? text : "*.*"));
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Lists the live child windows in the order of Qt's child list, which is the order GroupMates uses
// to find group borders.
std::vector<HWND> ChildWindows(HWND parent) {
    std::vector<HWND> out;
    QWidget* client = ClientWidgetOf(parent);
    if (client == nullptr) {
        return out;
    }
    for (QObject* o : client->children()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (widget == nullptr) {
            continue;
        }
        const HWND h = WindowOfWidget(widget);
        const WindowRec* w = FindWindowRec(h);
        // The record must name this very widget and this parent, so helper widgets without a
        // window of their own drop out, as do windows being destroyed.
        if (w != nullptr && h != parent && w->widget.data() == widget && (w->style & WS_CHILD) &&
            w->parent == parent && !w->destroying) {
            out.push_back(h);
        }
    }
    return out;
}

void NotifyParent(HWND control, WORD code) {
    const WindowRec* w = FindWindowRec(control);
    if (w == nullptr || w->destroying || !(w->style & WS_CHILD)) {
        return;
    }
    // Parent and id are copied before sending: the handler may destroy the control, so w must not
    // be used after the call.
    const HWND parent = w->parent;
    const WPARAM id = static_cast<WORD>(w->id);
    SendFromQt(parent, WM_COMMAND, id, MAKELPARAM(LOWORD(control.value), code));
}

bool IsEdit(HWND hwnd) {
    return IsClass(hwnd, "Edit");
}

bool IsMultiLineEdit(HWND hwnd) {
    return dynamic_cast<TextEdit*>(WidgetOf(hwnd)) != nullptr;
}

bool IsPushButton(HWND hwnd) {
    const DWORD t = ButtonType(hwnd);
    return IsClass(hwnd, "Button") && (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON);
}

bool IsDefPushButton(HWND hwnd) {
    return IsClass(hwnd, "Button") && ButtonType(hwnd) == BS_DEFPUSHBUTTON;
}

void InsertLineBreak(HWND edit) {
    if (auto* te = dynamic_cast<TextEdit*>(WidgetOf(edit))) {
        // Takes the same path as the Return key, so limit and read-only state apply; any other
        // control is left alone.
        te->InsertChecked(QStringLiteral("\n"));
    }
}

void SetLabelBuddy(HWND label, HWND target) {
    auto* l = qobject_cast<QLabel*>(WidgetOf(label));
    QWidget* t = WidgetOf(target);
    // A label with SS_NOPREFIX shows '&' literally and so must not get a buddy, which would turn
    // it into a mnemonic.
    if (l == nullptr || t == nullptr || (GetWindowStyle(label) & SS_NOPREFIX) ||
        !IsClass(label, "Static")) {
        return;
    }
    l->setBuddy(t);
    // Having a buddy decides whether '&' stays in the text, so the label has to be filled again.
    ShowStaticText(label);
}

// Handles single-line edits and text labels; a multi-line edit or any other control returns false
// unchanged.
bool SetControlUnicodeText(HWND control, const QString& text) {
    QWidget* widget = WidgetOf(control);
    if (auto* le = dynamic_cast<LineEdit*>(widget)) {
        le->SetText(text);
        return true;
    }
    auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || !IsClass(control, "Static") ||
        (GetWindowStyle(control) & SS_TYPEMASK) == SS_ICON) {
        return false;
    }
    const std::string ansi = ToAnsi(text);
    // The order matters: WM_SETTEXT stores the ANSI form and clears the Unicode property, so the
    // property is set after it and the label shown once more.
    SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(ansi.c_str()));
    label->setProperty(kUnicodeText, text);
    ShowStaticText(control);
    return true;
}

// When false is returned, *text is left untouched.
bool ControlUnicodeText(HWND control, QString* text) {
    QWidget* widget = WidgetOf(control);
    if (auto* le = dynamic_cast<LineEdit*>(widget)) {
        *text = le->text();
        return true;
    }
    auto* label = qobject_cast<QLabel*>(widget);
    if (label == nullptr || !IsClass(control, "Static") ||
        (GetWindowStyle(control) & SS_TYPEMASK) == SS_ICON) {
        return false;
    }
    *text = StaticText(control, label);
    return true;
}

int ListAddItem(HWND list, const QString& text, ItemKind kind) {
    ListBox* l = ListOf(list);
    if (l == nullptr) {
        return static_cast<int>(LB_ERR);
    }
    const int at = l->Add(text);
    // The kind is stored on the item itself, so it moves with it when others are added or removed.
    // The index comes from Add because a sorted list may place the item anywhere.
    l->item(at)->setData(Qt::UserRole, static_cast<int>(kind));
    return at;
}

void ListReset(HWND list) {
    if (ListBox* l = ListOf(list)) {
        ListBox::Quiet q(l);
        l->clear();
    }
}

bool ListSelection(HWND list, QString* text, ItemKind* kind) {
    ListBox* l = ListOf(list);
    // A missing list and an empty selection both come out negative and share one exit, which
    // leaves both outputs untouched. An item added by LB_ADDSTRING carries no kind and reads as
    // the value 0.
    const int i = l ? l->Selected() : -1;
    if (i < 0) {
        return false;
    }
    const QListWidgetItem* item = l->item(i);
    *text = item->text();
    *kind = static_cast<ItemKind>(item->data(Qt::UserRole).toInt());
    return true;
}

// Needed before any of these controls is created. The names must stay in step with those IsClass
// is given elsewhere, such as "Button" and "Static".
void RegisterControlClasses() {
    RegisterNativeClass("Button", ButtonProc, MakeButton);
    RegisterNativeClass("Static", StaticProc, MakeStatic);
    RegisterNativeClass("Edit", EditProc, MakeEdit);
    RegisterNativeClass("Listbox", ListProc, MakeList);
}

}  // namespace platform::detail
