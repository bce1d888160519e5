// PNG loading: every colour type and bit depth into 24 bits, transparency over white, interlaced
// files, long strips, and clear errors for what libpng cannot read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "albumforge/codecs/PngPicture.h"
#include "platform/Exception.h"
#include "support/PictureFixtures.h"

namespace {

using albumforge::LoadPng;
using platform::Bitmap;
using platform::Color;
using platform::EInvalidGraphic;
using platform::PixelFormat;
using platform::RgbColor;

// Hands the whole string to LoadPng as one buffer and returns the decoded bitmap.
Bitmap Load(const std::string& bytes)
{
    Bitmap bitmap;
    LoadPng(bitmap, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return bitmap;
}

// A one-row image whose pixels are the row's packed bytes as the file stores them, highest bits
// first. With 2 bits a pixel, 0x1B is 00 01 10 11, and those values scale to greys 0, 85, 170 and
// 255.
fixtures::PngImage Row(int colorType, int bitDepth, int width, std::vector<std::uint8_t> pixels)
{
    fixtures::PngImage image;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    image.width = width;
    image.height = 1;
    image.pixels = std::move(pixels);
    return image;
}

Color Grey(std::uint8_t v) { return RgbColor(v, v, v); }

TEST(PngPicture, EveryColourTypeAndDepthLoadsInto24Bits)
{
    // Index 1 has alpha 0 and comes out white. Index 2 is blue at alpha 128, which over white
    // gives 255 - 255 * 128 / 255 = 127 in red and green. Index 3 lies past the alpha entries.
    fixtures::PngImage palette8 = Row(PNG_COLOR_TYPE_PALETTE, 8, 4, {0, 1, 2, 3});
    palette8.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    palette8.paletteAlpha = {255, 0, 128};  // the fourth entry has none: opaque
    // 0x60 is 0110 0000, so the three 1-bit pixels are the indices 0, 1 and 1.
    fixtures::PngImage palette1 = Row(PNG_COLOR_TYPE_PALETTE, 1, 3, {0x60});
    palette1.palette = {{10, 20, 30}, {200, 150, 100}};
    fixtures::PngImage palette2 = Row(PNG_COLOR_TYPE_PALETTE, 2, 4, {0xE4});  // 3 2 1 0
    palette2.palette = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // 0x3F holds the indices 3 and 15, whose greys are 3 * 16 = 48 and 15 * 16 = 240.
    fixtures::PngImage palette4 = Row(PNG_COLOR_TYPE_PALETTE, 4, 2, {0x3F});
    for (int i = 0; i < 16; ++i)
        palette4.palette.push_back({std::uint8_t(i * 16), std::uint8_t(i * 16), std::uint8_t(i * 16)});
    // Only a sample equal to the key is transparent and comes out white; 51 sits next to it and
    // keeps its grey.
    fixtures::PngImage greyKey = Row(PNG_COLOR_TYPE_GRAY, 8, 2, {50, 51});
    greyKey.colorKey = true;
    greyKey.key.gray = 50;
    // Both samples scale to 18 in 8 bits (0x1234 / 257 is 18.13), so the key has to be compared at
    // 16 bits; otherwise the second pixel would turn white as well.
    fixtures::PngImage grey16Key = Row(PNG_COLOR_TYPE_GRAY, 16, 2, {0x12, 0x34, 0x12, 0x35});
    grey16Key.colorKey = true;
    grey16Key.key.gray = 0x1234;
    fixtures::PngImage gamma = Row(PNG_COLOR_TYPE_RGB, 8, 2, {10, 20, 30, 128, 64, 200});
    gamma.gamma = 1.0;  // a linear file: a viewer applying gamma would brighten it
    // All three channels must match the key: 1, 2, 4 differs only in blue and stays opaque.
    fixtures::PngImage rgbKey = Row(PNG_COLOR_TYPE_RGB, 8, 2, {1, 2, 3, 1, 2, 4});
    rgbKey.colorKey = true;
    rgbKey.key.red = 1, rgbKey.key.green = 2, rgbKey.key.blue = 3;

    struct Case {
        const char* name;
        fixtures::PngImage image;
        // Indexed by x, so it needs one entry for each pixel of the row.
        std::vector<Color> expected;  // row 0, left to right
    } cases[] = {
        {"grey 1", Row(PNG_COLOR_TYPE_GRAY, 1, 3, {0xA0}), {Grey(255), Grey(0), Grey(255)}},
        {"grey 2", Row(PNG_COLOR_TYPE_GRAY, 2, 4, {0x1B}), {Grey(0), Grey(85), Grey(170), Grey(255)}},
        {"grey 4", Row(PNG_COLOR_TYPE_GRAY, 4, 3, {0x0F, 0x70}), {Grey(0), Grey(255), Grey(119)}},
        {"grey 8", Row(PNG_COLOR_TYPE_GRAY, 8, 3, {0, 128, 255}), {Grey(0), Grey(128), Grey(255)}},
        // 16 bits scale to 8 with rounding: 0x8080 is 128.0, 0x7FFF 127.498.
        {"grey 16",
         Row(PNG_COLOR_TYPE_GRAY, 16, 4, {0, 0, 0x80, 0x80, 0x7F, 0xFF, 0xFF, 0xFF}),
         {Grey(0), Grey(128), Grey(127), Grey(255)}},
        // Over white: 255 + (v - 255) * a / 255 rounded; 0 at alpha 128 is 127, 200 at 200 is 211.86.
        {"grey alpha 8",
         Row(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 4, {100, 255, 100, 0, 0, 128, 200, 200}),
         {Grey(100), Grey(255), Grey(127), Grey(212)}},
        {"grey alpha 16",
         Row(PNG_COLOR_TYPE_GRAY_ALPHA, 16, 2, {0x64, 0x64, 0xFF, 0xFF, 0, 0, 0x80, 0x80}),
         {Grey(100), Grey(127)}},
        {"rgb 8",
         Row(PNG_COLOR_TYPE_RGB, 8, 2, {10, 20, 30, 250, 0, 128}),
         {RgbColor(10, 20, 30), RgbColor(250, 0, 128)}},
        {"rgb 16",
         Row(PNG_COLOR_TYPE_RGB, 16, 2, {0x0A, 0x0A, 0x14, 0x14, 0x1E, 0x1E, 0xFF, 0xFF, 0, 0, 0x80, 0x80}),
         {RgbColor(10, 20, 30), RgbColor(255, 0, 128)}},
        // 200 * 64 / 255 + 191 = 241.2, 100 * 64 / 255 + 191 = 216.1.
        {"rgba 8",
         Row(PNG_COLOR_TYPE_RGBA, 8, 3, {200, 100, 0, 64, 10, 20, 30, 255, 1, 2, 3, 0}),
         {RgbColor(241, 216, 191), RgbColor(10, 20, 30), RgbColor(255, 255, 255)}},
        {"rgba 16",
         Row(PNG_COLOR_TYPE_RGBA, 16, 1, {0xC8, 0xC8, 0x64, 0x64, 0, 0, 0x40, 0x40}),
         {RgbColor(241, 216, 191)}},
        {"palette 8 with alpha",
         palette8,
         {RgbColor(255, 0, 0), RgbColor(255, 255, 255), RgbColor(127, 127, 255), RgbColor(255, 255, 0)}},
        {"palette 1", palette1, {RgbColor(10, 20, 30), RgbColor(200, 150, 100), RgbColor(200, 150, 100)}},
        {"palette 2", palette2, {Grey(3), Grey(2), Grey(1), Grey(0)}},
        {"palette 4", palette4, {Grey(48), Grey(240)}},
        {"grey colour key", greyKey, {Grey(255), Grey(51)}},
        // 0x1235 is 18.14 in 8 bits.
        {"grey 16 colour key", grey16Key, {Grey(255), Grey(18)}},
        {"rgb colour key", rgbKey, {RgbColor(255, 255, 255), RgbColor(1, 2, 4)}},
        {"gamma not applied", gamma, {RgbColor(10, 20, 30), RgbColor(128, 64, 200)}},
    };
    // Each case is written by WritePng and read back, and every source depth must come out as 24
    // bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = Load(fixtures::WritePng(c.image));
        EXPECT_EQ(bitmap.Format(), PixelFormat::Bits24);
        ASSERT_EQ(bitmap.Width(), c.image.width);
        ASSERT_EQ(bitmap.Height(), 1);
        for (int x = 0; x < c.image.width; ++x)
            EXPECT_EQ(bitmap.Pixel(x, 0), c.expected[std::size_t(x)]) << "pixel " << x;
    }
}

// A picture of every size class of the seven passes: rows and columns that some passes skip.
fixtures::PngImage Pattern(int colorType, int bitDepth, bool interlaced)
{
    fixtures::PngImage image;
    image.colorType = colorType;
    image.bitDepth = bitDepth;
    // Neither 11 nor 9 is a multiple of 8, the side of the interlace block, so the last block is
    // cut short both across and down.
    image.width = 11;
    image.height = 9;
    image.interlaced = interlaced;
    // Fills RowBytes times height bytes with (i * 29 + 7) mod 256, e.g. 7, 36, 65 for the first
    // three, so neighbouring samples differ and a pixel put in the wrong place would show.
    for (std::size_t i = 0; i < image.RowBytes() * std::size_t(image.height); ++i)
        image.pixels.push_back(std::uint8_t(i * 29 + 7));
    return image;
}

TEST(PngPicture, InterlacedFilesGiveTheSamePixels)
{
    struct Case {
        const char* name;
        int colorType, bitDepth;
    } cases[] = {
        {"rgb 8", PNG_COLOR_TYPE_RGB, 8},
        {"rgba 8", PNG_COLOR_TYPE_RGBA, 8},
        {"grey 16", PNG_COLOR_TYPE_GRAY, 16},
        {"grey 2", PNG_COLOR_TYPE_GRAY, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plain decode is the reference that the interlaced one must match pixel for pixel.
        const Bitmap plain = Load(fixtures::WritePng(Pattern(c.colorType, c.bitDepth, false)));
        const Bitmap interlaced = Load(fixtures::WritePng(Pattern(c.colorType, c.bitDepth, true)));
        ASSERT_EQ(interlaced.Width(), 11);
        ASSERT_EQ(interlaced.Height(), 9);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x)
                ASSERT_EQ(interlaced.Pixel(x, y), plain.Pixel(x, y)) << x << ", " << y;
    }
    // And the plain RGB decode is the file's own samples.
    const fixtures::PngImage image = Pattern(PNG_COLOR_TYPE_RGB, 8, true);
    const Bitmap bitmap = Load(fixtures::WritePng(image));
    // Pixel (10, 8) is the last one: row 8 begins 8 * 33 bytes in, since 11 RGB pixels take 33
    // bytes, and pixel 10 begins 3 * 10 bytes into that row.
    const std::uint8_t* p = image.pixels.data() + image.RowBytes() * 8 + 3 * 10;
    EXPECT_EQ(bitmap.Pixel(10, 8), RgbColor(p[0], p[1], p[2]));
}

TEST(PngPicture, StripsUpTo65535PixelsLong)
{
    // 65535 1-bit pixels need 8192 bytes. The last byte holds pixels 65528 to 65535, the last of
    // them padding, and 0x02 sets the bit for pixel 65534.
    fixtures::PngImage strip = Row(PNG_COLOR_TYPE_GRAY, 1, 65535, std::vector<std::uint8_t>(8192, 0));
    strip.pixels.back() = 0x02;  // the last pixel white
    const Bitmap bitmap = Load(fixtures::WritePng(strip));
    ASSERT_EQ(bitmap.Width(), 65535);
    EXPECT_EQ(bitmap.Pixel(65533, 0), Grey(0));
    EXPECT_EQ(bitmap.Pixel(65534, 0), Grey(255));

    // 65536 bits is still exactly 8192 bytes, so the data fits and the error comes from the width
    // alone.
    const fixtures::PngImage tooLong = Row(PNG_COLOR_TYPE_GRAY, 1, 65536, std::vector<std::uint8_t>(8192, 0));
    EXPECT_THROW(Load(fixtures::WritePng(tooLong)), EInvalidGraphic);
}

TEST(PngPicture, UnreadableDataIsAClearError)
{
    const std::string good = fixtures::WritePng(Pattern(PNG_COLOR_TYPE_RGB, 8, false));
    const std::string goodInterlaced = fixtures::WritePng(Pattern(PNG_COLOR_TYPE_RGBA, 8, true));
    // The position of the IDAT type; the chunk's data begins 4 bytes after it.
    const auto idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    std::string badCrc = good;
    // Flipping every bit of one CRC byte makes sure the stored checksum no longer matches.
    badCrc[29] = char(badCrc[29] ^ 0xFF);  // the IHDR chunk's CRC: 8 signature + 4 length + 4 type + 13 data
    std::string badData = good;
    // Overwrites eight bytes in place, so the chunk keeps its length.
    for (std::size_t i = idat + 4; i < idat + 12; ++i)
        badData[i] = char(0xFF);  // the deflate stream's header and first block

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no PNG", "GIF89a and more bytes"},
        {"signature only", good.substr(0, 8)},
        {"cut in the header", good.substr(0, 20)},
        {"cut in the pixels", good.substr(0, idat + 20)},
        {"interlaced cut", goodInterlaced.substr(0, goodInterlaced.size() - 30)},
        {"header checksum", badCrc},
        {"broken compressed data", badData},
    };
    // Only EInvalidGraphic is caught, so any other exception escapes and fails the test, and each
    // message must carry the PNG prefix.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("Неверный файл PNG: "));
        }
    }
}

}  // namespace
