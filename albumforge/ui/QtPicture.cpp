#include "albumforge/ui/QtPicture.h"

#include <cstddef>
#include <cstring>

namespace albumforge {

QImage BitmapToImage(const platform::Bitmap& bitmap)
{
    if (bitmap.Empty())
        return QImage();
    platform::Bitmap copy(bitmap);
    copy.SetPixelFormat(platform::PixelFormat::Bits24);
    QImage image(copy.Width(), copy.Height(), QImage::Format_BGR888);
    if (image.isNull())
        return QImage();
    // Bitmap rows are blue, green, red in memory, as QImage's BGR888 keeps them.
    const std::size_t rowBytes = 3 * std::size_t(copy.Width());
    for (int y = 0; y < copy.Height(); ++y)
        std::memcpy(image.scanLine(y), copy.ScanLine(y), rowBytes);
    return image;
}

}  // namespace albumforge
