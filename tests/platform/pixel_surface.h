// A small memory surface for pixel tests, and its pixels as text: one
// character per pixel, so an expected picture reads like the pixels.
#pragma once

#include <QImage>
#include <string>
#include <vector>

#include "platform/drawing/gdi.h"
#include "platform/drawing/internal/gdi_internal.h"

namespace pixeltest {

using Picture = std::vector<std::string>;

// '.' white, '#' black, '+' light grey, 'o' grey, '*' dark grey, '?' other.
inline char CharOf(COLORREF c) {
    switch (c) {
        case RGB(255, 255, 255):
            return '.';
        case RGB(0, 0, 0):
            return '#';
        case RGB(192, 192, 192):
            return '+';
        case RGB(128, 128, 128):
            return 'o';
        case RGB(64, 64, 64):
            return '*';
        default:
            return '?';
    }
}

class Surface {
  public:
    Surface(int width, int height, bool mono = false, COLORREF fill = RGB(255, 255, 255)) {
        // A colour bitmap as the program makes one: compatible with the
        // display, not with the memory surface's own 1 by 1 monochrome one.
        HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        dc_ = CreateCompatibleDC(display);
        bitmap_ = mono ? CreateBitmap(width, height, 1, 1, nullptr)
                       : CreateCompatibleBitmap(display, width, height);
        DeleteDC(display);
        old_ = SelectObject(dc_, bitmap_);
        Fill(fill);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }

    void Fill(COLORREF c) {
        QImage* img = Image();
        img->fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    }

    // Device pixels, whatever mapping the surface has.
    COLORREF At(int x, int y) const {
        const QRgb p = Image()->pixel(x, y);
        return RGB(qRed(p), qGreen(p), qBlue(p));
    }

    Picture Pixels() const {
        const QImage* img = Image();
        Picture out;
        for (int y = 0; y < img->height(); ++y) {
            std::string row;
            for (int x = 0; x < img->width(); ++x) {
                row += CharOf(At(x, y));
            }
            out.push_back(row);
        }
        return out;
    }

    int Count(COLORREF c) const {
        int n = 0;
        const QImage* img = Image();
        for (int y = 0; y < img->height(); ++y) {
            for (int x = 0; x < img->width(); ++x) {
                n += At(x, y) == c ? 1 : 0;
            }
        }
        return n;
    }

    QImage Copy() const { return *Image(); }

    QImage* Image() const {
        platform::detail::DcState* dc = platform::detail::FindDc(dc_);
        return platform::detail::SurfaceImage(*dc);
    }

  private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Selects an object for the lifetime of the guard and deletes it after.
class Selected {
  public:
    Selected(HDC dc, HGDIOBJ object, bool own = true) : dc_(dc), object_(object), own_(own) {
        old_ = SelectObject(dc, object);
    }
    ~Selected() {
        SelectObject(dc_, old_);
        if (own_) {
            DeleteObject(object_);
        }
    }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

  private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
    bool own_;
};

}  // namespace pixeltest
