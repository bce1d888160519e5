#include "albumforge/imaging/Bilinear.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/CpuFeatures.h"
#include "platform/MulDiv.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ALBUMFORGE_BILINEAR_AVX2 1
#endif

namespace albumforge::bilinear {

namespace {

#if ALBUMFORGE_BILINEAR_AVX2
// Eight 24-bit pixels in 32-bit lanes, one channel summed at a time in unsigned 32-bit arithmetic.

inline int WordAt(const std::uint8_t* p)
{
    int word;
    std::memcpy(&word, p, 4);
    return word;
}

// The 4-byte words at row + shift + offset[i] for eight positions: with shift 0 the words B G R B'
// of a pixel and its right neighbour, with shift 2 the words R B' G' R'. Plain loads, which are
// cheaper than gathers here.
__attribute__((target("avx2"))) inline __m256i Words(const std::uint8_t* row, const int* offset, int shift)
{
    row += shift;
    return _mm256_setr_epi32(WordAt(row + offset[0]), WordAt(row + offset[1]), WordAt(row + offset[2]),
                             WordAt(row + offset[3]), WordAt(row + offset[4]), WordAt(row + offset[5]),
                             WordAt(row + offset[6]), WordAt(row + offset[7]));
}

// One channel of eight pixels: (p·wp + q·wq + r·wr + s·ws) shr 16.
__attribute__((target("avx2"))) inline __m256i Blend(__m256i wp, __m256i wq, __m256i wr, __m256i ws, __m256i p,
                                                     __m256i q, __m256i r, __m256i s)
{
    __m256i sum = _mm256_mullo_epi32(p, wp);
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(q, wq));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(r, wr));
    sum = _mm256_add_epi32(sum, _mm256_mullo_epi32(s, ws));
    return _mm256_srli_epi32(sum, 16);
}

// Byte n of every lane.
__attribute__((target("avx2"))) inline __m256i ByteOf(__m256i words, int n)
{
    return _mm256_and_si256(_mm256_srli_epi32(words, 8 * n), _mm256_set1_epi32(0xFF));
}

// Writes the eight pixels as exactly 24 bytes: nothing past the last of them is touched.
__attribute__((target("avx2"))) inline void StorePixels(__m256i blue, __m256i green, __m256i red, std::uint8_t* out)
{
    // The three low bytes of each 32-bit pixel, packed to 12 bytes in each 128-bit half.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i pixels = _mm256_shuffle_epi8(
        _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(red, 16))), pack);
    const __m128i first = _mm256_castsi256_si128(pixels);
    const __m128i second = _mm256_extracti128_si256(pixels, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), first);
    const std::uint32_t firstTail = std::uint32_t(_mm_extract_epi32(first, 2));
    std::memcpy(out + 8, &firstTail, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), second);
    const std::uint32_t secondTail = std::uint32_t(_mm_extract_epi32(second, 2));
    std::memcpy(out + 20, &secondTail, 4);
}

// The line's leading positions.blocks pixels eight at a time, the same sums as the plain loop.
// Every one of them has a right neighbour, so the words read at first and first + 2 stay within
// the source row.
template <Line line>
__attribute__((target("avx2"))) void BlendBlocksAvx2(const LineRows& rows, const Positions& positions,
                                                     std::uint8_t* out)
{
    const int* first = positions.first.data();
    const std::uint32_t* fraction = positions.fraction.data();
    const __m256i half = _mm256_set1_epi32(32768);
    const __m256i lineFraction = _mm256_set1_epi32(int(rows.fraction));
    for (int i = 0; i < positions.blocks; i += 8, out += 24) {
        // The next line's source rows come from memory while this one is computed: a block of
        // eight positions spans at most three cache lines of a row when scaling down.
        for (int cacheLine = 0; cacheLine < 3; ++cacheLine) {
            _mm_prefetch(reinterpret_cast<const char*>(rows.nextA + first[i] + 64 * cacheLine), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(rows.nextB + first[i] + 64 * cacheLine), _MM_HINT_T0);
        }
        const __m256i own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fraction + i));
        // fx across the target's columns, fy down its rows.
        const __m256i fx = line == Line::Row ? own : lineFraction;
        const __m256i fy = line == Line::Row ? lineFraction : own;
        const __m256i wT = _mm256_sub_epi32(_mm256_set1_epi32(65536), fy);
        const __m256i wB = _mm256_add_epi32(fy, _mm256_set1_epi32(1));
        const __m256i tr = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, wT), half), 16);
        const __m256i tl = _mm256_sub_epi32(wT, tr);
        const __m256i br = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(fx, wB), half), 16);
        const __m256i bl = _mm256_sub_epi32(wB, br);
        // The weights of a.first, a.second, b.first and b.second: in a target column, a and b are
        // the target's columns and first and second its rows.
        const __m256i wAs = line == Line::Row ? tr : bl;
        const __m256i wBf = line == Line::Row ? bl : tr;
        // Words B G R B' and R B' G' R' of the pixel and its right neighbour, in both rows.
        const __m256i aL = Words(rows.a, first + i, 0);
        const __m256i aR = Words(rows.a, first + i, 2);
        const __m256i bL = Words(rows.b, first + i, 0);
        const __m256i bR = Words(rows.b, first + i, 2);
        const __m256i blue = Blend(tl, wAs, wBf, br, ByteOf(aL, 0), ByteOf(aL, 3), ByteOf(bL, 0), ByteOf(bL, 3));
        const __m256i green = Blend(tl, wAs, wBf, br, ByteOf(aL, 1), ByteOf(aR, 2), ByteOf(bL, 1), ByteOf(bR, 2));
        const __m256i red = Blend(tl, wAs, wBf, br, ByteOf(aL, 2), ByteOf(aR, 3), ByteOf(bL, 2), ByteOf(bR, 3));
        StorePixels(blue, green, red, out);
    }
}
#endif

template <Line line>
void BlendLineAs(const LineRows& rows, const Positions& positions, std::uint8_t* out)
{
    const int count = int(positions.fraction.size());
    int i = 0;
#if ALBUMFORGE_BILINEAR_AVX2
    if (platform::HasAvx2()) {
        BlendBlocksAvx2<line>(rows, positions, out);
        i = positions.blocks;
        out += 3 * i;
    }
#endif
    for (; i < count; ++i, out += 3) {
        const std::uint32_t own = positions.fraction[std::size_t(i)];
        const std::uint32_t fx = line == Line::Row ? own : rows.fraction;
        const std::uint32_t fy = line == Line::Row ? rows.fraction : own;
        const std::uint32_t wT = 65536 - fy;
        const std::uint32_t wB = fy + 1;
        const std::uint32_t tr = (fx * wT + 32768) >> 16;  // MulDiv(fx, wT, 65536)
        const std::uint32_t tl = wT - tr;
        const std::uint32_t br = (fx * wB + 32768) >> 16;
        const std::uint32_t bl = wB - br;
        const std::uint32_t wAs = line == Line::Row ? tr : bl;
        const std::uint32_t wBf = line == Line::Row ? bl : tr;
        const std::uint8_t* af = rows.a + positions.first[std::size_t(i)];
        const std::uint8_t* as = rows.a + positions.second[std::size_t(i)];
        const std::uint8_t* bf = rows.b + positions.first[std::size_t(i)];
        const std::uint8_t* bs = rows.b + positions.second[std::size_t(i)];
        for (int c = 0; c < 3; ++c)
            out[c] = std::uint8_t((af[c] * tl + as[c] * wAs + bf[c] * wBf + bs[c] * br) >> 16);
    }
}

}  // namespace

std::int64_t Step(int sourceLength, int targetLength)
{
    return platform::MulDiv64(std::int64_t(sourceLength) - 1, 65536, targetLength);
}

Sample SampleAt(std::int64_t position, int sourceLength)
{
    Sample sample;
    sample.first = int(std::min<std::int64_t>(position >> 16, sourceLength - 1));
    sample.second = sample.first < sourceLength - 1 ? sample.first + 1 : sample.first;
    sample.fraction = std::uint32_t(position & 0xFFFF);
    return sample;
}

Positions SamplePositions(int sourceLength, int count)
{
    Positions positions;
    positions.first.resize(std::size_t(count));
    positions.second.resize(std::size_t(count));
    positions.fraction.resize(std::size_t(count));
    const std::int64_t step = Step(sourceLength, count);
    std::int64_t position = 0;
    for (int i = 0; i < count; ++i, position += step) {
        const Sample sample = SampleAt(position, sourceLength);
        positions.first[std::size_t(i)] = 3 * sample.first;
        positions.second[std::size_t(i)] = 3 * sample.second;
        positions.fraction[std::size_t(i)] = sample.fraction;
    }
    int blocks = 0;
    while (blocks < count && positions.second[std::size_t(blocks)] != positions.first[std::size_t(blocks)])
        ++blocks;
    positions.blocks = blocks - blocks % 8;
    return positions;
}

void BlendLine(Line line, const LineRows& rows, const Positions& positions, std::uint8_t* out)
{
    if (line == Line::Row)
        BlendLineAs<Line::Row>(rows, positions, out);
    else
        BlendLineAs<Line::Column>(rows, positions, out);
}

void HandOver(platform::Bitmap& bitmap, platform::Bitmap&& result)
{
    const bool transparent = bitmap.Transparent;
    const platform::Color brush = bitmap.GetCanvas().BrushColor;
    bitmap = std::move(result);
    bitmap.Transparent = transparent;
    bitmap.GetCanvas().BrushColor = brush;
}

void GiveBlankPage(platform::Bitmap& bitmap, int width, int height)
{
    platform::Bitmap page(0, 0, platform::PixelFormat::Bits24);
    page.SetSize(width, height);
    HandOver(bitmap, std::move(page));
}

}  // namespace albumforge::bilinear
