#include "tools/qmdtool_render.h"

#include <algorithm>
#include <cstdio>

#include "files/file_messages.h"
#include "model/document.h"
#include "platform/drawing/gdi.h"
#include "platform/system/file.h"
#include "platform/system/module.h"
#include "render/draw_object.h"
#include "view/view_transform.h"

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    if (s.size() < tail.size()) {
        return false;
    }
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = s[s.size() - tail.size() + i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != tail[i]) {
            return false;
        }
    }
    return true;
}

// The view's mapping at zoom 1, but with the sheet's unit 0 at pixel 0, as
// a print job lays the sheet on paper (the view starts at its scroll origin).
void SheetMapping(HDC hdc) {
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 256, 256);
    SetViewportExt(hdc, 256, 256);
    SetViewportOrg(hdc, 0, 0);
    SetWindowOrg(hdc, 0, 0);
}

void DrawSheet(HDC hdc, const std::vector<BYTE>& records, int sheet, WORD metafileTarget) {
    const RECT clip{0, 0, settings.sheetWidthUnits, settings.sheetHeightUnits};
    std::size_t offset = 0;
    // The records passed the reader's checks; the walk still stays inside.
    while (offset + rec::kMinLength <= records.size()) {
        const WORD length = DrawObject(hdc, records.data() + offset, clip, 1, 1.0, 0, 0,
                                       static_cast<std::int16_t>(sheet), metafileTarget);
        if (length == 0) {
            break;
        }
        offset += length;
    }
}

int FileError(const char* format, const std::string& name) {
    std::fprintf(stderr, "qmdtool: %s\n", FormatFileMessage(format, name).c_str());
    return 1;
}

// The file's name, then what went wrong with it.
int NamedError(const std::string& name, const std::string& what) {
    return FileError(("%s: " + what).c_str(), name);
}

// As drawings are saved: out is replaced only by a complete file.
int WriteOutput(const std::string& out, const void* bytes, std::size_t count) {
    OFSTRUCT of;
    OpenFile(out.c_str(), &of, OF_PARSE);
    switch (SaveFileSafely(of.path, bytes, count)) {
        case SaveResult::Saved:
            return 0;
        case SaveResult::CannotCreate:
            return FileError(kMsgCannotCreate, out);
        case SaveResult::CannotWrite:
            break;
    }
    return FileError(kMsgCannotWrite, out);
}

}  // namespace

std::string SheetFileName(const std::string& out, int sheet) {
    const std::size_t slash = out.rfind('/');
    const std::size_t dot = out.rfind('.');
    const std::string suffix = "-" + std::to_string(sheet);
    // Only a dot in the last name starts an extension; the number goes
    // before it, so the file keeps the type the name asks for.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return out + suffix;
    }
    return out.substr(0, dot) + suffix + out.substr(dot);
}

int RenderSheet(const DrawingHeader& header, const std::vector<BYTE>& records, int sheet, int dpi,
                const std::string& out, const std::string& drawing) {
    const bool png = EndsWith(out, ".png");
    if (!png && !EndsWith(out, ".svg")) {
        std::fprintf(stderr, "qmdtool: render writes .png or .svg files, not '%s'\n", out.c_str());
        return 2;
    }
    if (sheet == kAllSheets) {
        DocumentSettings held;
        TakeHeaderSettings(header, &held);
        int status = 0;
        // One sheet that cannot be written does not keep the others back.
        // Sheets past kLastSheet cannot be named or hold objects, whatever
        // the header's count says.
        const int last = std::min<int>(held.sheetCount, kLastSheet);
        for (int n = 1; n <= last; ++n) {
            const int done = RenderSheet(header, records, n, dpi, SheetFileName(out, n), drawing);
            status = std::max(status, done);
        }
        return status;
    }
    TakeHeaderSettings(header, &settings);
    if (sheet < 1 || sheet > settings.sheetCount) {
        std::fprintf(stderr, "qmdtool: the drawing has sheets 1 to %d, not %d\n",
                     settings.sheetCount, sheet);
        return 2;
    }
    metrics.logPixelsX = metrics.logPixelsY = static_cast<std::int16_t>(dpi);
    metrics.xScale = metrics.yScale = static_cast<float>(dpi);
    RecomputeSheetUnits();
    view.zoom = view.viewScaleX = view.viewScaleY = 1.0f;
    const int width = settings.sheetWidthUnits;
    const int height = settings.sheetHeightUnits;
    if (width <= 0 || height <= 0) {
        return NamedError(drawing,
                          "the sheet has no area at " + std::to_string(dpi) + " dots per inch");
    }
    EnsureDrawingSupport();

    if (png) {
        HDC hdc = CreateCompatibleDC(HDC());
        HBITMAP bitmap = CreateGreyBitmap(width, height, FALSE);
        if (!hdc || !bitmap) {
            DeleteDC(hdc);
            DeleteObject(bitmap);
            return NamedError(out, "no memory for a " + std::to_string(width) + " by " +
                                       std::to_string(height) + " picture");
        }
        const HGDIOBJ old = SelectObject(hdc, bitmap);
        PatBlt(hdc, 0, 0, width, height, WHITENESS);
        SheetMapping(hdc);
        DrawSheet(hdc, records, sheet, 0);
        SelectObject(hdc, old);
        DeleteDC(hdc);
        std::vector<BYTE> bytes;
        const BOOL encoded = EncodeBitmapAsPng(bitmap, &bytes);
        DeleteObject(bitmap);
        return encoded ? WriteOutput(out, bytes.data(), bytes.size())
                       : FileError(kMsgCannotWrite, out);
    }

    HDC recording = CreateMetaFile(nullptr);
    SheetMapping(recording);
    // The picture shows the sheet only; text far past it makes no tiles.
    IntersectClipRect(recording, 0, 0, width, height);
    // The paper, inside the clip's group so that inverting and blending
    // operations combine with white as on a printed sheet.
    PatBlt(recording, 0, 0, width, height, WHITENESS);
    DrawSheet(recording, records, sheet, 1);
    HMETAFILE picture = CloseMetaFile(recording);
    ReleaseMetafilePens();
    const std::string svg = MetaFileToSvg(picture, width, height);
    DeleteMetaFile(picture);
    return svg.empty() ? FileError(kMsgCannotWrite, out) : WriteOutput(out, svg.data(), svg.size());
}
