// The scaling that reads a picture through the quarter turn against the two steps it stands for,
// RotateBitmap (code 0) and then ResizeBitmap, byte for byte, over shapes, sizes and pixel formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "albumforge/imaging/BitmapRotate.h"
#include "albumforge/imaging/Fitting.h"
#include "albumforge/imaging/TurnedResize.h"
#include "support/MessageRecorder.h"

using albumforge::FitToScreen;
using albumforge::Orientation;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

// Random pixels in the format; a palette format gets a random palette of its own, with repeated
// entries, so that a colour has more than one index.
Bitmap RandomPicture(int width, int height, PixelFormat format, std::mt19937& random)
{
    Bitmap b(width, height, format);
    if (platform::IsPaletteFormat(format)) {
        platform::Palette palette(std::size_t(platform::PaletteSize(format)));
        for (auto& e : palette)
            e = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
        palette.back() = palette.front();
        b.ReplacePaletteColors(palette);
    }
    const int bytes = (width * platform::BitsPerPixel(format) + 7) / 8;
    std::uint32_t seed = random();
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = std::uint8_t(seed >> 24);
        }
    }
    if (format == PixelFormat::Bits1 || format == PixelFormat::Bits4) {
        // The bits past the right edge stay 0, as the bitmap keeps them.
        const int used = width * platform::BitsPerPixel(format) % 8;
        for (int y = 0; y < height && used != 0; ++y)
            b.ScanLine(y)[bytes - 1] &= std::uint8_t(0xFF << (8 - used));
    }
    b.Transparent = random() & 1;
    b.GetCanvas().BrushColor = random() & 0xFFFFFF;
    return b;
}

// Everything a later step can see: size, format, palette, every byte of every row with its
// padding, the drawing settings, and the palette a return to 8 bits would take.
void ExpectSamePicture(const Bitmap& actual, const Bitmap& expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    ASSERT_EQ(actual.Format(), expected.Format());
    ASSERT_EQ(actual.RowBytes(), expected.RowBytes());
    EXPECT_EQ(actual.GetPalette(), expected.GetPalette());
    EXPECT_EQ(actual.Transparent, expected.Transparent);
    EXPECT_EQ(const_cast<Bitmap&>(actual).GetCanvas().BrushColor, const_cast<Bitmap&>(expected).GetCanvas().BrushColor);
    for (int y = 0; y < actual.Height(); ++y)
        ASSERT_EQ(std::memcmp(actual.ScanLine(y), expected.ScanLine(y), std::size_t(actual.RowBytes())), 0)
            << "row " << y;
    Bitmap actual8(actual), expected8(expected);
    actual8.SetPixelFormat(PixelFormat::Bits8);
    expected8.SetPixelFormat(PixelFormat::Bits8);
    EXPECT_EQ(actual8.GetPalette(), expected8.GetPalette());
}

std::string FormatName(PixelFormat format) { return std::to_string(platform::BitsPerPixel(format)) + " bits"; }

const PixelFormat AllFormats[] = {PixelFormat::Bits24, PixelFormat::Bits32, PixelFormat::Bits8, PixelFormat::Bits4,
                                  PixelFormat::Bits1};

TEST(TurnedResizeCrossCheck, LandscapeFitIsTheTurnThenThePortraitFit)
{
    // What FitToScreen did before it read through the turn: RotateBitmap, then the portrait fit of
    // the turned picture. Thin strips, odd sides, sides past 32768, and pictures that only turn.
    const struct {
        int width, height;
    } sizes[] = {{1, 1},     {1, 2},     {2, 1},     {1, 900},   {900, 1},   {1, 40000},   {40000, 1},  {3, 40000},
                 {40000, 3}, {33001, 7}, {7, 33001}, {601, 801}, {801, 601}, {801, 599},   {999, 777},  {777, 999},
                 {17, 1601}, {1601, 17}, {100, 50},  {800, 600}, {600, 800}, {1333, 1000}, {1000, 1333}};
    std::mt19937 random(31337);
    for (const auto& size : sizes)
        for (const PixelFormat format : AllFormats)
            for (const Orientation orientation : {Orientation::Landscape, Orientation::Automatic}) {
                // The photographs in 24 bits only: the other formats differ before the scaling
                // starts, which the smaller pictures show, and converting them back and forth is slow.
                if (size.width * size.height > 500000 && format != PixelFormat::Bits24)
                    continue;
                // The automatic choice only decides whether to turn.
                if (orientation == Orientation::Automatic && format != PixelFormat::Bits24)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << size.width << " x " << size.height << ", " << FormatName(format)
                             << (orientation == Orientation::Landscape ? ", landscape" : ", automatic"));
                const Bitmap source = RandomPicture(size.width, size.height, format, random);
                Bitmap expected(source);
                const bool turns = orientation == Orientation::Landscape || size.width > std::max(size.height, 600);
                if (turns) {
                    ASSERT_TRUE(albumforge::RotateBitmap(expected, 0));
                }
                FitToScreen(expected, Orientation::Portrait);
                Bitmap fitted(source);
                FitToScreen(fitted, orientation);
                ExpectSamePicture(fitted, expected);
            }
}

TEST(TurnedResizeCrossCheck, AnySizeIsTheTurnThenResizeBitmap)
{
    // Random shapes to random sizes, enlargements among them, so that every row and column has its
    // vector block or its tail and the last S row and column are reached as neighbours.
    std::mt19937 random(2718);
    std::uniform_int_distribution<int> side(1, 260);
    for (int round = 0; round < 80; ++round) {
        const int sw = side(random), sh = side(random);
        const int w = round % 4 == 0 ? side(random) : 1 + int(random() % unsigned(sh));
        const int h = round % 4 == 0 ? side(random) : 1 + int(random() % unsigned(sw));
        const PixelFormat format = AllFormats[round % 5];
        SCOPED_TRACE(testing::Message() << sw << " x " << sh << " " << FormatName(format) << " to " << w << " x " << h);
        const Bitmap source = RandomPicture(sw, sh, format, random);
        Bitmap expected(source);
        ASSERT_TRUE(albumforge::RotateBitmap(expected, 0));
        albumforge::ResizeBitmap(expected, w, h);
        Bitmap fused(source);
        albumforge::ResizeTurnedBitmap(fused, w, h);
        ExpectSamePicture(fused, expected);
    }
}

TEST(TurnedResizeCrossCheck, EmptyPicturesTakeTheTwoStepsWithTheirMessage)
{
    for (const auto& [sw, sh] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        SCOPED_TRACE(testing::Message() << sw << " x " << sh);
        Bitmap expected(sw, sh, PixelFormat::Bits8), fused(sw, sh, PixelFormat::Bits8);
        std::vector<std::string> expectedTexts;
        {
            testsupport::InstalledMessageRecorder messages;
            albumforge::RotateBitmap(expected, 0);
            albumforge::ResizeBitmap(expected, 3, 2);
            expectedTexts = messages.Texts();
        }
        testsupport::InstalledMessageRecorder messages;
        albumforge::ResizeTurnedBitmap(fused, 3, 2);
        EXPECT_EQ(messages.Texts(), expectedTexts);
        ExpectSamePicture(fused, expected);
    }
}

}  // namespace
