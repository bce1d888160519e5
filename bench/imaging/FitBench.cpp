// Fitting a 4000 x 3000 photograph to the page: upright (600 x 450), turned by reading through the
// quarter turn (600 x 800), and turned by the two steps it stands for, beside a memcpy of the photograph.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "MemcpyReference.h"
#include "albumforge/imaging/BitmapRotate.h"
#include "albumforge/imaging/Fitting.h"

namespace {

platform::Bitmap Photo() { return bench::NoisePhoto(4711); }

// The fit changes the picture in place: each iteration fits a fresh copy, made untimed.
template <class Fit>
void TimeFit(benchmark::State& state, Fit fit)
{
    const platform::Bitmap photo = Photo();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::Bitmap picture(photo);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fit(picture);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}

void BM_FitPortrait(benchmark::State& state)
{
    TimeFit(state, [](platform::Bitmap& b) { albumforge::FitToScreen(b, albumforge::Orientation::Portrait); });
}
BENCHMARK(BM_FitPortrait)->Unit(benchmark::kMillisecond);

void BM_FitLandscape(benchmark::State& state)
{
    TimeFit(state, [](platform::Bitmap& b) { albumforge::FitToScreen(b, albumforge::Orientation::Landscape); });
}
BENCHMARK(BM_FitLandscape)->Unit(benchmark::kMillisecond);

// What the landscape fit reads through: the turned copy, then the scaling of it.
void BM_FitTurnThenResize(benchmark::State& state)
{
    TimeFit(state, [](platform::Bitmap& b) {
        albumforge::RotateBitmap(b, 0);
        albumforge::ResizeBitmap(b, 600, 800);
    });
}
BENCHMARK(BM_FitTurnThenResize)->Unit(benchmark::kMillisecond);

}  // namespace
