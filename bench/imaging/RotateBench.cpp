// The quarter turn of a 4000 x 3000 photograph, beside a memcpy of it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "MemcpyReference.h"
#include "albumforge/imaging/BitmapRotate.h"

namespace {

platform::Bitmap Photo() { return bench::NoisePhoto(12345); }

// Code 0 as the collection build calls it. The picture turns on in place, so every iteration is
// the same turn of the 4000 x 3000 or the 3000 x 4000 picture.
void BM_RotateBitmapQuarterTurn(benchmark::State& state)
{
    platform::Bitmap photo = Photo();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        albumforge::RotateBitmap(photo, 0);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_RotateBitmapQuarterTurn)->Unit(benchmark::kMillisecond);

// The same turn through the general walk, for comparison with the tiled copy.
void BM_RotateWalkQuarterTurn(benchmark::State& state)
{
    const platform::Bitmap photo = Photo();
    double seconds = 0;
    for (auto _ : state) {
        platform::Bitmap turned;
        const auto start = std::chrono::steady_clock::now();
        albumforge::TStretchBitmap stretch;
        stretch.TiledTurns = false;
        stretch.Source = const_cast<platform::Bitmap*>(&photo);
        stretch.Target = &turned;
        stretch.Rotate(270.0f);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_RotateWalkQuarterTurn)->Unit(benchmark::kMillisecond);

// The turn alone: the tiled copy into a target that already has the turned size, so that the
// figure leaves out the allocation of the work bitmap.
void BM_QuarterTurnIntoSizedTarget(benchmark::State& state)
{
    platform::Bitmap photo = Photo();
    platform::Bitmap turned(bench::PhotoHeight, bench::PhotoWidth, platform::PixelFormat::Bits24);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        albumforge::TStretchBitmap stretch;
        stretch.AutoSize = false;
        stretch.Source = &photo;
        stretch.Target = &turned;
        stretch.Rotate(270.0f);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_QuarterTurnIntoSizedTarget)->Unit(benchmark::kMillisecond);

// A new 3000 x 4000 24-bit bitmap, painted white, and its release: what a turn would pay before
// copying a pixel if its work bitmap were painted, and mapped afresh rather than taken from the spare.
void BM_NewTurnedSizeBitmap(benchmark::State& state)
{
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            platform::Bitmap work;
            work.SetSize(bench::PhotoHeight, bench::PhotoWidth);
            benchmark::DoNotOptimize(work.ScanLine(0));
        }
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_NewTurnedSizeBitmap)->Unit(benchmark::kMillisecond);

}  // namespace
