/*
 * Checks three picture helpers: half-up rounding, fitting a picture to a 600 by 800 box, and
 * resampling to a new size. The fitting cases give each input size and orientation with the size
 * and quarter turn expected, and tell a turn from the place of a dark top-left block. A message
 * recorder is installed around each fit; every case expects no message except the empty landscape
 * picture, which expects exactly one. GreyRows and GreysOf turn nested int rows into 24-bit
 * pictures and back, so resampled results can be compared as small tables.
 */
#include "albumforge/imaging/Fitting.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/MessageRecorder.h"

using albumforge::FitToScreen;
using albumforge::Orientation;
using albumforge::ResizeBitmap;
using albumforge::RoundHalfUp;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

using Recorder = testsupport::InstalledMessageRecorder;

// A picture whose rows are the given greys (the same value in blue, green and red).
Bitmap GreyRows(const std::vector<std::vector<int>>& rows)
{
    // Width comes from the first row, so rows must hold at least one row, and every row at least
    // as many values as the first; values are meant to be 0 to 255, as they are cast to a byte.
    Bitmap b(int(rows[0].size()), int(rows.size()), PixelFormat::Bits24);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const auto v = std::uint8_t(rows[std::size_t(y)][std::size_t(x)]);
            b.SetPixel(x, y, platform::RgbColor(v, v, v));
        }
    return b;
}

// The test fails, without stopping, for any pixel whose three channels differ; the red value
// stands for the grey.
std::vector<std::vector<int>> GreysOf(const Bitmap& b)
{
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < b.Height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < b.Width(); ++x) {
            const platform::Color c = b.Pixel(x, y);
            EXPECT_TRUE(platform::RedOf(c) == platform::GreenOf(c) && platform::GreenOf(c) == platform::BlueOf(c));
            rows.back().push_back(platform::RedOf(c));
        }
    }
    return rows;
}

}  // namespace

// Halves go up, also below zero: 2.5 gives 3, -1.5 gives -1, and -0.7 gives 0.
TEST(Fitting, RoundHalfUp)
{
    const struct {
        double x;
        int rounded;
    } cases[] = {{0.0, 0}, {0.46, 0},     {0.5, 1},       {1.5, 2},   {2.4999, 2},
                 {2.5, 3}, {599.63, 600}, {533.333, 533}, {-1.5, -1}, {-0.7, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfUp(c.x), c.rounded) << c.x;
}

// The box is 600 wide and 800 tall, with the aspect kept. For example, 2000 x 3000 is limited by
// height, and 2000 * 800 / 3000 = 533.33 rounds to 533. Automatic turns only a picture both wider
// than 600 and wider than tall. Landscape always turns, even a picture that already fits, such as
// 100 x 50 becoming 50 x 100.
TEST(Fitting, SizesByOrientation)
{
    const struct {
        Orientation orientation;
        int width, height;
        int fittedWidth, fittedHeight;
        bool turned;
    } cases[] = {
        {Orientation::Portrait, 800, 600, 600, 450, false},
        {Orientation::Portrait, 601, 100, 600, 100, false},
        {Orientation::Portrait, 1200, 1601, 600, 800, false},  // 1200 * 800 / 1601 = 599.63
        {Orientation::Portrait, 2000, 3000, 533, 800, false},
        {Orientation::Portrait, 1000, 801, 600, 480, false},
        {Orientation::Portrait, 3, 1600, 2, 800, false},  // 1.5 rounds up
        {Orientation::Portrait, 1300, 1, 600, 1, false},  // 0.46 rounds to 0, made 1
        {Orientation::Portrait, 1, 5000, 1, 800, false},  // 0.16 rounds to 0, made 1
        {Orientation::Portrait, 600, 800, 600, 800, false},
        {Orientation::Portrait, 500, 400, 500, 400, false},
        {Orientation::Automatic, 800, 600, 600, 800, true},
        {Orientation::Automatic, 500, 400, 500, 400, false},  // wider, but not wider than 600
        {Orientation::Automatic, 600, 500, 600, 500, false},  // exactly 600 wide is not wider
        {Orientation::Automatic, 601, 500, 500, 601, true},
        {Orientation::Automatic, 601, 601, 600, 600, false},  // wider than 600, not wider than tall
        {Orientation::Automatic, 700, 700, 600, 600, false},  // not wider than tall
        {Orientation::Automatic, 1600, 1200, 600, 800, true},
        {Orientation::Automatic, 600, 2000, 240, 800, false},
        {Orientation::Landscape, 100, 50, 50, 100, true},
        {Orientation::Landscape, 50, 100, 100, 50, true},
        {Orientation::Landscape, 1600, 1200, 600, 800, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", orientation " << int(c.orientation));
        // The recorder is made inside the loop, so each case sees only its own messages.
        Recorder recorder;
        Bitmap picture(c.width, c.height, PixelFormat::Bits24);
        // A dark top-left pixel shows whether the picture was turned: a quarter turn clockwise
        // takes it to the top right.
        picture.GetCanvas().BrushColor = platform::ColorBlack;
        // Adding 3 before dividing by 4 rounds the quarter up, so the block is at least one pixel
        // even for 1300 x 1 or 3 x 1600.
        picture.GetCanvas().FillRect({0, 0, (c.width + 3) / 4, (c.height + 3) / 4});
        FitToScreen(picture, c.orientation);
        EXPECT_EQ(picture.Width(), c.fittedWidth);
        EXPECT_EQ(picture.Height(), c.fittedHeight);
        EXPECT_EQ(picture.Pixel(0, 0), c.turned ? platform::ColorWhite : platform::ColorBlack);
        // The top-right pixel is dark only after a turn, or when a one-pixel-wide result makes it
        // the top-left pixel itself.
        EXPECT_EQ(picture.Pixel(picture.Width() - 1, 0),
                  c.turned || picture.Width() == 1 ? platform::ColorBlack : platform::ColorWhite);
        EXPECT_TRUE(recorder.Shown.empty());
    }
}

// A picture that already fits keeps its 8-bit format and its pixel values, so it is neither
// resampled nor converted.
TEST(Fitting, APictureThatFitsIsLeftAsItIs)
{
    Bitmap picture(300, 200, PixelFormat::Bits8);
    picture.SetPixel(7, 9, platform::RgbColor(30, 30, 30));
    FitToScreen(picture, Orientation::Portrait);
    EXPECT_EQ(picture.Format(), PixelFormat::Bits8);
    EXPECT_EQ(picture.Pixel(7, 9), platform::RgbColor(30, 30, 30));
}

// A default Bitmap is 0 x 0, and a landscape fit of it must keep the size and show only the one
// message below.
TEST(Fitting, AnEmptyPictureInLandscapeStaysEmpty)
{
    Recorder recorder;
    Bitmap picture;
    FitToScreen(picture, Orientation::Landscape);
    EXPECT_EQ(picture.Width(), 0);
    EXPECT_EQ(picture.Height(), 0);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Исходная плоскость выходит за границы изображения"});
}

TEST(Fitting, ResizeBitmapResults)
{
    const struct {
        const char* name;
        std::vector<std::vector<int>> source;
        int width, height;
        std::vector<std::vector<int>> expected;
    } cases[] = {
        {"four greys to two", {{0, 100, 200, 255}}, 2, 1, {{0, 150}}},
        {"three greys to two", {{0, 100, 200}}, 2, 1, {{0, 100}}},
        {"4 x 4 to 2 x 2",
         {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 120}, {130, 140, 150, 160}},
         2,
         2,
         {{10, 25}, {70, 85}}},
        // Enlarged: the last column is reached only by its left neighbour's weight.
        {"two greys to four", {{0, 255}}, 4, 1, {{0, 63, 127, 191}}},
        {"one colour keeps its value",
         {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
         2,
         2,
         {{255, 255}, {255, 255}}},
        {"a single pixel spread", {{77}}, 3, 2, {{77, 77, 77}, {77, 77, 77}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap picture = GreyRows(c.source);
        ResizeBitmap(picture, c.width, c.height);
        // The result is 24-bit whatever the source format.
        EXPECT_EQ(picture.Format(), PixelFormat::Bits24);
        EXPECT_EQ(GreysOf(picture), c.expected);
    }
}

// Every pixel holds one palette colour, so after the resize each channel must still hold its own
// value and the format must be 24-bit.
TEST(Fitting, ResizeBitmapWorksOnEachChannelAndMakesPaletteFormats24Bit)
{
    Bitmap picture(5, 3, PixelFormat::Bits8);
    platform::Palette palette(256);
    palette[1] = {10, 200, 30};
    picture.SetPalette(palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.SetPixel(x, y, platform::RgbColor(10, 200, 30));
    ResizeBitmap(picture, 2, 2);
    EXPECT_EQ(picture.Format(), PixelFormat::Bits24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(picture.Pixel(x, y), platform::RgbColor(10, 200, 30));
}
