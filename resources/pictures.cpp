// The toolbox pictures, drawn with our own drawing calls into monochrome
// bitmaps (black shapes on white).
#include "resources/pictures.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "platform/drawing/gdi.h"

namespace {

using Draw = std::function<void(HDC)>;

// One entry of the picture list: the key it is looked up by, the side of its square bitmap in
// pixels, and the routine that draws it. The routine gets a white bitmap with a black pen and a
// white brush selected. It may leave another stock pen or brush behind, as DrawPicture puts the
// old ones back.
struct Picture {
    std::string name;
    int size;
    Draw draw;
};

// Owns the finished bitmaps by name. An empty map means that none have been made, which
// CreateToolboxPictures relies on. Being local to the function, the map is built on first use.
std::map<std::string, HBITMAP>& Made() {
    static std::map<std::string, HBITMAP> made;
    return made;
}

// Selects a new pen for the scope of a drawing step.
class PenScope {
  public:
    // pen_ is created in the initializer list, so it exists by the time the body selects it and
    // keeps the pen it replaced.
    PenScope(HDC hdc, int style, int width)
        : hdc_(hdc), pen_(CreatePen(style, width, RGB(0, 0, 0))) {
        old_ = SelectObject(hdc_, pen_);
    }
    // The order matters: GDI won't properly delete a pen that is still selected, so the old one
    // goes back first.
    ~PenScope() {
        SelectObject(hdc_, old_);
        DeleteObject(pen_);
    }
    // A copy would restore and delete the same pen a second time.
    PenScope(const PenScope&) = delete;
    PenScope& operator=(const PenScope&) = delete;

  private:
    HDC hdc_;
    HPEN pen_;
    HGDIOBJ old_;
};

// Doesn't hand back the previous brush; DrawPicture restores it when the picture is done. Stock
// objects need no deleting, so nothing leaks.
void Brush(HDC hdc, int stock) {
    SelectObject(hdc, GetStockObject(stock));
}

// The caller owns the font and has to delete it once it is no longer selected.
HFONT MakeFont(int height, int weight) {
    LOGFONT lf;
    // Negative asks for a character height; a positive value would be the cell height, which
    // includes the leading.
    lf.lfHeight = -height;
    lf.lfWeight = weight;
    std::strncpy(lf.lfFaceName, "Helv", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Centred in (left, top, right, bottom), shrunk until it fits the width.
void Text(HDC hdc, const char* text, int height, RECT r, int weight = FW_BOLD) {
    const int room = r.right - r.left;
    // Tries one size after another, a pixel smaller each time. "NONE" starts at 13 with 30 pixels
    // of room and shrinks only if it is wider than that. A height below 6 would skip the loop and
    // draw nothing.
    for (int h = height; h >= 6; --h) {
        const HFONT font = MakeFont(h, weight);
        const HGDIOBJ old = SelectObject(hdc, font);
        // GetTextExtent packs the width into the low word and the height into the high word.
        const int width = LOWORD(GetTextExtent(hdc, text, static_cast<int>(std::strlen(text))));
        // At 6 the text is drawn even if it is still too wide, so the loop ends with something on
        // the picture.
        if (width <= room || h == 6) {
            SetBkMode(hdc, TRANSPARENT);
            DrawText(hdc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(hdc, old);
            DeleteObject(font);
            return;
        }
        // A size that didn't fit is released before the next is made, so one font at a time
        // exists.
        SelectObject(hdc, old);
        DeleteObject(font);
    }
}

void LetterA(HDC hdc) {
    Text(hdc, "A", 30, {0, 0, 32, 32});
}

// A band of the given raster operation over a letter A.
void BandOverA(HDC hdc, int rop2, int top, int bottom) {
    LetterA(hdc);
    // Kept so that the end marks below are drawn in the normal mode again. The raster operation
    // applies to the rectangle's outline as well as to its fill.
    const int old = SetROP2(hdc, rop2);
    Brush(hdc, GRAY_BRUSH);
    Rectangle(hdc, 0, top, 32, bottom);
    SetROP2(hdc, old);
    // Marks at the band's ends, so that even no-op shows where it is.
    MoveTo(hdc, 0, top);
    // LineTo stops short of its end point, so the mark covers top to bottom - 1, the same rows as
    // the rectangle.
    LineTo(hdc, 0, bottom);
    MoveTo(hdc, 31, top);
    LineTo(hdc, 31, bottom);
}

// With a fold of 8, a page from (6, 2) to (26, 30) has its corner cut from (18, 2) to (26, 10).
// With a fold of 0 those two points fall together and a plain rectangle remains.
void Sheet(HDC hdc, int left, int top, int right, int bottom, int fold) {
    Brush(hdc, WHITE_BRUSH);
    const POINT page[] = {
        {left, top}, {right - fold, top}, {right, top + fold}, {right, bottom}, {left, bottom}};
    Polygon(hdc, page, 5);
    if (fold > 0) {
        // The turned-down corner: down from the top edge, then across to the right edge.
        MoveTo(hdc, right - fold, top);
        LineTo(hdc, right - fold, top + fold);
        LineTo(hdc, right, top + fold);
    }
}

// The band the brush, width and pen pictures share.
constexpr RECT kBand = {3, 8, 29, 24};

void BrushBand(HDC hdc, int stock) {
    // A bar behind the band tells a null brush from a white one.
    Brush(hdc, BLACK_BRUSH);
    // Reaches from 2 to 30, beyond the band's 8 to 24, so its ends show above and below even when
    // the brush covers its middle.
    Rectangle(hdc, 14, 2, 18, 30);
    Brush(hdc, stock);
    Rectangle(hdc, kBand.left, kBand.top, kBand.right, kBand.bottom);
}

// The null brush leaves the inside untouched, so the pen's outline is all that shows.
void PenBand(HDC hdc, int style, int width) {
    PenScope pen(hdc, style, width);
    Brush(hdc, NULL_BRUSH);
    Rectangle(hdc, kBand.left, kBand.top, kBand.right, kBand.bottom);
}

// Rows of dots over a letter; the opaque band first hides what is beneath.
void DottedBand(HDC hdc, int mode) {
    Text(hdc, "T", 30, {0, 0, 32, 32});
    if (mode == OPAQUE) {
        // With a null pen GDI fills one pixel less to the right and below. The rectangle thus
        // covers x 1 to 30 and y 9 to 22, which takes in all the dotted lines.
        SelectObject(hdc, GetStockObject(NULL_PEN));
        Brush(hdc, WHITE_BRUSH);
        Rectangle(hdc, 1, 9, 32, 24);
        SelectObject(hdc, GetStockObject(BLACK_PEN));
    }
    // Leaves the gaps between the dots unpainted; in opaque mode they would be filled with the
    // background colour and hide the letter in both pictures.
    SetBkMode(hdc, TRANSPARENT);
    PenScope dots(hdc, PS_DOT, 1);
    for (int y = 9; y < 23; y += 2) {
        MoveTo(hdc, 1, y);
        LineTo(hdc, 31, y);
    }
}

// Short dashes, which the dash pen would make too long for a small picture.
void DashedRect(HDC hdc, int left, int top, int right, int bottom) {
    // Four pixels drawn, then three left out.
    constexpr int kOn = 4;
    constexpr int kStep = 7;
    for (int x = left; x < right; x += kStep) {
        // Cuts the last dash at the edge. For the sides of "sel_window", 5 to 27, dashes start at
        // 5, 12, 19 and 26, and the last is cut from 30 to 27.
        const int end = x + kOn < right ? x + kOn : right;
        MoveTo(hdc, x, top);
        LineTo(hdc, end, top);
        // right and bottom are exclusive, as for Rectangle, so the far edges lie one pixel inside.
        MoveTo(hdc, x, bottom - 1);
        LineTo(hdc, end, bottom - 1);
    }
    for (int y = top; y < bottom; y += kStep) {
        const int end = y + kOn < bottom ? y + kOn : bottom;
        MoveTo(hdc, left, y);
        LineTo(hdc, left, end);
        MoveTo(hdc, right - 1, y);
        LineTo(hdc, right - 1, end);
    }
}

void Arrow(HDC hdc, bool up) {
    Brush(hdc, BLACK_BRUSH);
    // Flips the arrow within its 16 rows: 2 becomes 13 and 8 becomes 7.
    auto y = [up](int v) { return up ? v : 15 - v; };
    const POINT head[] = {{8, y(2)}, {14, y(8)}, {2, y(8)}};
    Polygon(hdc, head, 3);
    // Flipping turns top into bottom, so the two are swapped for the down arrow to keep top the
    // smaller: 8 to 13 pointing up, 2 to 7 pointing down.
    Rectangle(hdc, 6, up ? y(8) : y(13), 11, up ? y(13) : y(8));
}

// Two digits, so that 1 gives "rop2_01", the spelling PictureForCommand uses. The buffer holds 15
// characters; a longer name would be cut.
std::string Numbered(const char* prefix, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%02d", prefix, n);
    return name;
}

// The list is built once, on the first call, and no bitmap is made here: the routines are stored
// and run later by DrawPicture. Names have to be unique, since the bitmaps are kept in a map by
// name.
const std::vector<Picture>& Pictures() {
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> p;
        auto add = [&p](std::string name, Draw draw, int size = 32) {
            p.push_back({std::move(name), size, std::move(draw)});
        };
        add("ob_text", LetterA);
        add("ob_line", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 2);
            MoveTo(hdc, 4, 28);
            LineTo(hdc, 28, 4);
        });
        add("ob_rectangle", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 2);
            Brush(hdc, NULL_BRUSH);
            Rectangle(hdc, 4, 7, 29, 26);
        });
        add("ob_rrectangle", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 2);
            Brush(hdc, NULL_BRUSH);
            RoundRect(hdc, 4, 7, 29, 26, 12, 12);
        });
        add("ob_ellipse", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 2);
            Brush(hdc, NULL_BRUSH);
            Ellipse(hdc, 3, 6, 30, 27);
        });
        add("ob_arc", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 2);
            // From the lower right over the top to the lower left.
            Arc(hdc, 3, 4, 30, 31, 30, 26, 3, 26);
        });
        add("ob_pie", [](HDC hdc) {
            PenScope pen(hdc, PS_SOLID, 1);
            Brush(hdc, GRAY_BRUSH);
            // Everything but the upper right quarter.
            Pie(hdc, 3, 4, 30, 31, 16, 4, 30, 17);
        });
        add("ob_chord", [](HDC hdc) {
            Brush(hdc, NULL_BRUSH);
            {
                // The block ends the dotted pen before the chord is drawn, so the chord gets a
                // solid outline over the dotted ellipse.
                PenScope dots(hdc, PS_DOT, 1);
                Ellipse(hdc, 3, 4, 30, 29);
            }
            Brush(hdc, GRAY_BRUSH);
            // The part below the chord, from the upper left round the bottom.
            Chord(hdc, 3, 4, 30, 29, 3, 11, 30, 11);
        });
        for (int code = 1; code <= 16; ++code) {
            // code is captured by value because the routine runs long after the loop has ended.
            add(Numbered("rop2_", code), [code](HDC hdc) { BandOverA(hdc, code, 10, 23); });
        }
        add("cm_select", [](HDC hdc) {
            Brush(hdc, BLACK_BRUSH);
            const POINT arrow[] = {{8, 2},   {8, 26},  {13, 21}, {17, 30},
                                   {21, 28}, {17, 20}, {24, 20}};
            Polygon(hdc, arrow, 7);
        });
        add("cm_add", [](HDC hdc) {
            Brush(hdc, BLACK_BRUSH);
            Rectangle(hdc, 14, 4, 19, 29);
            Rectangle(hdc, 4, 14, 29, 19);
        });
        add("cm_sheet", [](HDC hdc) { Sheet(hdc, 6, 2, 26, 30, 8); });
        add("cm_zoom", [](HDC hdc) {
            Brush(hdc, NULL_BRUSH);
            Rectangle(hdc, 2, 2, 30, 30);
            Rectangle(hdc, 7, 7, 25, 25);
            Rectangle(hdc, 12, 12, 20, 20);
        });
        add("cm_pen", [](HDC hdc) {
            Brush(hdc, WHITE_BRUSH);
            const POINT body[] = {{9, 18}, {22, 5}, {27, 10}, {14, 23}};
            Polygon(hdc, body, 4);
            Brush(hdc, BLACK_BRUSH);
            const POINT cap[] = {{22, 5}, {25, 2}, {30, 7}, {27, 10}};
            Polygon(hdc, cap, 4);
            const POINT point[] = {{9, 18}, {14, 23}, {3, 29}};
            Polygon(hdc, point, 3);
            MoveTo(hdc, 11, 20);
            LineTo(hdc, 24, 7);
        });
        add("cm_brush", [](HDC hdc) {
            Brush(hdc, BLACK_BRUSH);
            const POINT handle[] = {{26, 2}, {30, 6}, {19, 17}, {15, 13}};
            Polygon(hdc, handle, 4);
            Brush(hdc, WHITE_BRUSH);
            const POINT ferrule[] = {{15, 13}, {19, 17}, {16, 20}, {12, 16}};
            Polygon(hdc, ferrule, 4);
            Brush(hdc, GRAY_BRUSH);
            const POINT bristles[] = {{12, 16}, {16, 20}, {13, 25}, {7, 29},
                                      {2, 30},  {4, 25},  {7, 19}};
            Polygon(hdc, bristles, 7);
        });
        add("cm_rop2", [](HDC hdc) { BandOverA(hdc, R2_XORPEN, 12, 21); });
        add(
            "cm_up", [](HDC hdc) { Arrow(hdc, true); }, 16);
        add(
            "cm_down", [](HDC hdc) { Arrow(hdc, false); }, 16);
        const std::pair<const char*, int> brushes[] = {
            {"br_white", WHITE_BRUSH},  {"br_lgray", LTGRAY_BRUSH}, {"br_gray", GRAY_BRUSH},
            {"br_dgray", DKGRAY_BRUSH}, {"br_black", BLACK_BRUSH},  {"br_null", NULL_BRUSH}};
        for (const auto& brush : brushes) {
            const int stock = brush.second;
            add(brush.first, [stock](HDC hdc) { BrushBand(hdc, stock); });
        }
        for (int width = 1; width <= 3; ++width) {
            add("width_" + std::to_string(width),
                [width](HDC hdc) { PenBand(hdc, PS_SOLID, width); });
        }
        const std::pair<const char*, int> styles[] = {{"pen_dash", PS_DASH},
                                                      {"pen_dot", PS_DOT},
                                                      {"pen_dd", PS_DASHDOT},
                                                      {"pen_ddd", PS_DASHDOTDOT}};
        for (const auto& pen : styles) {
            const int style = pen.second;
            // Width 1, because GDI draws these broken styles as solid lines when the pen is wider.
            add(pen.first, [style](HDC hdc) { PenBand(hdc, style, 1); });
        }
        add("pen_null", [](HDC hdc) {
            // Nothing to outline: the band is its fill alone.
            SelectObject(hdc, GetStockObject(NULL_PEN));
            Brush(hdc, GRAY_BRUSH);
            Rectangle(hdc, kBand.left, kBand.top, kBand.right, kBand.bottom);
        });
        add("st_transparent", [](HDC hdc) { DottedBand(hdc, TRANSPARENT); });
        add("st_opaque", [](HDC hdc) { DottedBand(hdc, OPAQUE); });
        add("sel_object", [](HDC hdc) {
            Brush(hdc, NULL_BRUSH);
            Rectangle(hdc, 5, 5, 27, 27);
            Brush(hdc, BLACK_BRUSH);
            for (int cy : {5, 16, 26}) {
                for (int cx : {5, 16, 26}) {
                    // Leaves out the centre, so eight handles remain: the corners and the middles
                    // of the sides.
                    if (cx != 16 || cy != 16) {
                        Rectangle(hdc, cx - 2, cy - 2, cx + 3, cy + 3);
                    }
                }
            }
        });
        add("sel_window", [](HDC hdc) { DashedRect(hdc, 3, 5, 30, 27); });
        add("sel_off", [](HDC hdc) { Text(hdc, "NONE", 13, {1, 0, 31, 32}); });
        add("sel_all", [](HDC hdc) {
            Sheet(hdc, 6, 2, 26, 30, 0);
            for (int y = 7; y <= 23; y += 4) {
                MoveTo(hdc, 9, y);
                // The last line stops at 17 instead of 23, like the end of a paragraph.
                LineTo(hdc, y == 23 ? 17 : 23, y);
            }
        });
        add("sh_one", [](HDC hdc) { Text(hdc, "1", 28, {0, 0, 32, 32}); });
        add("sh_last", [](HDC hdc) { Text(hdc, "END", 14, {1, 0, 31, 32}); });
        add("zm_off", [](HDC hdc) { Text(hdc, "OFF", 14, {1, 0, 31, 32}); });
        add("zm_sheet", [](HDC hdc) {
            Sheet(hdc, 9, 6, 23, 26, 0);
            // Corner marks: the sheet fills the view.
            const POINT corners[][3] = {{{2, 8}, {2, 2}, {8, 2}},
                                        {{24, 2}, {29, 2}, {29, 8}},
                                        {{2, 24}, {2, 29}, {8, 29}},
                                        {{24, 29}, {29, 29}, {29, 24}}};
            for (const auto& c : corners) {
                Polyline(hdc, c, 3);
            }
        });
        return p;
    }();
    return pictures;
}

// Returns the new bitmap, owned by the caller, or a null handle if it can't be made. The DC is
// shared by all the pictures, so each starts from a fixed state and leaves its own objects
// deselected.
HBITMAP DrawPicture(HDC hdc, const Picture& picture) {
    const HBITMAP bitmap = CreateBitmap(picture.size, picture.size, 1, 1, nullptr);
    if (!bitmap) {
        return bitmap;
    }
    const HGDIOBJ oldBitmap = SelectObject(hdc, bitmap);
    const HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    const HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    // An earlier picture may have left another background mode, as DottedBand and Text do, so both
    // modes are set anew.
    SetROP2(hdc, R2_COPYPEN);
    SetBkMode(hdc, OPAQUE);
    // The bitmap was created without bits, so its contents are undefined until this fills it.
    PatBlt(hdc, 0, 0, picture.size, picture.size, WHITENESS);
    picture.draw(hdc);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    // A bitmap can be selected into one DC at a time and can't be deleted while selected, so it
    // has to be released before it is handed out.
    SelectObject(hdc, oldBitmap);
    return bitmap;
}

}  // namespace

// All or nothing: true means that every picture in the list exists, false that none do. Calling it
// again once they are made costs nothing.
bool CreateToolboxPictures() {
    auto& made = Made();
    if (!made.empty()) {
        return true;
    }
    // A null handle asks for a memory DC compatible with the screen.
    const HDC hdc = CreateCompatibleDC(HDC());
    if (!hdc) {
        return false;
    }
    bool ok = true;
    for (const Picture& picture : Pictures()) {
        const HBITMAP bitmap = DrawPicture(hdc, picture);
        if (!bitmap) {
            ok = false;
            break;
        }
        made[picture.name] = bitmap;
    }
    DeleteDC(hdc);
    if (!ok) {
        // Drops the pictures made so far. Left in the map, they would make the next call take the
        // set for complete and return true.
        DeleteToolboxPictures();
    }
    return ok;
}

// Handles given out by ToolboxPicture are invalid after this, so they must be out of use by then.
void DeleteToolboxPictures() {
    for (const auto& entry : Made()) {
        DeleteObject(entry.second);
    }
    // Without this the map would keep deleted handles, and CreateToolboxPictures would not draw
    // them again.
    Made().clear();
}

// Gives a null handle for an unknown name, and for any name while the pictures are not made. The
// map keeps ownership, so callers must not delete the result.
HBITMAP ToolboxPicture(const std::string& name) {
    const auto found = Made().find(name);
    return found == Made().end() ? HBITMAP() : found->second;
}

// Returns null for a command without a picture. The names are string literals, so the pointer
// stays valid for the whole run. Each has to match a name in Pictures, or ToolboxPicture finds
// nothing.
const char* PictureForCommand(UINT command) {
    static const std::map<UINT, const char*> pictures = [] {
        std::map<UINT, const char*> m = {
            {313, "ob_text"},    {314, "ob_line"},  {315, "ob_rectangle"}, {316, "ob_rrectangle"},
            {317, "ob_ellipse"}, {318, "ob_arc"},   {319, "ob_pie"},       {320, "ob_chord"},
            {205, "sel_all"},    {206, "sel_off"},  {208, "sel_window"},   {1023, "sh_one"},
            {1024, "sh_last"},   {1004, "zm_off"},  {1006, "zm_sheet"},    {611, "st_transparent"},
            {612, "st_opaque"},  {701, "width_1"},  {702, "width_2"},      {703, "width_3"},
            {711, "pen_dash"},   {712, "pen_dot"},  {713, "pen_dd"},       {714, "pen_ddd"},
            {715, "pen_null"},   {800, "br_white"}, {801, "br_lgray"},     {802, "br_gray"},
            {803, "br_dgray"},   {804, "br_black"}, {805, "br_null"},
        };
        static const char* const rops[] = {
            "rop2_01", "rop2_02", "rop2_03", "rop2_04", "rop2_05", "rop2_06", "rop2_07", "rop2_08",
            "rop2_09", "rop2_10", "rop2_11", "rop2_12", "rop2_13", "rop2_14", "rop2_15", "rop2_16"};
        for (UINT i = 0; i < 16; ++i) {
            // Command 913, CopyPen, is i = 12 and gets "rop2_13".
            m[901 + i] = rops[i];
        }
        return m;
    }();
    const auto found = pictures.find(command);
    return found == pictures.end() ? nullptr : found->second;
}

// Reads the list rather than the bitmaps, so it works before CreateToolboxPictures and gives the
// names in drawing order, not sorted.
std::vector<std::string> ToolboxPictureNames() {
    std::vector<std::string> names;
    for (const Picture& picture : Pictures()) {
        names.push_back(picture.name);
    }
    return names;
}
