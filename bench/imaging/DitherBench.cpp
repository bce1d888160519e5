// MakeGray and DitherBitmap of one reader page of photo-like content, beside the memcpy reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "albumforge/imaging/Dither.h"
#include "imaging/MemcpyReference.h"

namespace {

constexpr int PageWidth = 600;
constexpr int PageHeight = 800;

// A smooth diagonal gradient with a soft colour wave and seeded noise: many grey bins, so the
// quantiser splits four boxes and diffuses errors everywhere, as on a photograph.
platform::Bitmap PhotoLikePage()
{
    platform::Bitmap page(PageWidth, PageHeight, platform::PixelFormat::Bits24);
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> noise(-24, 24);
    for (int y = 0; y < PageHeight; ++y) {
        std::uint8_t* pixel = page.ScanLine(y);
        for (int x = 0; x < PageWidth; ++x, pixel += 3) {
            const double base = 255.0 * (x + y) / (PageWidth + PageHeight);
            const double wave = 30.0 * std::sin(x / 37.0) * std::cos(y / 53.0);
            for (int k = 0; k < 3; ++k) {
                const int v = int(base + wave * (k - 1)) + noise(random);
                pixel[k] = std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    }
    return page;
}

// Times step on a fresh copy of the page each iteration; the copy is not timed.
template <typename Step>
void RunOnPage(benchmark::State& state, Step step)
{
    const platform::Bitmap original = PhotoLikePage();
    double seconds = 0;
    for (auto _ : state) {
        platform::Bitmap page(original);
        const auto start = std::chrono::steady_clock::now();
        step(page);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(page.ScanLine(0));
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}

void BM_MakeGrayDitherPage(benchmark::State& state)
{
    RunOnPage(state, [](platform::Bitmap& page) {
        albumforge::MakeGray(page);
        albumforge::DitherBitmap(page);
    });
}
BENCHMARK(BM_MakeGrayDitherPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two parts on their own, to see where the time goes.
void BM_MakeGrayPage(benchmark::State& state)
{
    RunOnPage(state, [](platform::Bitmap& page) { albumforge::MakeGray(page); });
}
BENCHMARK(BM_MakeGrayPage)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DitherGreyPage(benchmark::State& state)
{
    platform::Bitmap grey = PhotoLikePage();
    albumforge::MakeGray(grey);
    double seconds = 0;
    for (auto _ : state) {
        platform::Bitmap page(grey);
        const auto start = std::chrono::steady_clock::now();
        albumforge::DitherBitmap(page);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(page.ScanLine(0));
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_DitherGreyPage)->UseManualTime()->Unit(benchmark::kMillisecond);

// What error diffusion cannot go below: each pixel's value waits on the error of the one before,
// 480 000 steps in a row on a page. Here a step is an addition and a table load, each waiting on
// the one before, as long a chain as the grey form's step (a load and a selection): the serial
// part alone, without the work beside it.
void BM_SerialChainOfAPage(benchmark::State& state)
{
    constexpr std::size_t Span = 4096;  // two spans of 16-bit entries: 16 KB, in the first-level cache
    std::vector<std::uint16_t> next(2 * Span);
    std::vector<std::uint16_t> row(std::size_t(PageWidth) * PageHeight);
    std::mt19937 random(7);
    for (auto& entry : next)
        entry = std::uint16_t(random() % Span);
    for (auto& entry : row)
        entry = std::uint16_t(random() % Span);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t carry = 0;
        for (const std::uint16_t at : row)
            carry = next.data()[at + carry];
        benchmark::DoNotOptimize(carry);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    bench::ReportAgainstMemcpy(state, seconds / double(state.iterations()));
}
BENCHMARK(BM_SerialChainOfAPage)->Unit(benchmark::kMillisecond);

}  // namespace
