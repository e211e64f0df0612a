// The mapping's division by a window extent against plain truncating
// division, over every logical coordinate a 16-bit drawing holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/drawing/internal/raster_internal.h"

namespace {

using platform::detail::ExtentDivisor;

TEST(ExtentDivisor, EqualsTruncatingDivisionForEveryCoordinate) {
    // The view's window extent with the viewport extents its zooms give,
    // other powers of two, and divisors that take the plain division.
    const std::int64_t divisors[] = {1,  2,     4,     128,       256,          512,      1 << 20,
                                     -1, -2,    -256,  3,         255,          257,      100,
                                     -7, 65535, 65536, 1LL << 31, -(1LL << 31), 1LL << 40};
    const std::int64_t scales[] = {1,   2,   3,   16,   32,   63, 64,  100, 128,
                                   255, 256, 512, 1024, 4096, -1, -64, -256};
    const std::int64_t origins[] = {0, 1, -1, 32767, -32768};
    for (const std::int64_t d : divisors) {
        const ExtentDivisor div(d);
        for (const std::int64_t s : scales) {
            for (const std::int64_t o : origins) {
                for (std::int64_t v = -32768; v <= 32767; ++v) {
                    const std::int64_t n = (v - o) * s;
                    ASSERT_EQ(div.Divide(n), n / d) << n << " / " << d;
                }
            }
        }
    }
}

TEST(ExtentDivisor, NumeratorsBeyond32Bits) {
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t numerators[] = {big,
                                       -big,
                                       std::numeric_limits<std::int64_t>::min() + 255,
                                       std::int64_t{INT32_MAX} + 1,
                                       std::int64_t{INT32_MIN},
                                       std::int64_t{INT32_MIN} - 1,
                                       -(std::int64_t{1} << 40) - 1};
    for (const std::int64_t d : {std::int64_t{1}, std::int64_t{256}, std::int64_t{1} << 31,
                                 std::int64_t{3}, std::int64_t{-256}}) {
        const ExtentDivisor div(d);
        for (const std::int64_t n : numerators) {
            EXPECT_EQ(div.Divide(n), n / d) << n << " / " << d;
        }
    }
}

}  // namespace
