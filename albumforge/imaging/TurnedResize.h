#pragma once
// The scaling of a picture that is to be turned: it samples the unturned picture through the
// quarter turn's mapping, so that no turned copy of a photograph is made.
#include "platform/Bitmap.h"

namespace albumforge {

// Gives the bitmap, pixel for pixel, what RotateBitmap (bitmap, 0) followed by ResizeBitmap
// (bitmap, width, height) gives: width x height is the size of the turned and scaled picture. The
// result is 24 bits. An empty picture, or a size below 1, takes the two steps themselves.
void ResizeTurnedBitmap(platform::Bitmap& bitmap, int width, int height);

}  // namespace albumforge
