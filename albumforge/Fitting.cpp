#include "albumforge/Fitting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "albumforge/BitmapRotate.h"

namespace albumforge {

namespace {

// The Windows MulDiv for the non-negative values used here: a * b / c rounded half up.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

}  // namespace

int RoundHalfUp(double x)
{
    if (!(x > double(INT_MIN) && x < double(INT_MAX)))  // also NaN
        return std::isnan(x) ? 0 : x > 0 ? INT_MAX : INT_MIN;
    const double whole = std::trunc(x);
    return int(whole) + (x - whole >= 0.5 ? 1 : 0);
}

void ResizeBitmap(platform::Bitmap& bitmap, int width, int height)
{
    platform::Bitmap target;
    target.SetHeight(height);
    target.SetWidth(width);
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    target.SetPixelFormat(platform::PixelFormat::Bits24);

    const int sw = bitmap.Width(), sh = bitmap.Height();
    if (sw > 0 && sh > 0 && width > 0 && height > 0) {
        // Positions in 16.16 fixed point; 64 bits because (sw - 1) * 65536 can pass 2^31.
        const std::int64_t xstep = MulDiv(sw - 1, 65536, width);
        const std::int64_t ystep = MulDiv(sh - 1, 65536, height);

        // The source column and fraction of every target column, the same on every row. The clamp
        // never acts within the bitmap size limit; it keeps a rounding excess beside the row.
        std::vector<int> left(static_cast<std::size_t>(width)), right(static_cast<std::size_t>(width));
        std::vector<std::uint32_t> fraction(static_cast<std::size_t>(width));
        std::int64_t xacc = 0;
        for (int x = 0; x < width; ++x, xacc += xstep) {
            const int sx = int(std::min<std::int64_t>(xacc >> 16, sw - 1));
            left[std::size_t(x)] = 3 * sx;
            right[std::size_t(x)] = 3 * (sx < sw - 1 ? sx + 1 : sx);
            fraction[std::size_t(x)] = std::uint32_t(xacc & 0xFFFF);
        }

        std::int64_t yacc = 0;
        for (int y = 0; y < height; ++y, yacc += ystep) {
            const int sy = int(std::min<std::int64_t>(yacc >> 16, sh - 1));
            const std::uint8_t* a = bitmap.ScanLine(sy);
            const std::uint8_t* b = sy < sh - 1 ? bitmap.ScanLine(sy + 1) : a;
            const std::uint32_t fy = std::uint32_t(yacc & 0xFFFF);
            // The two row weights add up to 65537: row B gets one unit more, and 255 still comes out 255.
            const std::uint32_t wT = 65536 - fy;
            const std::uint32_t wB = fy + 1;
            std::uint8_t* out = target.ScanLine(y);
            for (int x = 0; x < width; ++x, out += 3) {
                const std::uint32_t fx = fraction[std::size_t(x)];
                const std::uint32_t tr = (fx * wT + 32768) >> 16;  // MulDiv(fx, wT, 65536)
                const std::uint32_t tl = wT - tr;
                const std::uint32_t br = (fx * wB + 32768) >> 16;
                const std::uint32_t bl = wB - br;
                const std::uint8_t* al = a + left[std::size_t(x)];
                const std::uint8_t* ar = a + right[std::size_t(x)];
                const std::uint8_t* bL = b + left[std::size_t(x)];
                const std::uint8_t* bR = b + right[std::size_t(x)];
                for (int c = 0; c < 3; ++c)
                    out[c] = std::uint8_t((al[c] * tl + ar[c] * tr + bL[c] * bl + bR[c] * br) >> 16);
            }
        }
    }

    // The picture takes the result over without a copy; its own drawing settings stay.
    const bool transparent = bitmap.Transparent;
    const platform::Color brush = bitmap.GetCanvas().BrushColor;
    bitmap = std::move(target);
    bitmap.Transparent = transparent;
    bitmap.GetCanvas().BrushColor = brush;
}

void FitToScreen(platform::Bitmap& bitmap, Orientation orientation)
{
    const bool turn = orientation == Orientation::Landscape ||
                      (orientation == Orientation::Automatic && bitmap.Width() > bitmap.Height() &&
                       bitmap.Width() > ScreenWidth);
    if (turn)
        RotateBitmap(bitmap, 0);  // an empty picture stays empty and is not scaled below
    if (bitmap.Width() <= ScreenWidth && bitmap.Height() <= ScreenHeight)
        return;  // never enlarged

    // The products in 64 bits: the same as 32 bits for every size a bitmap can have.
    std::int64_t w = bitmap.Width(), h = bitmap.Height();
    if (h > ScreenHeight) {
        w = RoundHalfUp(double(w * ScreenHeight) / double(h));
        h = ScreenHeight;
    }
    if (w > ScreenWidth) {
        h = RoundHalfUp(double(h * ScreenWidth) / double(w));
        w = ScreenWidth;
    }
    ResizeBitmap(bitmap, int(std::max<std::int64_t>(w, 1)), int(std::max<std::int64_t>(h, 1)));
}

}  // namespace albumforge
