// Dialog scripts through the real Qt controls: key clicks and mouse clicks
// go to the controls' widgets, so what the program hears is what a user's
// input would make it hear.
#include "platform/harness/harness_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "platform/windowing/internal/dialog_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace {

using platform::detail::FindWindowRec;
using platform::detail::FromAnsi;
using platform::detail::ToAnsi;

QWidget* WidgetOf(HWND hwnd) {
    const platform::detail::WindowRec* w = FindWindowRec(hwnd);
    return w ? w->widget.data() : nullptr;
}

void TypeInto(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClick(w, static_cast<char>(c.unicode()));
        } else {
            // Beyond ASCII a key code means little: the text is what counts,
            // a character beyond the basic plane in one piece.
            const qsizetype n = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
            i += n - 1;
        }
    }
}

// Where a click presses the button: check boxes and radio buttons take
// clicks only on their mark and label.
QPoint ClickPoint(QWidget* w) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
    if (b == nullptr || (!check && qobject_cast<QRadioButton*>(w) == nullptr)) {
        return w->rect().center();
    }
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.rect = w->rect();
    opt.text = b->text();
    return w->style()
        ->subElementRect(check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect,
                         &opt, w)
        .center();
}

QListWidget* ListOf(HWND hwnd) {
    return qobject_cast<QListWidget*>(WidgetOf(hwnd));
}

// The middle of an item, scrolled into view; null point when the list is
// not laid out.
QPoint ItemPoint(QListWidget* l, int index) {
    QListWidgetItem* item = l->item(index);
    if (item == nullptr) {
        return {-1, -1};
    }
    l->scrollToItem(item);
    const QRect r = l->visualItemRect(item);
    return r.isEmpty() ? QPoint(-1, -1) : r.center();
}

void ReplaceText(HWND control, const QString& text) {
    QWidget* w = WidgetOf(control);
    if (w == nullptr) {
        return;
    }
    SetFocus(control);
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty()) {
        QTest::keyClick(w, Qt::Key_Delete);
    } else {
        TypeInto(w, text);
    }
}

}  // namespace

namespace harness {

void TypeText(HWND control, const std::string& text) {
    QWidget* w = WidgetOf(control);
    if (w == nullptr) {
        return;
    }
    SetFocus(control);
    TypeInto(w, FromAnsi(text));
}

void SetControlText(HWND control, const std::string& text) {
    ReplaceText(control, FromAnsi(text));
}

void TypeTextUtf8(HWND control, const std::string& text) {
    QWidget* w = WidgetOf(control);
    if (w == nullptr) {
        return;
    }
    SetFocus(control);
    TypeInto(w, QString::fromStdString(text));
}

void SetControlTextUtf8(HWND control, const std::string& text) {
    ReplaceText(control, QString::fromStdString(text));
}

void ClickControl(HWND control) {
    if (QWidget* w = WidgetOf(control)) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ClickPoint(w));
    }
}

void PressKey(HWND control, unsigned virtualKey, bool ctrl, bool shift) {
    QWidget* w = WidgetOf(control);
    const int key = platform::detail::QtKeyOf(virtualKey);
    if (w == nullptr || key == 0) {
        return;
    }
    Qt::KeyboardModifiers mods;
    if (ctrl) {
        mods |= Qt::ControlModifier;
    }
    if (shift) {
        mods |= Qt::ShiftModifier;
    }
    QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
}

void SelectListItem(HWND list, int index) {
    QListWidget* l = ListOf(list);
    if (l == nullptr || l->item(index) == nullptr) {
        return;
    }
    const QPoint p = ItemPoint(l, index);
    if (p.x() < 0) {
        l->setCurrentRow(index);  // as a key press would
        return;
    }
    QTest::mouseClick(l->viewport(), Qt::LeftButton, Qt::NoModifier, p);
}

void DoubleClickListItem(HWND list, int index) {
    QListWidget* l = ListOf(list);
    if (l == nullptr || l->item(index) == nullptr) {
        return;
    }
    const QPoint p = ItemPoint(l, index);
    if (p.x() < 0) {
        return;
    }
    // As Qt delivers a real one: the first click, then the double click.
    QWidget* v = l->viewport();
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(v, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(v, Qt::LeftButton, Qt::NoModifier, p);
}

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> out;
    if (QListWidget* l = ListOf(list)) {
        for (int i = 0; i < l->count(); ++i) {
            out.push_back(ToAnsi(l->item(i)->text()));
        }
    }
    return out;
}

std::vector<std::string> ListItemsUtf8(HWND list) {
    std::vector<std::string> out;
    if (QListWidget* l = ListOf(list)) {
        for (int i = 0; i < l->count(); ++i) {
            out.push_back(l->item(i)->text().toStdString());
        }
    }
    return out;
}

bool ControlEnabled(HWND control) {
    QWidget* w = WidgetOf(control);
    return w != nullptr && w->isEnabled();
}

std::string DialogCaption(HWND dlg) {
    const platform::detail::WindowRec* w = FindWindowRec(dlg);
    if (w == nullptr) {
        return {};
    }
    return w->top.isNull() ? w->text : ToAnsi(w->top->windowTitle());
}

bool DialogEnded(HWND dlg) {
    return platform::detail::DialogEnded(dlg);
}

}  // namespace harness
