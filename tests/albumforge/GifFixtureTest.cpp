// The GIF reader on files written by other encoders (ImageMagick, gifsicle), so that a mistake the
// test writer shares with the decoder cannot hide. Each picture is a formula computed here again;
// tests/albumforge/gif/README.md tells how each file was made and checked.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "albumforge/codecs/GIF24.h"
#include "albumforge/codecs/GIFImg.h"
#include "platform/Files.h"
#include "support/GifWriter.h"

namespace {

using albumforge::TGifBitmap;
using platform::Color;
using platform::RgbColor;

std::string FixturePath(const std::string& name) { return std::string(GIF_FIXTURES_DIR) + "/" + name; }

// The formulas of tests/albumforge/gif/MakeFixtures.py.
std::uint32_t Mix(std::uint32_t n)
{
    std::uint32_t h = n * 2654435761u;
    h ^= h >> 13;
    h *= 2246822519u;
    h ^= h >> 16;
    return h;
}

Color Noise256(int x, int y)
{
    const auto v = std::uint8_t(Mix(std::uint32_t(x + 80 * y)));
    return RgbColor(v, std::uint8_t(255 - v), std::uint8_t(v * 37));
}

Color Noise16(int x, int y)
{
    const auto v = std::uint8_t(Mix(std::uint32_t(x + 16 * y + 7)) & 15);
    return RgbColor(std::uint8_t(v * 17), std::uint8_t(v * 5), std::uint8_t(255 - v * 17));
}

Color Stripes(int x, int y)
{
    static const Color colors[6] = {RgbColor(0, 0, 0),     RgbColor(255, 255, 255), RgbColor(200, 30, 30),
                                    RgbColor(30, 160, 40), RgbColor(20, 40, 220),   RgbColor(240, 200, 0)};
    return colors[(3 * x + 5 * y + x * y) % 6];
}

// Keeps the rows the decoder writes.
class RowRecorder final : public albumforge::TGifDecoder {
public:
    std::vector<int> rows;

protected:
    void BeginImage(const albumforge::TGifColorTable&, int, int, int) override {}
    void WriteLine(const std::uint8_t*, int, int row) override { rows.push_back(row); }
};

struct FixtureCase {
    const char* file;
    int screenWidth, screenHeight;
    int left, top, width, height;
    bool interlaced;
    std::function<Color(int, int)> color;  // of the image's pixel (x, y)
};

void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.file; }

class GifFixtureTest : public testing::TestWithParam<FixtureCase> {};

TEST_P(GifFixtureTest, DecodesToThePictureEncoded)
{
    const FixtureCase& c = GetParam();
    TGifBitmap bitmap;
    bitmap.LoadFromFile(FixturePath(c.file));
    ASSERT_EQ(bitmap.Width(), c.screenWidth);
    ASSERT_EQ(bitmap.Height(), c.screenHeight);
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (bitmap.Pixel(c.left + x, c.top + y) != c.color(x, y) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " of the image";
    EXPECT_EQ(wrong, 0);

    // Every row of the image once, in the file's order.
    std::vector<int> expected;
    if (c.interlaced) {
        for (const int row : giftest::InterlacedRows(c.height))
            expected.push_back(c.top + row);
    } else {
        for (int row = 0; row < c.height; ++row)
            expected.push_back(c.top + row);
    }
    std::vector<std::uint8_t> data;
    platform::ReadWholeFile(FixturePath(c.file), data, 1 << 20);
    albumforge::TGifByteStream stream(data.data(), data.size());
    RowRecorder recorder;
    recorder.Decode(stream);
    EXPECT_EQ(recorder.rows, expected);
}

INSTANTIATE_TEST_SUITE_P(Gif, GifFixtureTest,
                         testing::Values(
                             // 9- to 12-bit codes, a full table cleared, codes across 255-byte sub-block borders.
                             FixtureCase{"noise-256-colours.gif", 80, 80, 0, 0, 80, 80, false, Noise256},
                             FixtureCase{"interlaced-at-2-5.gif", 12, 20, 2, 5, 7, 11, true, Stripes},
                             // Sub-blocks of 1, 0, 2, 0, 0, 3 and 5 bytes in turn: most codes cross a border.
                             FixtureCase{"empty-sub-blocks.gif", 16, 9, 0, 0, 16, 9, false, Noise16},
                             FixtureCase{"no-leading-clear-code.gif", 7, 11, 0, 0, 7, 11, false, Stripes}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p != '.'; ++p)
                                 if (*p != '-')
                                     name += p == info.param.file || p[-1] == '-' ? char(std::toupper(*p)) : *p;
                             return name;
                         });

}  // namespace
