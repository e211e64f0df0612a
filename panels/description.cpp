/*
 * Turns an object record into two lines of text for the status window, and copies a record's
 * attributes into the current ones. DescribeObject empties the shared description, posts a message
 * to the status window and fills the lines only once both are complete. TakeObjectAttributes reads
 * the same record fields but writes them to current, then posts messages so that the windows
 * showing them can refresh.
 */
#include "panels/description.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "model/document.h"
#include "model/object_record.h"
#include "panels/status_window.h"
#include "render/attributes.h"
#include "state/app.h"

ObjectDescription description;

namespace {

// Appends printf-style text of any length.
[[gnu::format(printf, 2, 3)]] void Append(std::string* line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call below uses up args, so the writing call needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        const std::size_t old = line->size();
        // One byte more than the text, because vsnprintf also writes a terminating zero; the
        // second resize drops it again.
        line->resize(old + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(line->data() + old, static_cast<std::size_t>(n) + 1, format, again);
        line->resize(old + static_cast<std::size_t>(n));
    }
    va_end(again);
}

// The names stand in the order of the kind values from OB_LINE to OB_BITMAP. There is no range
// check here: the caller must pass a kind within those bounds.
const char* KindName(BYTE kind) {
    static const char* const kNames[] = {
        "Line", "Rectangle", "Rounded-Rectangle", "Ellipse", "Arc", "Pie", "Chord", "Bitmap"};
    return kNames[kind - OB_LINE];
}

// The face as stored: up to its terminating zero, never past its 32 bytes.
std::string FaceName(const BYTE* record) {
    const char* face = reinterpret_cast<const char*>(record + rec::kFaceName);
    return std::string(face, strnlen(face, rec::kFaceNameSize));
}

// Appends to the first line. An angle of 0 is left out, and so is a brush, pen style or ROP whose
// lookup finds no entry; the width is written in every case.
void DescribeAttributes(const BYTE* r, std::string* line) {
    const std::int16_t angle = rec::GetWord(r, rec::kAngle);
    if (angle != 0) {
        Append(line, ", Angle: %i deg.", angle);
    }
    if (const AttributeEntry* brush = FindBrush(rec::GetUWord(r, rec::kBrush))) {
        Append(line, ", %s Brush", brush->name);
    }
    if (const AttributeEntry* pen = FindPenStyle(rec::GetUWord(r, rec::kPenStyle))) {
        Append(line, ", %s Pen", pen->name);
    }
    Append(line, ", Width: %i", rec::GetWord(r, rec::kPenWidth));
    if (const AttributeEntry* rop = FindRop2(rec::GetUWord(r, rec::kRop2))) {
        Append(line, ", ROP: %s", rop->name);
    }
}

// Every nonzero style word adds its text, in table order, so a bold, centered text gives ",
// center, bold".
void DescribeTextStyles(const BYTE* r, std::string* line) {
    static const struct {
        std::uint32_t offset;
        const char* text;
    } kStyles[] = {
        {rec::kJustifyLeft, ", left"},    {rec::kJustifyCenter, ", center"},
        {rec::kJustifyRight, ", right"},  {rec::kBold, ", bold"},
        {rec::kUnderline, ", underline"}, {rec::kItalic, ", italic"},
        {rec::kStrikeout, ", starkeout"},
    };
    for (const auto& style : kStyles) {
        if (rec::GetUWord(r, style.offset) != 0) {
            *line += style.text;
        }
    }
}

}  // namespace

void DescribeObject(const BYTE* record, WORD clearOnly, std::int16_t dx, std::int16_t dy) {
    description.descriptionLine1.clear();
    description.descriptionLine2.clear();
    // Handled after this returns, so the status window sees the finished lines.
    if (app.hwndStatus) {
        PostMessage(app.hwndStatus, UM_DESCRIPTIONCHANGED, 0, 0);
    }
    // Both lines are already empty here, and that is the whole result of a clear.
    if (clearOnly || record == nullptr) {
        return;
    }
    // Record frames are in inches, so the device-unit shift is divided by the scale: 150 units at
    // 300 per inch move the corner by 0.50.
    const float ox = static_cast<float>(dx) / metrics.xScale;
    const float oy = static_cast<float>(dy) / metrics.yScale;

    const BYTE kind = rec::Kind(record);
    std::string line1;
    if (kind == OB_TEXT) {
        // The size is stored in eighths of a point and the integer division drops the fraction:
        // 100 shows as 12.
        Append(&line1, "Text - \"%s\", %i Point", FaceName(record).c_str(),
               rec::GetWord(record, rec::kPointSize8) / 8);
        if (const WORD bkMode = rec::GetUWord(record, rec::kBkMode); bkMode == 2 || bkMode == 1) {
            line1 += bkMode == 2 ? ", Opaque" : ", Transparent";
        }
    } else if (kind >= OB_LINE && kind <= OB_BITMAP) {
        line1 = KindName(kind);
    } else {
        // An unknown kind leaves both lines empty, since nothing has been stored in description
        // yet.
        return;
    }
    DescribeAttributes(record, &line1);

    const rec::FRect f = rec::GetRect(record, rec::kFrame);
    std::string line2;
    // The shift applies to the corner alone; width and height are differences, which a move does
    // not change.
    Append(&line2, "Corner: (%1.2f, %1.2f), Width: %1.2f, Height: %1.2f",
           static_cast<double>(f.x1 + ox), static_cast<double>(f.y1 + oy),
           static_cast<double>(f.x2 - f.x1), static_cast<double>(f.y2 - f.y1));
    switch (kind) {
        case OB_TEXT:
            DescribeTextStyles(record, &line2);
            break;
        case OB_RRECTANGLE:
            line2 += ", CornerSize: ?";
            break;
        case OB_ARC:
        case OB_PIE:
        case OB_CHORD:
            // Angles are stored in half turns, so 0.5 shows as 90 degrees.
            Append(&line2, ", StartAngle: %1.0f, EndAngle: %1.0f",
                   rec::GetFloat(record, rec::kStartAngle) * 180.0,
                   rec::GetFloat(record, rec::kEndAngle) * 180.0);
            break;
        case OB_BITMAP:
            line2 += ", BitmapSize: ?";
            break;
        default:
            break;
    }
    description.descriptionLine1 = std::move(line1);
    description.descriptionLine2 = std::move(line2);
}

void ClearDescription() {
    DescribeObject(nullptr, 1, 0, 0);
}

void TakeObjectAttributes(const BYTE* record) {
    if (record == nullptr) {
        return;
    }
    const BYTE kind = rec::Kind(record);
    if (kind == OB_TEXT) {
        const std::string face = FaceName(record);
        // Clearing the whole array first and copying at most one byte less than its size keeps the
        // name terminated, even when the stored face fills all its bytes.
        std::memset(current.curFaceName, 0, sizeof current.curFaceName);
        std::memcpy(current.curFaceName, face.data(),
                    std::min(face.size(), sizeof current.curFaceName - 1));
        current.curCharSet = rec::GetByte(record, rec::kCharSet);
        current.curPointSize8 = rec::GetUWord(record, rec::kPointSize8);
        // Posted, not sent, so the handler runs after this function has also stored the styles
        // below.
        PostMessage(app.hwndMain, UM_FONTCHANGED, 0, 0);
        current.curBold = rec::GetUWord(record, rec::kBold);
        current.curItalic = rec::GetUWord(record, rec::kItalic);
        current.curUnderline = rec::GetUWord(record, rec::kUnderline);
        current.curStrikeout = rec::GetUWord(record, rec::kStrikeout);
        current.curJustifyLeft = rec::GetUWord(record, rec::kJustifyLeft);
        current.curJustifyCenter = rec::GetUWord(record, rec::kJustifyCenter);
        current.curJustifyRight = rec::GetUWord(record, rec::kJustifyRight);
    }
    // Text shares these fields with the drawn kinds, so it passes through both blocks.
    if (kind >= OB_TEXT && kind <= OB_BITMAP) {
        current.curBrush = rec::GetUWord(record, rec::kBrush);
        current.curPenStyle = rec::GetUWord(record, rec::kPenStyle);
        current.curPenWidth = rec::GetUWord(record, rec::kPenWidth);
        // A nonzero pen style takes precedence over the width: style 2 gives command 712, while
        // style 0 with width 3 gives 703. The objects window uses this number to check the
        // matching menu item.
        current.curPenCommand = static_cast<WORD>(
            current.curPenStyle != 0 ? 710 + current.curPenStyle : 700 + current.curPenWidth);
        current.curRop2 = rec::GetUWord(record, rec::kRop2);
        current.curBkMode = rec::GetUWord(record, rec::kBkMode);
    }
    PostMessage(app.hwndObjects, UM_TOOLSCHANGED, 0, 0);
}
