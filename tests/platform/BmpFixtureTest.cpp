// Hand-made BMP files for the variants the writer never produces.
#include <gtest/gtest.h>

#include "BmpTestBytes.h"
#include "platform/BmpFile.h"

using namespace platform;
using namespace bmptest;

namespace {

std::vector<int> Row(const Bitmap& b, int y)
{
    std::vector<int> out;
    const std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x)
        out.push_back(b.Format() == PixelFormat::Bits8 ? row[x] : x & 1 ? row[x / 2] & 15 : row[x / 2] >> 4);
    return out;
}

ByteList Entries(int count)  // colour table: blue, green, red, 0
{
    ByteList out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), {std::uint8_t(i), std::uint8_t(10 * i), std::uint8_t(20 * i), 0});
    return out;
}

}  // namespace

TEST(BmpFixture, Rle8RunsLiteralsAndEndOfLine)
{
    const ByteList file = Cat({
        Headers(4, 2, 8, 1, 3, 14 + 40 + 12),
        Entries(3),
        {3, 1},           // bottom row: three pixels of index 1
        {0, 0},           // end of row: its last pixel stays 0
        {0, 3, 2, 0, 2},  // top row: three literal pixels
        {0},              // pad of the odd literal
        {1, 1},           // one pixel of index 1
        {0, 1},           // end of picture
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits8);
    EXPECT_EQ(Row(b, 0), (std::vector<int>{2, 0, 2, 1}));
    EXPECT_EQ(Row(b, 1), (std::vector<int>{1, 1, 1, 0}));
    ASSERT_EQ(b.GetPalette().size(), 256u);
    EXPECT_EQ(b.GetPalette()[2], (PaletteEntry{40, 20, 2}));
    EXPECT_EQ(b.GetPalette()[3], PaletteEntry{});  // past the file's table: black
}

TEST(BmpFixture, Rle8MoveSkipsPixels)
{
    const ByteList file = Cat({
        Headers(3, 3, 8, 1, 3, 14 + 40 + 12),
        Entries(3),
        {0, 2, 1, 1},  // move right 1, up 1
        {1, 2},        // one pixel of index 2
        {0, 1},        // end of picture
    });
    const Bitmap b = ReadBmp(file);
    EXPECT_EQ(Row(b, 0), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Row(b, 1), (std::vector<int>{0, 2, 0}));
    EXPECT_EQ(Row(b, 2), (std::vector<int>{0, 0, 0}));
}

TEST(BmpFixture, Rle4AlternatesNibbles)
{
    const ByteList file = Cat({
        Headers(5, 2, 4, 2, 6, 14 + 40 + 24),
        Entries(6),
        {5, 0x12},                    // bottom row: 1 2 1 2 1
        {0, 0},                       // end of row
        {0, 5, 0x12, 0x34, 0x50, 0},  // top row: five literal pixels in three bytes and a pad
        {0, 1},                       // end of picture
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits4);
    EXPECT_EQ(Row(b, 0), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Row(b, 1), (std::vector<int>{1, 2, 1, 2, 1}));
    EXPECT_EQ(b.Pixel(4, 0), RgbColor(100, 50, 5));
}

TEST(BmpFixture, SixteenBitFieldsLoadAsTwentyFourBits)
{
    const ByteList file = Cat({
        Headers(3, 1, 16, 3, 0, 14 + 40 + 12),
        U32(0xF800), U32(0x07E0), U32(0x001F),  // 5-6-5 masks after the header
        U16(0xF800),                            // red
        U16(0x07E0),                            // green
        U16(0x0010),                            // blue 16 of 31
        {0, 0},                                 // row padding
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits24);
    EXPECT_EQ(b.Pixel(0, 0), RgbColor(255, 0, 0));
    EXPECT_EQ(b.Pixel(1, 0), RgbColor(0, 255, 0));
    EXPECT_EQ(b.Pixel(2, 0), RgbColor(0, 0, 132));
}

TEST(BmpFixture, SixteenBitsWithoutFieldsAreFiveFiveFive)
{
    const ByteList file = Cat({
        Headers(2, 1, 16, 0, 0, 14 + 40),
        U16(0x7FFF),  // white
        U16(0x7C00),  // red
    });
    const Bitmap b = ReadBmp(file);
    EXPECT_EQ(b.Pixel(0, 0), ColorWhite);
    EXPECT_EQ(b.Pixel(1, 0), RgbColor(255, 0, 0));
}

TEST(BmpFixture, ThirtyTwoBitFieldsInAVersionFiveHeaderTopDown)
{
    ByteList headers = Headers(1, -2, 32, 3, 0, 14 + 124, 124);
    const ByteList masks = Cat({U32(0xFF000000), U32(0x00FF0000), U32(0x0000FF00)});  // red, green, blue
    std::copy(masks.begin(), masks.end(), headers.begin() + 14 + 40);
    const ByteList file = Cat({
        headers,
        U32(0x11223344),  // top row
        U32(0xAABBCCDD),  // bottom row
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits32);
    EXPECT_EQ(b.Pixel(0, 0), RgbColor(0x11, 0x22, 0x33));
    EXPECT_EQ(b.Pixel(0, 1), RgbColor(0xAA, 0xBB, 0xCC));
}

TEST(BmpFixture, TopDownTwentyFourBitsInAVersionFourHeader)
{
    const ByteList file = Cat({
        Headers(1, -2, 24, 0, 0, 14 + 108, 108),
        {3, 2, 1, 0},  // top row: blue, green, red, pad
        {6, 5, 4, 0},  // bottom row
    });
    const Bitmap b = ReadBmp(file);
    EXPECT_EQ(b.Pixel(0, 0), RgbColor(1, 2, 3));
    EXPECT_EQ(b.Pixel(0, 1), RgbColor(4, 5, 6));
}

TEST(BmpFixture, CoreHeaderWithThreeByteColourTable)
{
    const ByteList file = Cat({
        {'B', 'M'}, U32(0), U16(0), U16(0),
        U32(14 + 12 + 6),  // pixel data offset
        U32(12),           // BITMAPCOREHEADER
        U16(9),            // width
        U16(1),            // height
        U16(1),            // planes
        U16(1),            // bits a pixel
        {9, 8, 7},         // entry 0: blue, green, red
        {90, 80, 70},      // entry 1
        {0x81, 0x80, 0, 0},  // pixels 0 and 7, then pixel 8, set; row padding
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits1);
    EXPECT_EQ(b.GetPalette(), (Palette{{7, 8, 9}, {70, 80, 90}}));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(b.Pixel(x, 0), x == 0 || x == 7 || x == 8 ? RgbColor(70, 80, 90) : RgbColor(7, 8, 9)) << x;
}
