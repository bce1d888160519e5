#pragma once
// The reference of the picture benchmarks: a plain memcpy of a 4000 x 3000 24-bit picture, timed
// in the same process, so that every figure is a ratio that holds on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Bitmap.h"

namespace bench {

constexpr int PhotoWidth = 4000;
constexpr int PhotoHeight = 3000;

// A PhotoWidth x PhotoHeight 24-bit picture of noise, the same for the same seed.
inline platform::Bitmap NoisePhoto(std::uint32_t seed)
{
    platform::Bitmap photo(PhotoWidth, PhotoHeight, platform::PixelFormat::Bits24);
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* row = photo.ScanLine(y);
        for (int i = 0; i < 3 * photo.Width(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = std::uint8_t(seed >> 24);
        }
    }
    return photo;
}

// Seconds of one memcpy of PhotoWidth x PhotoHeight x 3 bytes: the best of several runs.
inline double MemcpyReferenceSeconds()
{
    static const double seconds = [] {
        // Both buffers are pixel memory, as a bitmap's is, so the copy sees the same pages.
        const std::size_t size = std::size_t(PhotoWidth) * PhotoHeight * 3;
        platform::PixelBuffer from(size, 1), to(size, 0);
        double best = 1e9;
        for (int run = 0; run < 15; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), size);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return best;
    }();
    return seconds;
}

// Reports the mean seconds of one iteration as a multiple of the memcpy ("x_memcpy").
inline void ReportAgainstMemcpy(benchmark::State& state, double secondsPerIteration)
{
    state.counters["x_memcpy"] = secondsPerIteration / MemcpyReferenceSeconds();
}

}  // namespace bench
