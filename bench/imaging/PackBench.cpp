// PackImage of a full reader page as the build run hands it over after DitherBitmap: 8 bits, every
// pixel a level 0..3 under a ranked grey palette.
#include <benchmark/benchmark.h>

#include <random>

#include "albumforge/collection/CollectionFile.h"
#include "imaging/MemcpyReference.h"

namespace {

platform::Bitmap DitheredPage()
{
    platform::Bitmap page(600, 800, platform::PixelFormat::Bits8);
    platform::Palette ranked(256);
    // Indices 0..3 under greys 85 x rank, ranked as the quantiser's colours happened to fall.
    const std::uint8_t greys[] = {170, 255, 0, 85};
    for (int i = 0; i < 4; ++i)
        ranked[std::size_t(i)] = {greys[i], greys[i], greys[i]};
    page.SetPalette(ranked);
    std::mt19937 random(1);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            page.ScanLine(y)[x] = std::uint8_t(random() & 3);
    return page;
}

void BM_PackImagePage(benchmark::State& state)
{
    const platform::Bitmap original = DitheredPage();
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::Bitmap page = original;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::string block = albumforge::PackImage(page);
        benchmark::DoNotOptimize(block.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_PackImagePage)->Unit(benchmark::kMicrosecond);

}  // namespace
