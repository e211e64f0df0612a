#include "tools/qmdtool_render.h"

#include <cstdio>
#include <fstream>

#include "model/document.h"
#include "platform/gdi.h"
#include "platform/module.h"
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

// The view's mapping at zoom 1 with the scroll origin at its start.
void ViewMappingAtZoom1(HDC hdc) {
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExt(hdc, 256, 256);
    SetViewportExt(hdc, 256, 256);
    SetViewportOrg(hdc, 0, 0);
    SetWindowOrg(hdc, 1, 1);
}

void DrawSheet(HDC hdc, const std::vector<BYTE>& records, int sheet, WORD metafileTarget) {
    const RECT clip{1, 1, 1 + settings.sheetWidthUnits, 1 + settings.sheetHeightUnits};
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

}  // namespace

int RenderSheet(const DrawingHeader& header, const std::vector<BYTE>& records, int sheet, int dpi,
                const std::string& out) {
    const bool png = EndsWith(out, ".png");
    if (!png && !EndsWith(out, ".svg")) {
        std::fprintf(stderr, "qmdtool: render writes .png or .svg files, not '%s'\n", out.c_str());
        return 2;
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
    view.scrollX = view.scrollY = 1;
    const int width = settings.sheetWidthUnits;
    const int height = settings.sheetHeightUnits;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "qmdtool: the sheet has no area at %d dots per inch\n", dpi);
        return 1;
    }
    EnsureDrawingSupport();

    if (png) {
        HDC hdc = CreateCompatibleDC(HDC());
        HBITMAP bitmap = CreateBitmap(width, height, 1, 32, nullptr);
        if (!hdc || !bitmap) {
            std::fprintf(stderr, "qmdtool: no memory for a %d by %d picture\n", width, height);
            DeleteDC(hdc);
            DeleteObject(bitmap);
            return 1;
        }
        const HGDIOBJ old = SelectObject(hdc, bitmap);
        PatBlt(hdc, 0, 0, width, height, WHITENESS);
        ViewMappingAtZoom1(hdc);
        DrawSheet(hdc, records, sheet, 0);
        SelectObject(hdc, old);
        DeleteDC(hdc);
        const BOOL written = SaveBitmapAsPng(bitmap, out.c_str());
        DeleteObject(bitmap);
        if (!written) {
            std::fprintf(stderr, "qmdtool: Cannot write file %s to disk\n", out.c_str());
            return 1;
        }
        return 0;
    }

    HDC recording = CreateMetaFile(nullptr);
    ViewMappingAtZoom1(recording);
    DrawSheet(recording, records, sheet, 1);
    HMETAFILE picture = CloseMetaFile(recording);
    ReleaseMetafilePens();
    const std::string svg = MetaFileToSvg(picture, width, height);
    DeleteMetaFile(picture);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << svg;
    file.close();
    if (svg.empty() || !file) {
        std::fprintf(stderr, "qmdtool: Cannot write file %s to disk\n", out.c_str());
        return 1;
    }
    return 0;
}
