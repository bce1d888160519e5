#pragma once
// Four-grey reduction of pictures for the reader's collections, and the grey palettes.
#include "platform/Bitmap.h"

namespace albumforge {

// Makes the picture grey and reduces it to four ranked greys with error diffusion: afterwards an
// 8-bit bitmap whose pixels hold 0..3 under the ranked grey palette. A bitmap with no area is left
// as it is.
void DitherBitmap(platform::Bitmap& bitmap);

// 24 bits, every pixel (b + g + r) div 3 in all three bytes.
void MakeGray(platform::Bitmap& bitmap);

// A 256-entry palette: entries 0..3 the greys 0, 85, 170, 255, the rest black. On an 8-bit bitmap
// that holds pixels each pixel is re-mapped to the nearest grey, black to 0.
void SetGrayPalette(platform::Bitmap& bitmap);

}  // namespace albumforge
