#include "albumforge/TurnedResize.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "albumforge/BilinearAvx2.h"
#include "albumforge/BitmapRotate.h"
#include "albumforge/Fitting.h"
#include "albumforge/QuarterTurn.h"
#include "platform/CpuFeatures.h"

// Vocabulary: the turned picture T is the source S after the quarter turn clockwise, so that
// T (tx, ty) = S (ty, SH - 1 - tx). ResizeBitmap on T takes, for target pixel (x, y), the T rows of
// y and the T columns of x: the S columns of y and the S rows of x. A target column x is therefore
// one pass along two S rows, in the order the S rows are stored; the passes are then transposed
// into target columns.

namespace albumforge {

namespace {

// Target columns made and transposed together: for a page of 800 rows the 16 tile rows are 38 KB,
// which stay in the cache between the blend and the transposition.
constexpr int GroupColumns = 16;

std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

#if ALBUMFORGE_BILINEAR_AVX2
// Eight target rows at a time of one target column, the same sums as the plain loop. count is a
// multiple of 8 and every row's S column has a right neighbour, so the words read at left[y] and
// left[y] + 2 stay within the S row.
__attribute__((target("avx2"))) void BlendTurnedAvx2(const std::uint8_t* a, const std::uint8_t* b,
                                                     const std::uint8_t* nextA, const std::uint8_t* nextB,
                                                     const int* left, const std::uint32_t* weightT,
                                                     const std::uint32_t* weightB, int count, std::uint32_t fx,
                                                     std::uint8_t* out)
{
    using namespace bilinear;
    const __m256i across = _mm256_set1_epi32(int(fx));
    const __m256i half = _mm256_set1_epi32(32768);
    for (int y = 0; y < count; y += 8, out += 24) {
        // The next target column's S rows come from memory while this one is computed.
        for (int line = 0; line < 3; ++line) {
            _mm_prefetch(reinterpret_cast<const char*>(nextA + left[y] + 64 * line), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextB + left[y] + 64 * line), _MM_HINT_T0);
        }
        const __m256i wT = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightT + y));
        const __m256i wB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weightB + y));
        const __m256i tr = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(across, wT), half), 16);
        const __m256i tl = _mm256_sub_epi32(wT, tr);
        const __m256i br = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(across, wB), half), 16);
        const __m256i bl = _mm256_sub_epi32(wB, br);
        const __m256i aL = Words(a, left + y, 0);
        const __m256i aR = Words(a, left + y, 2);
        const __m256i bLw = Words(b, left + y, 0);
        const __m256i bRw = Words(b, left + y, 2);
        // T's pixel and its right neighbour are S rows a and b; T's rows A and B the S columns at
        // left and the one after it.
        const __m256i blue = Blend(tl, tr, bl, br, ByteOf(aL, 0), ByteOf(bLw, 0), ByteOf(aL, 3), ByteOf(bLw, 3));
        const __m256i green = Blend(tl, tr, bl, br, ByteOf(aL, 1), ByteOf(bLw, 1), ByteOf(aR, 2), ByteOf(bRw, 2));
        const __m256i red = Blend(tl, tr, bl, br, ByteOf(aL, 2), ByteOf(bLw, 2), ByteOf(aR, 3), ByteOf(bRw, 3));
        StorePixels(blue, green, red, out);
    }
}
#endif

}  // namespace

void ResizeTurnedBitmap(platform::Bitmap& bitmap, int width, int height)
{
    if (bitmap.Empty() || width < 1 || height < 1) {
        // The turn's message for an empty picture, and ResizeBitmap's white page, as they are.
        RotateBitmap(bitmap, 0);
        ResizeBitmap(bitmap, width, height);
        return;
    }
    // The turn's own conversion: a palette picture's colours, exactly as the turn keeps them.
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int sw = bitmap.Width(), sh = bitmap.Height();
    // The turned copy would be sh x sw; where it cannot exist the turn fails, and so does this.
    platform::CheckedImageBytes(sh, sw, platform::PixelFormat::Bits24);

    // ResizeBitmap's steps over T, which is sh wide and sw high.
    const std::int64_t xstep = MulDiv(sh - 1, 65536, width);
    const std::int64_t ystep = MulDiv(sw - 1, 65536, height);

    // Each target row's S column, its right neighbour and the two row weights of T.
    std::vector<int> left(static_cast<std::size_t>(height)), right(static_cast<std::size_t>(height));
    std::vector<std::uint32_t> weightT(static_cast<std::size_t>(height)), weightB(static_cast<std::size_t>(height));
    std::int64_t yacc = 0;
    for (int y = 0; y < height; ++y, yacc += ystep) {
        const int column = int(std::min<std::int64_t>(yacc >> 16, sw - 1));
        left[std::size_t(y)] = 3 * column;
        right[std::size_t(y)] = 3 * (column < sw - 1 ? column + 1 : column);
        const std::uint32_t fy = std::uint32_t(yacc & 0xFFFF);
        weightT[std::size_t(y)] = 65536 - fy;
        weightB[std::size_t(y)] = fy + 1;
    }
    int blockRows = 0;
    while (blockRows < height && right[std::size_t(blockRows)] != left[std::size_t(blockRows)])
        ++blockRows;
    blockRows -= blockRows % 8;

    // The S rows of target column x: T column tx is S row sh - 1 - tx, its right neighbour the row above.
    const auto rowsOf = [&](std::int64_t xacc, const std::uint8_t*& a, const std::uint8_t*& b) {
        const int tx = int(std::min<std::int64_t>(xacc >> 16, sh - 1));
        a = std::as_const(bitmap).ScanLine(sh - 1 - tx);
        b = tx < sh - 1 ? std::as_const(bitmap).ScanLine(sh - 2 - tx) : a;
    };

    // Target columns are made a group at a time as the rows of a small staging tile, which stays in
    // the cache, and then transposed into the target: a whole staging picture would be fresh memory
    // to fault in for every photograph.
    platform::Bitmap target(0, 0, platform::PixelFormat::Bits24);
    target.SetSizeForOverwrite(width, height);
    const std::size_t tileStride = 3 * std::size_t(height);
    std::vector<std::uint8_t> tile(std::size_t(GroupColumns) * tileStride);
    std::vector<const std::uint8_t*> tileRows(static_cast<std::size_t>(GroupColumns));
    for (int k = 0; k < GroupColumns; ++k)
        tileRows[std::size_t(k)] = tile.data() + std::size_t(k) * tileStride;
    std::vector<std::uint8_t*> targetRows(static_cast<std::size_t>(height));

    std::int64_t xacc = 0;
    for (int x0 = 0; x0 < width; x0 += GroupColumns) {
        const int columns = std::min(GroupColumns, width - x0);
        for (int k = 0; k < columns; ++k, xacc += xstep) {
            const std::uint8_t *a, *b, *nextA, *nextB;
            rowsOf(xacc, a, b);
            rowsOf(x0 + k + 1 < width ? xacc + xstep : xacc, nextA, nextB);
            const std::uint32_t fx = std::uint32_t(xacc & 0xFFFF);
            std::uint8_t* out = tile.data() + std::size_t(k) * tileStride;
            int y = 0;
#if ALBUMFORGE_BILINEAR_AVX2
            if (platform::HasAvx2()) {
                BlendTurnedAvx2(a, b, nextA, nextB, left.data(), weightT.data(), weightB.data(), blockRows, fx, out);
                y = blockRows;
                out += 3 * y;
            }
#endif
            for (; y < height; ++y, out += 3) {
                const std::uint32_t wT = weightT[std::size_t(y)], wB = weightB[std::size_t(y)];
                const std::uint32_t tr = (fx * wT + 32768) >> 16;  // MulDiv(fx, wT, 65536)
                const std::uint32_t tl = wT - tr;
                const std::uint32_t br = (fx * wB + 32768) >> 16;
                const std::uint32_t bl = wB - br;
                const std::uint8_t* al = a + left[std::size_t(y)];
                const std::uint8_t* ar = a + right[std::size_t(y)];
                const std::uint8_t* bL = b + left[std::size_t(y)];
                const std::uint8_t* bR = b + right[std::size_t(y)];
                for (int c = 0; c < 3; ++c)
                    out[c] = std::uint8_t((al[c] * tl + bL[c] * tr + ar[c] * bl + bR[c] * br) >> 16);
            }
        }
        // Tile row k is target column x0 + k.
        for (int y = 0; y < height; ++y)
            targetRows[std::size_t(y)] = target.ScanLine(y) + 3 * std::size_t(x0);
        QuarterTurnCopy copy;
        copy.SourceRows = tileRows.data();
        copy.Length = columns;
        copy.SourceColumn = 0;
        copy.Columns = height;
        copy.SourceWidth = height;
        copy.TargetRows = targetRows.data();
        CopyQuarterTurn(copy);
    }

    // As ResizeBitmap's result: the picture's own drawing settings stay.
    const bool transparent = bitmap.Transparent;
    const platform::Color brush = bitmap.GetCanvas().BrushColor;
    bitmap = std::move(target);
    bitmap.Transparent = transparent;
    bitmap.GetCanvas().BrushColor = brush;
}

}  // namespace albumforge
