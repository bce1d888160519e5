#pragma once
// The reader's four greys. A page pixel holds a level 0..3, shown as the grey 85 x level (0 black,
// 3 white). The pipeline's 8-bit bitmaps carry them as a 256-entry palette whose entries 0..3 are
// the greys of levels 0..3 and the rest black; an entry of any other palette takes the level of the
// grey nearest to its colour.
#include <array>
#include <cstdint>

#include "platform/Bitmap.h"

namespace albumforge {

constexpr int GrayLevels = 4;

constexpr std::uint8_t GrayOfLevel(int level) { return std::uint8_t(85 * level); }

// Entries 0..3 the greys of levels 0..3, entries 4..255 black.
platform::Palette FourGrayPalette();

// The level of each index 0..255 under palette: that of the grey nearest to its entry's colour
// (black, level 0, for an index past the palette's end).
std::array<std::uint8_t, 256> GrayLevelsOf(const platform::Palette& palette);

}  // namespace albumforge
