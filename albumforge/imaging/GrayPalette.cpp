#include "albumforge/imaging/GrayPalette.h"

namespace albumforge {

platform::Palette FourGrayPalette()
{
    platform::Palette greys(256);
    for (int i = 0; i < GrayLevels; ++i) {
        const std::uint8_t grey = GrayOfLevel(i);
        greys[std::size_t(i)] = {grey, grey, grey};
    }
    return greys;
}

std::array<std::uint8_t, 256> GrayLevelsOf(const platform::Palette& palette)
{
    // The nearest of the four greys is the nearest entry of the whole palette too: its black tail
    // ties with entry 0 at best, and a tie goes to the first.
    const platform::Palette full = FourGrayPalette();
    const platform::Palette greys(full.begin(), full.begin() + GrayLevels);
    std::array<std::uint8_t, 256> levels{};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const platform::PaletteEntry e = i < palette.size() ? palette[i] : platform::PaletteEntry{};
        levels[i] = std::uint8_t(platform::NearestPaletteIndex(greys, platform::RgbColor(e.red, e.green, e.blue)));
    }
    return levels;
}

}  // namespace albumforge
