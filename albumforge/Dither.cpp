#include "albumforge/Dither.h"

namespace albumforge {

void SetGrayPalette(platform::Bitmap& bitmap)
{
    platform::Palette palette(256);
    for (int i = 0; i < 4; ++i) {
        const auto grey = static_cast<std::uint8_t>(85 * i);
        palette[i] = {grey, grey, grey};
    }
    bitmap.SetPalette(palette);
}

}  // namespace albumforge
