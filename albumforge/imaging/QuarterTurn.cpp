#include "albumforge/imaging/QuarterTurn.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CpuFeatures.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ALBUMFORGE_TURN_AVX2 1
#endif

namespace albumforge {

namespace {

// A strip of source columns is turned into a staging buffer that stays in the cache, in blocks of
// 8 x 8 pixels, and then copied to its target rows one whole row at a time: written straight into
// the target, the block's eight short pieces a row would each cost a line fetched from memory.
constexpr int StripColumns = 40;
constexpr int Block = 8;
// A strip reads one short piece of every source row, too scattered for the hardware to see a
// stream: the pieces this many rows ahead are fetched in advance.
constexpr int AheadRows = 16;

void CopyBlockPlain(const std::uint8_t* const* rows, int rowCount, std::size_t column, int columns,
                    std::uint8_t* staging, std::size_t stagingStride)
{
    for (int k = 0; k < columns; ++k)
        for (int t = 0; t < rowCount; ++t)
            std::memcpy(staging + std::size_t(k) * stagingStride + 3 * std::size_t(t), rows[t] + 3 * (column + k), 3);
}

#if ALBUMFORGE_TURN_AVX2
// Eight rows of eight pixels: each row is spread to one pixel a 32-bit lane, the 8 x 8 lanes are
// transposed, and each column is packed back into 24 bytes. Reads 32 bytes of every row.
__attribute__((target("avx2"))) void CopyBlockAvx2(const std::uint8_t* const* rows, std::size_t column,
                                                   std::uint8_t* staging, std::size_t stagingStride)
{
    const __m256i spread = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
    const __m256i unpack = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                            0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    __m256i r[Block];
    for (int t = 0; t < Block; ++t) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[t] + 3 * column));
        r[t] = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(bytes, spread), unpack);
    }
    __m256i a[Block], b[Block];
    for (int t = 0; t < Block; t += 2) {
        a[t] = _mm256_unpacklo_epi32(r[t], r[t + 1]);
        a[t + 1] = _mm256_unpackhi_epi32(r[t], r[t + 1]);
    }
    for (int t = 0; t < Block; t += 4) {
        b[t] = _mm256_unpacklo_epi64(a[t], a[t + 2]);
        b[t + 1] = _mm256_unpackhi_epi64(a[t], a[t + 2]);
        b[t + 2] = _mm256_unpacklo_epi64(a[t + 1], a[t + 3]);
        b[t + 3] = _mm256_unpackhi_epi64(a[t + 1], a[t + 3]);
    }
    for (int k = 0; k < 4; ++k) {
        const __m256i columns[2] = {_mm256_permute2x128_si256(b[k], b[k + 4], 0x20),
                                    _mm256_permute2x128_si256(b[k], b[k + 4], 0x31)};
        for (int half = 0; half < 2; ++half) {
            const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(columns[half], pack), join);
            std::uint8_t* to = staging + std::size_t(k + 4 * half) * stagingStride;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(packed));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 16), _mm256_extracti128_si256(packed, 1));
        }
    }
}
#endif

// Every strip, with the AVX2 blocks where Avx2 is set and a block is whole.
template <bool Avx2>
void CopyStrips(const QuarterTurnCopy& copy, std::uint8_t* staging, std::size_t stagingStride)
{
    for (int strip = 0; strip < copy.Columns; strip += StripColumns) {
        const int columns = std::min(StripColumns, copy.Columns - strip);
        const std::size_t first = std::size_t(copy.SourceColumn) + std::size_t(strip);
        for (int t0 = 0; t0 < copy.Length; t0 += Block) {
            const int rowCount = std::min(Block, copy.Length - t0);
            const std::uint8_t* const* rows = copy.SourceRows + t0;
            for (int t = t0 + AheadRows; t < std::min(copy.Length, t0 + AheadRows + rowCount); ++t) {
                // The strip's pixels of the row and the 8 bytes a wide load reads beyond them.
                const std::uint8_t* piece = copy.SourceRows[t] + 3 * first;
                const std::size_t bytes = 3 * std::size_t(columns) + 8;
                for (std::size_t at = 0; at < bytes; at += 64)
                    __builtin_prefetch(piece + at, 0, 2);
                __builtin_prefetch(piece + bytes - 1, 0, 2);
            }
            std::uint8_t* to = staging + 3 * std::size_t(t0);
            for (int k = 0; k < columns; k += Block, to += Block * stagingStride) {
                const std::size_t column = first + std::size_t(k);
                const int count = std::min(Block, columns - k);
#if ALBUMFORGE_TURN_AVX2
                if constexpr (Avx2) {
                    if (rowCount == Block && count == Block && 3 * column + 32 <= 3 * std::size_t(copy.SourceWidth)) {
                        CopyBlockAvx2(rows, column, to, stagingStride);
                        continue;
                    }
                }
#endif
                CopyBlockPlain(rows, rowCount, column, count, to, stagingStride);
            }
        }
        for (int k = 0; k < columns; ++k)
            std::memcpy(copy.TargetRows[strip + k], staging + std::size_t(k) * stagingStride, stagingStride);
    }
}

#if ALBUMFORGE_TURN_AVX2
// Flattened, so that the blocks are inlined into the loops and their constants stay in registers.
__attribute__((target("avx2"), flatten)) void CopyStripsAvx2(const QuarterTurnCopy& copy, std::uint8_t* staging,
                                                             std::size_t stagingStride)
{
    CopyStrips<true>(copy, staging, stagingStride);
}
#endif

}  // namespace

void CopyQuarterTurn(const QuarterTurnCopy& copy)
{
    const std::size_t stagingStride = 3 * std::size_t(copy.Length);
    // Aligned to a cache line: the blocks' stores then split lines as seldom as they can.
    std::vector<std::uint8_t> buffer(std::size_t(StripColumns) * stagingStride + 64);
    std::uint8_t* staging = buffer.data() + (64 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 64) % 64;
#if ALBUMFORGE_TURN_AVX2
    if (platform::HasAvx2()) {
        CopyStripsAvx2(copy, staging, stagingStride);
        return;
    }
#endif
    CopyStrips<false>(copy, staging, stagingStride);
}

}  // namespace albumforge
