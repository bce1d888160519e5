// Draws characters 32 .. 255 one at a time, the way a font conversion does: measure, black box,
// render into a fresh 24-bit bitmap. One benchmark per charset of the converter.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/FontEngine.h"

namespace {

void DrawAll(platform::Bitmap& bitmap, platform::TextCanvas& canvas)
{
    for (int c = 32; c <= 255; ++c) {
        const std::string text(1, char(c));
        const platform::TextSize size = canvas.TextExtent(text);
        platform::AbcWidth abc;
        canvas.GetCharABCWidths(unsigned(c), unsigned(c), &abc);
        const int margin = std::max(4, -abc.abcA);
        bitmap.SetSize(2 * margin + int(abc.abcB), 2 * margin + size.cy);
        bitmap.GetCanvas().FillRect({0, 0, bitmap.Width(), bitmap.Height()});
        canvas.TextOut(margin, 4, text);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

// The same font again and again: glyph renders come from the cache after the first pass.
void RenderCharset(benchmark::State& state)
{
    platform::Bitmap bitmap(1, 1);
    platform::TextCanvas canvas(bitmap);
    canvas.Font.SetName("DejaVu Sans");
    canvas.Font.SetHeight(-21);
    canvas.Font.SetCharset(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state)
        DrawAll(bitmap, canvas);
    state.SetItemsProcessed(state.iterations() * 224);
}

// A font not drawn recently each time (more sizes than the engine keeps): faces opened and every
// glyph rendered anew, as in the first pass of a conversion.
void RenderCharsetCold(benchmark::State& state)
{
    platform::Bitmap bitmap(1, 1);
    platform::TextCanvas canvas(bitmap);
    canvas.Font.SetName("DejaVu Sans");
    canvas.Font.SetCharset(static_cast<std::uint8_t>(state.range(0)));
    int step = 0;
    for (auto _ : state) {
        canvas.Font.SetHeight(-(21 + step));
        step = (step + 1) % 64;
        DrawAll(bitmap, canvas);
    }
    state.SetItemsProcessed(state.iterations() * 224);
}

}  // namespace

void Charsets(benchmark::internal::Benchmark* b)
{
    b->ArgName("charset");
    for (const std::uint8_t charset :
         {platform::ANSI_CHARSET, platform::EASTEUROPE_CHARSET, platform::RUSSIAN_CHARSET, platform::GREEK_CHARSET,
          platform::TURKISH_CHARSET, platform::HEBREW_CHARSET, platform::BALTIC_CHARSET, platform::VIETNAMESE_CHARSET})
        b->Arg(charset);
}

BENCHMARK(RenderCharset)->Apply(Charsets);
BENCHMARK(RenderCharsetCold)->Apply(Charsets);

BENCHMARK_MAIN();
