// Four-grey dithering: error diffusion, grey conversion, the ranked and the fixed grey palettes.
#include "albumforge/imaging/Dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "albumforge/imaging/Quantizer.h"
#include "support/ReferenceMakeGray.h"
#include "support/ReferenceQuantizer.h"

namespace albumforge {
namespace {

using platform::Bitmap;
using platform::PixelFormat;

// Tests four-grey dithering: ClampByte and CarriedError, MakeGray's averaging, and the fixed and
// ranked grey palettes. It also checks the error diffusion of the plain and fast mappers against a
// textbook form, and DitherBitmap against the same steps run one by one on reference forms. The
// diffusion helpers fill a TQuantizeState by hand and read its ColorMap back, so the textbook form
// sees the palette the mapper used. The fixture sets the detail Blue, Green and Red weights to 1,
// 3 and 2 before each test, since these shared variables would otherwise keep whatever value an
// earlier test left.
class DitherTest : public ::testing::Test {
protected:
    void SetUp() override { detail::BlueWeight = 1, detail::GreenWeight = 3, detail::RedWeight = 2; }
};

// Pixels repeat the greys list in row-major order: with greys {80, 160} and width 6 each row reads
// 80, 160, 80, 160, 80, 160.
Bitmap GreyPicture(int width, int height, const std::vector<int>& greys)
{
    Bitmap bitmap(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto g = std::uint8_t(greys[std::size_t(y * width + x) % greys.size()]);
            bitmap.SetPixel(x, y, platform::RgbColor(g, g, g));
        }
    return bitmap;
}

std::vector<int> Indices(const Bitmap& bitmap)
{
    std::vector<int> indices;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            indices.push_back(bitmap.ScanLine(y)[x]);
    return indices;
}

// What the packer stores: 8 bits under the fixed grey palette.
std::vector<int> StoredLevels(const Bitmap& dithered)
{
    // A copy, so the dithered picture keeps its ranked palette.
    Bitmap packed(dithered);
    packed.SetPixelFormat(PixelFormat::Bits8);
    // SetGrayPalette moves each pixel to the nearest of greys 0, 85, 170 and 255, so the indices
    // read back are levels 0 to 3.
    SetGrayPalette(packed);
    return Indices(packed);
}

std::array<int, 4> FirstGreys(const Bitmap& bitmap)
{
    const platform::Palette& palette = bitmap.GetPalette();
    std::array<int, 4> greys{};
    // Each of the first four entries must have three equal channels; the red byte then stands for
    // the grey.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(palette[std::size_t(i)].red, palette[std::size_t(i)].green);
        EXPECT_EQ(palette[std::size_t(i)].red, palette[std::size_t(i)].blue);
        greys[std::size_t(i)] = palette[std::size_t(i)].red;
    }
    return greys;
}

void ExpectBlackBeyondFour(const platform::Palette& palette)
{
    // A full 8-bit palette: 256 entries, each one from 4 on default-constructed.
    ASSERT_EQ(palette.size(), 256u);
    for (std::size_t i = 4; i < palette.size(); ++i)
        ASSERT_EQ(palette[i], platform::PaletteEntry{}) << "entry " << i;
}

// ---------------------------------------------------------------------------------------------

TEST_F(DitherTest, ClampByte)
{
    // Values below 0 go to 0 and values above 255 go to 255, even at the ends of int; 0 and 255
    // are kept.
    const std::pair<int, int> cases[] = {{-100000, 0}, {-1, 0},    {0, 0},     {1, 1},
                                         {254, 254},   {255, 255}, {256, 255}, {INT_MAX, 255}};
    for (const auto& [value, clamped] : cases)
        EXPECT_EQ(detail::ClampByte(value), clamped) << value;
}

TEST_F(DitherTest, CarriedErrorTruncatesTowardZero)
{
    // The sum in sixteenths is rounded by adding 8 and truncating toward zero: 24 gives 32 / 16 =
    // 2, -24 gives -16 / 16 = -1, but -23 gives -15 / 16 = 0 while 23 gives 1, so negative errors
    // round differently from positive ones of the same size.
    const std::pair<int, int> cases[] = {{7, 0},  {8, 1},   {23, 1},   {24, 2},   {-8, 0},
                                         {-9, 0}, {-23, 0}, {-24, -1}, {-40, -2}, {0, 0}};
    for (const auto& [sum, carried] : cases)
        EXPECT_EQ(detail::CarriedError(sum), carried) << sum;
}

TEST_F(DitherTest, MakeGrayAveragesTheThreeBytes)
{
    // The grey is the byte sum divided by 3 and truncated: 1 + 1 + 0 gives 0, 1 + 2 + 3 gives 2,
    // and 255 + 255 + 254 = 764 gives 254, not 255.
    const struct {
        int red, green, blue, grey;
    } cases[] = {{255, 0, 0, 85}, {0, 255, 0, 85},      {1, 1, 0, 0},         {1, 1, 1, 1},
                 {1, 2, 3, 2},    {255, 255, 254, 254}, {255, 255, 255, 255}, {0, 0, 0, 0}};
    Bitmap bitmap(int(std::size(cases)), 1, PixelFormat::Bits24);
    for (int x = 0; x < int(std::size(cases)); ++x)
        bitmap.SetPixel(x, 0, platform::RgbColor(cases[x].red, cases[x].green, cases[x].blue));
    MakeGray(bitmap);
    for (int x = 0; x < int(std::size(cases)); ++x) {
        const std::uint8_t g = std::uint8_t(cases[x].grey);
        EXPECT_EQ(bitmap.Pixel(x, 0), platform::RgbColor(g, g, g)) << "case " << x;
    }
}

TEST_F(DitherTest, MakeGrayTurnsOtherFormatsInto24Bits)
{
    Bitmap bitmap(3, 2, PixelFormat::Bits8);
    // Only entry 1 is pure red; index 0 uses a default entry, which the black result for pixel 0,0
    // shows.
    platform::Palette palette(256);
    palette[1] = {255, 0, 0};
    bitmap.SetPalette(palette);
    for (int y = 0; y < 2; ++y)
        std::fill_n(bitmap.ScanLine(y), 3, 0);
    bitmap.ScanLine(1)[2] = 1;
    MakeGray(bitmap);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits24);
    EXPECT_EQ(bitmap.Pixel(2, 1), platform::RgbColor(85, 85, 85));
    EXPECT_EQ(bitmap.Pixel(0, 0), platform::RgbColor(0, 0, 0));
}

TEST_F(DitherTest, MakeGrayFastFormMatchesThePlainForm)
{
    std::mt19937 random(99);
    // Widths on both sides of 16, 32 and 48, plus one long row; whole rows up to RowBytes are
    // compared, so the two forms must agree on every byte of the row.
    for (const int width : {1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 48, 49, 600}) {
        Bitmap picture(width, 3, PixelFormat::Bits24);
        for (int y = 0; y < 3; ++y)
            for (int i = 0; i < picture.RowBytes(); ++i)
                picture.ScanLine(y)[i] = std::uint8_t(random());
        Bitmap plain(picture);
        MakeGray(picture);
        reference::MakeGray(plain);
        for (int y = 0; y < 3; ++y)
            ASSERT_TRUE(std::equal(picture.ScanLine(y), picture.ScanLine(y) + picture.RowBytes(), plain.ScanLine(y)))
                << "width " << width << " row " << y;
    }
}

// ---------------------------------------------------------------------------------------------

TEST_F(DitherTest, RankedPaletteSharesRanksAmongEquals)
{
    // Each entry gets 85 times the number of entries whose first byte is smaller. In {44, 40, 40,
    // 80} the two 40s have none below them and get 0, 44 has two below and gets 170, and 80 has
    // three and gets 255. Equal entries therefore share a grey, and the grey after them is
    // skipped.
    const struct {
        std::array<int, 4> first;
        std::array<int, 4> greys;
    } cases[] = {
        {{44, 40, 40, 80}, {170, 0, 0, 255}}, {{80, 160, 0, 0}, {170, 255, 0, 0}},     {{252, 0, 0, 0}, {255, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},         {{200, 100, 50, 10}, {255, 170, 85, 0}}, {{9, 9, 9, 10}, {0, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 768> palette{};
        for (int i = 0; i < 4; ++i) {
            palette[std::size_t(3 * i)] = std::uint8_t(c.first[std::size_t(i)]);
            palette[std::size_t(3 * i + 1)] = 77;  // only the first byte ranks
        }
        palette[3 * 4] = 1;  // entries beyond four play no part
        // A 0 × 0 bitmap is enough, since only the palette is checked.
        Bitmap bitmap(0, 0, PixelFormat::Bits8);
        SetRankedGrayPalette(palette.data(), bitmap);
        EXPECT_EQ(FirstGreys(bitmap), c.greys)
            << c.first[0] << " " << c.first[1] << " " << c.first[2] << " " << c.first[3];
        ExpectBlackBeyondFour(bitmap.GetPalette());
    }
}

TEST_F(DitherTest, GrayPaletteOnAnEmptyBitmap)
{
    Bitmap bitmap(0, 0, PixelFormat::Bits8);
    SetGrayPalette(bitmap);
    EXPECT_EQ(FirstGreys(bitmap), (std::array{0, 85, 170, 255}));
    ExpectBlackBeyondFour(bitmap.GetPalette());
    // The viewer sizes it afterwards and writes levels as indices.
    bitmap.SetSize(4, 1);
    for (int x = 0; x < 4; ++x)
        bitmap.ScanLine(0)[x] = std::uint8_t(x);
    EXPECT_EQ(bitmap.Pixel(1, 0), platform::RgbColor(85, 85, 85));
    EXPECT_EQ(bitmap.Pixel(3, 0), platform::RgbColor(255, 255, 255));
}

TEST_F(DitherTest, GrayPaletteRemapsEveryPixelAsSetPaletteDoes)
{
    // The expected palette holds greys 0, 85, 170 and 255 in entries 0 to 3, the rest default.
    platform::Palette greys(256);
    for (int i = 0; i < 4; ++i)
        greys[std::size_t(i)] = {std::uint8_t(85 * i), std::uint8_t(85 * i), std::uint8_t(85 * i)};
    std::mt19937 random(5);
    for (int trial = 0; trial < 20; ++trial) {
        // Two trials in five use 8 bits, where the index bound is checked; Bits24 shows that a
        // picture without a palette keeps its format too.
        const PixelFormat format = std::array{PixelFormat::Bits8, PixelFormat::Bits8, PixelFormat::Bits4,
                                              PixelFormat::Bits1, PixelFormat::Bits24}[std::size_t(trial % 5)];
        const int width = 1 + int(random() % 40), height = 1 + int(random() % 5);
        Bitmap picture(width, height, format);
        // Every other palette trial gets a random palette; the rest keep the bitmap's own.
        if (platform::IsPaletteFormat(format) && trial % 2 == 0) {
            platform::Palette palette(std::size_t(platform::PaletteSize(format)));
            for (auto& e : palette)
                e = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
            picture.SetPalette(palette);
        }
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < picture.RowBytes(); ++i)
                picture.ScanLine(y)[i] = std::uint8_t(random());
        picture.Transparent = trial % 3 == 0;
        // The expectation is what SetPalette does to a copy, so SetGrayPalette must remap every
        // pixel the same way.
        Bitmap expected(picture);
        expected.SetPalette(greys);

        SetGrayPalette(picture);
        ASSERT_EQ(picture.Format(), format);
        ASSERT_EQ(picture.GetPalette(), expected.GetPalette()) << "trial " << trial;
        EXPECT_EQ(picture.Transparent, trial % 3 == 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(picture.Pixel(x, y), expected.Pixel(x, y)) << "trial " << trial << " at " << x << "," << y;
        // In 8 bits every index must fall within the four greys.
        if (format == PixelFormat::Bits8) {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_LE(picture.ScanLine(y)[x], 3);
        }
    }
}

TEST_F(DitherTest, GrayPaletteSendsBlackAndEveryGreyToItsLevel)
{
    Bitmap ramp(256, 1, PixelFormat::Bits8);  // the default palette: entry i is grey i
    for (int x = 0; x < 256; ++x)
        ramp.ScanLine(0)[x] = std::uint8_t(x);
    SetGrayPalette(ramp);
    // Each grey goes to the nearest of 0, 85, 170 and 255. The midpoints are 42.5, 127.5 and
    // 212.5, so 42 goes to level 0 and 43 to level 1, 127 to 1 and 128 to 2, and 212 to 2 and 213
    // to 3.
    const struct {
        int grey, level;
    } cases[] = {{0, 0}, {42, 0}, {43, 1}, {85, 1}, {127, 1}, {128, 2}, {170, 2}, {212, 2}, {213, 3}, {255, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ramp.ScanLine(0)[c.grey], c.level) << "grey " << c.grey;
}

// ---------------------------------------------------------------------------------------------
// The error diffusion against the textbook form: a full error plane in sixteenths, each pixel's
// error sent 7 ahead, 3 below behind, 5 below and 1 below ahead in the row's direction.

struct Dithered {
    std::vector<std::uint8_t> indices;
};

// The nearest entry to the centre of the pixel's cell, the lowest index among equals.
int NearestToCell(const detail::TQuantizeState& state, const int value[3])
{
    // The channel weights are shared variables that each test sets before mapping.
    const int weights[3] = {detail::C0Weight, detail::C1Weight, detail::C2Weight};
    int best = 0;
    long bestDistance = LONG_MAX;
    for (int i = 0; i < state.ColorsFound; ++i) {
        long distance = 0;
        for (int k = 0; k < 3; ++k) {
            // The value is first moved to the centre of its four-wide cell, value / 4 * 4 + 2, so
            // 129 and 130 both become 130; the difference to the entry is then weighted and
            // squared.
            const long d = long(value[k] / 4 * 4 + 2 - state.ColorMap[std::size_t(k)][std::size_t(i)]) * weights[k];
            distance += d * d;
        }
        // Strictly less, so among equal distances the lowest index stays.
        if (distance < bestDistance)
            best = i, bestDistance = distance;
    }
    return best;
}

std::vector<std::uint8_t> TextbookDither(const detail::TQuantizeState& state, const std::vector<std::uint8_t>& pixels,
                                         int width, int height, bool serpentine)
{
    // One row more than the picture, so error sent below the last row has somewhere to land and is
    // never read.
    std::vector<std::array<long, 3>> error(std::size_t(width) * (height + 1), {0, 0, 0});
    std::vector<std::uint8_t> out(std::size_t(width) * height);
    // Error sent past either end of a row is dropped.
    auto share = [&](int x, int y, int k, long amount) {
        if (x >= 0 && x < width)
            error[std::size_t(y) * width + x][std::size_t(k)] += amount;
    };
    for (int y = 0; y < height; ++y) {
        // With serpentine on, odd rows run right to left, and dir also turns which neighbour is
        // ahead.
        const int dir = serpentine && y % 2 ? -1 : 1;
        for (int n = 0; n < width; ++n) {
            const int x = dir > 0 ? n : width - 1 - n;
            int value[3];
            for (int k = 0; k < 3; ++k) {
                // The stored error is in sixteenths; adding 8 and dividing rounds it as
                // CarriedError does, so 24 sixteenths carry 2.
                const long sum = error[std::size_t(y) * width + x][std::size_t(k)] + 8;
                const long carried = sum / 16;  // C++ division truncates toward zero
                value[k] = int(std::clamp<long>(pixels[(std::size_t(y) * width + x) * 3 + k] + carried, 0, 255));
            }
            const int index = NearestToCell(state, value);
            out[std::size_t(y) * width + x] = std::uint8_t(index);
            for (int k = 0; k < 3; ++k) {
                // The error is measured after the carry and the clamp, against the chosen entry;
                // its parts 7 + 3 + 5 + 1 = 16 pass it on whole.
                const long e = value[k] - state.ColorMap[std::size_t(k)][std::size_t(index)];
                share(x + dir, y, k, 7 * e);
                share(x - dir, y + 1, k, 3 * e);
                share(x, y + 1, k, 5 * e);
                share(x + dir, y + 1, k, e);
            }
        }
    }
    return out;
}

// Runs one mapping step on a picture under a palette of the given colours.
std::vector<std::uint8_t> MapWith(void (*map)(detail::TQuantizeState&), const std::vector<std::uint8_t>& pixels,
                                  int width, int height, const std::vector<std::array<int, 3>>& colours,
                                  detail::TQuantizeState& state)
{
    std::vector<const std::uint8_t*> inRows;
    // Filled with 0xEE so a pixel the mapper never writes shows up as a mismatch.
    std::vector<std::uint8_t> out(std::size_t(width) * height, 0xEE);
    std::vector<std::uint8_t*> outRows;
    for (int y = 0; y < height; ++y) {
        inRows.push_back(pixels.data() + std::size_t(y) * width * 3);
        outRows.push_back(out.data() + std::size_t(y) * width);
    }
    // The row pointers lead into the vectors above and are used only while map runs.
    state.Request.InRows = inRows.data();
    state.Request.OutRows = outRows.data();
    state.Request.Width = width;
    state.Request.Height = height;
    state.ColorsFound = int(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        for (int k = 0; k < 3; ++k)
            state.ColorMap[std::size_t(k)][i] = std::uint8_t(colours[i][std::size_t(k)]);
    // GreyPicture is true only when every pixel has three equal channels.
    state.GreyPicture = true;
    for (std::size_t i = 0; i < pixels.size(); i += 3)
        state.GreyPicture = state.GreyPicture && pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2];
    detail::AllocHistogram(state.Histogram);
    map(state);
    return out;
}

TEST_F(DitherTest, DiffusionMatchesTheTextbookForm)
{
    std::mt19937 random(31337);
    for (int trial = 0; trial < 200; ++trial) {
        // Every ninth trial has width 1 and the next one height 1, so single columns and single
        // rows are covered.
        const int width = trial % 9 == 0 ? 1 : 1 + int(random() % 23);
        const int height = trial % 9 == 1 ? 1 : 1 + int(random() % 9);
        // Three trials in four use grey pixels and grey palettes.
        const bool grey = trial % 4 != 0;
        detail::C0Weight = 1;
        // Colour trials use weights 1, 3 and 2, except every eighth trial, which keeps all three
        // at 1.
        detail::C1Weight = grey || trial % 8 == 0 ? 1 : 3;
        detail::C2Weight = grey || trial % 8 == 0 ? 1 : 2;
        std::vector<std::array<int, 3>> colours(1 + random() % 4);
        for (auto& c : colours) {
            const int g = int(random() % 256);
            c = grey ? std::array{g, g, g} : std::array{g, int(random() % 256), int(random() % 256)};
        }
        if (trial % 5 == 0)  // palette in the middle, pixels at the ends: large errors
            colours = {{100, 100, 100}, {150, 150, 150}};
        std::vector<std::uint8_t> pixels(std::size_t(width) * height * 3);
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            // Pixels at 0 or 255 against entries 100 and 150 leave errors such as 255 − 150 = 105,
            // of which 7 × 105 = 735 sixteenths go to the next pixel.
            const auto g = std::uint8_t(trial % 5 == 0 ? (random() % 2) * 255 : random() % 256);
            pixels[i] = g;
            pixels[i + 1] = grey ? g : std::uint8_t(random());
            pixels[i + 2] = grey ? g : std::uint8_t(random());
        }
        // Both the plain and the fast mapper must give the textbook form's indices.
        for (auto map : {&detail::MapWithDitherPlain, &detail::MapWithDither}) {
            detail::TQuantizeState state;
            const std::vector<std::uint8_t> out = MapWith(map, pixels, width, height, colours, state);
            ASSERT_EQ(out, TextbookDither(state, pixels, width, height, true))
                << "trial " << trial << ", " << width << " x " << height
                << (map == &detail::MapWithDither ? ", fast" : ", plain");
        }
    }
}

TEST_F(DitherTest, RowsRunInAlternatingDirections)
{
    // A picture on which the row orders give different results.
    detail::C0Weight = detail::C1Weight = detail::C2Weight = 1;
    const int width = 16, height = 3;
    std::mt19937 random(12);
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), 3, std::uint8_t(random()));
    // Four grey entries, 84 apart.
    const std::vector<std::array<int, 3>> colours = {{0, 0, 0}, {84, 84, 84}, {168, 168, 168}, {252, 252, 252}};
    detail::TQuantizeState state;
    const std::vector<std::uint8_t> out = MapWith(&detail::MapWithDitherPlain, pixels, width, height, colours, state);
    EXPECT_EQ(out, TextbookDither(state, pixels, width, height, true));
    // Guards the test: if both orders agreed on this picture, the first check could not tell them
    // apart.
    EXPECT_NE(out, TextbookDither(state, pixels, width, height, false)) << "the picture must tell the orders apart";
}

// ---------------------------------------------------------------------------------------------

TEST_F(DitherTest, PictureWithoutAreaIsLeftAlone)
{
    // Zero width, zero height or both, in 24 and in 8 bits.
    for (const auto& [width, height, format] : {std::tuple{0, 0, PixelFormat::Bits24},
                                                {5, 0, PixelFormat::Bits24},
                                                {0, 5, PixelFormat::Bits24},
                                                {0, 3, PixelFormat::Bits8}}) {
        Bitmap bitmap(width, height, format);
        DitherBitmap(bitmap);
        EXPECT_EQ(bitmap.Width(), width);
        EXPECT_EQ(bitmap.Height(), height);
        EXPECT_EQ(bitmap.Format(), format);
    }
}

TEST_F(DitherTest, FewGreysAreStoredByRank)
{
    // The width is three times the grey count, so every row repeats the pattern whole. Levels
    // follow from the ranked palette by nearest fixed grey: for greys 80 and 160, ranked as 170
    // and 255, the stored levels are 2 and 3.
    const struct {
        const char* name;
        std::vector<int> greys;
        std::array<int, 4> palette;  // ranked greys of entries 0..3
        std::vector<int> indices;    // of the first pixels
        std::vector<int> levels;     // stored by the packer
    } cases[] = {
        {"greys 80 and 160", {80, 160}, {170, 255, 0, 0}, {0, 1}, {2, 3}},
        {"uniform white", {255}, {255, 0, 0, 0}, {0}, {3}},
        {"uniform black", {0}, {0, 0, 0, 0}, {0}, {0}},
        {"uniform 128", {128}, {255, 0, 0, 0}, {0}, {3}},
        {"greys 0, 128, 255", {0, 128, 255}, {0, 170, 255, 0}, {0, 1, 2}, {0, 2, 3}},
        {"four greys", {40, 44, 0, 80}, {0, 170, 85, 255}, {1, 1, 0, 3}, {2, 2, 0, 3}},
    };
    for (const auto& c : cases) {
        const int width = int(c.greys.size()) * 3;
        Bitmap bitmap = GreyPicture(width, 4, c.greys);
        DitherBitmap(bitmap);
        ASSERT_EQ(bitmap.Format(), PixelFormat::Bits8) << c.name;
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), 4);
        EXPECT_EQ(FirstGreys(bitmap), c.palette) << c.name;
        ExpectBlackBeyondFour(bitmap.GetPalette());
        const std::vector<int> indices = Indices(bitmap), levels = StoredLevels(bitmap);
        for (std::size_t i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(indices[i], c.indices[i % c.indices.size()]) << c.name << " pixel " << i;
            EXPECT_EQ(levels[i], c.levels[i % c.levels.size()]) << c.name << " pixel " << i;
        }
    }
}

TEST_F(DitherTest, GradientUsesFourRanks)
{
    std::vector<int> greys;
    for (int g = 0; g < 256; ++g)
        greys.push_back(g);
    Bitmap bitmap = GreyPicture(256, 8, greys);
    DitherBitmap(bitmap);
    // The ranked greys are sorted before comparing, since the quantiser decides which entry holds
    // which grey.
    std::array<int, 4> ranked = FirstGreys(bitmap);
    std::sort(ranked.begin(), ranked.end());
    EXPECT_EQ(ranked, (std::array{0, 85, 170, 255}));
    const std::vector<int> levels = StoredLevels(bitmap);
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels[255], 3);
    // All four levels appear, with black at the left end of the first row and white at its right
    // end.
    EXPECT_EQ(std::set<int>(levels.begin(), levels.end()), (std::set{0, 1, 2, 3}));
    // Error diffusion keeps the mean: the stored picture is about as bright as the gradient.
    double mean = 0;
    for (int level : levels)
        mean += 85.0 * level;
    // Levels times 85 turn back into greys; the gradient's own mean is 127.5, and 6 is the drift
    // allowed.
    EXPECT_NEAR(mean / double(levels.size()), 127.5, 6.0);
}

// The steps as they stand in order: grey, the quantiser's reference form, 8 bits, the ranked
// palette, the indices copied in.
Bitmap DitherPlainly(Bitmap bitmap)
{
    // The reference grey conversion comes first, and the quantiser reads the rows it leaves.
    reference::MakeGray(bitmap);
    const int width = bitmap.Width(), height = bitmap.Height();
    std::vector<const std::uint8_t*> inRows;
    std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(height),
                                               std::vector<std::uint8_t>(static_cast<std::size_t>(width)));
    std::vector<std::uint8_t*> outRows;
    for (int y = 0; y < height; ++y) {
        // std::as_const picks the const ScanLine, as InRows holds const pointers.
        inRows.push_back(std::as_const(bitmap).ScanLine(y));
        outRows.push_back(out[std::size_t(y)].data());
    }
    // The quantiser writes its palette here, three bytes per entry, and SetRankedGrayPalette then
    // ranks it by first byte.
    std::array<std::uint8_t, 768> palette{};
    TQuantizeRequest request;
    request.InRows = inRows.data();
    request.OutRows = outRows.data();
    request.Width = width;
    request.Height = height;
    request.Palette = palette.data();
    // Four colours, with dithering on.
    request.Colors = 4;
    request.Dither = 1;
    reference::QuantizeRows(request);
    // The picture becomes 8-bit before its palette and indices are set, since the indices are
    // copied into 8-bit rows.
    bitmap.SetPixelFormat(PixelFormat::Bits8);
    SetRankedGrayPalette(palette.data(), bitmap);
    for (int y = 0; y < height; ++y)
        std::copy(out[std::size_t(y)].begin(), out[std::size_t(y)].end(), bitmap.ScanLine(y));
    return bitmap;
}

TEST_F(DitherTest, DitherBitmapMatchesThePlainSteps)
{
    std::mt19937 random(8080);
    for (int trial = 0; trial < 40; ++trial) {
        // Every eighth trial has width 1 and the next one height 1.
        const int width = trial % 8 == 0 ? 1 : 1 + int(random() % 70);
        const int height = trial % 8 == 1 ? 1 : 1 + int(random() % 30);
        // 24, 32 and 8 bits, with 24 in half the trials.
        const PixelFormat format = std::array{PixelFormat::Bits24, PixelFormat::Bits24, PixelFormat::Bits32,
                                              PixelFormat::Bits8}[std::size_t(trial % 4)];
        Bitmap picture(width, height, format);
        // A base grey and a spread of up to 256 make some pictures nearly flat and others wide;
        // values are clamped into 0 to 255.
        const int base = int(random() % 256), spread = 1 + int(random() % 256);
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < (format == PixelFormat::Bits8 ? width : picture.RowBytes()); ++i)
                picture.ScanLine(y)[i] = std::uint8_t(std::clamp(base + int(random() % spread) - spread / 2, 0, 255));
        // Transparent and the brush colour are set so the test can check that DitherBitmap keeps
        // them.
        picture.Transparent = trial % 2 == 0;
        picture.GetCanvas().BrushColor = 0x123456;

        const Bitmap expected = DitherPlainly(picture);
        DitherBitmap(picture);
        ASSERT_EQ(picture.Format(), PixelFormat::Bits8);
        ASSERT_EQ(picture.Width(), width);
        ASSERT_EQ(picture.Height(), height);
        // The palette and every row byte must match the plain steps exactly.
        ASSERT_EQ(picture.GetPalette(), expected.GetPalette()) << "trial " << trial;
        for (int y = 0; y < height; ++y)
            ASSERT_TRUE(std::equal(picture.ScanLine(y), picture.ScanLine(y) + picture.RowBytes(), expected.ScanLine(y)))
                << "trial " << trial << ", " << width << " x " << height << ", row " << y;
        EXPECT_EQ(picture.Transparent, trial % 2 == 0);
        EXPECT_EQ(picture.GetCanvas().BrushColor, 0x123456u);
    }
}

}  // namespace
}  // namespace albumforge
