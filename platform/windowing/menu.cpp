// Menus as data behind handles, and the Qt menu bar and popups built from
// that data.
//
// The Qt side is never the truth: a popup is rebuilt from the items each
// time it opens, right after the owner has had WM_INITMENUPOPUP to bring
// the items up to date.
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidgetAction>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/drawing/internal/gdi_internal.h"
#include "platform/windowing/internal/menu_internal.h"
#include "platform/windowing/internal/window_internal.h"
#include "platform/windowing/window.h"

namespace platform::detail {

namespace {

// One menu entry. MakeItem fills either id or, under MF_POPUP, popup, and sets MF_BITMAP exactly
// when there is a bitmap, so code that draws items can choose by the flags alone.
struct Item {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup;
    std::string text;
    HBITMAP bitmap;
};

struct MenuRec {
    std::vector<Item> items;
};

// Menus are stored flat and nest by handle: an item names its popup, it does not contain it. The
// map keeps a MenuRec in place while other menus come and go, so a MenuRec pointer holds until its
// own menu is erased.
struct MenuState {
    std::map<std::uint32_t, MenuRec> menus;
    // Never reused, so a stale handle stays unknown.
    std::uint32_t next = 1;
    std::map<std::string, std::vector<MenuItemTemplate>> resources;  // by lower-case name
};

// Built on first use, so a menu resource can be registered during static initialisation without
// depending on the order of source files.
MenuState& M() {
    static MenuState state;
    return state;
}

// Menus nest a few levels; anything deeper is a loop or garbage.
constexpr int kMaxDepth = 16;
// The failure value for calls that return flags or ids; GetMenuItemID also returns it for a popup,
// which has no command id.
constexpr UINT kNoItem = 0xFFFFFFFF;

std::string Lower(std::string s) {
    for (char& c : s) {
        // tolower is undefined for negative values, so bytes above 127 go through unsigned char
        // first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// Gives nullptr for a null, destroyed or unknown handle. Callers rely on this to treat a dead
// popup as an empty one.
MenuRec* FindMenu(HMENU menu) {
    if (!menu) {
        return nullptr;
    }
    auto it = M().menus.find(menu.value);
    return it == M().menus.end() ? nullptr : &it->second;
}

HMENU NewMenu() {
    MenuState& m = M();
    const HMENU h(m.next++);
    m.menus[h.value] = MenuRec{};
    return h;
}

// Where an item is, as menu and index rather than a pointer, so it can be looked up again. A null
// menu means nothing was found.
struct Found {
    HMENU menu;  // the menu that holds the item
    std::size_t index = 0;
    explicit operator bool() const { return static_cast<bool>(menu); }
};

// Searches depth first in item order, so with a duplicate id the first one met wins: if item 0 is
// a popup holding id 20 and item 1 is a command 20, the one in the popup is found. Popups and
// separators never match by id themselves.
Found FindCommand(HMENU menu, UINT id, int depth) {
    const MenuRec* rec = FindMenu(menu);
    // The starting menu counts as depth 0. The limit ends the search even if the handles form a
    // loop.
    if (rec == nullptr || depth > kMaxDepth) {
        return {};
    }
    for (std::size_t i = 0; i < rec->items.size(); ++i) {
        const Item& item = rec->items[i];
        if (item.flags & MF_POPUP) {
            if (Found f = FindCommand(item.popup, id, depth + 1)) {
                return f;
            }
        } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
            return {menu, i};
        }
    }
    return {};
}

// By position, looks at the given menu alone; by id, searches its popups too. The menu in the
// result can therefore be a nested one, and callers must change and sync that menu, not the one
// they were given.
Found Locate(HMENU menu, UINT position, UINT flags) {
    if (flags & MF_BYPOSITION) {
        const MenuRec* rec = FindMenu(menu);
        if (rec == nullptr || position >= rec->items.size()) {
            return {};
        }
        return {menu, position};
    }
    return FindCommand(menu, position, 0);
}

// The pointer leads into the menu's vector, so it is good only until items are added to or removed
// from that menu.
Item* ItemAt(const Found& f) {
    MenuRec* rec = FindMenu(f.menu);
    return rec != nullptr && f.index < rec->items.size() ? &rec->items[f.index] : nullptr;
}

// True when target is menu or one of its popups, however deep.
bool Reaches(HMENU menu, HMENU target, int depth) {
    // A menu reaches itself, which is how MakeItem refuses to put a menu directly into itself.
    if (menu == target) {
        return true;
    }
    const MenuRec* rec = FindMenu(menu);
    if (rec == nullptr || depth > kMaxDepth) {
        return false;
    }
    for (const Item& item : rec->items) {
        if ((item.flags & MF_POPUP) && Reaches(item.popup, target, depth + 1)) {
            return true;
        }
    }
    return false;
}

// An item for menu from the caller's arguments; false when it cannot be
// placed there (unknown popup, or one that would contain menu itself).
bool MakeItem(HMENU menu, UINT flags, UINT id, const char* text, HBITMAP bitmap, Item* out) {
    Item item;
    // MF_BYPOSITION says how the caller addressed an item and is no part of the item's state.
    item.flags = flags & ~MF_BYPOSITION;
    if (item.flags & MF_POPUP) {
        // With MF_POPUP the id argument carries the popup's handle value.
        item.popup = HMENU(id);
        // Keeps the nesting free of loops. If menu 1 holds popup 2, adding 1 to 2 fails, because 1
        // already reaches 2.
        if (FindMenu(item.popup) == nullptr || Reaches(item.popup, menu, 0)) {
            return false;
        }
    } else {
        item.id = id;
    }
    // The bitmap decides the flag, whatever the caller passed: a picture item carries no text, and
    // a text item never keeps a stray MF_BITMAP.
    if (bitmap) {
        item.flags |= MF_BITMAP;
        item.bitmap = bitmap;
    } else {
        item.flags &= ~MF_BITMAP;
        if (text != nullptr && !(item.flags & MF_SEPARATOR)) {
            item.text = text;
        }
    }
    *out = std::move(item);
    return true;
}

// Ampersands and tabs are left in place: Qt reads the first as mnemonics and sets the text after a
// tab apart as the shortcut.
QString ShownText(const std::string& text) {
    // "\b" asked for right alignment, which Qt's bar cannot do per item.
    const std::size_t skip = (!text.empty() && text[0] == '\b') ? 1 : 0;
    return FromAnsi(text.substr(skip));
}

// A bitmap that cannot be read gives a null image of size 0 by 0, which the layout and the icon
// code can take as it is.
QImage PictureOf(HBITMAP bitmap) {
    QImage img;
    if (!BitmapImage(bitmap, &img)) {
        return QImage();
    }
    return img;
}

// Greyed and disabled are one state here, for looks and for choosing alike.
bool IsGrey(UINT flags) {
    return (flags & (MF_GRAYED | MF_DISABLED)) != 0;
}

// While TrackPopupMenu runs, a choice waits until the menu has closed.
struct Tracking {
    bool active = false;
    // 0 stands for no choice, so an item with id 0 is never delivered from a tracked popup.
    UINT choice = 0;
};

Tracking& Track() {
    static Tracking t;
    return t;
}

// The common end of all clicks, from plain actions, grid cells and the bar. The command is posted,
// not sent, so the owner handles it from its message loop and not inside Qt's mouse handling.
// During tracking the id is only noted, and a later one replaces it.
void PostCommand(HWND owner, UINT id) {
    if (Track().active) {
        Track().choice = id;
        return;
    }
    PostMessage(owner, WM_COMMAND, id, 0);
}

// A popup with column breaks or pictures, drawn by us: QMenu has one column
// of text items only.
class ColumnGrid : public QWidget {
  public:
    // A copy of what one item shows. Layout fills in rect; the rest comes from
    // PopupMenu::BuildGrid.
    struct Cell {
        UINT id = 0;
        QString text;
        QString hint;  // after "\t"
        QImage picture;
        bool isPicture = false;
        bool enabled = true;
        bool checked = false;
        bool separator = false;
        bool submenu = false;
        bool lineBefore = false;  // first cell of a column after MF_MENUBARBREAK
        int column = 0;
        QRect rect;
    };

    ColumnGrid(HWND owner, QMenu* menu, std::vector<Cell> cells, const QFont& font)
        : owner_(owner), menu_(menu), cells_(std::move(cells)) {
        // Without tracking, Qt reports moves only while a button is down, and the highlight would
        // not follow the pointer.
        setMouseTracking(true);
        // The font has to be set before Layout, which measures the text with it.
        setFont(font);
        Layout();
    }

    const std::vector<Cell>& Cells() const { return cells_; }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return size_; }

    // Hover painting and choosing share this test, so a cell that lights up is one that can be
    // chosen.
    bool Choosable(std::size_t i) const {
        return i < cells_.size() && cells_[i].enabled && !cells_[i].separator && !cells_[i].submenu;
    }

    void Choose(std::size_t i) {
        if (!Choosable(i)) {
            return;
        }
        const UINT id = cells_[i].id;
        // Closes the whole chain of popups, as choosing any item does.
        for (QWidget* w = menu_; w != nullptr; w = w->parentWidget()) {
            auto* m = qobject_cast<QMenu*>(w);
            if (m == nullptr) {
                break;
            }
            m->hide();
        }
        PostCommand(owner_, id);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            const Cell& c = cells_[i];
            // The line runs the full height of the grid in the middle of the gap, 3 pixels left of
            // the new column.
            if (c.lineBefore) {
                p.setPen(pal.color(QPalette::Mid));
                p.drawLine(c.rect.left() - kColumnGap / 2, 0, c.rect.left() - kColumnGap / 2,
                           height() - 1);
            }
            if (c.separator) {
                p.setPen(pal.color(QPalette::Mid));
                const int y = c.rect.center().y();
                p.drawLine(c.rect.left() + 2, y, c.rect.right() - 2, y);
                continue;
            }
            // hover_ is -1 when the pointer is over no cell, which equals no index.
            const bool hot = static_cast<int>(i) == hover_ && Choosable(i);
            // A fill would lie under the picture and hardly show, so a hot picture gets a frame
            // further down instead.
            if (hot && !c.isPicture) {
                p.fillRect(c.rect, pal.color(QPalette::Highlight));
            }
            const QColor ink = !c.enabled ? pal.color(QPalette::Disabled, QPalette::WindowText)
                               : hot      ? pal.color(QPalette::HighlightedText)
                                          : pal.color(QPalette::WindowText);
            if (c.checked) {
                DrawCheck(&p, c.rect, ink);
            }
            const QRect body = c.rect.adjusted(kGutter, 0, -kPadRight, 0);
            if (c.isPicture) {
                // The opacity must not outlast this picture, or the cells painted after it would
                // be faint too.
                p.save();
                if (!c.enabled) {
                    p.setOpacity(0.4);
                }
                p.drawImage(body.left(), c.rect.top() + kPadY, c.picture);
                p.restore();
                if (hot) {
                    p.setPen(QPen(pal.color(QPalette::Highlight), 2));
                    p.drawRect(c.rect.adjusted(1, 1, -1, -1));
                }
                continue;
            }
            p.setPen(ink);
            p.drawText(body, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, c.text);
            // The arrow and the hint share the right edge; on a popup item the arrow takes the
            // place.
            if (!c.hint.isEmpty() || c.submenu) {
                p.drawText(body, Qt::AlignVCenter | Qt::AlignRight,
                           c.submenu ? QStringLiteral("\u25B8") : c.hint);
            }
        }
    }

    // A release chooses only after a press here or a drag onto the grid,
    // as QMenu has it: the release of the click that opened the popup under
    // the pointer (a toolbox cell) chooses nothing.
    void showEvent(QShowEvent*) override {
        armed_ = false;
        // Kept in screen coordinates, to match the global position that mouseMoveEvent compares it
        // with.
        shownAt_ = QCursor::pos();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A jitter within Qt's drag distance does not count as a drag, so a slightly moving click
        // that opened the popup leaves the grid unarmed.
        if ((e->buttons() & Qt::LeftButton) &&
            (e->globalPosition().toPoint() - shownAt_).manhattanLength() >
                QApplication::startDragDistance()) {
            armed_ = true;
        }
        SetHover(CellAt(e->position().toPoint()));
    }
    void leaveEvent(QEvent*) override { SetHover(-1); }
    void mousePressEvent(QMouseEvent* e) override {
        armed_ = true;
        // An accepted press is not passed on to the QMenu around the grid.
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const bool armed = armed_;
        // Cleared by the release of any button, so each choice needs its own press or drag.
        armed_ = false;
        if (e->button() != Qt::LeftButton || !armed) {
            return;
        }
        const int i = CellAt(e->position().toPoint());
        // A release in a column gap or below a short column hits no cell. Choose then turns away
        // separators, grey cells and popups.
        if (i >= 0) {
            Choose(static_cast<std::size_t>(i));
        }
    }

  private:
    static constexpr int kGutter = 20;  // room for the check mark
    static constexpr int kPadRight = 10;
    static constexpr int kPadY = 3;
    static constexpr int kHintGap = 24;
    static constexpr int kColumnGap = 6;
    static constexpr int kSeparatorHeight = 7;

    // The tick spans 5 to 14 pixels from the cell's left edge, so it stays inside the 20 pixel
    // gutter and clear of the text or picture.
    static void DrawCheck(QPainter* p, const QRect& r, const QColor& ink) {
        const int x = r.left() + 5;
        const int y = r.center().y();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(ink, 2));
        const QPoint tick[] = {{x, y}, {x + 3, y + 3}, {x + 9, y - 4}};
        p->drawPolyline(tick, 3);
        p->restore();
    }

    // Works in two passes, since a cell's rectangle needs the final width of its column and of
    // those to its left. Runs once, from the constructor: a changed menu gets a new grid.
    void Layout() {
        const QFontMetrics fm(font());
        const int textHeight = fm.height() + 2 * kPadY;
        // Columns first: their widths are the widest cell of each.
        std::vector<int> widths;
        for (Cell& c : cells_) {
            if (static_cast<std::size_t>(c.column) >= widths.size()) {
                widths.resize(static_cast<std::size_t>(c.column) + 1, 0);
            }
            int w = 0;
            if (c.isPicture) {
                w = c.picture.width();
            } else if (!c.separator) {
                w = fm.size(Qt::TextShowMnemonic, c.text).width();
                if (!c.hint.isEmpty() || c.submenu) {
                    w += kHintGap +
                         fm.horizontalAdvance(c.submenu ? QStringLiteral("\u25B8") : c.hint);
                }
            }
            // A separator asks for no content width, so a column is never narrower than gutter
            // plus right padding, 30 pixels.
            int& cw = widths[static_cast<std::size_t>(c.column)];
            cw = std::max(cw, kGutter + w + kPadRight);
        }
        std::vector<int> lefts(widths.size(), 0);
        // Columns 80 and 60 wide start at 0 and 86 with the 6 pixel gap, and the grid is 146 wide.
        for (std::size_t i = 1; i < widths.size(); ++i) {
            lefts[i] = lefts[i - 1] + widths[i - 1] + kColumnGap;
        }
        std::vector<int> tops(widths.size(), 0);
        int height = 0;
        for (Cell& c : cells_) {
            const auto col = static_cast<std::size_t>(c.column);
            const int h = c.separator   ? kSeparatorHeight
                          : c.isPicture ? c.picture.height() + 2 * kPadY
                                        : textHeight;
            // Each cell takes the full width of its column, so highlight and clicks reach to the
            // column's edge even for short text.
            c.rect = QRect(lefts[col], tops[col], widths[col], h);
            tops[col] += h;
            height = std::max(height, tops[col]);
        }
        const int width = widths.empty() ? 0 : lefts.back() + widths.back();
        // A grid without cells still gets 1 by 1 pixel, not an empty size.
        size_ = QSize(std::max(width, 1), std::max(height, 1));
        setFixedSize(size_);
    }

    // Reports separators and grey cells as well; the callers sort those out with Choosable. -1
    // means no cell.
    int CellAt(QPoint pos) const {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i].rect.contains(pos)) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    void SetHover(int i) {
        // Moves inside one cell cause no repaint.
        if (i != hover_) {
            hover_ = i;
            update();
        }
    }

    HWND owner_;
    // Turns null by itself if the menu is destroyed first; Choose then has nothing to hide.
    QPointer<QMenu> menu_;
    std::vector<Cell> cells_;
    QSize size_;
    int hover_ = -1;
    bool armed_ = false;
    QPoint shownAt_;
};

// One of our popups: rebuilt from the menu's items whenever it opens.
class PopupMenu : public QMenu {
  public:
    // position is where the popup sits in the menu above it, for
    // WM_INITMENUPOPUP; sendInit is off when the caller has sent it.
    PopupMenu(HWND owner, HMENU menu, int position, bool sendInit, QWidget* parent)
        : QMenu(parent), owner_(owner), menu_(menu), position_(position), sendInit_(sendInit) {
        // Ties the rebuild to Qt's own opening signal, so it happens however the popup is opened,
        // by mouse, keyboard or popup(). The constructor itself builds nothing.
        connect(this, &QMenu::aboutToShow, this, [this] { Prepare(); });
    }

    HMENU Handle() const { return menu_; }
    // Takes effect at the next rebuild; what is on screen now stays.
    void SetSource(HMENU menu, int position) {
        menu_ = menu;
        position_ = position;
    }
    // Null when the popup is made of plain actions. ItemsOf and ClickIn use this to tell the two
    // forms apart.
    ColumnGrid* Grid() const { return grid_; }

    // Lets the owner update the items, then builds the Qt side from them. The order matters: the
    // owner may add, check or grey items in its handler, and a rebuild before that would show the
    // old ones.
    void Prepare() {
        // The owner's handler can replace the bar or its items, and this popup may go with them.
        // After the message, no member may be touched until the pointer has been checked.
        QPointer<PopupMenu> self(this);
        if (InPassivePump()) {
            // Opened during a peek that removes nothing: the owner hears of
            // it from the loop, and the items follow.
            DeferToLoop(owner_, [self] {
                if (!self.isNull()) {
                    self->Prepare();
                }
            });
            // Shows the items as they stand for now; the deferred call builds them again after the
            // message.
            Rebuild();
            return;
        }
        if (sendInit_) {
            // The low word is the popup's index in the menu above: the third entry sends 2. The
            // high word is 0.
            SendMessage(owner_, WM_INITMENUPOPUP, menu_.value,
                        MAKELPARAM(static_cast<WORD>(position_), 0));
        }
        if (!self.isNull()) {
            Rebuild();
        }
    }

    // Throws away the Qt side and makes it again from the data, as plain actions or as a single
    // grid. Sends no message itself, so the owner must have been told before if the items should
    // be current.
    void Rebuild() {
        clear();
        // clear() has deleted the widget action and the grid with it; from here the popup counts
        // as a plain one until BuildGrid says otherwise.
        grid_ = nullptr;
        // clear() removes the actions but not the submenus, which are child widgets of their own.
        // deleteLater leaves them to the event loop, so one that is still on the call stack is not
        // freed under it.
        for (const QPointer<PopupMenu>& sub : subs_) {
            if (!sub.isNull()) {
                sub->deleteLater();
            }
        }
        subs_.clear();
        const MenuRec* rec = FindMenu(menu_);
        // A menu destroyed meanwhile opens as an empty popup.
        if (rec == nullptr) {
            return;
        }
        // Copied: nothing below may run the program, but stay safe if it does.
        const std::vector<Item> items = rec->items;
        // A single column break or picture is enough to have the whole popup drawn as a grid.
        const bool drawn = std::any_of(items.begin(), items.end(), [](const Item& i) {
            return (i.flags & (MF_MENUBREAK | MF_MENUBARBREAK | MF_BITMAP)) != 0;
        });
        if (drawn) {
            BuildGrid(items);
            return;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            if (item.flags & MF_SEPARATOR) {
                addSeparator();
                continue;
            }
            if (item.flags & MF_POPUP) {
                // The submenu stays empty until it opens. It then sends its own WM_INITMENUPOPUP
                // with i as position, so the owner can fill each level when it is needed.
                auto* sub = new PopupMenu(owner_, item.popup, static_cast<int>(i), true, this);
                sub->setTitle(ShownText(item.text));
                addMenu(sub)->setEnabled(!IsGrey(item.flags));
                subs_.push_back(sub);
                continue;
            }
            QAction* a = addAction(ShownText(item.text));
            a->setData(item.id);
            a->setEnabled(!IsGrey(item.flags));
            // Qt flips a checkable action when it is clicked, but the item's flag is left alone.
            // The next rebuild shows the flag again, so the mark changes for good only through
            // CheckMenuItem.
            if (item.flags & MF_CHECKED) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            // Copied for the lambda, because item refers into a vector that is gone when this
            // function returns.
            const HWND owner = owner_;
            const UINT id = item.id;
            connect(a, &QAction::triggered, this, [owner, id] { PostCommand(owner, id); });
        }
    }

  private:
    void BuildGrid(const std::vector<Item>& items) {
        std::vector<ColumnGrid::Cell> cells;
        int column = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            ColumnGrid::Cell c;
            // A break on the first item opens no column, so column 0 is never empty. Breaks on
            // items 0 and 2 of four give columns 0, 0, 1, 1.
            if (i > 0 && (item.flags & (MF_MENUBREAK | MF_MENUBARBREAK))) {
                ++column;
                c.lineBefore = (item.flags & MF_MENUBARBREAK) != 0;
            }
            c.column = column;
            c.id = item.id;
            c.enabled = !IsGrey(item.flags);
            c.checked = (item.flags & MF_CHECKED) != 0;
            c.separator = (item.flags & MF_SEPARATOR) != 0;
            // Nested popups are not offered in a drawn popup.
            c.submenu = (item.flags & MF_POPUP) != 0;
            if (item.flags & MF_BITMAP) {
                c.isPicture = true;
                c.picture = PictureOf(item.bitmap);
            } else {
                const QString text = ShownText(item.text);
                // "Open\tCtrl+O" becomes text "Open" and hint "Ctrl+O"; without a tab the whole
                // string is text.
                const qsizetype tab = text.indexOf(QLatin1Char('\t'));
                c.text = tab < 0 ? text : text.left(tab);
                c.hint = tab < 0 ? QString() : text.mid(tab + 1);
            }
            cells.push_back(std::move(c));
        }
        // To Qt the whole grid is one action, so actions() of a drawn popup has one entry however
        // many items the menu has. The action takes ownership of the grid.
        auto* action = new QWidgetAction(this);
        grid_ = new ColumnGrid(owner_, this, std::move(cells), font());
        action->setDefaultWidget(grid_);
        addAction(action);
    }

    HWND owner_;
    HMENU menu_;
    int position_ = 0;
    bool sendInit_ = true;
    QPointer<ColumnGrid> grid_;
    std::vector<QPointer<PopupMenu>> subs_;
};

// The bar of a top-level window. Unlike popups it follows changes of its
// own items at once, since it is always on screen.
class MenuBar : public QMenuBar {
  public:
    MenuBar(HWND owner, HMENU menu, QWidget* parent)
        : QMenuBar(parent), owner_(owner), menu_(menu) {
        setNativeMenuBar(false);  // inside the window, where the program expects it
        Sync();
    }

    HMENU Handle() const { return menu_; }
    // Positions count all items of the menu, separators included, as there is one slot for each.
    // Gives null for a command or a separator.
    PopupMenu* PopupAt(int position) const {
        if (position < 0 || static_cast<std::size_t>(position) >= slots_.size()) {
            return nullptr;
        }
        return slots_[static_cast<std::size_t>(position)].popup;
    }
    QAction* ActionAt(std::size_t position) const {
        return position < slots_.size() ? slots_[position].action.data() : nullptr;
    }
    std::size_t Count() const { return slots_.size(); }

    // Brings the bar in line with its menu. Actions and popups are kept as long as the row of
    // kinds is the same, and only their text, state and source change; an added, removed or
    // different kind of item rebuilds the bar. An unknown menu leaves it empty.
    void Sync() {
        const MenuRec* rec = FindMenu(menu_);
        const std::vector<Item> items = rec ? rec->items : std::vector<Item>();
        bool same = items.size() == slots_.size();
        // With different counts same is false from the start, so slots_ is not read past its end.
        for (std::size_t i = 0; same && i < items.size(); ++i) {
            same = KindOf(items[i]) == slots_[i].kind;
        }
        if (!same) {
            Rebuild(items);
        }
        // In place, so a popup that is open stays open.
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            Slot& s = slots_[i];
            if (s.action.isNull() || s.kind == Kind::Separator) {
                continue;
            }
            s.action->setText(ShownText(item.text));
            s.action->setEnabled(!IsGrey(item.flags));
            s.action->setIcon((item.flags & MF_BITMAP)
                                  ? QIcon(QPixmap::fromImage(PictureOf(item.bitmap)))
                                  : QIcon());
            // The popup may now stand for another menu or position, for example after ModifyMenu
            // swapped one popup for another.
            if (s.popup != nullptr) {
                s.popup->SetSource(item.popup, static_cast<int>(i));
            } else {
                s.action->setData(item.id);
            }
        }
    }

  private:
    enum class Kind { Separator, Popup, Command };
    struct Slot {
        Kind kind = Kind::Command;
        QPointer<QAction> action;
        QPointer<PopupMenu> popup;
    };

    // A separator flag wins over a popup flag, the same order in which PopupMenu::Rebuild tests
    // them.
    static Kind KindOf(const Item& item) {
        return (item.flags & MF_SEPARATOR) ? Kind::Separator
               : (item.flags & MF_POPUP)   ? Kind::Popup
                                           : Kind::Command;
    }

    // Makes only the skeleton. Text, state, icon and command id are filled in by Sync right after,
    // so this must not be called on its own.
    void Rebuild(const std::vector<Item>& items) {
        clear();
        for (Slot& s : slots_) {
            if (!s.popup.isNull()) {
                s.popup->deleteLater();
            }
        }
        slots_.clear();
        for (std::size_t i = 0; i < items.size(); ++i) {
            Slot s;
            s.kind = KindOf(items[i]);
            switch (s.kind) {
                case Kind::Separator:
                    s.action = addSeparator();
                    break;
                case Kind::Popup:
                    s.popup =
                        new PopupMenu(owner_, items[i].popup, static_cast<int>(i), true, this);
                    s.action = addMenu(s.popup);
                    break;
                case Kind::Command: {
                    QAction* a = addAction(QString());
                    s.action = a;
                    const HWND owner = owner_;
                    // The id is read from the action at the click, not captured, so when Sync
                    // gives the action a new id the connection still holds.
                    connect(a, &QAction::triggered, this,
                            [owner, a] { PostCommand(owner, a->data().toUInt()); });
                    break;
                }
            }
            slots_.push_back(s);
        }
    }

    HWND owner_;
    HMENU menu_;
    std::vector<Slot> slots_;
};

// Null for an unknown window, one without a bar, or one whose bar widget is not of our class.
MenuBar* BarOf(HWND hwnd) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->menuBar.isNull()) {
        return nullptr;
    }
    return dynamic_cast<MenuBar*>(w->menuBar.data());
}

// Compares the bar's own menu only. A change inside a popup needs nothing here, since that popup
// is rebuilt when it opens.
void SyncBarsShowing(HMENU menu) {
    for (HWND h : AllWindows()) {
        MenuBar* bar = BarOf(h);
        if (bar != nullptr && bar->Handle() == menu) {
            bar->Sync();
        }
    }
}

void DestroyTree(HMENU menu, int depth) {
    MenuRec* rec = FindMenu(menu);
    if (rec == nullptr || depth > kMaxDepth) {
        return;
    }
    // The items are taken out and the record erased before going down, so a popup met a second
    // time is already unknown and the walk ends there. rec is dead after the erase.
    const std::vector<Item> items = std::move(rec->items);
    M().menus.erase(menu.value);
    for (const Item& item : items) {
        if (item.flags & MF_POPUP) {
            DestroyTree(item.popup, depth + 1);
        }
    }
}

// Builds the inner menu first, because AppendMenu refuses a popup handle that does not exist yet.
// At the depth limit a popup entry is added as a plain command with its id and its content is left
// out.
HMENU BuildFromTemplate(const std::vector<MenuItemTemplate>& items, bool popup, int depth) {
    const HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuItemTemplate& t : items) {
        if ((t.flags & MF_POPUP) && depth < kMaxDepth) {
            const HMENU sub = BuildFromTemplate(t.popup, true, depth + 1);
            AppendMenu(menu, t.flags, sub.value, t.text.c_str());
        } else {
            AppendMenu(menu, t.flags & ~MF_POPUP, t.id, t.text.c_str());
        }
    }
    return menu;
}

// Describes an action as Qt holds it, not as the item data has it. Without a QMenu the position
// stays unset, and ShownBarItems fills it in from the bar.
platform::detail::QtMenuItem FromAction(const QMenu* menu, QAction* a) {
    platform::detail::QtMenuItem out;
    out.separator = a->isSeparator();
    out.text = out.separator ? "-" : ToAnsi(a->text());
    // An action without data, such as a popup or separator, reports id 0.
    out.id = a->data().toUInt();
    out.enabled = a->isEnabled();
    out.checked = a->isCheckable() && a->isChecked();
    out.submenu = a->menu() != nullptr;
    out.picture = !a->icon().isNull();
    if (menu != nullptr) {
        const QRect r = menu->actionGeometry(a);
        out.x = r.x();
        out.y = r.y();
        out.width = r.width();
        out.height = r.height();
    }
    return out;
}

// Clicks the item with this id in a popup that has been prepared already. Goes by what the Qt side
// shows, and a greyed match ends the search with false, just as a user could not click it.
bool ClickIn(PopupMenu* popup, UINT id) {
    if (ColumnGrid* grid = popup->Grid()) {
        const auto& cells = grid->Cells();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!cells[i].separator && !cells[i].submenu && cells[i].id == id) {
                if (!grid->Choosable(i)) {
                    return false;
                }
                grid->Choose(i);
                return true;
            }
        }
        return false;
    }
    for (QAction* a : popup->actions()) {
        if (auto* sub = dynamic_cast<PopupMenu*>(a->menu())) {
            // Asks the data which submenu holds the id, so the others are not opened and the owner
            // gets no messages for them.
            if (FindCommand(sub->Handle(), id, 0)) {
                if (!a->isEnabled()) {
                    return false;
                }
                QPointer<PopupMenu> guard(sub);
                // Stands for the opening of the submenu. The owner may change the items or lose
                // the popup here, so the search goes on in the fresh content and only if the popup
                // is still there.
                sub->Prepare();
                return !guard.isNull() && ClickIn(sub, id);
            }
        } else if (!a->isSeparator() && a->data().toUInt() == id) {
            if (!a->isEnabled()) {
                return false;
            }
            // Leads to PostCommand, so the command is queued but not yet handled when this returns
            // true.
            a->trigger();
            return true;
        }
    }
    return false;
}

}  // namespace

// Gives a top-level window a new bar for the menu. A null or unknown menu passes no widget, which
// leaves the window without one.
void AttachMenuBar(HWND hwnd, HMENU menu) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || w->top.isNull()) {
        return;
    }
    SetMenuBarWidget(hwnd, FindMenu(menu) ? new MenuBar(hwnd, menu, w->top) : nullptr);
}

// Lists the popups to open, outermost first, each with its index in the menu above. For an id in a
// popup that is item 1 of menu, the path is that popup with position 1. The path is empty if the
// id lies directly in menu, and also if it is not found.
std::vector<PopupStep> PopupPathTo(HMENU menu, UINT id) {
    std::vector<PopupStep> path;
    for (int depth = 0; depth <= kMaxDepth; ++depth) {
        const MenuRec* rec = FindMenu(menu);
        if (rec == nullptr) {
            return {};
        }
        bool descended = false;
        for (std::size_t i = 0; i < rec->items.size(); ++i) {
            const Item& item = rec->items[i];
            if (!(item.flags & MF_POPUP)) {
                if (!(item.flags & MF_SEPARATOR) && item.id == id) {
                    return path;
                }
                continue;
            }
            // Goes through the items in the same order as FindCommand, so with duplicate ids both
            // arrive at the same item.
            if (FindCommand(item.popup, id, depth + 1)) {
                path.push_back({item.popup, static_cast<int>(i)});
                menu = item.popup;
                descended = true;
                break;
            }
        }
        if (!descended) {
            return {};
        }
    }
    return {};
}

// Shows nothing on screen: it runs the steps of an opening, so the owner gets its message and the
// popup's actions are built for ShownPopupItems to read.
bool OpenBarPopup(HWND hwnd, int position) {
    MenuBar* bar = BarOf(hwnd);
    PopupMenu* popup = bar ? bar->PopupAt(position) : nullptr;
    if (popup == nullptr) {
        return false;
    }
    popup->Prepare();
    return true;
}

// Clicks a command of the bar or of a popup under it, sending the owner the same messages as
// opening the popups on the way would. True means the click went through; a greyed item or a
// greyed popup above it gives false.
bool ClickBarItem(HWND hwnd, UINT id) {
    MenuBar* bar = BarOf(hwnd);
    if (bar == nullptr) {
        return false;
    }
    for (std::size_t i = 0; i < bar->Count(); ++i) {
        QAction* a = bar->ActionAt(i);
        if (a == nullptr || a->isSeparator()) {
            continue;
        }
        if (PopupMenu* popup = bar->PopupAt(static_cast<int>(i))) {
            // Popups without the id are passed over before Prepare, so their owner messages are
            // not sent.
            if (!FindCommand(popup->Handle(), id, 0)) {
                continue;
            }
            if (!a->isEnabled()) {
                return false;
            }
            // Prepare runs the owner's handler, which may rebuild the bar and drop this popup.
            QPointer<PopupMenu> guard(popup);
            popup->Prepare();
            return !guard.isNull() && ClickIn(popup, id);
        }
        if (a->data().toUInt() == id) {
            if (!a->isEnabled()) {
                return false;
            }
            a->trigger();
            return true;
        }
    }
    return false;
}

namespace {

std::vector<platform::detail::QtMenuItem> ItemsOf(PopupMenu* popup) {
    std::vector<platform::detail::QtMenuItem> out;
    if (ColumnGrid* grid = popup->Grid()) {
        // Cells are reported in the popup's coordinates, like plain items.
        const QPoint offset = popup->actions().isEmpty()
                                  ? QPoint()
                                  : popup->actionGeometry(popup->actions().front()).topLeft();
        for (const ColumnGrid::Cell& c : grid->Cells()) {
            const QRect r = c.rect.translated(offset);
            platform::detail::QtMenuItem item;
            item.separator = c.separator;
            // Joins the hint to the text again with its tab, so a drawn item reads the same as a
            // plain one.
            item.text =
                c.separator ? "-" : ToAnsi(c.hint.isEmpty() ? c.text : c.text + '\t' + c.hint);
            item.id = c.id;
            item.enabled = c.enabled;
            item.checked = c.checked;
            item.submenu = c.submenu;
            item.picture = c.isPicture;
            item.pictureWidth = c.picture.width();
            item.pictureHeight = c.picture.height();
            item.column = c.column;
            item.x = r.x();
            item.y = r.y();
            item.width = r.width();
            item.height = r.height();
            out.push_back(item);
        }
        return out;
    }
    for (QAction* a : popup->actions()) {
        out.push_back(FromAction(popup, a));
    }
    return out;
}

}  // namespace

// Reads the popup as it was last built and does not prepare it. One that has not been opened yet
// has no items.
std::vector<platform::detail::QtMenuItem> ShownPopupItems(HWND hwnd, int position) {
    MenuBar* bar = BarOf(hwnd);
    PopupMenu* popup = bar ? bar->PopupAt(position) : nullptr;
    return popup ? ItemsOf(popup) : std::vector<platform::detail::QtMenuItem>{};
}

// Reports the popup on top of Qt's popup stack, the innermost one when several are open, with
// positions in screen coordinates.
std::vector<platform::detail::QtMenuItem> ShownOpenPopupItems() {
    auto* popup = dynamic_cast<PopupMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr || !popup->isVisible()) {
        return {};
    }
    std::vector<platform::detail::QtMenuItem> out = ItemsOf(popup);
    const QPoint origin = popup->mapToGlobal(QPoint(0, 0));
    for (platform::detail::QtMenuItem& item : out) {
        item.x += origin.x();
        item.y += origin.y();
    }
    return out;
}

std::vector<platform::detail::QtMenuItem> ShownBarItems(HWND hwnd) {
    std::vector<platform::detail::QtMenuItem> out;
    MenuBar* bar = BarOf(hwnd);
    if (bar == nullptr) {
        return out;
    }
    for (std::size_t i = 0; i < bar->Count(); ++i) {
        if (QAction* a = bar->ActionAt(i)) {
            platform::detail::QtMenuItem item = FromAction(nullptr, a);
            const QRect r = bar->actionGeometry(a);
            item.x = r.x();
            item.y = r.y();
            item.width = r.width();
            item.height = r.height();
            out.push_back(item);
        }
    }
    return out;
}

}  // namespace platform::detail

using namespace platform::detail;

// Names are compared without case, and registering a name again replaces its template.
void RegisterMenuResource(const std::string& name, std::vector<MenuItemTemplate> items) {
    M().resources[Lower(name)] = std::move(items);
}

// Each call builds a fresh set of menus, so changes to one loaded copy do not show in another.
HMENU LoadMenu(HINSTANCE, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    auto it = M().resources.find(Lower(name));
    if (it == M().resources.end()) {
        return nullptr;
    }
    return BuildFromTemplate(it->second, false, 0);
}

HMENU CreateMenu() {
    return NewMenu();
}
HMENU CreatePopupMenu() {
    return NewMenu();
}

// Destroys the popups under the menu as well. The bars are synced after the record is gone, so a
// bar showing this menu finds nothing and goes empty.
BOOL DestroyMenu(HMENU menu) {
    if (FindMenu(menu) == nullptr) {
        return FALSE;
    }
    DestroyTree(menu, 0);
    SyncBarsShowing(menu);
    return TRUE;
}

namespace {

BOOL Append(HMENU menu, UINT flags, UINT id, const char* text, HBITMAP bitmap) {
    MenuRec* rec = FindMenu(menu);
    Item item;
    // The item is made completely before the list is touched, so a refused popup leaves the menu
    // unchanged.
    if (rec == nullptr || !MakeItem(menu, flags, id, text, bitmap, &item)) {
        return FALSE;
    }
    rec->items.push_back(std::move(item));
    SyncBarsShowing(menu);
    return TRUE;
}

BOOL Modify(HMENU menu, UINT position, UINT flags, UINT newId, const char* text, HBITMAP bitmap) {
    const Found f = Locate(menu, position, flags);
    Item* old = ItemAt(f);
    Item item;
    if (old == nullptr || !MakeItem(f.menu, flags, newId, text, bitmap, &item)) {
        return FALSE;
    }
    // The old popup goes with the item it belonged to, unless the new item uses the same popup or
    // one nested in it; destroying the tree would then take the new item's popup too.
    HMENU dropped;
    if ((old->flags & MF_POPUP) &&
        !((item.flags & MF_POPUP) && Reaches(old->popup, item.popup, 0))) {
        dropped = old->popup;
    }
    *old = std::move(item);
    // Comes after the item was replaced, so the menu never holds an item that names a popup
    // already destroyed.
    if (dropped) {
        DestroyTree(dropped, 0);
    }
    SyncBarsShowing(f.menu);
    return TRUE;
}

// DeleteMenu and RemoveMenu differ only in destroyPopup: without it the popup's menu lives on, and
// the caller can place it elsewhere or destroy it.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    const Found f = Locate(menu, position, flags);
    MenuRec* rec = FindMenu(f.menu);
    // Also covers rec, which is null only where ItemAt finds nothing.
    if (ItemAt(f) == nullptr) {
        return FALSE;
    }
    // Copied, since the popup handle is still needed after the entry has been erased.
    const Item item = rec->items[f.index];
    rec->items.erase(rec->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    if (destroyPopup && (item.flags & MF_POPUP)) {
        DestroyTree(item.popup, 0);
    }
    SyncBarsShowing(f.menu);
    return TRUE;
}

}  // namespace

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, const char* text) {
    return Append(menu, flags, id, text, HBITMAP());
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, HBITMAP bitmap) {
    // MakeItem takes a null bitmap to mean a text item, so it has to be refused here.
    if (!bitmap) {
        return FALSE;
    }
    return Append(menu, flags, id, nullptr, bitmap);
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, const char* text) {
    return Modify(menu, position, flags, newId, text, HBITMAP());
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT newId, HBITMAP bitmap) {
    if (!bitmap) {
        return FALSE;
    }
    return Modify(menu, position, flags, newId, nullptr, bitmap);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, false);
}

HMENU GetSubMenu(HMENU menu, int position) {
    if (position < 0) {
        return nullptr;
    }
    const Item* item = ItemAt(Locate(menu, static_cast<UINT>(position), MF_BYPOSITION));
    return item != nullptr && (item->flags & MF_POPUP) ? item->popup : HMENU();
}

// An unknown menu gives -1, which sets it apart from an empty one with 0.
int GetMenuItemCount(HMENU menu) {
    const MenuRec* rec = FindMenu(menu);
    return rec ? static_cast<int>(rec->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    if (position < 0) {
        return kNoItem;
    }
    const Item* item = ItemAt(Locate(menu, static_cast<UINT>(position), MF_BYPOSITION));
    return item == nullptr || (item->flags & MF_POPUP) ? kNoItem : item->id;
}

// Returns the flags as stored. By id it finds commands only; a popup or separator has to be asked
// for by position.
UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    const Item* item = ItemAt(Locate(menu, id, flags));
    return item ? item->flags : kNoItem;
}

// Returns the number of bytes copied, without the terminator, or the full length when there is no
// buffer. "Options" with max 5 copies "Opti" and returns 4.
int GetMenuString(HMENU menu, UINT id, char* out, int max, UINT flags) {
    if (out != nullptr && max > 0) {
        // Done before the lookup, so a missing item leaves an empty string and not the buffer's
        // old content.
        out[0] = '\0';
    }
    const Item* item = ItemAt(Locate(menu, id, flags));
    if (item == nullptr) {
        return 0;
    }
    const int len = static_cast<int>(item->text.size());
    if (out == nullptr || max <= 0) {
        return len;
    }
    const int n = std::min(len, max - 1);
    std::memcpy(out, item->text.data(), static_cast<std::size_t>(n));
    out[n] = '\0';
    return n;
}

// flags does two jobs: MF_BYPOSITION says how to find the item, MF_CHECKED gives the new state.
// Returns the old check bit, or kNoItem if there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags) {
    const Found f = Locate(menu, id, flags);
    Item* item = ItemAt(f);
    if (item == nullptr) {
        return kNoItem;
    }
    const DWORD was = item->flags & MF_CHECKED;
    item->flags = (item->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    SyncBarsShowing(f.menu);
    return was;
}

BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
    const Found f = Locate(menu, id, flags);
    Item* item = ItemAt(f);
    if (item == nullptr) {
        return -1;
    }
    constexpr UINT kGrey = MF_GRAYED | MF_DISABLED;
    const BOOL was = static_cast<BOOL>(item->flags & kGrey);
    // Both bits are replaced together, so flags with neither of them enables the item. The return
    // value is the old pair of bits, 0 for an enabled item and -1 for a missing one.
    item->flags = (item->flags & ~kGrey) | (flags & kGrey);
    SyncBarsShowing(f.menu);
    return was;
}

HMENU GetMenu(HWND hwnd) {
    const WindowRec* w = FindWindowRec(hwnd);
    return w != nullptr && !(w->style & WS_CHILD) ? w->menu : HMENU();
}

// A null menu takes the bar away; an unknown one is refused before anything changes. The previous
// menu is not destroyed and stays the caller's to reuse or destroy.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    WindowRec* w = FindWindowRec(hwnd);
    if (w == nullptr || (w->style & WS_CHILD) || (menu && FindMenu(menu) == nullptr)) {
        return FALSE;
    }
    w->menu = menu;
    AttachMenuBar(hwnd, menu);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    MenuBar* bar = BarOf(hwnd);
    if (bar == nullptr) {
        // Having no bar to draw is no failure as long as the window exists.
        return IsWindow(hwnd);
    }
    bar->Sync();
    return TRUE;
}

namespace {

// The choice of a tracked popup reaches its owner as WM_COMMAND once the
// menu is closed, if the item is there and not greyed.
void DeliverPopupChoice(HMENU menu, HWND owner, UINT choice) {
    // Looked up anew, because the program kept running while the menu was open and may have
    // removed or greyed the item since.
    const Item* item = choice ? ItemAt(FindCommand(menu, choice, 0)) : nullptr;
    if (item != nullptr && !IsGrey(item->flags)) {
        PostMessage(owner, WM_COMMAND, choice, 0);
    }
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT, int x, int y, int, HWND owner, const RECT*) {
    // One tracked popup at a time: the choice is kept in a single shared place, which a second one
    // would overwrite.
    if (FindMenu(menu) == nullptr || Track().active) {
        return FALSE;
    }
    // Sent from here, before the split, so that test mode gets it too. The popup below is made
    // with sendInit off and does not repeat it when it opens.
    SendMessage(owner, WM_INITMENUPOPUP, menu.value, MAKELPARAM(0, 0));
    // No widget and no loop in test mode: the scripted choice takes the same way to the owner as a
    // real one.
    if (TestMode()) {
        DeliverPopupChoice(menu, owner, ScriptedPopupChoice(menu));
        return TRUE;
    }
    // Our loop runs while the menu is open, so posted messages, painting
    // and timers go on.
    QPointer<PopupMenu> popup = new PopupMenu(owner, menu, 0, false, nullptr);
    // The popup must outlast its closing, as the code after the loop still uses it; it is deleted
    // there by hand.
    popup->setAttribute(Qt::WA_DeleteOnClose, false);
    popup->Rebuild();
    // Set before the popup shows, so a choice made at once is noted here and not posted while the
    // menu is still open.
    Track() = {true, 0};
    popup->popup(QPoint(x, y));
    // Ends when the popup has been hidden, by a choice or by a click elsewhere, and also when it
    // has been deleted.
    RunModalLoop([&popup] { return popup.isNull() || !popup->isVisible(); });
    const UINT choice = Track().choice;
    // Reset once the choice is read. Left active, it would swallow later menu commands and refuse
    // further popups.
    Track() = {};
    if (!popup.isNull()) {
        popup->hide();
        popup->deleteLater();
    }
    DeliverPopupChoice(menu, owner, choice);
    return TRUE;
}
