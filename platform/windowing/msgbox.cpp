// Message boxes: answered by script in test mode, otherwise a real Qt box
// run in our own modal loop so the program's windows keep painting and
// its timers keep running behind it.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <vector>

#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {
namespace {

// Shows a message box and returns the id of the button that answered it. Both entry points put
// "Error" in place of a null caption and hand the call to the script in test mode; otherwise
// RealMessageBox builds a Box, disables the owner and runs a modal loop until the box has recorded
// an answer or has been destroyed. The type word is split by masks into button set, Escape answer,
// icon, default button and modality. The ANSI and UTF-8 entry points share this path and differ in
// how the body text is decoded.
struct ButtonDef {
    const char* text;
    int id;
};

// The order here is the order on screen, and it also gives the meaning of the default-button index
// and of the last-button fallback in RealMessageBox. Types not listed get a single OK.
std::vector<ButtonDef> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
        case MB_ABORTRETRYIGNORE:
            return {{"&Abort", IDABORT}, {"&Retry", IDRETRY}, {"&Ignore", IDIGNORE}};
        case MB_YESNOCANCEL:
            return {{"&Yes", IDYES}, {"&No", IDNO}, {"Cancel", IDCANCEL}};
        case MB_YESNO:
            return {{"&Yes", IDYES}, {"&No", IDNO}};
        case MB_RETRYCANCEL:
            return {{"&Retry", IDRETRY}, {"Cancel", IDCANCEL}};
        default:
            return {{"OK", IDOK}};
    }
}

// What Escape and the close box answer; 0 where only a button may.
int EscapeAnswer(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_YESNO:
        case MB_ABORTRETRYIGNORE:
            return 0;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL:
        case MB_RETRYCANCEL:
            return IDCANCEL;
        default:
            return IDOK;
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONASTERISK:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

class Box : public QMessageBox {
  public:
    Box(int escape, QWidget* parent) : QMessageBox(parent), escape_(escape) {}

    int answer = 0;
    bool done = false;

    // Only records the answer and hides the box; the modal loop ends when it next sees done, and
    // RealMessageBox then reads the answer and disposes of the box.
    void Answer(int id) {
        answer = id;
        done = true;
        hide();
    }

  protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            // With no Escape answer the key is still accepted, so it is swallowed and the box
            // stays open until a button is pressed.
            if (escape_ != 0) {
                Answer(escape_);
            }
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }

    void closeEvent(QCloseEvent* e) override {
        // Refusing the close keeps Qt from closing the box itself; it goes away through Answer, or
        // stays when only a button may answer.
        e->ignore();
        if (escape_ != 0) {
            Answer(escape_);
        }
    }

  private:
    int escape_;
};

int RealMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type,
                   bool utf8) {
    const std::vector<ButtonDef> defs = ButtonsOf(type);
    const int escape = EscapeAnswer(type);
    // The owner may be a child control, so the box is parented to its top-level window. Without a
    // record for that window the box has no parent.
    const WindowRec* o = FindWindowRec(TopLevelOf(owner));
    QWidget* parent = o != nullptr ? o->top.data() : nullptr;
    const HWND focus = GetFocus();

    // The owner's window may go while the box is open and take the box
    // with it.
    QPointer<Box> box = new Box(escape, parent);
    box->setIcon(IconOf(type));
    box->setWindowTitle(FromAnsi(caption));
    // Keeps Qt from reading text such as "<b>" as markup.
    box->setTextFormat(Qt::PlainText);
    QString body =
        utf8 ? QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) : FromAnsi(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box->setText(body);
    std::vector<QPushButton*> buttons;
    for (const ButtonDef& s : defs) {
        // One role for all keeps the buttons in our order on every desktop.
        QPushButton* b = box->addButton(QString::fromLatin1(s.text), QMessageBox::ActionRole);
        const int id = s.id;
        Box* raw = box.data();
        QObject::connect(b, &QAbstractButton::clicked, raw, [raw, id] { raw->Answer(id); });
        buttons.push_back(b);
    }
    // The default button is an index kept from bit 8 up: 0x100 gives 1, the second button. An
    // index past the last button falls back to the first.
    const std::size_t def = (type & MB_DEFMASK) >> 8;
    box->setDefaultButton(buttons[def < buttons.size() ? def : 0]);
    // Window modality blocks the parent's windows, so a box without a parent has to be application
    // modal to block anything.
    box->setWindowModality((type & MB_SYSTEMMODAL) || parent == nullptr ? Qt::ApplicationModal
                                                                        : Qt::WindowModal);

    const HWND disabled = DisableOwner(owner);
    box->show();
    box->raise();
    box->activateWindow();
    // isNull is tested first because done cannot be read once the box has been destroyed.
    RunModalLoop([&box] { return box.isNull() || box->done; });

    // Stands when the box vanished or the loop ended without an answer: the Escape answer, or the
    // last button where there is none, so IDNO for MB_YESNO.
    int answer = escape != 0 ? escape : defs.back().id;
    if (!box.isNull()) {
        if (box->done) {
            answer = box->answer;
        }
        box->hide();
        box->deleteLater();
    }
    // The owner is enabled before the focus goes back, since a focus window that is still disabled
    // would fail the test below. That window may also have been destroyed while the box was open.
    RestoreOwner(disabled);
    if (IsWindow(focus) && IsWindowEnabled(focus)) {
        SetFocus(focus);
    }
    return answer;
}

}  // namespace
}  // namespace platform::detail

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    const std::string body = text != nullptr ? text : "";
    const std::string title = caption != nullptr ? caption : "Error";
    if (platform::detail::TestMode()) {
        return platform::detail::ScriptedMessageBox(owner, body, title, type);
    }
    return platform::detail::RealMessageBox(owner, body, title, type, false);
}

int MessageBoxUtf8(HWND owner, const std::string& text, const char* caption, UINT type) {
    const std::string title = caption != nullptr ? caption : "Error";
    if (platform::detail::TestMode()) {
        return platform::detail::ScriptedMessageBox(owner, text, title, type);
    }
    return platform::detail::RealMessageBox(owner, text, title, type, true);
}
