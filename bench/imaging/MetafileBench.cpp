// A small WMF and EMF drawn in this process and through the helper process that the program
// uses: the difference is the helper's cost per picture (start, hand-over of the data and the
// picture, end).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/codecs/MetafilePicture.h"

namespace {

// Writes v as two bytes, low byte first; only the low 16 bits of v are kept.
void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char((v >> 8) & 0xFF); }
// Little-endian 32 bits: the low half through Put16, then the high half.
void Put32(std::string& out, std::uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A placeable WMF of side x side pixels at 96 units an inch with a red rectangle in its middle.
std::string Wmf(int side)
{
    // Each record opens with its size in 16-bit words: the first is 4 + 2 + 2 + 4 + 2 = 14 bytes,
    // so 7.
    std::string records;
    Put32(records, 7), Put16(records, 0x02FC), Put16(records, 0), Put32(records, 0xFF), Put16(records, 0);
    Put32(records, 4), Put16(records, 0x012D), Put16(records, 0);
    Put32(records, 7), Put16(records, 0x041B);
    // For side 100 this writes 75, 75, 25, 25, the reverse of the order that the EMF rectangle
    // takes.
    for (int v : {side * 3 / 4, side * 3 / 4, side / 4, side / 4})
        Put16(records, unsigned(v));
    Put32(records, 3), Put16(records, 0);
    std::string header;
    // The size field counts the 16-bit words of this 18-byte header plus those of the records.
    Put16(header, 1), Put16(header, 9), Put16(header, 0x300), Put32(header, std::uint32_t((18 + records.size()) / 2));
    Put16(header, 1), Put32(header, 7), Put16(header, 0);
    std::string placeable;
    Put32(placeable, 0x9AC6CDD7), Put16(placeable, 0), Put16(placeable, 0), Put16(placeable, 0);
    Put16(placeable, unsigned(side)), Put16(placeable, unsigned(side)), Put16(placeable, 96), Put32(placeable, 0);
    // The checksum is the XOR of the placeable header's first ten 16-bit words, read low byte
    // first, and goes on as its last word.
    unsigned checksum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= std::uint8_t(placeable[i]) | (std::uint8_t(placeable[i + 1]) << 8);
    Put16(placeable, checksum);
    return placeable + header + records;
}

// An EMF of side x side pixels (96 dpi reference device) with a red rectangle in its middle.
std::string Emf(int side)
{
    // Each EMF record is a 32-bit type and then its size in bytes, here 24 for six 32-bit values.
    std::string records;
    Put32(records, 39), Put32(records, 24), Put32(records, 1), Put32(records, 0), Put32(records, 0xFF),
        Put32(records, 0);
    Put32(records, 37), Put32(records, 12), Put32(records, 1);
    Put32(records, 43), Put32(records, 24);
    for (int v : {side / 4, side / 4, side * 3 / 4, side * 3 / 4})
        Put32(records, std::uint32_t(v));
    Put32(records, 14), Put32(records, 20), Put32(records, 0), Put32(records, 16), Put32(records, 20);
    // The frame in hundredths of a millimetre at 96 pixels an inch; integer division drops the
    // remainder, so side 600 gives 15875 and side 100 gives 2645.
    const int hundredths = side * 2540 / 96;
    std::string header;
    Put32(header, 1), Put32(header, 88);
    for (int v : {0, 0, side - 1, side - 1, 0, 0, hundredths, hundredths})
        Put32(header, std::uint32_t(v));
    // The header is 88 bytes, so this value is the byte count of the whole file.
    Put32(header, 0x464D4520), Put32(header, 0x10000), Put32(header, std::uint32_t(88 + records.size())),
        Put32(header, 5);
    Put16(header, 2), Put16(header, 0), Put32(header, 0), Put32(header, 0), Put32(header, 0);
    Put32(header, 960), Put32(header, 960), Put32(header, 254), Put32(header, 254);
    return header + records;
}

// The same loop for both paths; InHelper is a compile-time constant, so each instantiation keeps
// only one of the two calls.
template <bool InHelper>
void Draw(benchmark::State& state, const std::string& metafile)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(metafile.data());
    for (auto _ : state) {
        // A new empty bitmap each iteration, so every timed draw also pays for sizing its target.
        platform::Bitmap bitmap;
        if (InHelper)
            albumforge::LoadMetafile(bitmap, data, metafile.size());
        else
            albumforge::DrawMetafile(bitmap, data, metafile.size());
        // Keeps the drawn pixels in use so the draw is not dropped.
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
}

void BM_WmfInProcess(benchmark::State& state) { Draw<false>(state, Wmf(int(state.range(0)))); }
void BM_WmfInHelper(benchmark::State& state) { Draw<true>(state, Wmf(int(state.range(0)))); }
void BM_EmfInProcess(benchmark::State& state) { Draw<false>(state, Emf(int(state.range(0)))); }
void BM_EmfInHelper(benchmark::State& state) { Draw<true>(state, Emf(int(state.range(0)))); }

// Wall-clock time, because time spent in the helper process would not show in this process's CPU
// time; each picture is timed at side 100 and side 600.
BENCHMARK(BM_WmfInProcess)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WmfInHelper)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmfInProcess)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EmfInHelper)->Arg(100)->Arg(600)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
