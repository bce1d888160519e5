// Turning 24 bits into a palette format takes, for every pixel, the entry NearestPaletteIndex gives
// (least squared distance, first on a tie), whatever shortcut the conversion takes.
#include <gtest/gtest.h>

#include "platform/Bitmap.h"

namespace {

using namespace platform;

// A picture of every kind of colour: greys, near-greys on both sides of a third, and others.
Bitmap Colours()
{
    Bitmap b(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            b.SetPixel(x, y, RgbColor(std::uint8_t(x), std::uint8_t(x + y % 3), std::uint8_t(x * (y + 1) + y)));
    return b;
}

TEST(BitmapNearestEntry, EveryPixelTakesTheNearestEntry)
{
    Palette withRepeats = {{0, 0, 0}, {85, 85, 85}, {170, 170, 170}, {255, 255, 255}};
    withRepeats.resize(256);          // the rest black, as SetGrayPalette leaves it
    withRepeats[200] = {85, 85, 85};  // a repeat never wins over the first
    withRepeats[201] = {250, 10, 10};
    struct Case {
        const char* name;
        Palette palette;  // empty: the format's default, the ramp of 256 greys
    } cases[] = {{"grey ramp", {}}, {"four greys with repeats", withRepeats}};
    const Bitmap source = Colours();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b = source;
        if (!c.palette.empty())
            b.SetPalette(c.palette);
        b.SetPixelFormat(PixelFormat::Bits8);
        const Palette& palette = b.GetPalette();
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(b.ScanLine(y)[x], NearestPaletteIndex(palette, source.Pixel(x, y))) << x << ", " << y;
    }
}

}  // namespace
