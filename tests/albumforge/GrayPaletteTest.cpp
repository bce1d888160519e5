// The four-grey rule that the dithering, the collection writer and the viewer share.
#include <gtest/gtest.h>

#include <cstdint>

#include "albumforge/imaging/Dither.h"
#include "albumforge/imaging/GrayPalette.h"
#include "platform/Bitmap.h"

namespace {

using albumforge::FourGrayPalette;
using albumforge::GrayLevelsOf;

// FourGrayPalette must give 256 entries: indexes 0 to 3 hold the greys 0, 85, 170 and 255, a step
// of 255/3 each, and every index from 4 up is black, so a pixel index past the four levels shows
// black.
TEST(GrayPalette, HoldsTheFourGreysThenBlack)
{
    const platform::Palette greys = FourGrayPalette();
    ASSERT_EQ(greys.size(), 256u);
    const std::uint8_t expected[] = {0, 85, 170, 255};
    for (std::size_t i = 0; i < greys.size(); ++i) {
        const std::uint8_t grey = i < 4 ? expected[i] : 0;
        EXPECT_EQ(greys[i].red, grey) << i;
        EXPECT_EQ(greys[i].green, grey) << i;
        EXPECT_EQ(greys[i].blue, grey) << i;
    }
}

// The coloured cases fit the plain mean of the three channels. Pure red averages 85 and pure blue
// also averages 85, so both are level 1. The case 42, 43, 42 averages 42.33, which is below the
// 42.5 border, so it is level 0. The case 43, 42, 43 averages 42.67, so it is level 1.
TEST(GrayPalette, EachEntryTakesTheLevelOfTheNearestGrey)
{
    // The borders between levels lie half way between the greys: 42.5, 127.5 and 212.5.
    struct Case {
        std::uint8_t red, green, blue, level;
    } cases[] = {
        {0, 0, 0, 0},       {42, 42, 42, 0},    {43, 43, 43, 1},    {127, 127, 127, 1},
        {128, 128, 128, 2}, {212, 212, 212, 2}, {213, 213, 213, 3}, {255, 255, 255, 3},
        {255, 0, 0, 1},     {0, 0, 255, 1},     {42, 43, 42, 0},    {43, 42, 43, 1},
    };
    platform::Palette palette;
    for (const Case& c : cases)
        palette.push_back({c.red, c.green, c.blue});
    // GrayLevelsOf returns more levels than this 12-entry palette has, so the loop below checks
    // the indexes past its end.
    const auto levels = GrayLevelsOf(palette);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(levels[i], cases[i].level)
            << int(cases[i].red) << "," << int(cases[i].green) << "," << int(cases[i].blue);
    // Past the palette's end an index is black.
    for (std::size_t i = std::size(cases); i < levels.size(); ++i)
        EXPECT_EQ(levels[i], 0) << i;
}

// The expected levels come from GrayLevelsOf on the same palette. SetGrayPalette passes only if it
// applies the same rule to every one of the 256 indexes.
TEST(GrayPalette, GivesWhatSetGrayPaletteReMapsEachIndexTo)
{
    platform::Palette palette(256);
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = {std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * i / 7)};
    platform::Bitmap probe(256, 1, platform::PixelFormat::Bits8);
    probe.SetPalette(palette);
    for (int i = 0; i < 256; ++i)
        probe.ScanLine(0)[i] = std::uint8_t(i);
    albumforge::SetGrayPalette(probe);

    const auto levels = GrayLevelsOf(palette);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(probe.ScanLine(0)[i], levels[std::size_t(i)]) << i;
    // After the remap, the bitmap must carry the four-grey palette itself, entry by entry, and not
    // the scattered one it started with.
    const platform::Palette left = probe.GetPalette();
    const platform::Palette greys = FourGrayPalette();
    ASSERT_EQ(left.size(), greys.size());
    for (std::size_t i = 0; i < greys.size(); ++i)
        EXPECT_TRUE(left[i].red == greys[i].red && left[i].green == greys[i].green && left[i].blue == greys[i].blue)
            << i;
}

}  // namespace
