#pragma once
// The largest picture a few header bytes could make a JPEG, PNG or GIF loader allocate, read
// generously (any frame header of a JPEG, the PNG header's place, any GIF image descriptor). A
// claim of up to a gigabyte is legal, but filling one says nothing about the parsers and takes
// seconds, so the targets skip the loading of bytes that claim much.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace fuzz {

constexpr std::uint64_t MaxPicturePixels = std::uint64_t(1) << 22;

inline std::uint64_t ClaimedJpegPixels(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i + 9 <= n; ++i)
        if (p[i] == 0xFF && p[i + 1] >= 0xC0 && p[i + 1] <= 0xCF && p[i + 1] != 0xC4 && p[i + 1] != 0xC8 &&
            p[i + 1] != 0xCC) {
            const std::uint64_t h = (p[i + 5] << 8) | p[i + 6], w = (p[i + 7] << 8) | p[i + 8];
            largest = std::max(largest, w * h);
        }
    return largest;
}

inline std::uint64_t ClaimedPngPixels(const std::uint8_t* p, std::size_t n)
{
    if (n < 24)
        return 0;
    const auto be32 = [](const std::uint8_t* q) {
        return (std::uint64_t(q[0]) << 24) | (std::uint64_t(q[1]) << 16) | (std::uint64_t(q[2]) << 8) | q[3];
    };
    return be32(p + 16) * be32(p + 20);
}

inline std::uint64_t ClaimedGifPixels(const std::uint8_t* p, std::size_t n)
{
    const auto size = [](const std::uint8_t* q) { return std::uint64_t(q[0] | (q[1] << 8)) * (q[2] | (q[3] << 8)); };
    std::uint64_t largest = n >= 10 ? size(p + 6) : 0;
    for (std::size_t i = 0; i + 9 <= n; ++i)
        if (p[i] == 0x2C)
            largest = std::max(largest, size(p + i + 5));
    return largest;
}

// The claim of the bytes read as any of the three.
inline std::uint64_t ClaimedPixels(const std::uint8_t* p, std::size_t n)
{
    return std::max({ClaimedJpegPixels(p, n), ClaimedPngPixels(p, n), ClaimedGifPixels(p, n)});
}

// Reads every byte of the picture's rows, so that the sanitizers see any row left unmade.
inline void ReadEveryRow(const platform::Bitmap& bitmap)
{
    volatile std::uint8_t sink = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < bitmap.RowBytes(); ++i)
            sink = sink ^ row[i];
    }
}

}  // namespace fuzz
