// Bitmaps written out as image files, for tools that export drawings.
#include <QImage>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"
#include "platform/drawing/internal/png_writer.h"
#include "platform/system/file.h"

BOOL EncodeBitmapAsPng(HBITMAP bitmap, std::vector<BYTE>* png) {
    // The pixels as they are: grey ones are written without widening.
    const platform::detail::GdiObject* o = platform::detail::FindGdiObject(bitmap);
    if (png == nullptr || o == nullptr || o->kind != platform::detail::GdiKind::Bitmap) {
        return FALSE;
    }
    // Encoded in memory, so that the file gets every byte or stays as it was.
    return platform::detail::EncodePng(o->image, png) ? TRUE : FALSE;
}

BOOL SaveBitmapAsPng(HBITMAP bitmap, const char* path) {
    std::vector<BYTE> png;
    if (path == nullptr || !EncodeBitmapAsPng(bitmap, &png)) {
        return FALSE;
    }
    return SaveFileSafely(path, png.data(), png.size()) == SaveResult::Saved ? TRUE : FALSE;
}
