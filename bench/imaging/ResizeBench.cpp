// Scaling a 4000 x 3000 photograph to 600 x 450, beside a memcpy of the photograph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "MemcpyReference.h"
#include "albumforge/imaging/Fitting.h"

namespace {

// Times ResizeBitmap with its own clock and reports the mean per iteration as a multiple of the
// memcpy reference.
void BM_ResizeBitmapTo600x450(benchmark::State& state)
{
    platform::Bitmap photo(bench::PhotoWidth, bench::PhotoHeight, platform::PixelFormat::Bits24);
    // The same generator as bench::NoisePhoto, seeded with 777.
    std::uint32_t seed = 777;
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* row = photo.ScanLine(y);
        for (int i = 0; i < 3 * photo.Width(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = std::uint8_t(seed >> 24);
        }
    }
    // Sums only the resize calls, leaving out the copy made while timing is paused.
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::Bitmap picture(photo);  // resized in place: a fresh copy each time, not timed
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        albumforge::ResizeBitmap(picture, 600, 450);
        // Makes the resize's writes count before the clock stops.
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_ResizeBitmapTo600x450)->Unit(benchmark::kMillisecond);

}  // namespace
