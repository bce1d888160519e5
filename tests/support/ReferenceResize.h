#pragma once
// The bilinear 16.16 scaling written out plainly: positions, weights and MulDiv for every pixel,
// nothing shared with the fast form.
#include <cstdint>

#include "platform/Bitmap.h"

namespace reference {

// A 24-bit picture with both sides at least 1 resampled to width x height (both at least 1).
inline void ResizeBitmap(platform::Bitmap& bitmap, int width, int height)
{
    const auto mulDiv = [](std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; };
    const platform::Bitmap& source = bitmap;
    platform::Bitmap target(width, height, platform::PixelFormat::Bits24);
    const int sw = source.Width(), sh = source.Height();
    const std::int64_t xstep = mulDiv(sw - 1, 65536, width);
    const std::int64_t ystep = mulDiv(sh - 1, 65536, height);
    std::int64_t yacc = 0;
    for (int y = 0; y < height; ++y, yacc += ystep) {
        const int sy = int(yacc >> 16);
        const std::uint8_t* a = source.ScanLine(sy);
        const std::uint8_t* b = sy < sh - 1 ? source.ScanLine(sy + 1) : a;
        const std::uint32_t fy = std::uint32_t(yacc & 0xFFFF);
        const std::uint32_t wT = 65536 - fy, wB = fy + 1;
        std::int64_t xacc = 0;
        for (int x = 0; x < width; ++x, xacc += xstep) {
            const int sx = int(xacc >> 16);
            const int rx = sx < sw - 1 ? sx + 1 : sx;
            const std::uint32_t fx = std::uint32_t(xacc & 0xFFFF);
            const std::uint32_t tr = std::uint32_t(mulDiv(fx, wT, 65536)), tl = wT - tr;
            const std::uint32_t br = std::uint32_t(mulDiv(fx, wB, 65536)), bl = wB - br;
            for (int c = 0; c < 3; ++c)
                target.ScanLine(y)[3 * x + c] = std::uint8_t(
                    (a[3 * sx + c] * tl + a[3 * rx + c] * tr + b[3 * sx + c] * bl + b[3 * rx + c] * br) >> 16);
        }
    }
    bitmap = target;
}

}  // namespace reference
