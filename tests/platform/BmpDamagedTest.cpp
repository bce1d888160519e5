// Broken BMP files: each must raise EInvalidGraphic naming the fault, without reading outside it.
#include <gtest/gtest.h>

#include "BmpTestBytes.h"
#include "platform/BmpFile.h"
#include "platform/Exception.h"

using namespace platform;
using namespace bmptest;

namespace {

ByteList Grey8()  // colour table of two entries: black, white
{
    // Each entry is blue, green, red and a reserved zero byte; both colours are greys, so channel
    // order does not show.
    return Cat({{0, 0, 0, 0}, {255, 255, 255, 0}});
}

// A valid 2 x 2 8-bit picture, its parts separately so that cases can break one of them.
ByteList Valid8(std::int32_t width = 2, std::int32_t height = 2, int bits = 8, std::uint32_t compression = 0,
                std::uint32_t colorsUsed = 2, std::uint32_t offset = 14 + 40 + 8)
{
    // The file is a 14-byte file header, a 40-byte info header and the 8-byte colour table. Two
    // rows of two index bytes follow, each padded to four. The default offset 14 + 40 + 8 points
    // just past the table.
    return Cat({Headers(width, height, bits, compression, colorsUsed, offset), Grey8(), {0, 1, 0, 0}, {1, 0, 0, 0}});
}

// Overwrites bytes from offset on with the given ones, keeping the length; with must fit inside
// bytes.
ByteList Patched(ByteList bytes, std::size_t offset, const ByteList& with)
{
    std::copy(with.begin(), with.end(), bytes.begin() + std::ptrdiff_t(offset));
    return bytes;
}

// Keeps only the first size bytes, as a file that ends early.
ByteList Cut(ByteList bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// Builds an RLE8 picture (compression 1), two pixels wide, with the given encoded data after the
// table; a negative height makes a top-down case.
ByteList Rle8(const ByteList& data, std::int32_t height = 2)
{
    return Cat({Headers(2, height, 8, 1, 2, 14 + 40 + 8), Grey8(), data});
}

}  // namespace

TEST(BmpDamaged, ValidBaseLoads)
{
    // Rows are stored bottom first, so the first stored row, indices 0 and 1, is row 1, and pixel
    // 1,1 is entry 1, white.
    EXPECT_EQ(ReadBmp(Valid8()).Pixel(1, 1), ColorWhite);
    // The data are a run of two pixels of entry 1, then end of line, then end of bitmap, so the
    // bottom row is white.
    EXPECT_EQ(ReadBmp(Rle8({2, 1, 0, 0, 0, 1})).Pixel(0, 1), ColorWhite);
}

TEST(BmpDamaged, RejectedWithTheFaultNamed)
{
    // Patched offsets are header fields: 14 is the info header's size and 26 its plane count. RLE
    // data use the escapes 0,0 end of line, 0,1 end of bitmap and 0,2 dx dy move, so a run of 3 on
    // a 2-wide row runs past it.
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
        {"huge width", Valid8(40000), "too large"},
        {"huge top-down height", Valid8(2, -40000), "too large"},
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
        {"pixel offset past the end", Valid8(2, 2, 8, 0, 2, 1000), "offset"},
        {"pixel offset inside the palette", Valid8(2, 2, 8, 0, 2, 14 + 40 + 4), "offset"},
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
    // Each case must throw EInvalidGraphic with the fault text in its message. Any other exception
    // type leaves the test body, and gtest reports that as a failure.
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
