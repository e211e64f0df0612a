// PNG written with libpng straight from the surface's pixels: the sheets we
// render are black, white and greys, and Qt's writer spends most of a render
// on eight-bit colour at a slow zlib level.
#include "platform/drawing/internal/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <csetjmp>
#include <cstring>
#include <new>

namespace platform::detail {

namespace {

constexpr std::uint32_t kRgb = 0xFFFFFFu;

struct Job {
    const QImage* image = nullptr;
    bool mono = false;
    std::uint8_t* row = nullptr;
    std::vector<std::uint8_t>* out = nullptr;
};

void Write(png_structp png, png_bytep data, png_size_t length) {
    auto* job = static_cast<Job*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        job->out->insert(job->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // Outside the handler: png_error does not return.
    if (failed) {
        png_error(png, "out of memory");
    }
}

void Flush(png_structp) {}

void Error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void Warning(png_structp, png_const_charp) {}

// Eight pixels to a byte, the first in the top bit; bit(p) is 1 for white.
template <class P, class Bit>
void PackBits(const P* px, int w, std::uint8_t* out, Bit bit) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        unsigned b = 0;
        for (int i = 0; i < 8; ++i) {
            b = (b << 1) | bit(px[x + i]);
        }
        *out++ = static_cast<std::uint8_t>(b);
    }
    if (x < w) {
        unsigned b = 0;
        int i = 0;
        for (; x < w; ++x, ++i) {
            b = (b << 1) | bit(px[x]);
        }
        *out = static_cast<std::uint8_t>(b << (8 - i));
    }
}

// One row of the image in the file's layout: the grey bytes as they are,
// or for black and white one bit each, 1 for white.
void PackRow(const Job& job, int y) {
    const int w = job.image->width();
    if (job.image->format() == QImage::Format_Grayscale8) {
        const uchar* px = job.image->constScanLine(y);
        if (job.mono) {
            PackBits(px, w, job.row, [](uchar p) { return unsigned{p} >> 7; });
        } else {
            std::memcpy(job.row, px, static_cast<std::size_t>(w));
        }
        return;
    }
    const auto* px = reinterpret_cast<const std::uint32_t*>(job.image->constScanLine(y));
    if (job.mono) {
        PackBits(px, w, job.row, [](std::uint32_t p) { return p & 1u; });
        return;
    }
    for (int x = 0; x < w; ++x) {
        job.row[x] = static_cast<std::uint8_t>(px[x]);
    }
}

void WriteImage(png_structp png, png_infop info, Job* job) {
    const QImage& image = *job->image;
    png_set_write_fn(png, job, Write, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                 static_cast<png_uint_32>(image.height()), job->mono ? 1 : 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // As Qt's writer does, so the file keeps the picture's resolution.
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        png_set_pHYs(png, info, static_cast<png_uint_32>(image.dotsPerMeterX()),
                     static_cast<png_uint_32>(image.dotsPerMeterY()), PNG_RESOLUTION_METER);
    }
    // Sheets are long runs of white and rows much like the one above:
    // run-length matching at the fastest level over the Up filter measured
    // as fast as no filter and a fifth to a third smaller (bench/png_bench).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_buffer_size(png, 1 << 16);
    png_write_info(png, info);
    for (int y = 0; y < image.height(); ++y) {
        PackRow(*job, y);
        png_write_row(png, job->row);
    }
    png_write_end(png, info);
}

// Only trivial locals here: libpng's errors jump back into this frame.
bool WriteGuarded(png_structp png, png_infop info, Job* job) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    WriteImage(png, info, job);
    return true;
}

bool EncodeGrey(const QImage& image, bool mono, std::vector<std::uint8_t>* out) {
    std::vector<std::uint8_t> row;
    try {
        row.resize(static_cast<std::size_t>(image.width()));
        out->clear();
    } catch (const std::bad_alloc&) {
        return false;
    }
    Job job;
    job.image = &image;
    job.mono = mono;
    job.row = row.data();
    job.out = out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    const bool written = info != nullptr && WriteGuarded(png, info, &job);
    png_destroy_write_struct(&png, &info);
    if (!written) {
        out->clear();
    }
    return written;
}

bool EncodeWithQt(const QImage& image, std::vector<std::uint8_t>* out) {
    // Encoded in memory, so that the file gets every byte or stays as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        return false;
    }
    out->assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

PngDepth PngDepthOf(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    if (image.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < h; ++y) {
            const uchar* px = image.constScanLine(y);
            // Nonzero when some pixel is neither 0 nor 0xFF.
            unsigned grey = 0;
            for (int x = 0; x < w; ++x) {
                grey |= (px[x] + 1u) & 0xFEu;
            }
            if (grey != 0) {
                return PngDepth::Grey;
            }
        }
        return PngDepth::Mono;
    }
    if (image.format() != QImage::Format_RGB32) {
        return PngDepth::Colour;
    }
    bool mono = true;
    for (int y = 0; y < h; ++y) {
        const auto* px = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Branch-free over the row: nonzero when some pixel is not grey, or
        // not black or white.
        std::uint32_t colour = 0;
        std::uint32_t grey = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[x] & kRgb;
            const std::uint32_t low = p & 0xFFu;
            colour |= p ^ (low * 0x010101u);
            grey |= (low + 1) & 0xFEu;
        }
        if (colour != 0) {
            return PngDepth::Colour;
        }
        mono = mono && grey == 0;
    }
    return mono ? PngDepth::Mono : PngDepth::Grey;
}

bool EncodePng(const QImage& image, std::vector<std::uint8_t>* out) {
    if (out == nullptr || image.isNull()) {
        return false;
    }
    const PngDepth depth = PngDepthOf(image);
    if (depth == PngDepth::Colour) {
        return EncodeWithQt(image, out);
    }
    return EncodeGrey(image, depth == PngDepth::Mono, out);
}

}  // namespace platform::detail
