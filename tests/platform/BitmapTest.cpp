/*
 * Covers Bitmap storage in each pixel format. New bitmaps start white, rows are padded to four
 * bytes and a reused buffer is fully rewritten. 24-bit rows store blue, green, red, and packed
 * formats put the leftmost pixel in the top bits. Pixels outside the bitmap read as ColorInvalid
 * and are ignored on write, resizing keeps the overlap, absurd sizes are refused and FillRect
 * clips. Pattern picks colours each format holds exactly, so PatternBitmap pictures can be
 * compared colour for colour after a resize.
 */
#include "platform/Bitmap.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Exception.h"

using namespace platform;

namespace {

// Every pixel format in rising bit depth, for the tests that run in each format.
const PixelFormat AllFormats[] = {PixelFormat::Bits1, PixelFormat::Bits4, PixelFormat::Bits8, PixelFormat::Bits24,
                                  PixelFormat::Bits32};

// A few colours every format can hold exactly: black and white, and for 4 bits and up the VGA
// colours that the 8-bit grey ramp does not have are avoided.
Color Pattern(int x, int y, PixelFormat format)
{
    // Equal channels make each grey independent of the byte order a Color uses.
    static const Color greys[] = {0x000000, 0xFFFFFF, 0x808080, 0xC0C0C0};
    const int count = format == PixelFormat::Bits1 ? 2 : 4;
    // For example, x = 1, y = 0 gives 3 % 4 = 3, the 0xC0C0C0 grey, while at 1 bit 3 % 2 = 1 gives
    // white.
    return greys[(x * 3 + y * 5) % count];
}

Bitmap PatternBitmap(int width, int height, PixelFormat format)
{
    Bitmap b(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, Pattern(x, y, format));
    return b;
}

}  // namespace

TEST(Bitmap, NewBitmapIsWhiteInEveryFormat)
{
    for (PixelFormat format : AllFormats) {
        SCOPED_TRACE(BitsPerPixel(format));
        Bitmap b(5, 3, format);
        EXPECT_EQ(b.Width(), 5);
        EXPECT_EQ(b.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(b.Pixel(x, y), ColorWhite);
    }
}

TEST(Bitmap, RowsArePaddedToFourBytes)
{
    struct Case {
        int width;
        PixelFormat format;
        int rowBytes;
    } cases[] = {
        {1, PixelFormat::Bits1, 4},   {32, PixelFormat::Bits1, 4},  {33, PixelFormat::Bits1, 8},
        {8, PixelFormat::Bits4, 4},   {9, PixelFormat::Bits4, 8},   {5, PixelFormat::Bits8, 8},
        {1, PixelFormat::Bits24, 4},  {3, PixelFormat::Bits24, 12}, {5, PixelFormat::Bits24, 16},
        {3, PixelFormat::Bits32, 12}, {0, PixelFormat::Bits24, 0},
    };
    // Row bytes are the bits of a row rounded up to a multiple of four bytes. 33 pixels at 1 bit
    // take 5 bytes, padded to 8; 5 pixels at 24 bits take 15, padded to 16; width 0 gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << BitsPerPixel(c.format));
        Bitmap b(c.width, 2, c.format);
        EXPECT_EQ(b.RowBytes(), c.rowBytes);
        EXPECT_EQ(CheckedRowBytes(c.width, c.format), std::size_t(c.rowBytes));
        // The scan line distance is only checked when a row has bytes.
        if (c.width > 0) {
            EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), c.rowBytes);
        }
    }
}

// A new buffer is written once rather than zeroed first: memory a freed bitmap left dirty must
// come back white with zero padding, byte for byte. A picture-sized buffer is kept for the next
// one of its size, so the last width makes one of over 4 MB.
TEST(Bitmap, ANewBitmapIsWhiteWithZeroPaddingOverDirtyMemory)
{
    struct Case {
        PixelFormat format;
        std::vector<std::uint8_t> whitePixel;
    } cases[] = {
        {PixelFormat::Bits8, {255}},
        {PixelFormat::Bits24, {255, 255, 255}},
        {PixelFormat::Bits32, {255, 255, 255, 0}},
    };
    for (const Case& c : cases) {
        for (const auto& [width, height] : {std::pair{1, 3}, {3, 3}, {5, 3}, {1000, 3}, {1501, 3000}}) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " x " << BitsPerPixel(c.format));
            {
                // The block ends the dirty bitmap's life before b is created, so b can receive its
                // 0xAB-filled buffer.
                Bitmap dirty(width, height, c.format);
                for (int y = 0; y < height; ++y)
                    std::memset(dirty.ScanLine(y), 0xAB, std::size_t(dirty.RowBytes()));
            }
            Bitmap b(width, height, c.format);
            const std::size_t pixelBytes = c.whitePixel.size() * std::size_t(width);
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = b.ScanLine(y);
                for (std::size_t i = 0; i < std::size_t(b.RowBytes()); ++i)
                    ASSERT_EQ(row[i], i < pixelBytes ? c.whitePixel[i % c.whitePixel.size()] : 0) << "byte " << i;
            }
        }
    }
}

TEST(Bitmap, ScanLineOf24BitsIsBlueGreenRed)
{
    Bitmap b(2, 2);
    b.SetPixel(1, 1, RgbColor(10, 20, 30));
    const std::uint8_t* row = b.ScanLine(1);
    // Pixel 1 starts at byte 3, blue first.
    EXPECT_EQ(row[3], 30);
    EXPECT_EQ(row[4], 20);
    EXPECT_EQ(row[5], 10);
    b.ScanLine(0)[0] = 7;  // blue of the top-left pixel
    EXPECT_EQ(b.Pixel(0, 0), RgbColor(255, 255, 7));
    // Rows outside 0 to Height - 1 throw instead of returning a pointer.
    EXPECT_THROW(b.ScanLine(2), EInvalidGraphic);
    EXPECT_THROW(b.ScanLine(-1), EInvalidGraphic);
}

TEST(Bitmap, PackedFormatsPutTheLeftmostPixelInTheHighBits)
{
    // A 9-pixel 1-bit row spans two bytes. It is filled black so that only the two white pixels
    // set bits.
    Bitmap mono(9, 1, PixelFormat::Bits1);
    mono.GetCanvas().BrushColor = ColorBlack;
    mono.GetCanvas().FillRect({0, 0, 9, 1});
    mono.SetPixel(0, 0, ColorWhite);
    mono.SetPixel(8, 0, ColorWhite);
    // Pixel 0 is bit 7 of byte 0 and pixel 8 is bit 7 of byte 1, so each byte is 0x80.
    EXPECT_EQ(mono.ScanLine(0)[0], 0x80);
    EXPECT_EQ(mono.ScanLine(0)[1], 0x80);

    Bitmap nibbles(3, 1, PixelFormat::Bits4);
    nibbles.SetPixel(0, 0, ColorBlack);           // entry 0
    nibbles.SetPixel(1, 0, RgbColor(255, 0, 0));  // entry 9 of the VGA palette
    nibbles.SetPixel(2, 0, RgbColor(0, 0, 128));  // entry 4
    // Pixel 0 fills the high nibble and pixel 1 the low one, giving 0x09; pixel 2 takes the high
    // nibble of byte 1.
    EXPECT_EQ(nibbles.ScanLine(0)[0], 0x09);
    EXPECT_EQ(nibbles.ScanLine(0)[1] >> 4, 4);
}

TEST(Bitmap, OutsidePixelsAreInvalidAndIgnored)
{
    Bitmap b(2, 2);
    // Each point lies one step outside an edge.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(b.Pixel(x, y), ColorInvalid);
        b.SetPixel(x, y, ColorBlack);
    }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(b.Pixel(x, y), ColorWhite);
}

TEST(Bitmap, ResizeKeepsPixelsAndWhitensTheNewArea)
{
    struct Case {
        int width, height;
    } sizes[] = {{7, 5}, {3, 2}, {9, 1}, {1, 6}, {0, 0}, {4, 3}};
    for (PixelFormat format : AllFormats)
        for (const Case& s : sizes) {
            SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << " bits to " << s.width << " x " << s.height);
            Bitmap b = PatternBitmap(4, 3, format);
            // Growing keeps the 4 x 3 pattern in the top-left and whitens the rest; the 0 x 0 case
            // leaves nothing to check.
            b.SetSize(s.width, s.height);
            ASSERT_EQ(b.Width(), s.width);
            ASSERT_EQ(b.Height(), s.height);
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x)
                    EXPECT_EQ(b.Pixel(x, y), x < 4 && y < 3 ? Pattern(x, y, format) : ColorWhite) << x << "," << y;
        }
}

TEST(Bitmap, SetWidthAndSetHeightChangeOneSide)
{
    Bitmap b = PatternBitmap(4, 3, PixelFormat::Bits24);
    b.SetWidth(6);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 3);
    // Shrinking the height keeps row 0, including its pattern part and the white column added by
    // SetWidth.
    b.SetHeight(1);
    EXPECT_EQ(b.Width(), 6);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.Pixel(3, 0), Pattern(3, 0, PixelFormat::Bits24));
    EXPECT_EQ(b.Pixel(5, 0), ColorWhite);
}

TEST(Bitmap, AbsurdSizesAreRefusedBeforeAllocation)
{
    struct Case {
        int width, height;
        PixelFormat format;
    } cases[] = {
        {-1, 1, PixelFormat::Bits24},
        {1, -1, PixelFormat::Bits24},
        {MaxBitmapSide + 1, 1, PixelFormat::Bits1},
        {1, MaxBitmapSide + 1, PixelFormat::Bits1},
        {MaxBitmapSide, MaxBitmapSide, PixelFormat::Bits32},  // 4 GiB
        {MaxBitmapSide, MaxBitmapSide, PixelFormat::Bits24},  // 3 GiB
    };
    // Negative sides, sides over MaxBitmapSide, and the largest squares at 24 and 32 bits are all
    // refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_THROW(CheckedImageBytes(c.width, c.height, c.format), EInvalidGraphic);
        Bitmap b(2, 2);
        // A refused SetSize throws and leaves the bitmap at its old 2 x 2 size.
        EXPECT_THROW(b.SetSize(c.width, c.height), EInvalidGraphic);
        EXPECT_EQ(b.Width(), 2);
        EXPECT_EQ(b.Height(), 2);
    }
}

TEST(Bitmap, FillRectIsClippedToTheBitmap)
{
    struct Case {
        Rect rect;
        int left, top, right, bottom;  // the area expected to change
    } cases[] = {
        {{1, 1, 3, 2}, 1, 1, 3, 2},     {{-5, -5, 2, 2}, 0, 0, 2, 2},
        {{3, 2, 100, 100}, 3, 2, 4, 3}, {{2, 2, 2, 3}, 0, 0, 0, 0},  // empty
        {{3, 1, 1, 2}, 0, 0, 0, 0},                                  // reversed
        {{5, 0, 9, 3}, 0, 0, 0, 0},                                  // outside
    };
    // Rects are left, top, right, bottom with right and bottom excluded, as the inside test shows.
    // A rect past an edge is clipped, so 3, 2, 100, 100 changes only pixel 3,2, and empty,
    // reversed or outside rects change nothing.
    for (PixelFormat format : AllFormats)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << " bits, rect " << c.rect.left << ","
                                            << c.rect.top << "," << c.rect.right << "," << c.rect.bottom);
            Bitmap b(4, 3, format);
            b.GetCanvas().BrushColor = ColorBlack;
            b.GetCanvas().FillRect(c.rect);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                    EXPECT_EQ(b.Pixel(x, y), inside ? ColorBlack : ColorWhite) << x << "," << y;
                }
        }
}
