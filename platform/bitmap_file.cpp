// Bitmaps written out as image files, for tools that export drawings.
#include <QImage>

#include "platform/gdi.h"
#include "platform/internal/gdi_internal.h"

BOOL SaveBitmapAsPng(HBITMAP bitmap, const char* path) {
    QImage image;
    if (path == nullptr || !platform::detail::BitmapImage(bitmap, &image)) {
        return FALSE;
    }
    return image.save(QString::fromLocal8Bit(path), "PNG") ? TRUE : FALSE;
}
