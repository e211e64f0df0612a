// PNG files of the pictures the program makes. Not for the program.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace platform::detail {

// What an image's pixels need: one bit, eight grey bits, or colour.
enum class PngDepth { Mono, Grey, Colour };
PngDepth PngDepthOf(const QImage& image);

// The bytes of a PNG file of image. Grey (Format_Grayscale8) images and black
// and white and grey RGB32 ones are written directly in one bit or eight grey
// bits per pixel, quickly compressed; anything else goes through Qt's
// writer. Decoded, the file has the image's pixels. False when it cannot be
// encoded.
bool EncodePng(const QImage& image, std::vector<std::uint8_t>* out);

}  // namespace platform::detail
