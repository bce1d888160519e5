#pragma once
// The packing of an 8-bit picture into a collection's image block, written out plainly: each
// pixel's colour to the nearest of the four greys 0, 85, 170, 255 (least squared distance over the
// three components, the darker on a tie), then four levels a byte, the first in the high bits.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "support/CollectionBytes.h"

namespace reference {

// For an 8-bit bitmap: the block, and the bitmap left holding the levels under the grey palette
// (entries 0..3 the four greys, the rest black).
inline std::string PackImage(platform::Bitmap& bitmap)
{
    const platform::Palette colours = bitmap.GetPalette();
    const int width = bitmap.Width(), height = bitmap.Height();
    std::vector<std::uint8_t> levels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const platform::PaletteEntry& c = colours[bitmap.ScanLine(y)[x]];
            int best = 0, bestDistance = 0;
            for (int level = 0; level < 4; ++level) {
                const int grey = 85 * level;
                const int distance = (c.red - grey) * (c.red - grey) + (c.green - grey) * (c.green - grey) +
                                     (c.blue - grey) * (c.blue - grey);
                if (level == 0 || distance < bestDistance)
                    best = level, bestDistance = distance;
            }
            levels.push_back(std::uint8_t(best));
            bitmap.ScanLine(y)[x] = std::uint8_t(best);
        }
    platform::Palette greys(256);
    for (int level = 0; level < 4; ++level)
        greys[std::size_t(level)] = {std::uint8_t(85 * level), std::uint8_t(85 * level), std::uint8_t(85 * level)};
    bitmap.ReplacePaletteColors(greys);
    return testsupport::PackedBlock(width, height, levels);
}

}  // namespace reference
