// Bitmaps as the windows show them: each colour of a true-colour bitmap reaches the Qt image.
#include <QColor>
#include <QImage>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/QtPicture.h"

TEST(BitmapToImage, KeepsEachColourOfTrueColourBitmaps)
{
    albumtest::Application();
    // Four colours, one per column. The last has three different channels, so any swap or shift of
    // channels shows.
    const platform::Color colours[] = {platform::RgbColor(255, 0, 0), platform::RgbColor(0, 0, 255),
                                       platform::RgbColor(0, 255, 0), platform::RgbColor(10, 120, 230)};
    for (const platform::PixelFormat format : {platform::PixelFormat::Bits24, platform::PixelFormat::Bits32}) {
        SCOPED_TRACE(int(format));
        // The bitmap is always drawn at 24 bits and then converted, so the 32-bit pass checks an
        // image that went through SetPixelFormat.
        platform::Bitmap bitmap(4, 1, platform::PixelFormat::Bits24);
        for (int x = 0; x < 4; ++x) {
            bitmap.GetCanvas().BrushColor = colours[x];
            bitmap.GetCanvas().FillRect({x, 0, x + 1, 1});
        }
        bitmap.SetPixelFormat(format);
        const QImage image = albumforge::BitmapToImage(bitmap);
        ASSERT_EQ(image.size(), QSize(4, 1));
        for (int x = 0; x < 4; ++x) {
            const platform::Color c = colours[x];
            // The expected QColor is built from the platform colour's own channels rather than
            // from literal numbers.
            EXPECT_EQ(image.pixelColor(x, 0), QColor(platform::RedOf(c), platform::GreenOf(c), platform::BlueOf(c)))
                << x;
        }
    }
}
