// Text objects. Scaled and recorded text goes through monochrome tiles so the
// target's mapping enlarges it like any other drawing.
#include "render/text_renderer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

#include "model/document.h"
#include "model/object_record.h"
#include "platform/drawing/gdi.h"
#include "platform/system/memory.h"

namespace {

constexpr int kMaxTile = 400;

// The text up to its zero byte, never past the trailing length word.
std::string RecordText(const BYTE* record) {
    const std::uint32_t end = rec::Length(record) - 2u;
    std::string text;
    for (std::uint32_t i = rec::kText; i < end && record[i] != 0; ++i) {
        text.push_back(static_cast<char>(record[i]));
    }
    return text;
}

}  // namespace

LOGFONT TextRecordFont(const BYTE* record, std::int16_t logPixelsY) {
    LOGFONT lf;
    const std::int32_t size = rec::GetWord(record, rec::kPointSize8);
    lf.lfHeight = static_cast<std::int16_t>(size * logPixelsY / 576);
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = rec::GetUWord(record, rec::kBold) != 0 ? 700 : 400;
    lf.lfItalic = static_cast<BYTE>(rec::GetUWord(record, rec::kItalic) & 0xFF);
    lf.lfUnderline = static_cast<BYTE>(rec::GetUWord(record, rec::kUnderline) & 0xFF);
    lf.lfStrikeOut = static_cast<BYTE>(rec::GetUWord(record, rec::kStrikeout) & 0xFF);
    lf.lfCharSet = rec::GetByte(record, rec::kCharSet);
    lf.lfOutPrecision = 0;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = 0;
    // A file may leave the name unterminated: keep 31 bytes and end it.
    for (std::uint32_t i = 0; i + 1 < rec::kFaceNameSize; ++i) {
        const BYTE c = record[rec::kFaceName + i];
        if (c == 0) {
            break;
        }
        lf.lfFaceName[i] = static_cast<char>(c);
    }
    return lf;
}

UINT TextRecordFormat(const BYTE* record) {
    UINT justify = DT_LEFT;
    if (rec::GetUWord(record, rec::kJustifyCenter) != 0) {
        justify = DT_CENTER;
    } else if (rec::GetUWord(record, rec::kJustifyRight) != 0) {
        justify = DT_RIGHT;
    }
    return justify | DT_WORDBREAK | DT_EXPANDTABS;
}

TextTileSize TextTileSizeFor(std::int16_t w, std::int16_t h, DWORD largestFree) {
    const std::uint32_t budget = (largestFree / 3u) * 2u;
    const int tw = w <= kMaxTile ? w : kMaxTile;
    if (tw <= 0) {
        return {};  // the walk steps by the width
    }
    const std::uint32_t rows = (budget / static_cast<std::uint32_t>(tw)) * 8u;
    // h compares as unsigned, as the budget does.
    std::uint32_t th = static_cast<std::uint32_t>(static_cast<std::int32_t>(h));
    if (rows < th) {
        th = rows;
    }
    if (th > static_cast<std::uint32_t>(kMaxTile)) {
        th = kMaxTile;
    }
    return {tw, static_cast<int>(th)};
}

std::vector<POINT> TextTileOrigins(std::int16_t x1, std::int16_t y1, std::int16_t x2,
                                   std::int16_t y2, TextTileSize tile, const RECT* clip) {
    std::vector<POINT> origins;
    if (tile.width <= 0 || tile.height <= 0 || x2 <= x1) {
        return origins;  // nothing to step by, or nothing to step over
    }
    int tx = x1;
    int ty = y1;
    while (ty < y2) {
        const bool meets = clip == nullptr || (tx < clip->right && tx + tile.width > clip->left &&
                                               ty < clip->bottom && ty + tile.height > clip->top);
        if (meets) {
            origins.push_back({tx, ty});
        }
        tx += tile.width;
        if (tx >= x2) {
            tx = x1;
            ty += tile.height;
        }
    }
    return origins;
}

namespace {

// The bytes of a monochrome bitmap of width by height: rows padded to 16 bits.
std::size_t MonochromeBytes(int width, int height) {
    return static_cast<std::size_t>((width + 15) / 16 * 2) * static_cast<std::size_t>(height);
}

// True when the first width by height pixels of a bitmap bitmapWidth wide
// are all white (bits of 1); bits holds MonochromeBytes of the bitmap.
bool TileIsBlank(HBITMAP bitmap, int bitmapWidth, int width, int height, BYTE* bits) {
    const auto count = static_cast<LONG>(MonochromeBytes(bitmapWidth, height));
    if (count <= 0 || GetBitmapBits(bitmap, count, bits) != count) {
        return false;
    }
    const int stride = (bitmapWidth + 15) / 16 * 2;
    const int whole = width / 8;
    const auto lastMask = static_cast<BYTE>(0xFF00 >> (width % 8));
    for (int y = 0; y < height; ++y) {
        const BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
        for (int i = 0; i < whole; ++i) {
            if (row[i] != 0xFF) {
                return false;
            }
        }
        if (width % 8 != 0 && (row[whole] & lastMask) != lastMask) {
            return false;
        }
    }
    return true;
}

// Whether white in a transfer ANDed onto the canvas leaves it as it is: a
// monochrome tile's white becomes the canvas's background colour, and only
// ANDing (not ORing) keeps a partly covered pixel as its inked part makes
// it. Then the tiles' bitmaps need to hold only where the text has ink, and
// what lies past a bitmap counts as the white it would have been.
bool WhiteLeavesCanvas(HDC canvas) {
    const COLORREF back = SetBkColor(canvas, RGB(255, 255, 255));
    SetBkColor(canvas, back);
    return back == RGB(255, 255, 255) && GetStretchBltMode(canvas) == BLACKONWHITE;
}

// The columns [left, right) of the frame x1..x2 that may hold ink, from the
// text's widest line (DT_CALCRECT's right edge): glyphs reach past their
// advances by a little, a cell's height at most. Underlined or struck text
// and the & prefix (which may underline a space) draw lines over trailing
// spaces, which the widest line does not count: the whole frame then.
std::pair<int, int> InkColumns(const LOGFONT& lf, const std::string& text, UINT format, int x1,
                               int x2, int widestRight, int cell) {
    if (lf.lfUnderline != 0 || lf.lfStrikeOut != 0 || text.find('&') != std::string::npos) {
        return {x1, x2};
    }
    const int frame = x2 - x1;
    const int widest = std::clamp(widestRight - x1, 0, frame);
    const int margin = cell + 1;
    int left = x1;
    int right = x1 + widest;
    if ((format & DT_CENTER) != 0) {
        left = x1 + (frame - widest) / 2;
        right = x1 + (frame + widest) / 2 + 1;
    } else if ((format & DT_RIGHT) != 0) {
        left = x2 - widest;
        right = x2;
    }
    return {std::max(x1, left - margin), std::min(x2, right + margin)};
}

}  // namespace

std::vector<POINT> TextTilesOn(HDC canvas, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                               std::int16_t y2, TextTileSize tile) {
    // A text box may reach far past what the canvas shows (a sheet, a
    // paint's update area); tiles off it would draw nothing.
    RECT clip;
    const int kind = GetClipBox(canvas, &clip);
    if (kind == NULLREGION) {
        return {};  // nothing of the canvas shows
    }
    return TextTileOrigins(x1, y1, x2, y2, tile, kind != ERROR ? &clip : nullptr);
}

void RenderText(HDC canvas, const BYTE* record, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                std::int16_t y2, double textScale, WORD metafileTarget) {
    if (record == nullptr || rec::Length(record) < rec::kTextBaseLength) {
        return;  // too short to hold the text fields
    }
    const auto w = static_cast<std::int16_t>(x2 - x1);
    const auto h = static_cast<std::int16_t>(y2 - y1);

    if (rec::GetUWord(record, rec::kBkMode) == OPAQUE) {
        PatBlt(canvas, x1, y1, w, h, WHITENESS);
    }
    SetMapperFlags(canvas, 0);

    const LOGFONT lf = TextRecordFont(record, metrics.logPixelsY);
    const HFONT font = CreateFontIndirect(&lf);
    if (font == nullptr) {
        return;
    }
    const UINT format = TextRecordFormat(record);
    const std::string text = RecordText(record);

    if (textScale == 1.0 && metafileTarget == 0) {
        const HGDIOBJ oldFont = SelectObject(canvas, font);
        RECT r{x1, y1, x2, y2};
        DrawText(canvas, text.c_str(), -1, &r, format);
        SelectObject(canvas, oldFont);
        DeleteObject(font);
        return;
    }

    // Laid out at one unit per pixel on a display-like surface.
    const HDC info = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    const HDC memory = CreateCompatibleDC(info);
    DeleteDC(info);
    if (memory == nullptr) {
        DeleteObject(font);
        return;
    }
    const HGDIOBJ oldFont = SelectObject(memory, font);

    const TextTileSize tile = TextTileSizeFor(w, h, GlobalCompact(0));
    // The lines fill the frame from its top; tiles wholly below them (with
    // a line to spare for glyphs reaching past their cells) stay white.
    RECT extent{x1, y1, x2, y2};
    DrawText(memory, text.c_str(), -1, &extent, format | DT_CALCRECT);
    TEXTMETRIC tm;
    GetTextMetrics(memory, &tm);
    const auto inkBottom = static_cast<std::int16_t>(
        std::clamp<long>(static_cast<long>(extent.bottom) + tm.tmHeight, y1, y2));
    const std::vector<POINT> origins = TextTilesOn(canvas, x1, y1, x2, inkBottom, tile);
    // Each tile's bitmap holds the part of it that may have ink: its left
    // column in the tile and its width and height.
    struct Part {
        POINT origin;
        int left = 0;
        int width = 0;
        int height = 0;
    };
    std::vector<Part> parts;
    int partWidth = 0;
    int partHeight = 0;
    const bool trim = metafileTarget == 0 && WhiteLeavesCanvas(canvas);
    const auto [inkLeft, inkRight] =
        trim ? InkColumns(lf, text, format, x1, x2, extent.right, tm.tmHeight)
             : std::pair<int, int>{x1, x2};
    for (const POINT& origin : origins) {
        Part part{origin, 0, tile.width, tile.height};
        if (trim) {
            const int from = std::max<int>(origin.x, inkLeft);
            const int to = std::min<int>(origin.x + tile.width, inkRight);
            part.left = from - origin.x;
            part.width = to - from;
            part.height = std::min<int>(tile.height, inkBottom - origin.y);
            if (part.width <= 0 || part.height <= 0) {
                continue;  // white throughout
            }
        }
        partWidth = std::max(partWidth, part.width);
        partHeight = std::max(partHeight, part.height);
        parts.push_back(part);
    }
    if (!parts.empty()) {
        const HBITMAP bitmap = CreateBitmap(partWidth, partHeight, 1, 1, nullptr);
        if (bitmap != nullptr) {
            const HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
            const auto bits = std::make_unique<BYTE[]>(MonochromeBytes(partWidth, partHeight));
            for (const Part& part : parts) {
                const POINT& origin = part.origin;
                PatBlt(memory, 0, 0, w, h, WHITENESS);
                RECT r{x1 - origin.x - part.left, y1 - origin.y, x2 - origin.x - part.left,
                       y2 - origin.y};
                DrawText(memory, text.c_str(), -1, &r, format);
                // ANDing white changes nothing: a tile of the frame's empty
                // part is not transferred (nor recorded in a metafile).
                if (!TileIsBlank(bitmap, partWidth, part.width, part.height, bits.get())) {
                    StretchBlt(canvas, origin.x, origin.y, tile.width, tile.height, memory,
                               -part.left, 0, tile.width, tile.height, SRCAND);
                }
            }
            // Deselected first so the bitmap is free to delete.
            SelectObject(memory, oldBitmap);
            DeleteObject(bitmap);
        }
    }

    SelectObject(memory, oldFont);
    DeleteObject(font);
    DeleteDC(memory);
}
