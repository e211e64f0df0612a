// Drawing objects and device contexts over windows' backing images.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <cmath>
#include <map>
#include <memory>

#include "platform/gdi.h"
#include "platform/internal/gdi_internal.h"
#include "platform/internal/window_internal.h"
#include "platform/window.h"

namespace platform::detail {

namespace {

// Keeps drawing objects and device contexts in two number-keyed tables and fills rectangles in
// windows' backing images. G() owns both tables and adds the stock and system-colour objects on
// its first call, so lookups go through it. GetDC or CreateWindowDC enters a context for a window,
// FillRect resolves context, brush and image and paints, and releasing the context removes it and
// hands the clip's bounds or the whole image to Present. A context stores the window handle, not
// the image, so the image is looked up again at each use.
enum class ObjectKind { Brush, Pen, Font, Bitmap };

struct GdiObject {
    ObjectKind kind = ObjectKind::Brush;
    bool stock = false;
    // Set for NULL_BRUSH and NULL_PEN, which have no valid colour; SolidBrushColor refuses such a
    // brush before reading one.
    bool hollow = false;
    QColor color;
    QImage image;  // bitmaps
};

struct Dc {
    HWND hwnd;
    // Kept apart from clip because an empty region is a real clip that lets nothing through, while
    // false here leaves the whole image open to drawing.
    bool clipped = false;
    QRegion clip;
};

// System-colour brushes live at fixed handles above the stock objects.
constexpr std::uint32_t kSysColorBase = 0x100;
constexpr std::uint32_t kFirstDynamic = 0x1000;

struct GdiState {
    std::map<std::uint32_t, GdiObject> objects;
    std::map<std::uint32_t, Dc> dcs;
    std::uint32_t nextObject = kFirstDynamic;
    // Starts at 1 because 0 is the null handle, which GetDC returns on failure.
    std::uint32_t nextDc = 1;
    bool stockMade = false;
    int screenDpi = 0;  // 0: ask the screen
};

GdiState& G() {
    static GdiState g;
    if (!g.stockMade) {
        g.stockMade = true;
        auto brush = [&](int index, QColor c, bool hollow = false) {
            GdiObject o;
            o.kind = ObjectKind::Brush;
            o.stock = true;
            o.color = c;
            o.hollow = hollow;
            // The handle is the index plus one, since WHITE_BRUSH is 0 and would otherwise get the
            // null handle; BLACK_BRUSH (4) becomes handle 5. GetStockObject must add the same one.
            g.objects[static_cast<std::uint32_t>(index) + 1] = o;
        };
        brush(WHITE_BRUSH, QColor(255, 255, 255));
        brush(LTGRAY_BRUSH, QColor(192, 192, 192));
        brush(GRAY_BRUSH, QColor(128, 128, 128));
        brush(DKGRAY_BRUSH, QColor(64, 64, 64));
        brush(BLACK_BRUSH, QColor(0, 0, 0));
        brush(NULL_BRUSH, QColor(), true);
        auto pen = [&](int index, QColor c, bool hollow = false) {
            GdiObject o;
            o.kind = ObjectKind::Pen;
            o.stock = true;
            o.color = c;
            o.hollow = hollow;
            g.objects[static_cast<std::uint32_t>(index) + 1] = o;
        };
        pen(WHITE_PEN, Qt::white);
        pen(BLACK_PEN, Qt::black);
        pen(NULL_PEN, QColor(), true);
        for (int f : {ANSI_VAR_FONT, SYSTEM_FONT}) {
            GdiObject o;
            o.kind = ObjectKind::Font;
            o.stock = true;
            g.objects[static_cast<std::uint32_t>(f) + 1] = o;
        }
        const std::pair<int, QColor> sys[] = {{COLOR_WINDOW, QColor(255, 255, 255)},
                                              {COLOR_APPWORKSPACE, QColor(128, 128, 128)},
                                              {COLOR_BTNFACE, QColor(192, 192, 192)}};
        for (const auto& [index, c] : sys) {
            GdiObject o;
            o.kind = ObjectKind::Brush;
            o.stock = true;
            o.color = c;
            g.objects[kSysColorBase + static_cast<std::uint32_t>(index)] = o;
        }
    }
    return g;
}

// Returns null for an unknown handle. The pointer reaches into a map node, so it survives changes
// to other objects but dies when its own object is erased.
GdiObject* Find(HGDIOBJ h) {
    auto& objs = G().objects;
    auto it = objs.find(h.value);
    return it == objs.end() ? nullptr : &it->second;
}

}  // namespace

HDC CreateWindowDC(HWND hwnd, const QRegion* clip) {
    GdiState& g = G();
    const HDC h(g.nextDc++);
    g.dcs[h.value] = Dc{hwnd, clip != nullptr, clip ? *clip : QRegion()};
    return h;
}

void ReleaseWindowDC(HDC hdc) {
    GdiState& g = G();
    auto it = g.dcs.find(hdc.value);
    if (it == g.dcs.end()) {
        return;
    }
    // Copied out because erasing the entry destroys what the iterator refers to, and the window
    // and clip are still needed below.
    const Dc dc = it->second;
    g.dcs.erase(it);
    QImage* img = BackingImage(dc.hwnd);
    if (img != nullptr) {
        // A clip of several rectangles is presented as the one rectangle around them: pieces at
        // columns 0 to 9 and 50 to 59 present 0 to 59.
        Present(dc.hwnd, dc.clipped ? dc.clip.boundingRect() : img->rect());
    }
}

bool SolidBrushColor(HBRUSH brush, QColor* color) {
    const GdiObject* o = Find(brush);
    // Pens, fonts and bitmaps share the brush's handle type, so the compiler lets them through and
    // only the kind check turns them away.
    if (o == nullptr || o->kind != ObjectKind::Brush || o->hollow) {
        return false;
    }
    if (color != nullptr) {
        *color = o->color;
    }
    return true;
}

bool BitmapImage(HBITMAP bitmap, QImage* out) {
    const GdiObject* o = Find(bitmap);
    if (o == nullptr || o->kind != ObjectKind::Bitmap) {
        return false;
    }
    if (out != nullptr) {
        *out = o->image;
    }
    return true;
}

}  // namespace platform::detail

using namespace platform::detail;

HBRUSH SysColorBrush(int colorIndex) {
    const HGDIOBJ h(kSysColorBase + static_cast<std::uint32_t>(colorIndex));
    // An index with no entry gives the null handle, with which FillRect paints nothing and returns
    // 0.
    return Find(h) ? h : HGDIOBJ();
}

HGDIOBJ GetStockObject(int index) {
    const HGDIOBJ h(static_cast<std::uint32_t>(index) + 1);
    return index >= 0 && Find(h) ? h : HGDIOBJ();
}

BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = Find(object);
    if (o == nullptr) {
        return FALSE;
    }
    if (o->stock) {
        return TRUE;  // stock objects outlive every caller
    }
    G().objects.erase(object.value);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (BackingImage(hwnd) == nullptr) {
        return nullptr;
    }
    return CreateWindowDC(hwnd, nullptr);
}

int ReleaseDC(HWND, HDC hdc) {
    ReleaseWindowDC(hdc);
    return 1;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto it = G().dcs.find(hdc.value);
    QColor color;
    // The context must be found before its window is read below. A hollow brush also ends here,
    // leaving the pixels as they were.
    if (it == G().dcs.end() || rect == nullptr || !SolidBrushColor(brush, &color)) {
        return 0;
    }
    QImage* img = BackingImage(it->second.hwnd);
    if (img == nullptr) {
        return 0;
    }
    QPainter p(img);
    if (it->second.clipped) {
        p.setClipRegion(it->second.clip);
    }
    // Right and bottom are exclusive, so plain differences give the size: left 10 and right 30
    // fill 20 columns, 10 to 29.
    p.fillRect(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top),
               color);
    return 1;
}

int GetDeviceCaps(HDC hdc, int index) {
    if (G().dcs.find(hdc.value) == G().dcs.end()) {
        return 0;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    int dpi = G().screenDpi;
    if (dpi == 0) {
        // Rounded to the nearest whole number, so 95.6 reports 96; 96 is also the answer when Qt
        // has no screen.
        dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInch())) : 96;
    }
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi;
        case HORZRES:
            return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES:
            return GetSystemMetrics(SM_CYSCREEN);
        default:
            return 0;
    }
}

void platform::test::SetScreenDpi(int dpi) {
    G().screenDpi = dpi;
}
