#pragma once
// The grey conversion written out plainly: each pixel's three bytes become their mean, rounded down.
#include <cstdint>

#include "platform/Bitmap.h"

namespace reference {

inline void MakeGray(platform::Bitmap& bitmap)
{
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, pixel += 3) {
            const int mean = (pixel[0] + pixel[1] + pixel[2]) / 3;
            pixel[0] = pixel[1] = pixel[2] = std::uint8_t(mean);
        }
    }
}

}  // namespace reference
