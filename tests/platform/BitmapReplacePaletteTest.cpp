/*
 * Checks ReplacePaletteColors, which swaps the palette's colours while every stored index stays as
 * it was, padding a short list to the format's size. On a 24-bit bitmap the list is kept unused
 * until a later change to a palette format.
 */
#include <gtest/gtest.h>

#include "platform/Bitmap.h"

namespace {

using platform::Bitmap;
using platform::Palette;
using platform::PixelFormat;

TEST(BitmapReplacePaletteColors, KeepsEveryIndexAndFitsThePalette)
{
    Bitmap b(3, 1, PixelFormat::Bits8);
    b.ScanLine(0)[0] = 200;
    b.ScanLine(0)[1] = 1;
    b.ScanLine(0)[2] = 0;
    // Only two colours are given, so index 200 now points to a padded default entry and index 1
    // shows the second given colour.
    b.ReplacePaletteColors({{10, 20, 30}, {40, 50, 60}});
    EXPECT_EQ(b.ScanLine(0)[0], 200);
    EXPECT_EQ(b.ScanLine(0)[1], 1);
    ASSERT_EQ(b.GetPalette().size(), 256u);
    EXPECT_EQ(b.GetPalette()[1], (platform::PaletteEntry{40, 50, 60}));
    EXPECT_EQ(b.GetPalette()[200], (platform::PaletteEntry{0, 0, 0}));
    EXPECT_EQ(b.Pixel(1, 0), platform::RgbColor(40, 50, 60));
}

TEST(BitmapReplacePaletteColors, OnTwentyFourBitsIsKeptForALaterPaletteFormat)
{
    Bitmap b(1, 1, PixelFormat::Bits24);
    b.SetPixel(0, 0, platform::RgbColor(250, 250, 250));
    b.ReplacePaletteColors({{0, 0, 0}, {255, 255, 255}});
    EXPECT_EQ(b.Pixel(0, 0), platform::RgbColor(250, 250, 250));
    b.SetPixelFormat(PixelFormat::Bits1);
    // 250, 250, 250 maps onto the nearest entry of the stored two-colour palette, white.
    EXPECT_EQ(b.Pixel(0, 0), platform::ColorWhite);
}

}  // namespace
