#pragma once
// Bitmaps as Qt images, for the windows that show them (the viewer, the open-picture preview).
#include <QImage>

#include "platform/Bitmap.h"

namespace albumforge {

// The picture as a Qt image (24 bits); a null image for an empty bitmap.
QImage BitmapToImage(const platform::Bitmap& bitmap);

}  // namespace albumforge
