/*
 * Bridges the preview's platform bitmaps and Qt. ToQImage copies a bitmap pixel by pixel,
 * DrawTransparent alpha-blends a Qt picture onto a bitmap, and ToCharsetText turns window text
 * into the bytes of a charset's code page.
 */
#include "fontconv/PreviewImage.h"

#include "platform/CodePage.h"
#include "platform/FontEngine.h"

namespace fontconv {

QImage ToQImage(const platform::Bitmap& bitmap)
{
    // RGB888 has three bytes a pixel, so pixel x starts at byte 3 * x.
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB888);
    for (int y = 0; y < bitmap.Height(); ++y) {
        uchar* out = image.scanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            const platform::Color c = bitmap.Pixel(x, y);
            out[3 * x] = platform::RedOf(c);
            out[3 * x + 1] = platform::GreenOf(c);
            out[3 * x + 2] = platform::BlueOf(c);
        }
    }
    return image;
}

void DrawTransparent(platform::Bitmap& bitmap, int x, int y, const QImage& picture)
{
    // Straight, non-premultiplied ARGB keeps the colour channels independent of alpha, which the
    // blend below needs.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < source.height(); ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= bitmap.Height())
            continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(row));
        for (int column = 0; column < source.width(); ++column) {
            const int tx = x + column;
            const int alpha = qAlpha(in[column]);
            if (tx < 0 || tx >= bitmap.Width() || alpha == 0)
                continue;
            const platform::Color under = bitmap.Pixel(tx, ty);
            // Adding 127 rounds to nearest: top 255 over bottom 0 at alpha 128 gives 32767 / 255 =
            // 128, and alpha 255 returns top exactly.
            auto blend = [alpha](int top, int bottom) { return (top * alpha + bottom * (255 - alpha) + 127) / 255; };
            bitmap.SetPixel(tx, ty,
                            platform::RgbColor(blend(qRed(in[column]), platform::RedOf(under)),
                                               blend(qGreen(in[column]), platform::GreenOf(under)),
                                               blend(qBlue(in[column]), platform::BlueOf(under))));
        }
    }
}

std::string ToCharsetText(const std::string& utf8, std::uint8_t charset)
{
    const int codePage = platform::CodePageOfCharset(charset);
    // A code page of 0 means the charset has none, so the text falls back to Windows-1252.
    return platform::Utf8ToCodePage(utf8, codePage != 0 ? codePage : 1252);
}

}  // namespace fontconv
