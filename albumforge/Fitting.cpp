#include "albumforge/Fitting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "albumforge/BilinearAvx2.h"
#include "albumforge/BitmapRotate.h"
#include "albumforge/TurnedResize.h"
#include "platform/CpuFeatures.h"

namespace albumforge {

namespace {

// The Windows MulDiv for the non-negative values used here: a * b / c rounded half up.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

#if ALBUMFORGE_BILINEAR_AVX2
// Eight target columns at a time of one target row, the same sums as the plain loop in unsigned
// 32-bit lanes. count is a multiple of 8 and every column's source pixel has a right neighbour, so
// the words read at left[x] and left[x] + 2 stay within the source row.
__attribute__((target("avx2"))) void BlendColumnsAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                      const std::uint8_t* nextA, const std::uint8_t* nextB,
                                                      const int* left, const std::uint32_t* fraction,
                                                      int count, std::uint32_t wT, std::uint32_t wB,
                                                      std::uint8_t* out)
{
    using namespace bilinear;
    const __m256i rowT = _mm256_set1_epi32(int(wT));
    const __m256i rowB = _mm256_set1_epi32(int(wB));
    const __m256i half = _mm256_set1_epi32(32768);
    for (int x = 0; x < count; x += 8, out += 24) {
        // The next target row's source rows come from memory while this one is computed: a block of
        // eight columns spans at most three cache lines of a row when scaling down.
        for (int line = 0; line < 3; ++line) {
            _mm_prefetch(reinterpret_cast<const char*>(nextA + left[x] + 64 * line), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextB + left[x] + 64 * line), _MM_HINT_T0);
        }
        const __m256i fx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fraction + x));
        const __m256i tr = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, rowT), half), 16);
        const __m256i tl = _mm256_sub_epi32(rowT, tr);
        const __m256i br = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, rowB), half), 16);
        const __m256i bl = _mm256_sub_epi32(rowB, br);
        // Words B G R B' and R B' G' R' of the pixel and its right neighbour, in both rows.
        const __m256i aL = Words(a, left + x, 0);
        const __m256i aR = Words(a, left + x, 2);
        const __m256i bLw = Words(b, left + x, 0);
        const __m256i bRw = Words(b, left + x, 2);
        const __m256i blue = Blend(tl, tr, bl, br, ByteOf(aL, 0), ByteOf(aL, 3), ByteOf(bLw, 0), ByteOf(bLw, 3));
        const __m256i green = Blend(tl, tr, bl, br, ByteOf(aL, 1), ByteOf(aR, 2), ByteOf(bLw, 1), ByteOf(bRw, 2));
        const __m256i red = Blend(tl, tr, bl, br, ByteOf(aL, 2), ByteOf(aR, 3), ByteOf(bLw, 2), ByteOf(bRw, 3));
        StorePixels(blue, green, red, out);
    }
}
#endif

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
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int sw = bitmap.Width(), sh = bitmap.Height();
    const bool scaled = sw > 0 && sh > 0 && width > 0 && height > 0;
    // Every pixel of a scaled picture is written below; an empty source leaves a white one.
    platform::Bitmap target(0, 0, platform::PixelFormat::Bits24);
    if (scaled)
        target.SetSizeForOverwrite(width, height);
    else
        target.SetSize(width, height);

    if (scaled) {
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
        // The leading columns whose right neighbour is the next source pixel, in whole blocks of
        // eight: the vector form reads a source pixel and the next one as 4-byte words from there.
        int blockColumns = 0;
        while (blockColumns < width && right[std::size_t(blockColumns)] != left[std::size_t(blockColumns)])
            ++blockColumns;
        blockColumns -= blockColumns % 8;

        std::int64_t yacc = 0;
        for (int y = 0; y < height; ++y, yacc += ystep) {
            const int sy = int(std::min<std::int64_t>(yacc >> 16, sh - 1));
            const std::uint8_t* a = bitmap.ScanLine(sy);
            const std::uint8_t* b = sy < sh - 1 ? bitmap.ScanLine(sy + 1) : a;
            const int nextY = int(std::min<std::int64_t>((yacc + ystep) >> 16, sh - 1));
            const std::uint8_t* nextA = bitmap.ScanLine(nextY);
            const std::uint8_t* nextB = nextY < sh - 1 ? bitmap.ScanLine(nextY + 1) : nextA;
            const std::uint32_t fy = std::uint32_t(yacc & 0xFFFF);
            // The two row weights add up to 65537: row B gets one unit more, and 255 still comes out 255.
            const std::uint32_t wT = 65536 - fy;
            const std::uint32_t wB = fy + 1;
            std::uint8_t* out = target.ScanLine(y);
            int x = 0;
#if ALBUMFORGE_BILINEAR_AVX2
            if (platform::HasAvx2()) {
                BlendColumnsAvx2(a, b, nextA, nextB, left.data(), fraction.data(), blockColumns, wT, wB, out);
                x = blockColumns;
                out += 3 * x;
            }
#endif
            for (; x < width; ++x, out += 3) {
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
    if (bitmap.Empty()) {
        // A picture with one side 0 is an empty page, whichever side it is; turned, it already is 0 x 0.
        if (turn)
            RotateBitmap(bitmap, 0);
        bitmap.SetSize(0, 0);
        return;
    }
    // The sizes after the turn, which the scaling below reads through.
    const int width = turn ? bitmap.Height() : bitmap.Width();
    const int height = turn ? bitmap.Width() : bitmap.Height();
    if (width <= ScreenWidth && height <= ScreenHeight) {
        if (turn)
            RotateBitmap(bitmap, 0);
        return;  // never enlarged
    }

    // The products in 64 bits: the same as 32 bits for every size a bitmap can have.
    std::int64_t w = width, h = height;
    if (h > ScreenHeight) {
        w = RoundHalfUp(double(w * ScreenHeight) / double(h));
        h = ScreenHeight;
    }
    if (w > ScreenWidth) {
        h = RoundHalfUp(double(h * ScreenWidth) / double(w));
        w = ScreenWidth;
    }
    const int fittedWidth = int(std::max<std::int64_t>(w, 1)), fittedHeight = int(std::max<std::int64_t>(h, 1));
    if (turn)
        ResizeTurnedBitmap(bitmap, fittedWidth, fittedHeight);  // no turned copy of the whole picture
    else
        ResizeBitmap(bitmap, fittedWidth, fittedHeight);
}

}  // namespace albumforge
