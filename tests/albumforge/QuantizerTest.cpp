// The grey quantiser: histogram, median cut, palette and the inverse colour map.
#include "albumforge/imaging/Quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/Exception.h"
#include "support/ReferenceQuantizer.h"

namespace albumforge {
namespace {

using detail::TColorBox;
using detail::TQuantizeState;

struct Pixel {
    std::uint8_t c0, c1, c2;
};
Pixel Grey(int v) { return {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)}; }

// A picture as rows of pixels, with the buffers a request points into.
class Picture {
public:
    Picture(int width, int height)
        : width_(width),
          height_(height),
          in_(std::size_t(width) * height * 3),
          out_(std::size_t(width) * height, 0xEE)
    {
        for (int y = 0; y < height; ++y) {
            inRows_.push_back(in_.data() + std::size_t(y) * width * 3);
            outRows_.push_back(out_.data() + std::size_t(y) * width);
        }
    }
    static Picture Row(const std::vector<Pixel>& pixels)
    {
        Picture picture(int(pixels.size()), 1);
        for (int x = 0; x < int(pixels.size()); ++x)
            picture.Set(x, 0, pixels[std::size_t(x)]);
        return picture;
    }
    void Set(int x, int y, Pixel p)
    {
        std::uint8_t* at = &in_[(std::size_t(y) * width_ + x) * 3];
        at[0] = p.c0, at[1] = p.c1, at[2] = p.c2;
    }
    std::uint8_t Out(int x, int y) const { return out_[std::size_t(y) * width_ + x]; }
    const std::vector<std::uint8_t>& Out() const { return out_; }

    TQuantizeRequest Request(int colors, int dither)
    {
        TQuantizeRequest request;
        request.InRows = inRows_.data();
        request.OutRows = outRows_.data();
        request.Width = width_;
        request.Height = height_;
        request.Palette = palette.data();
        request.Colors = std::uint16_t(colors);
        request.Dither = std::uint8_t(dither);
        return request;
    }
    // Runs the quantiser and returns UsedColors.
    int Quantize(int colors, int dither)
    {
        TQuantizeRequest request = Request(colors, dither);
        QuantizeRows(request);
        EXPECT_EQ(request.Dither, dither) << "the caller's request keeps its Dither";
        return request.UsedColors;
    }
    Pixel Entry(int i) const { return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]}; }

    std::array<std::uint8_t, 768> palette;

private:
    int width_, height_;
    std::vector<std::uint8_t> in_, out_;
    std::vector<const std::uint8_t*> inRows_;
    std::vector<std::uint8_t*> outRows_;
};

// The weights are process-wide; every test starts from the values of a fresh program.
class QuantizerTest : public ::testing::Test {
protected:
    void SetUp() override { SetWeights(1, 3, 2); }
    static void SetWeights(int blue, int green, int red)
    {
        detail::BlueWeight = blue, detail::GreenWeight = green, detail::RedWeight = red;
        detail::C0Weight = blue, detail::C1Weight = green, detail::C2Weight = red;
    }
};

bool SamePixel(Pixel a, Pixel b) { return a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2; }

// ---------------------------------------------------------------------------------------------
// Whole runs.

TEST_F(QuantizerTest, TwoGreysAreNeverDithered)
{
    Picture picture(6, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            picture.Set(x, y, Grey((x + y) % 2 ? 160 : 80));
    EXPECT_EQ(picture.Quantize(4, 1), 2);
    EXPECT_TRUE(SamePixel(picture.Entry(0), Grey(80)));
    EXPECT_TRUE(SamePixel(picture.Entry(1), Grey(160)));
    for (int i = 2; i < 256; ++i)
        EXPECT_TRUE(SamePixel(picture.Entry(i), Grey(0))) << "entry " << i;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(picture.Out(x, y), (x + y) % 2 ? 1 : 0) << x << "," << y;
}

TEST_F(QuantizerTest, UniformPictureTakesTheLowestValueOfItsCell)
{
    Picture white(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            white.Set(x, y, Grey(255));
    EXPECT_EQ(white.Quantize(4, 1), 1);
    EXPECT_TRUE(SamePixel(white.Entry(0), Grey(252)));
    EXPECT_TRUE(SamePixel(white.Entry(1), Grey(0)));
    for (std::uint8_t index : white.Out())
        EXPECT_EQ(index, 0);
}

TEST_F(QuantizerTest, EqualDistanceGoesToTheLowerEntry)
{
    Picture row = Picture::Row({Grey(40), Grey(44), Grey(0), Grey(80)});
    EXPECT_EQ(row.Quantize(4, 1), 4);
    const int expected[] = {0, 44, 40, 80};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePixel(row.Entry(i), Grey(expected[i]))) << "entry " << i;
    // Cell 10's centre 42 lies as near to 40 as to 44; entry 1 comes first.
    EXPECT_EQ(row.Out(0, 0), 1);
    EXPECT_EQ(row.Out(1, 0), 1);
    EXPECT_EQ(row.Out(2, 0), 0);
    EXPECT_EQ(row.Out(3, 0), 3);
}

TEST_F(QuantizerTest, ColoursWantedAreClamped)
{
    // A picture of many colour cells: more than 256 of them.
    Picture picture(64, 16);
    std::mt19937 random(7);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x)
            picture.Set(x, y, {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())});
    const struct {
        int colors, used;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {300, 256}, {65535, 256}};
    for (const auto& c : cases) {
        SetWeights(1, 3, 2);
        EXPECT_EQ(picture.Quantize(c.colors, 0), c.used) << "Colors " << c.colors;
        for (std::uint8_t index : picture.Out())
            ASSERT_LT(index, c.used) << "Colors " << c.colors;
    }
}

TEST_F(QuantizerTest, WeightsBecomeOneForGoodBelow32Colours)
{
    Picture picture = Picture::Row({{10, 200, 30}, {250, 20, 90}, {0, 0, 0}, {128, 64, 32}});
    picture.Quantize(32, 0);
    EXPECT_EQ(detail::BlueWeight, 1);
    EXPECT_EQ(detail::GreenWeight, 3);
    EXPECT_EQ(detail::RedWeight, 2);
    EXPECT_EQ(detail::C1Weight, 3);

    picture.Quantize(31, 0);
    EXPECT_EQ(detail::GreenWeight, 1);
    EXPECT_EQ(detail::RedWeight, 1);

    picture.Quantize(256, 0);
    EXPECT_EQ(detail::BlueWeight, 1);
    EXPECT_EQ(detail::GreenWeight, 1);
    EXPECT_EQ(detail::RedWeight, 1);
    EXPECT_EQ(detail::C0Weight, 1);
    EXPECT_EQ(detail::C1Weight, 1);
    EXPECT_EQ(detail::C2Weight, 1);
}

TEST_F(QuantizerTest, RequestWithoutPixelsIsRefused)
{
    for (const auto& [width, height] : {std::pair{0, 3}, {3, 0}, {0, 0}, {-1, 5}}) {
        Picture picture(std::max(width, 0), std::max(height, 0));
        TQuantizeRequest request = picture.Request(4, 1);
        request.Width = width;
        request.Height = height;
        EXPECT_THROW(QuantizeRows(request), platform::Exception) << width << " x " << height;
    }
}

// ---------------------------------------------------------------------------------------------
// The steps.

// A state whose histogram holds the given cell counts.
TQuantizeState StateWithCells(const std::vector<std::pair<std::array<int, 3>, int>>& cells)
{
    TQuantizeState state;
    detail::AllocHistogram(state.Histogram);
    for (const auto& [cell, count] : cells)
        state.Histogram.Cell(cell[0], cell[1], cell[2]) = std::uint16_t(count);
    return state;
}

TEST_F(QuantizerTest, HistogramCellsSaturate)
{
    for (const bool grey : {true, false}) {
        // 70000 pixels in one cell, 65535 in a second, 3 in a third.
        Picture picture(70000 + 65535 + 3, 1);
        for (int x = 0; x < 70000; ++x)
            picture.Set(x, 0, grey ? Grey(x % 4) : Pixel{1, 2, 3});
        for (int x = 70000; x < 70000 + 65535; ++x)
            picture.Set(x, 0, Grey(100));
        for (int x = 70000 + 65535; x < 70000 + 65535 + 3; ++x)
            picture.Set(x, 0, Grey(200));
        for (const bool plain : {true, false}) {
            TQuantizeState state;
            state.Request = picture.Request(4, 1);
            detail::AllocHistogram(state.Histogram);
            const int nonZero = plain ? reference::FillHistogram(state) : detail::FillHistogram(state);
            EXPECT_EQ(nonZero, 3);
            EXPECT_EQ(state.Histogram.Cell(0, 0, 0), 65535) << "grey " << grey << ", plain " << plain;
            EXPECT_EQ(state.Histogram.Cell(25, 25, 25), 65535);
            EXPECT_EQ(state.Histogram.Cell(50, 50, 50), 3);
            EXPECT_EQ(state.GreyPicture, grey);
        }
    }
}

TEST_F(QuantizerTest, OneColourByteAnywhereMakesThePictureColoured)
{
    // The fast grey check reads 16 pixels (three 16-byte registers) at a time and the rest pixel by
    // pixel, so a colour byte hides, if anywhere, at the edges of a row, in the pixels that straddle
    // a register border (5 and 10 of a block), at the border of two blocks, or in the tail.
    struct Row {
        int width;
        std::vector<int> pixels;  // each gets a colour in each of its three bytes in turn
    };
    const Row rows[] = {
        {1, {0}},  // only a tail
        {2, {0, 1}},
        {3, {0, 2}},
        {16, {0, 5, 10, 15}},                     // one whole block, no tail
        {17, {15, 16}},                           // a block and one tail pixel
        {35, {0, 15, 16, 31, 32, 34}},            // two blocks and a tail of three
        {600, {0, 5, 10, 15, 16, 591, 592, 599}}  // the page width: 37 blocks and a tail of eight
    };
    for (const Row& row : rows) {
        const int width = row.width;
        for (const int pixel : row.pixels) {
            for (int at = 3 * pixel; at < 3 * pixel + 3; ++at) {
                Picture picture(width, 2);
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < width; ++x)
                        picture.Set(x, y, Grey(4 * (x % 60)));
                Pixel odd = Grey(4 * (at / 3 % 60));
                (&odd.c0)[at % 3] ^= 0x40;
                picture.Set(at / 3, 1, odd);

                ASSERT_TRUE(detail::GreyRow(&picture.Request(4, 1).InRows[0][0], width)) << width;
                ASSERT_FALSE(detail::GreyRow(&picture.Request(4, 1).InRows[1][0], width)) << width << " " << at;
                TQuantizeState fast, plain;
                fast.Request = plain.Request = picture.Request(4, 1);
                detail::AllocHistogram(fast.Histogram);
                detail::AllocHistogram(plain.Histogram);
                ASSERT_EQ(detail::FillHistogram(fast), reference::FillHistogram(plain)) << width << " " << at;
                ASSERT_FALSE(fast.GreyPicture) << "width " << width << ", byte " << at;
                ASSERT_TRUE(std::equal(fast.Histogram.Cells.get(), fast.Histogram.Cells.get() + detail::HistogramCells,
                                       plain.Histogram.Cells.get()));
            }
        }
    }
}

TEST_F(QuantizerTest, ShrinkBoxFindsTheOccupiedBounds)
{
    SetWeights(1, 3, 2);
    for (const bool masks : {false, true}) {
        TQuantizeState state = StateWithCells({{{3, 10, 20}, 5}, {{7, 12, 21}, 1}, {{7, 40, 21}, 2}});
        if (masks)
            detail::BuildRowMasks(state);
        TColorBox box{0, 63, 0, 63, 0, 63, 0, 0};
        detail::ShrinkBox(state, box);
        EXPECT_EQ(box.C0Min, 3) << "masks " << masks;
        EXPECT_EQ(box.C0Max, 7);
        EXPECT_EQ(box.C1Min, 10);
        EXPECT_EQ(box.C1Max, 40);
        EXPECT_EQ(box.C2Min, 20);
        EXPECT_EQ(box.C2Max, 21);
        // L0 = 4 x 4 x 1, L1 = 4 x 30 x 3, L2 = 4 x 1 x 2.
        EXPECT_EQ(box.Volume, 16 * 16 + 360 * 360 + 8 * 8);
        EXPECT_EQ(box.ColorCount, 3);

        // Within a part of the box only.
        TColorBox part{0, 63, 11, 63, 0, 63, 0, 0};
        detail::ShrinkBox(state, part);
        EXPECT_EQ(part.C0Min, 7) << "masks " << masks;
        EXPECT_EQ(part.C1Min, 12);
        EXPECT_EQ(part.C1Max, 40);
        EXPECT_EQ(part.C2Min, 21);
        EXPECT_EQ(part.C2Max, 21);
        EXPECT_EQ(part.ColorCount, 2);

        // A box without pixels keeps its bounds and counts nothing.
        TColorBox empty{20, 30, 0, 5, 40, 50, 0, 0};
        detail::ShrinkBox(state, empty);
        EXPECT_EQ(empty.C0Min, 20) << "masks " << masks;
        EXPECT_EQ(empty.C0Max, 30);
        EXPECT_EQ(empty.C2Min, 40);
        EXPECT_EQ(empty.C2Max, 50);
        EXPECT_EQ(empty.ColorCount, 0);
    }
}

TEST_F(QuantizerTest, SplitAxisPrefersC1ThenC2ThenC0)
{
    // Three cells at the ends of the three axes; each axis splits them differently.
    const std::array<int, 3> p1{0, 0, 10}, p2{10, 0, 0}, p3{0, 10, 0};
    const struct {
        const char* name;
        std::array<int, 3> weights;
        std::array<int, 3> stretch;  // extra length per axis
        int axis;
    } cases[] = {
        {"all equal: c1", {1, 1, 1}, {0, 0, 0}, 1},     {"c2 longest", {1, 1, 1}, {0, 0, 2}, 2},
        {"c0 longest", {1, 1, 1}, {2, 0, 0}, 0},        {"c0 ties c1: c1", {1, 1, 1}, {2, 2, 0}, 1},
        {"c0 ties c2: c2", {1, 1, 1}, {2, 0, 2}, 2},    {"weights 1 3 2: c1", {1, 3, 2}, {0, 0, 0}, 1},
        {"weights 1 1 3: c2", {1, 1, 3}, {0, 0, 0}, 2}, {"weights 3 1 1: c0", {3, 1, 1}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SetWeights(c.weights[0], c.weights[1], c.weights[2]);
        std::array<int, 3> q1 = p1, q2 = p2, q3 = p3;
        q1[2] += c.stretch[2], q2[0] += c.stretch[0], q3[1] += c.stretch[1];
        TQuantizeState state = StateWithCells({{q1, 1}, {q2, 1}, {q3, 1}});
        TColorBox boxes[2]{{0, 63, 0, 63, 0, 63, 0, 0}, {}};
        detail::ShrinkBox(state, boxes[0]);
        ASSERT_EQ(detail::SplitBoxes(state, boxes, 1, 2), 2) << c.name;
        // The new box holds the one cell beyond the middle of the split axis.
        const std::array<int, 3>& alone = c.axis == 0 ? q2 : c.axis == 1 ? q3 : q1;
        EXPECT_EQ(boxes[1].C0Min, alone[0]) << c.name;
        EXPECT_EQ(boxes[1].C1Min, alone[1]) << c.name;
        EXPECT_EQ(boxes[1].C2Min, alone[2]) << c.name;
        EXPECT_EQ(boxes[1].ColorCount, 1) << c.name;
        EXPECT_EQ(boxes[0].ColorCount, 2) << c.name;
    }
}

TEST_F(QuantizerTest, LargestBoxesTakeTheFirstOfEquals)
{
    const struct {
        const char* name;
        std::vector<TColorBox> boxes;  // only Volume and ColorCount matter
        int population, volume;        // expected index, -1 for none
    } cases[] = {
        {"equal counts: lower index", {{0, 0, 0, 0, 0, 0, 10, 4}, {0, 0, 0, 0, 0, 0, 20, 4}}, 0, 1},
        {"unsplittable box ignored", {{0, 0, 0, 0, 0, 0, 0, 9}, {0, 0, 0, 0, 0, 0, 5, 3}}, 1, 1},
        {"equal volumes: lower index", {{0, 0, 0, 0, 0, 0, 7, 1}, {0, 0, 0, 0, 0, 0, 7, 2}}, 1, 0},
        {"nothing to split", {{0, 0, 0, 0, 0, 0, 0, 3}, {0, 0, 0, 0, 0, 0, 0, 1}}, -1, -1},
        {"volume without pixels", {{0, 0, 0, 0, 0, 0, 4, 0}}, -1, 0},
    };
    for (auto c : cases) {
        TColorBox* boxes = c.boxes.data();
        const TColorBox* population = detail::LargestPopulationBox(boxes, int(c.boxes.size()));
        const TColorBox* volume = detail::LargestVolumeBox(boxes, int(c.boxes.size()));
        EXPECT_EQ(population ? int(population - boxes) : -1, c.population) << c.name;
        EXPECT_EQ(volume ? int(volume - boxes) : -1, c.volume) << c.name;
    }
}

TEST_F(QuantizerTest, SplitsGoByPopulationUpToHalfTheColoursWantedThenByVolume)
{
    // A cube of 8 cells at the origin (many cells, small volume) and three cells spread along c1 at
    // 40, 50 and 63 (few cells, large volume). The first split parts them at c1 = 31. While 2 x
    // the boxes made is at most the colours wanted, the box of most cells is split next, else the
    // box of largest volume; each case below splits a different box at the boundary.
    SetWeights(1, 1, 1);
    std::vector<std::pair<std::array<int, 3>, int>> cells;
    for (int c0 = 0; c0 < 2; ++c0)
        for (int c1 = 0; c1 < 2; ++c1)
            for (int c2 = 0; c2 < 2; ++c2)
                cells.push_back({{c0, c1, c2}, 1});
    for (const int c1 : {40, 50, 63})
        cells.push_back({{0, c1, 0}, 1});

    struct Box {
        int c1Min, c1Max, cells;
        bool operator==(const Box&) const = default;
    };
    const struct {
        int wanted;
        std::vector<Box> boxes;  // in the order made
    } cases[] = {
        // 2 boxes, 4 > 3: the spread cells by volume.
        {3, {{0, 1, 8}, {40, 50, 2}, {63, 63, 1}}},
        // 2 boxes, 4 <= 4: the cube by population; 3 boxes: the spread cells by volume.
        {4, {{0, 0, 4}, {40, 50, 2}, {1, 1, 4}, {63, 63, 1}}},
        // As for 4, then the pair 40, 50 by volume.
        {5, {{0, 0, 4}, {40, 40, 1}, {1, 1, 4}, {63, 63, 1}, {50, 50, 1}}},
    };
    for (const auto& c : cases) {
        TQuantizeState state = StateWithCells(cells);
        std::vector<TColorBox> boxes(std::size_t(c.wanted));
        boxes[0] = {0, 63, 0, 63, 0, 63, 0, 0};
        detail::ShrinkBox(state, boxes[0]);
        ASSERT_EQ(detail::SplitBoxes(state, boxes.data(), 1, c.wanted), int(c.boxes.size())) << c.wanted;
        std::vector<Box> made;
        for (std::size_t i = 0; i < c.boxes.size(); ++i)
            made.push_back({boxes[i].C1Min, boxes[i].C1Max, boxes[i].ColorCount});
        EXPECT_TRUE(made == c.boxes) << "colours wanted " << c.wanted;
    }
}

TEST_F(QuantizerTest, From32ColoursWantedABoxTakesItsMeanColourBelowItsCentre)
{
    // One cell of grey 201 (cell 50): its mean is the cell centre 202, the "centre" of a box of one
    // cell is its lowest value 200.
    for (const auto& [wanted, value] :
         {std::pair{2, 200}, std::pair{31, 200}, std::pair{32, 202}, std::pair{33, 202}, std::pair{256, 202}}) {
        TQuantizeState state = StateWithCells({{{50, 50, 50}, 3}});
        detail::ChooseColors(state, wanted);
        EXPECT_EQ(state.ColorsFound, 1) << wanted;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(state.ColorMap[std::size_t(k)][0], value) << "colours wanted " << wanted << ", component " << k;
    }
}

TEST_F(QuantizerTest, BoxColours)
{
    TQuantizeState state = StateWithCells({{{0, 0, 0}, 1}, {{1, 1, 2}, 2}});
    const TColorBox box{0, 1, 0, 1, 0, 2, 0, 2};
    // Means of the cell centres weighted by count, rounded half up: (2 + 2 x 6 + 1) div 3 = 5,
    // and (2 + 2 x 10 + 1) div 3 = 7 on c2.
    detail::BoxMeanColor(state, box, 3);
    EXPECT_EQ(state.ColorMap[0][3], 5);
    EXPECT_EQ(state.ColorMap[1][3], 5);
    EXPECT_EQ(state.ColorMap[2][3], 7);
    detail::BoxCenterColor(state, box, 4);
    EXPECT_EQ(state.ColorMap[0][4], 2);
    EXPECT_EQ(state.ColorMap[1][4], 2);
    EXPECT_EQ(state.ColorMap[2][4], 4);
    const TColorBox cell{63, 63, 10, 10, 0, 0, 0, 1};
    detail::BoxCenterColor(state, cell, 5);
    EXPECT_EQ(state.ColorMap[0][5], 252);
    EXPECT_EQ(state.ColorMap[1][5], 40);
    EXPECT_EQ(state.ColorMap[2][5], 0);

    std::array<std::uint8_t, 768> palette{};
    detail::InterleavePalette(state, palette.data());
    EXPECT_EQ(palette[15], 252);
    EXPECT_EQ(palette[16], 40);
    EXPECT_EQ(palette[12], 2);
    EXPECT_EQ(palette[14], 4);
}

// ---------------------------------------------------------------------------------------------
// The inverse map against a search of the whole palette.

TEST_F(QuantizerTest, InverseMapFindsTheNearestLowestEntry)
{
    std::mt19937 random(20261216);
    for (int trial = 0; trial < 300; ++trial) {
        const bool unweighted = trial % 2 == 0;
        SetWeights(1, unweighted ? 1 : 3, unweighted ? 1 : 2);
        TQuantizeState state;
        detail::AllocHistogram(state.Histogram);
        state.ColorsFound = trial % 5 == 0 ? 1 + int(random() % 256) : 2 + int(random() % 8);
        for (int i = 0; i < state.ColorsFound; ++i)
            for (int k = 0; k < 3; ++k)
                // Coarse values make exact ties common; some palettes repeat entries.
                state.ColorMap[std::size_t(k)][std::size_t(i)] =
                    std::uint8_t(trial % 3 == 0 ? 4 * (random() % 64) : random() % 256);
        if (trial % 7 == 0 && state.ColorsFound > 1)
            for (int k = 0; k < 3; ++k)
                state.ColorMap[std::size_t(k)][1] = state.ColorMap[std::size_t(k)][0];

        const int c0 = int(random() % 64), c1 = int(random() % 64), c2 = int(random() % 64);
        detail::FillInverseMap(state, c0, c1, c2);
        const int weights[3] = {detail::C0Weight, detail::C1Weight, detail::C2Weight};
        for (int o0 = 0; o0 < 8; ++o0)
            for (int o1 = 0; o1 < 8; ++o1)
                for (int o2 = 0; o2 < 8; ++o2) {
                    const int cell[3] = {c0 / 8 * 8 + o0, c1 / 8 * 8 + o1, c2 / 8 * 8 + o2};
                    int best = -1;
                    long bestDistance = LONG_MAX;
                    for (int i = 0; i < state.ColorsFound; ++i) {
                        long distance = 0;
                        for (int k = 0; k < 3; ++k) {
                            const long centre = 4 * cell[k] + 2;
                            const long d = (centre - state.ColorMap[std::size_t(k)][std::size_t(i)]) * weights[k];
                            distance += d * d;
                        }
                        if (distance < bestDistance)
                            best = i, bestDistance = distance;
                    }
                    ASSERT_EQ(state.Histogram.Cell(cell[0], cell[1], cell[2]), best + 1)
                        << "trial " << trial << " cell " << cell[0] << "," << cell[1] << "," << cell[2];
                }
        // Cells outside the update box stay unknown.
        EXPECT_EQ(state.Histogram.Cell((c0 / 8 * 8 + 8) % 64, c1, c2), 0);
    }
}

TEST_F(QuantizerTest, NearbyColorsKeepsEveryPossibleNearestEntry)
{
    SetWeights(1, 1, 1);
    TQuantizeState state;
    state.ColorsFound = 3;
    // Update box of the cells 0..7 on every axis: centres 2..30.
    const std::uint8_t colours[3] = {16, 200, 40};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            state.ColorMap[std::size_t(k)][std::size_t(i)] = colours[i];
    std::uint8_t list[256];
    // 16 lies inside: its farthest corner is 14 x sqrt 3 away; 40 is at least 10 away on each
    // axis, 200 far beyond every corner of 16.
    ASSERT_EQ(detail::NearbyColors(state, 2, 2, 2, list), 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 2);
}

// ---------------------------------------------------------------------------------------------
// The faster forms give the plain forms' bytes.

TEST_F(QuantizerTest, FastFormsMatchThePlainForms)
{
    std::mt19937 random(4242);
    for (int trial = 0; trial < 120; ++trial) {
        const int width = trial % 10 == 0 ? 1 : 1 + int(random() % 90);
        const int height = trial % 10 == 1 ? 1 : 1 + int(random() % 40);
        const bool grey = trial % 3 != 0;
        const int colors = std::array{4, 4, 2, 16, 40, 256}[std::size_t(trial % 6)];
        Picture picture(width, height);
        const int spread = std::array{256, 256, 8, 40}[std::size_t(trial % 4)];
        const int base = int(random() % 256);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                auto value = [&] {
                    return std::uint8_t(std::clamp(base + int(random() % spread) - spread / 2, 0, 255));
                };
                picture.Set(x, y, grey ? Grey(value()) : Pixel{value(), value(), value()});
            }
        for (int dither = 0; dither <= 1; ++dither) {
            const int weights[3] = {detail::BlueWeight, detail::GreenWeight, detail::RedWeight};
            TQuantizeRequest fast = picture.Request(colors, dither);
            QuantizeRows(fast);
            const std::vector<std::uint8_t> fastOut = picture.Out();
            const std::array<std::uint8_t, 768> fastPalette = picture.palette;

            reference::quantizer::Weights() = {weights[0], weights[1], weights[2]};
            TQuantizeRequest plain = picture.Request(colors, dither);
            reference::QuantizeRows(plain);
            ASSERT_EQ(fast.UsedColors, plain.UsedColors) << "trial " << trial;
            ASSERT_EQ(fastPalette, picture.palette) << "trial " << trial;
            ASSERT_EQ(fastOut, picture.Out())
                << "trial " << trial << ", " << width << " x " << height << ", grey " << grey << ", dither " << dither;
        }
    }
}

// The whole run against the plain form written from the behaviour, on colour and grey pictures,
// with and without dithering, for few colours (box centres, weights 1, 1, 1) and many (means,
// weights 1, 3, 2).
TEST_F(QuantizerTest, QuantizeRowsMatchesTheReference)
{
    std::mt19937 random(2024);
    for (int trial = 0; trial < 48; ++trial) {
        const int colors = std::array{256, 64, 32, 16, 4, 2}[std::size_t(trial % 6)];
        const int dither = trial / 6 % 2;
        const bool grey = trial / 12 % 2 == 1;
        const int width = 1 + int(random() % 60), height = 1 + int(random() % 20);
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << width << " x " << height << ", " << colors
                                        << " colours, dither " << dither << (grey ? ", grey" : ""));
        Picture picture(width, height);
        const int base = int(random() % 256), spread = 1 + int(random() % 256);
        const auto value = [&] { return std::uint8_t(std::clamp(base + int(random() % spread) - spread / 2, 0, 255)); };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.Set(x, y, grey ? Grey(value()) : Pixel{value(), value(), value()});
        if (colors >= 32) {  // below 32 both turn their weights to 1, 1, 1 themselves
            SetWeights(1, 3, 2);
            reference::quantizer::Weights() = {1, 3, 2};
        }

        TQuantizeRequest fast = picture.Request(colors, dither);
        QuantizeRows(fast);
        const std::vector<std::uint8_t> fastOut = picture.Out();
        const std::array<std::uint8_t, 768> fastPalette = picture.palette;
        TQuantizeRequest plain = picture.Request(colors, dither);
        reference::QuantizeRows(plain);
        ASSERT_EQ(fast.UsedColors, plain.UsedColors);
        ASSERT_EQ(fastPalette, picture.palette);
        ASSERT_EQ(fastOut, picture.Out());
    }
}

}  // namespace
}  // namespace albumforge
