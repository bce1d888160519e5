#pragma once
// The quarter and half turns written out plainly: where each source pixel goes.
#include <cstdint>
#include <cstring>

#include "platform/Bitmap.h"

namespace reference {

// Turns a 24-bit picture: code 0 a quarter clockwise, 1 a half turn, any other a quarter anticlockwise.
inline void RotateBitmap(platform::Bitmap& bitmap, std::uint8_t code)
{
    const platform::Bitmap& source = bitmap;
    const int w = source.Width(), h = source.Height();
    platform::Bitmap target(code == 1 ? w : h, code == 1 ? h : w, platform::PixelFormat::Bits24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int tx = code == 0 ? h - 1 - y : code == 1 ? w - 1 - x : y;
            const int ty = code == 0 ? x : code == 1 ? h - 1 - y : w - 1 - x;
            std::memcpy(target.ScanLine(ty) + 3 * tx, source.ScanLine(y) + 3 * x, 3);
        }
    bitmap = target;
}

}  // namespace reference
