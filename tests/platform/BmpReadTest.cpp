// BMP reading: hand-made files for the variants the writer never produces, and broken files, each of
// which must raise EInvalidGraphic naming the fault without reading outside it.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "platform/BmpFile.h"
#include "platform/Exception.h"

using namespace platform;

namespace {

// Fixtures are spelt as bytes, one field a line.
using ByteList = std::vector<std::uint8_t>;

ByteList U16(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
ByteList U32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
ByteList I32(std::int32_t v) { return U32(std::uint32_t(v)); }

ByteList Cat(std::initializer_list<ByteList> parts)
{
    ByteList out;
    for (const ByteList& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// File header and BITMAPINFOHEADER; pixelOffset counts from the start of the file.
ByteList Headers(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                 std::uint32_t colorsUsed, std::uint32_t pixelOffset, std::uint32_t headerSize = 40)
{
    ByteList out = Cat({
        {'B', 'M'},  // signature
        U32(0),      // file size: not relied on
        U16(0),
        U16(0),            // reserved
        U32(pixelOffset),  // pixel data offset
        U32(headerSize),   // info header size
        I32(width),        // width
        I32(height),       // height, negative for top-down
        U16(1),            // planes
        U16(std::uint32_t(bitCount)),
        U32(compression),
        U32(0),  // image size: may be 0
        I32(3780),
        I32(3780),  // pixels per metre
        U32(colorsUsed),
        U32(0),  // important colours
    });
    out.resize(14 + headerSize, 0);  // V4/V5 fields after the first 40 bytes are zero
    return out;
}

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
        U32(0xF800),
        U32(0x07E0),
        U32(0x001F),  // 5-6-5 masks after the header
        U16(0xF800),  // red
        U16(0x07E0),  // green
        U16(0x0010),  // blue 16 of 31
        {0, 0},       // row padding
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
        {'B', 'M'},
        U32(0),
        U16(0),
        U16(0),
        U32(14 + 12 + 6),    // pixel data offset
        U32(12),             // BITMAPCOREHEADER
        U16(9),              // width
        U16(1),              // height
        U16(1),              // planes
        U16(1),              // bits a pixel
        {9, 8, 7},           // entry 0: blue, green, red
        {90, 80, 70},        // entry 1
        {0x81, 0x80, 0, 0},  // pixels 0 and 7, then pixel 8, set; row padding
    });
    const Bitmap b = ReadBmp(file);
    ASSERT_EQ(b.Format(), PixelFormat::Bits1);
    EXPECT_EQ(b.GetPalette(), (Palette{{7, 8, 9}, {70, 80, 90}}));
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(b.Pixel(x, 0), x == 0 || x == 7 || x == 8 ? RgbColor(70, 80, 90) : RgbColor(7, 8, 9)) << x;
}

namespace {

ByteList Grey8()  // colour table of two entries: black, white
{
    return Cat({{0, 0, 0, 0}, {255, 255, 255, 0}});
}

// A valid 2 x 2 8-bit picture, its parts separately so that cases can break one of them.
ByteList Valid8(std::int32_t width = 2, std::int32_t height = 2, int bits = 8, std::uint32_t compression = 0,
                std::uint32_t colorsUsed = 2, std::uint32_t offset = 14 + 40 + 8)
{
    return Cat({Headers(width, height, bits, compression, colorsUsed, offset), Grey8(), {0, 1, 0, 0}, {1, 0, 0, 0}});
}

ByteList Patched(ByteList bytes, std::size_t offset, const ByteList& with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(offset));
    return bytes;
}

ByteList Cut(ByteList bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

ByteList Rle8(const ByteList& data, std::int32_t height = 2)
{
    return Cat({Headers(2, height, 8, 1, 2, 14 + 40 + 8), Grey8(), data});
}

}  // namespace

TEST(BmpDamaged, ValidBaseLoads)
{
    EXPECT_EQ(ReadBmp(Valid8()).Pixel(1, 1), ColorWhite);
    EXPECT_EQ(ReadBmp(Rle8({2, 1, 0, 0, 0, 1})).Pixel(0, 1), ColorWhite);
}

TEST(BmpDamaged, PicturesWithoutPixelsLoadEmpty)
{
    struct Case {
        const char* name;
        ByteList bytes;
        int width, height;
    } cases[] = {
        {"RLE8, no columns", Cat({Headers(0, 2, 8, 1, 2, 14 + 40 + 8), Grey8(), {0, 0, 0, 0, 0, 1}}), 0, 2},
        {"RLE4, no columns", Cat({Headers(0, 3, 4, 2, 2, 14 + 40 + 8), Grey8(), {0, 1}}), 0, 3},
        {"RLE8, no rows", Cat({Headers(2, 0, 8, 1, 2, 14 + 40 + 8), Grey8(), {0, 1}}), 2, 0},
        {"8 bits, no columns", Cat({Headers(0, 2, 8, 0, 2, 14 + 40 + 8), Grey8()}), 0, 2},
        {"24 bits, no rows", Headers(3, 0, 24, 0, 0, 14 + 40), 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b = ReadBmp(c.bytes);
        EXPECT_EQ(b.Width(), c.width);
        EXPECT_EQ(b.Height(), c.height);
        EXPECT_TRUE(b.Empty());
    }
}

TEST(BmpDamaged, RejectedWithTheFaultNamed)
{
    struct Case {
        const char* name;
        ByteList bytes;
        const char* fault;  // part of the message
    } cases[] = {
        {"empty", {}, "file header truncated"},
        {"signature only", {'B', 'M'}, "file header truncated"},
        {"wrong signature", Patched(Valid8(), 0, {'M', 'B'}), "not a bitmap"},
        {"info header cut", Cut(Valid8(), 30), "info header truncated"},
        {"unknown header size", Patched(Valid8(), 14, U32(41)), "header size"},
        {"negative width", Valid8(-2), "negative width"},
        {"huge width", Valid8(70000), "too large"},
        {"huge top-down height", Valid8(2, -70000), "too large"},
        {"lowest height", Valid8(2, INT32_MIN), "too large"},
        {"two planes", Patched(Valid8(), 26, U16(2)), "plane"},
        {"bit count 7", Valid8(2, 2, 7), "bit count"},
        {"bit count 0 (embedded JPEG or PNG)", Valid8(2, 2, 0, 4), "bit count"},
        {"unknown compression", Valid8(2, 2, 8, 4), "compression"},
        {"RLE8 on 24 bits", Valid8(2, 2, 24, 1), "RLE8"},
        {"RLE4 on 8 bits", Valid8(2, 2, 8, 2), "RLE4"},
        {"bit fields on 24 bits", Valid8(2, 2, 24, 3), "bit fields"},
        {"masks missing", Cut(Valid8(2, 2, 16, 3), 14 + 40 + 4), "masks truncated"},
        {"scattered mask", Cat({Headers(1, 1, 16, 3, 0, 66), U32(0x5), U32(0x20), U32(0x40), {0, 0, 0, 0}}),
         "not contiguous"},
        {"palette too large", Valid8(2, 2, 8, 0, 257), "too large"},
        {"palette cut", Cut(Valid8(2, 2, 8, 0, 256), 14 + 40 + 100), "palette truncated"},
        {"pixel offset past the end", Valid8(2, 2, 8, 0, 2, 1000), "offset 1000 outside the file"},
        {"pixel offset inside the palette", Valid8(2, 2, 8, 0, 2, 14 + 40 + 4), "offset 58 inside the headers"},
        {"pixel data cut", Cut(Valid8(), 14 + 40 + 8 + 7), "pixel data truncated"},
        {"huge picture, tiny file", Valid8(30000, 30000), "pixel data truncated"},
        {"top-down RLE", Rle8({0, 1}, -2), "top-down"},
        {"RLE run past the row", Rle8({3, 1, 0, 1}), "past the end of a row"},
        {"RLE literal past the row", Rle8({0, 3, 1, 1, 1, 0}), "past the end of a row"},
        {"RLE literal cut", Rle8({0, 4, 1, 1}), "RLE data truncated"},
        {"RLE count without value", Rle8({2}), "RLE data truncated"},
        {"RLE move cut", Rle8({0, 2, 1}), "RLE data truncated"},
        {"RLE move right out", Rle8({0, 2, 3, 0, 0, 1}), "move outside"},
        {"RLE move up out", Rle8({0, 2, 0, 3, 0, 1}), "move outside"},
        {"RLE rows past the top", Rle8({0, 0, 0, 0, 1, 1, 0, 1}), "past the last row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadBmp(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
        }
    }
}

namespace {

// A picture of width x height coded as runs only, every row the same: 255-pixel runs of index
// 1 and 2 in turn, then the end of the row; the whole ends with the end-of-picture mark.
ByteList RunCodedPicture(int width, int height, int bitCount)
{
    const std::uint32_t compression = bitCount == 8 ? 1 : 2;
    const std::uint32_t offset = 14 + 40 + 3 * 4;
    ByteList out = Cat({Headers(width, height, bitCount, compression, 3, offset), Entries(3)});
    ByteList row;
    for (int x = 0, run = 0; x < width; ++run) {
        const int count = std::min(255, width - x);
        row.push_back(std::uint8_t(count));
        row.push_back(bitCount == 8 ? std::uint8_t(1 + run % 2) : std::uint8_t(run % 2 ? 0x22 : 0x11));
        x += count;
    }
    row.insert(row.end(), {0, 0});
    for (int y = 0; y < height; ++y)
        out.insert(out.end(), row.begin(), row.end());
    out.insert(out.end(), {0, 1});
    return out;
}

}  // namespace

TEST(BmpCompressedSize, ATinyFileCannotClaimAHugePicture)
{
    struct Case {
        const char* name;
        std::int32_t width, height;
        int bitCount;
    } cases[] = {
        {"RLE8, largest sides", 32768, 32768, 8},
        {"RLE4, largest sides", 32768, 32768, 4},
        {"RLE8, one row wide", 32768, 64, 8},
        {"RLE8, just past the free size", 1025, 1024, 8},
    };
    for (const Case& c : cases) {
        const ByteList file = Cat({
            Headers(c.width, c.height, c.bitCount, c.bitCount == 8 ? 1 : 2, 1, 14 + 40 + 4),
            Entries(1),
            {0, 1},  // end of picture at once
        });
        EXPECT_LE(file.size(), 60u);
        try {
            ReadBmp(file);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find("cannot fill"), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(BmpCompressedSize, RealPicturesOfSomeMegapixelsLoad)
{
    struct Case {
        std::int32_t width, height;
        int bitCount;
    } cases[] = {{2400, 1600, 8}, {2400, 1600, 4}, {4000, 1000, 8}};
    for (const Case& c : cases) {
        const Bitmap b = ReadBmp(RunCodedPicture(c.width, c.height, c.bitCount));
        ASSERT_EQ(b.Width(), c.width);
        ASSERT_EQ(b.Height(), c.height);
        for (int y : {0, c.height / 2, c.height - 1}) {
            const std::vector<int> row = Row(b, y);
            EXPECT_EQ(row[0], 1) << c.width << " x " << c.height;
            EXPECT_EQ(row[255], 2);
            EXPECT_EQ(row[size_t(c.width) - 1], (c.width - 1) / 255 % 2 ? 2 : 1);
        }
    }
    // Up to a megapixel a picture may leave every pixel to the background.
    const ByteList blank = Cat({Headers(1024, 1024, 8, 1, 1, 14 + 40 + 4), Entries(1), {0, 1}});
    const Bitmap b = ReadBmp(blank);
    EXPECT_EQ(b.Width(), 1024);
    EXPECT_EQ(Row(b, 1023)[1023], 0);
}
