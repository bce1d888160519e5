#pragma once
// Four-grey reduction of pictures for the reader's collections, and the grey palettes.
#include <cstdint>

#include "platform/Bitmap.h"

namespace albumforge {

// Makes the picture grey and reduces it to four ranked greys with error diffusion: afterwards an
// 8-bit bitmap whose pixels hold 0..3 under the ranked grey palette. A bitmap with no area is left
// as it is. A failure inside the quantiser leaves the bitmap 24-bit and grey.
void DitherBitmap(platform::Bitmap& bitmap);

// 24 bits, every pixel (b + g + r) div 3 in all three bytes.
void MakeGray(platform::Bitmap& bitmap);

// The four-grey palette (GrayPalette.h). On an 8-bit bitmap that holds pixels each pixel is
// re-mapped to its level, the nearest grey, black to 0.
void SetGrayPalette(platform::Bitmap& bitmap);

// Entries 0..3 of the quantiser's 768-byte palette ranked by their first byte: entry i becomes the
// grey 85 x (the number of the four first bytes smaller than its own), so equal values share the
// lower rank; entries 4..255 black. The bitmap's pixels are re-mapped as SetPalette does.
void SetRankedGrayPalette(const std::uint8_t* palette, platform::Bitmap& bitmap);

namespace detail {
// MakeGray one pixel at a time: the reference for the faster form.
void MakeGrayPlain(platform::Bitmap& bitmap);
}  // namespace detail

}  // namespace albumforge
