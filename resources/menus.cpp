// Menus and accelerators.
#include "platform/windowing/menu.h"
#include "resources/dialogs.h"
#include "resources/file_dialogs.h"
#include "resources/print_dialogs.h"
#include "resources/resources.h"

namespace {

using Items = std::vector<MenuItemTemplate>;

// The id is the command the item sends. The last member, the list of child items, stays empty for
// anything but a popup.
MenuItemTemplate Item(UINT id, const char* text, UINT flags = MF_STRING) {
    return {flags, id, text, {}};
}

// Has no command, so the id is 0 and the text empty.
MenuItemTemplate Separator() {
    return {MF_SEPARATOR, 0, "", {}};
}

// A popup opens its children instead of sending a command, hence the id 0. The items are taken by
// value and moved on, so a caller can pass a braced list or give up a vector of its own.
MenuItemTemplate Popup(const char* title, Items items) {
    return {MF_POPUP, 0, title, std::move(items)};
}

// Side popups lay their items out in columns of perColumn items.
MenuItemTemplate Columns(const char* title, Items items, std::size_t perColumn) {
    // Starts at perColumn, not 0, since the first column needs no break. Eight items with
    // perColumn 2 get breaks at 2, 4 and 6, which makes four columns; with 1, every item but the
    // first starts a column and the popup becomes a single row. perColumn must be at least 1, or i
    // would never advance.
    for (std::size_t i = perColumn; i < items.size(); i += perColumn) {
        // Added to the flags rather than assigned, so whatever the item already had is kept.
        items[i].flags |= MF_MENUBARBREAK;
    }
    // The breaks have to be set before this line, because the items are moved away here.
    return Popup(title, std::move(items));
}

// The text after "\t" is only shown at the right of the item; the key itself works through the row
// with the same id in RegisterAccelerators. Changing a shortcut means changing both. The ids
// follow no order within a popup, so items can be moved about freely as long as each keeps its id.
void RegisterMainMenu() {
    RegisterMenuResource("MainMenu", {
                                         Popup("&File",
                                               {
                                                   Item(100, "&New"),
                                                   Item(101, "&Open..."),
                                                   Item(102, "&Save\tF3"),
                                                   Item(103, "Save &As..."),
                                                   Separator(),
                                                   Item(105, "Setup Document..."),
                                                   Separator(),
                                                   Item(104, "&Print..."),
                                                   Item(106, "Setup Printer..."),
                                                   Separator(),
                                                   Item(107, "E&xit"),
                                               }),
                                         Popup("&Edit",
                                               {
                                                   Item(200, "&Undo\tAlt+BkSp"),
                                                   Item(201, "Cu&t\tDel"),
                                                   Item(202, "&Copy\tCtrl+Ins"),
                                                   Item(203, "&Paste\tShift+Ins"),
                                                   Item(204, "C&lear\tShift+Del"),
                                                   Item(207, "Switch Selected"),
                                                   Item(212, "Edit Selected Text"),
                                                   Item(225, "Put In &Front"),
                                                   Item(226, "Put In &Back"),
                                                   Item(220, "&Rotate..."),
                                                   Item(228, "Move To Sheet..."),
                                                   Item(235, "Clear Clipboard"),
                                               }),
                                         // Filled from the printer's faces at run time.
                                         Popup("&Fonts", {}),
                                         // Rebuilt for the current face at run time.
                                         Popup("Sizes", {Item(440, "Any Size...")}),
                                         Popup("&Styles",
                                               {
                                                   Item(600, "&Normal"),
                                                   Item(601, "&Bold"),
                                                   Item(602, "&Italic"),
                                                   Item(603, "&Underline"),
                                                   Item(604, "&Strikeout"),
                                                   Item(606, "&Left Justified"),
                                                   Item(607, "&Centered"),
                                                   Item(608, "&Right Justified"),
                                                   Item(612, "OPAQUE"),
                                                   Item(611, "TRANSPARENT"),
                                               }),
                                         Popup("&Options",
                                               {
                                                   Item(1010, "Set Grids..."),
                                                   Item(1011, "Show Grids"),
                                                   Item(1012, "Show Gridlines"),
                                                   Item(1013, "Perform Snap"),
                                                   Item(1014, "ReDraw All"),
                                               }),
                                         Popup("\b&Help",
                                               {
                                                   Item(1035, "&Index\tF1"),
                                                   Item(1036, "Using &Help"),
                                                   Item(1034, "A&bout Quillmar..."),
                                               }),
                                     });
}

// Each command in this menu also has an entry in PictureForCommand, keyed by the same id. A new
// item without an entry there gets a null picture name, and a changed id has to be changed in both
// places.
void RegisterSideMenu() {
    // Items run down the columns, so list order and screen order differ. In the Object popup, two
    // to a column, 313 to 316 form the upper row and 317 to 320 the lower one. Some ids also carry
    // the GDI value they stand for: a ROP2 id less 900 is the R2 code (913 is 13, CopyPen), a pen
    // id from 711 less 710 is the pen style, and a brush id less 800 is the stock brush index.
    // Keep that match when adding or renumbering items.
    RegisterMenuResource(
        "SideMenu",
        {
            Columns("Select", {Item(208, "Window"), Item(206, "None"), Item(205, "Sheet")}, 1),
            Columns("Object",
                    {
                        Item(313, "&Text"),
                        Item(317, "&Ellipse"),
                        Item(314, "&Line"),
                        Item(318, "&Arc"),
                        Item(315, "&Rectangle"),
                        Item(319, "P&ie"),
                        Item(316, "R&ound Rectangle"),
                        Item(320, "&Chord"),
                    },
                    2),
            Columns("Sheet", {Item(1023, "First Sheet"), Item(1024, "Last Sheet")}, 1),
            Columns("Zoom", {Item(1004, "&Clear Zoom"), Item(1006, "Zoom To Sheet")}, 1),
            Columns("Pen",
                    {
                        Item(701, "&Single Solid"),
                        Item(702, "&Double Solid"),
                        Item(703, "Triple Solid"),
                        Item(711, "Single Dash"),
                        Item(712, "Single Dot"),
                        Item(713, "Single DashDot"),
                        Item(714, "Single DashDotDot"),
                        Item(715, "Null"),
                    },
                    1),
            Columns("Brush",
                    {
                        Item(800, "White Brush"),
                        Item(801, "Light Gray Brush"),
                        Item(802, "Gray Brush"),
                        Item(803, "Dark Gray Brush"),
                        Item(804, "Black Brush"),
                        Item(805, "Null Brush"),
                    },
                    1),
            Columns("ROP2",
                    {
                        Item(901, " 1 - Black"),
                        Item(902, " 2 - NotMergePen"),
                        Item(903, " 3 - MaskNotPen"),
                        Item(904, " 4 - NotCopyPen"),
                        Item(905, " 5 - MaskPenNot"),
                        Item(906, " 6 - Not"),
                        Item(907, " 7 - XorPen"),
                        Item(908, " 8 - NotMaskPen"),
                        Item(909, " 9 - MaskPen"),
                        Item(910, "10 - NotXorPen"),
                        Item(911, "11 - Nop"),
                        Item(912, "12 - MergeNotPen"),
                        Item(913, "13 - CopyPen"),
                        Item(914, "14 - MergePenNot"),
                        Item(915, "15 - MergePen"),
                        Item(916, "16 - White"),
                    },
                    2),
        });
}

// The ids are those of the main menu, so a key and its menu item send the same command.
void RegisterAccelerators() {
    // FVIRTKEY makes the second member a virtual key code instead of a character. The modifiers
    // have to match exactly: Shift+Del sends 204 and plain Del 201, so the two rows for VK_DELETE
    // don't compete, and neither do the two for VK_INSERT.
    RegisterAcceleratorResource("MainAccelerators", {
                                                        {FVIRTKEY | FSHIFT, VK_DELETE, 204},
                                                        {FVIRTKEY, VK_DELETE, 201},
                                                        {FVIRTKEY, VK_F1, 1035},
                                                        {FVIRTKEY, VK_F3, 102},
                                                        {FVIRTKEY | FCONTROL, VK_INSERT, 202},
                                                        {FVIRTKEY | FSHIFT, VK_INSERT, 203},
                                                        {FVIRTKEY | FALT, VK_BACK, 200},
                                                    });
}

}  // namespace

// The single entry point for menus, accelerators and dialogs. It has to run before anything looks
// one of them up by name.
void RegisterProgramResources() {
    // Lives as long as the program, so callers need not know whether another one came first: the
    // second call and later ones return without registering anything twice.
    static bool done = false;
    if (done) {
        return;
    }
    // Set before the work, not after it, so that a call arriving while the registering is under
    // way returns at once instead of starting over.
    done = true;
    // The steps don't build on one another. Menus and accelerators are tied together by command
    // ids alone, and each dialog group registers its own templates.
    RegisterMainMenu();
    RegisterSideMenu();
    RegisterAccelerators();
    RegisterDialogTemplates();
    RegisterFileDialogTemplates();
    RegisterPrintDialogTemplates();
}
