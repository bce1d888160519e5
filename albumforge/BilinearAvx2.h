#pragma once
// The AVX2 pieces of the bilinear scaling, shared by the plain and the turned form: eight 24-bit
// pixels in 32-bit lanes, one channel summed at a time in unsigned 32-bit arithmetic.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define ALBUMFORGE_BILINEAR_AVX2 1

namespace albumforge::bilinear {

inline int WordAt(const std::uint8_t* p)
{
    int word;
    std::memcpy(&word, p, 4);
    return word;
}

// The 4-byte words at row + shift + offset[i] for eight columns: with shift 0 the words B G R B'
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
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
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

}  // namespace albumforge::bilinear
#endif
