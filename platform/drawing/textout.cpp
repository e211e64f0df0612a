// Text on surfaces: one line at a point (TextOut), its extent, and text
// laid out in a rectangle (DrawText).
//
// Layout happens in device pixels with the font realised for the surface,
// so it works through any mapping. DrawText's choices:
// * CR LF, a lone CR and a lone LF each end a line; a break at the very end
//   of the text adds no empty line, and empty text is one empty line.
//   DT_SINGLELINE drops the breaks.
// * DT_WORDBREAK breaks before a word that would cross the right edge; a
//   word wider than the whole line is not broken but stands alone on its
//   line and is clipped. Spaces at a break stay at the end of the upper
//   line and count neither for its width nor for its alignment.
// * DT_EXPANDTABS: a tab advances to the next multiple of eight average
//   character widths from the rectangle's left; without it a tab is a
//   space. The tab width of DT_TABSTOP is not supported.
// * DT_CALCRECT: bottom becomes top plus the height; right becomes left plus
//   the widest line, except for word-broken text of several lines, which
//   keeps the rectangle's width.
// * The result is the height of the lines, or with DT_VCENTER or DT_BOTTOM
//   (single line) the offset from the top to the bottom of the text.
// Raster operations do not apply to text; opaque mode fills the text cells.
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/font_internal.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/metafile_internal.h"
#include "platform/drawing/internal/raster_internal.h"
#include "platform/windowing/internal/window_internal.h"

namespace platform::detail {

namespace {

QColor InkColor(const DcState& dc, COLORREF c) {
    const QColor color(GetRValue(c), GetGValue(c), GetBValue(c));
    if (SurfaceIsMono(dc)) {
        return qGray(color.rgb()) >= 128 ? QColor(Qt::white) : QColor(Qt::black);
    }
    return color;
}

// Grey surfaces take grey ink; colour makes them 32 bits first.
bool GreyInk(const DcState& dc) {
    return IsGrey(InkColor(dc, dc.textColor).rgb()) &&
           (dc.bkMode != OPAQUE || IsGrey(InkColor(dc, dc.bkColor).rgb()));
}

void PrepareText(QPainter& p, const QRegion& clip) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setClipRegion(clip);
}

// Glyphs may reach a little beyond their cells (slant, side bearings).
QRect InkArea(const QRect& cells, const RealFont& rf) {
    const int margin = rf.emSize / 2 + 1;
    return cells.adjusted(-margin, 0, margin, 0);
}

std::string Bytes(const char* text, int count) {
    if (text == nullptr) {
        return {};
    }
    if (count < 0) {
        return std::string(text);
    }
    return std::string(text, static_cast<std::size_t>(count));
}

int Clamp16u(int v) {
    return std::clamp(v, 0, 0xFFFF);
}

bool IsBlank(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

// ---- DrawText layout -------------------------------------------------------

struct Glyph {
    QChar c;
    bool underline = false;
};

struct Piece {
    QString text;
    bool underline = false;
    int x = 0;  // from the line's start
};

struct Line {
    std::vector<Piece> pieces;
    int width = 0;  // to the end of the last word
};

struct Layout {
    std::vector<Line> lines;
    int lineHeight = 0;
    int widest = 0;
};

std::vector<QString> SourceLines(const QString& text, bool singleLine) {
    std::vector<QString> lines(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') {
            lines.back().append(c);
            continue;
        }
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        if (!singleLine) {
            lines.emplace_back();
        }
    }
    if (lines.size() > 1 && lines.back().isEmpty()) {
        lines.pop_back();
    }
    return lines;
}

// "&x" hides the ampersand and underlines x, "&&" is one ampersand, and an
// ampersand at the end of a line is dropped.
std::vector<Glyph> ApplyPrefix(const QString& line, bool prefix) {
    std::vector<Glyph> glyphs;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (prefix && line[i] == u'&') {
            if (i + 1 >= line.size()) {
                break;
            }
            ++i;
            glyphs.push_back({line[i], line[i] != u'&'});
            continue;
        }
        glyphs.push_back({line[i], false});
    }
    return glyphs;
}

// Appends glyphs [from, to) at x as pieces of one underline state each;
// returns their width.
int AppendPieces(const RealFont& rf, const std::vector<Glyph>& g, std::size_t from, std::size_t to,
                 int x, Line* line) {
    int width = 0;
    while (from < to) {
        std::size_t end = from;
        Piece piece;
        piece.underline = g[from].underline;
        while (end < to && g[end].underline == piece.underline) {
            piece.text.append(g[end].c == u'\t' ? QChar(u' ') : g[end].c);
            ++end;
        }
        piece.x = x + width;
        width += rf.Width(piece.text);
        line->pieces.push_back(std::move(piece));
        from = end;
    }
    return width;
}

Layout LayOut(const RealFont& rf, const QString& text, UINT format, int rectWidth) {
    const bool singleLine = (format & DT_SINGLELINE) != 0;
    const bool wordBreak = (format & DT_WORDBREAK) != 0 && !singleLine;
    const bool expandTabs = (format & DT_EXPANDTABS) != 0;
    const int tabWidth = std::max(1, 8 * rf.aveCharWidth);
    Layout layout;
    layout.lineHeight = rf.height + ((format & DT_EXTERNALLEADING) != 0 ? rf.externalLeading : 0);
    for (const QString& source : SourceLines(text, singleLine)) {
        const std::vector<Glyph> g = ApplyPrefix(source, (format & DT_NOPREFIX) == 0);
        Line line;
        int x = 0;
        bool hasWord = false;
        std::size_t i = 0;
        while (i < g.size()) {
            const QChar c = g[i].c;
            if (c == u'\t' && expandTabs) {
                x = (x / tabWidth + 1) * tabWidth;
                ++i;
                continue;
            }
            const bool space = c == u' ' || c == u'\t';
            std::size_t end = i;
            while (end < g.size() && (g[end].c == u' ' || g[end].c == u'\t') == space &&
                   !(g[end].c == u'\t' && expandTabs)) {
                ++end;
            }
            if (space) {
                x += AppendPieces(rf, g, i, end, x, &line);
            } else {
                Line word;
                const int w = AppendPieces(rf, g, i, end, 0, &word);
                if (wordBreak && hasWord && x + w > rectWidth) {
                    layout.lines.push_back(std::move(line));
                    line = Line();
                    x = 0;
                }
                for (Piece& p : word.pieces) {
                    p.x += x;
                    line.pieces.push_back(std::move(p));
                }
                x += w;
                line.width = x;
                hasWord = true;
            }
            i = end;
        }
        layout.lines.push_back(std::move(line));
    }
    for (const Line& l : layout.lines) {
        layout.widest = std::max(layout.widest, l.width);
    }
    return layout;
}

QRect DeviceRect(const DcState& dc, const RECT& r) {
    const QPoint a = ToDevice(dc, r.left, r.top);
    const QPoint b = ToDevice(dc, r.right, r.bottom);
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

}  // namespace

}  // namespace platform::detail

using namespace platform::detail;

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || text == nullptr) {
        return FALSE;
    }
    const std::string bytes = Bytes(text, count);
    MetaRecord record;
    record.op = MetaOp::TextOut;
    record.args = {x, y};
    record.text = bytes;
    if (Record(*dc, std::move(record))) {
        return TRUE;
    }
    const RealFont rf = SelectedFont(*dc);
    const QString s = FromAnsi(bytes);
    const int width = rf.Width(s);
    const bool updateCp = (dc->textAlign & TA_UPDATECP) != 0;
    const POINT ref = updateCp ? dc->position : POINT{x, y};
    const QPoint d = ToDevice(*dc, ref.x, ref.y);
    int left = d.x();
    if ((dc->textAlign & TA_CENTER) == TA_CENTER) {
        left -= width / 2;
    } else if ((dc->textAlign & TA_RIGHT) != 0) {
        left -= width;
    }
    int top = d.y();
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE) {
        top -= rf.ascent;
    } else if ((dc->textAlign & TA_BOTTOM) != 0) {
        top -= rf.height;
    }
    if (updateCp && (dc->textAlign & TA_CENTER) == TA_LEFT) {
        dc->position.x += LengthToLogicalX(*dc, width);
    }
    QImage* image = SurfaceImage(*dc, GreyInk(*dc));
    if (image == nullptr) {
        return FALSE;
    }
    const QRect cell(left, top, width, rf.height);
    const QRegion clip = DrawableRegion(*dc);
    {
        QPainter p(image);
        PrepareText(p, clip);
        if (dc->bkMode == OPAQUE) {
            p.fillRect(cell, InkColor(*dc, dc->bkColor));
        }
        p.setFont(rf.font);
        p.setPen(InkColor(*dc, dc->textColor));
        p.drawText(QPoint(left, top + rf.ascent), s);
    }
    const QRect changed = InkArea(cell, rf) & clip.boundingRect();
    if (!changed.isEmpty()) {
        SurfaceChanged(*dc, changed);
    }
    return TRUE;
}

DWORD GetTextExtent(HDC hdc, const char* text, int count) {
    const DcState* dc = FindDc(hdc);
    if (dc == nullptr || text == nullptr) {
        return 0;
    }
    const RealFont rf = SelectedFont(*dc);
    const int width = LengthToLogicalX(*dc, rf.Width(FromAnsi(Bytes(text, count))));
    const int height = LengthToLogicalY(*dc, rf.height);
    return static_cast<DWORD>(Clamp16u(width)) | (static_cast<DWORD>(Clamp16u(height)) << 16);
}

int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    DcState* dc = FindDc(hdc);
    if (dc == nullptr || text == nullptr || rect == nullptr) {
        return 0;
    }
    const std::string bytes = Bytes(text, count);
    const RealFont rf = SelectedFont(*dc);
    const QRect area = DeviceRect(*dc, *rect);
    const Layout layout = LayOut(rf, FromAnsi(bytes), format, area.width());
    const int textHeight = layout.lineHeight * static_cast<int>(layout.lines.size());
    int offset = 0;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_BOTTOM) != 0) {
            offset = area.height() - textHeight;
        } else if ((format & DT_VCENTER) != 0) {
            offset = (area.height() - textHeight) / 2;
        }
    }
    const int result = LengthToLogicalY(*dc, offset + textHeight);

    if ((format & DT_CALCRECT) != 0) {
        const bool keepWidth = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0 &&
                               layout.lines.size() > 1;
        const int right = keepWidth ? area.right() + 1 : area.left() + layout.widest;
        const QPoint corner = ToLogical(*dc, right, area.top() + textHeight);
        rect->right = corner.x();
        rect->bottom = corner.y();
        return LengthToLogicalY(*dc, textHeight);
    }
    MetaRecord record;
    record.op = MetaOp::DrawText;
    record.args = {rect->left, rect->top, rect->right, rect->bottom, static_cast<int>(format)};
    record.text = bytes;
    if (Record(*dc, std::move(record))) {
        return result;
    }
    QImage* image = SurfaceImage(*dc, GreyInk(*dc));
    if (image == nullptr) {
        return result;
    }
    QRegion clip = DrawableRegion(*dc);
    if ((format & DT_NOCLIP) == 0) {
        clip &= QRegion(area);
    }
    const QRect bounds = clip.boundingRect();
    const bool lined = rf.font.underline() || rf.font.strikeOut();
    QRect changed;
    {
        QPainter p(image);
        PrepareText(p, clip);
        const QColor ink = InkColor(*dc, dc->textColor);
        const QColor paper = InkColor(*dc, dc->bkColor);
        int top = area.top() + offset;
        for (const Line& line : layout.lines) {
            int left = area.left();
            if ((format & DT_CENTER) != 0) {
                left += (area.width() - line.width) / 2;
            } else if ((format & DT_RIGHT) != 0) {
                left = area.right() + 1 - line.width;
            }
            const QRect cells(left, top, line.width, layout.lineHeight);
            top += layout.lineHeight;
            if (cells.bottom() < bounds.top() || cells.top() > bounds.bottom()) {
                continue;
            }
            if (dc->bkMode == OPAQUE && line.width > 0) {
                p.fillRect(cells, paper);
            }
            p.setPen(ink);
            // Pieces that follow each other without a gap (no tab between)
            // go in one call: every call shapes its text anew, and a run
            // draws as its pieces do side by side.
            std::size_t i = 0;
            while (i < line.pieces.size()) {
                const Piece& first = line.pieces[i];
                QString run = first.text;
                int end = first.x + rf.Width(first.text);
                std::size_t j = i + 1;
                for (; j < line.pieces.size(); ++j) {
                    const Piece& next = line.pieces[j];
                    if (next.underline != first.underline || next.x != end) {
                        break;
                    }
                    run += next.text;
                    end += rf.Width(next.text);
                }
                i = j;
                if (!first.underline && !lined && IsBlank(run)) {
                    continue;  // spaces leave no ink without a line through them
                }
                p.setFont(first.underline ? rf.underlined : rf.font);
                p.drawText(QPoint(left + first.x, cells.top() + rf.ascent), run);
            }
            changed |= InkArea(cells, rf);
        }
    }
    changed &= bounds;
    if (!changed.isEmpty()) {
        SurfaceChanged(*dc, changed);
    }
    return result;
}
