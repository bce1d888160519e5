// The GIF decoder on small files built by the test's own writer: formats by colour count, placement,
// interlace order, the block loop, LZW corner cases and damaged data.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "albumforge/codecs/GIF24.h"
#include "albumforge/codecs/GIFImg.h"
#include "platform/Exception.h"
#include "support/GifWriter.h"

namespace {

using albumforge::TGifBitmap;
using albumforge::TGifColorTable;
using albumforge::TGifDecoder;
using giftest::Bytes;
using giftest::GifWriter;
using giftest::ImageSpec;
using giftest::LzwOptions;
using giftest::PatternIndices;
using giftest::Rgb;
using giftest::SimpleGif;
using giftest::TestColors;
using platform::PixelFormat;

// The stored value of a pixel: its palette index.
int IndexAt(const platform::Bitmap& bitmap, int x, int y)
{
    const std::uint8_t* row = bitmap.ScanLine(y);
    // Bits1 packs eight pixels a byte with the leftmost in the high bit, and Bits4 packs two with
    // the left one in the high nibble. So x = 5 in Bits1 reads bit 2 of byte 0, and x = 3 in Bits4
    // reads the low nibble of byte 1. Other formats give -1, which matches no real index.
    switch (bitmap.Format()) {
    case PixelFormat::Bits1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Bits4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case PixelFormat::Bits8:
        return row[x];
    default:
        return -1;
    }
}

// Every pixel of the bitmap, row by row, as indices.
std::vector<int> Indices(const platform::Bitmap& bitmap)
{
    std::vector<int> all;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            all.push_back(IndexAt(bitmap, x, y));
    return all;
}

// Widens the bytes so they compare directly with the int vector from Indices.
std::vector<int> AsInts(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TGifBitmap Load(const Bytes& file)
{
    TGifBitmap bitmap;
    bitmap.LoadFromStream(file.data(), file.size());
    return bitmap;
}

// Keeps what the decoder hands over.
class RecordingDecoder : public TGifDecoder {
public:
    // One line as WriteLine received it: the row number it was given and a copy of its count
    // indices.
    struct Line {
        int row;
        std::vector<int> indices;
    };
    // The cases expect 0 when the file holds no image descriptor, and -1 once one is reached,
    // whether or not its data decodes.
    int Run(const Bytes& file)
    {
        albumforge::TGifByteStream stream(file.data(), file.size());
        return Decode(stream);
    }
    int begins = 0;
    TGifColorTable table{};
    // These stay -1 until BeginImage runs. The cases find that w and h are the size the bitmap is
    // given (for example 45 x 30 for the screen), not the image's own size.
    int width = -1, height = -1, colors = -1;
    std::vector<Line> lines;
    std::vector<int> Rows() const
    {
        std::vector<int> rows;
        for (const Line& line : lines)
            rows.push_back(line.row);
        return rows;
    }

protected:
    // The table is copied because the cases compare it after Decode has returned; begins shows how
    // many images were started.
    void BeginImage(const TGifColorTable& colorTable, int w, int h, int c) override
    {
        ++begins;
        table = colorTable;
        width = w;
        height = h;
        colors = c;
    }
    // The indices are copied at once instead of keeping the pointer, so each recorded line stays
    // valid after the call returns.
    void WriteLine(const std::uint8_t* line, int count, int row) override
    {
        lines.push_back({row, std::vector<int>(line, line + count)});
    }
};

// A bitmap that already holds a picture, to see that a load leaves it alone.
TGifBitmap Preloaded()
{
    // A 3 x 2 picture with one red pixel on white, which ExpectPreloaded checks after a load that
    // should change nothing.
    TGifBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixel(1, 1, platform::RgbColor(200, 0, 0));
    return bitmap;
}

void ExpectPreloaded(const TGifBitmap& bitmap)
{
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits24);
    EXPECT_EQ(bitmap.Pixel(1, 1), platform::RgbColor(200, 0, 0));
    EXPECT_EQ(bitmap.Pixel(0, 0), platform::ColorWhite);
}

// ---------------------------------------------------------------------------------------------

struct TableCase {
    int entries;  // 0: no colour table at all
    PixelFormat format;
};

class GifColorTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(GifColorTableTest, FormatFollowsColourCountAndPixelsAreTheIndices)
{
    const TableCase c = GetParam();
    const int used = c.entries == 0 ? 200 : std::max(c.entries - 1, 1);
    const Bytes indices = PatternIndices(7 * 3, used);
    const std::vector<Rgb> table = c.entries == 0 ? std::vector<Rgb>{} : TestColors(c.entries);
    LzwOptions lzw;
    // For a power of two, countr_zero gives its log2, with at least 2. So 2 entries give 2, 32
    // give 5 and 256 give 8; with no table the size is 8.
    lzw.minCodeSize = c.entries == 0 ? 8 : std::max(2, int(std::countr_zero(unsigned(c.entries))));

    const TGifBitmap bitmap = Load(SimpleGif(7, 3, indices, table, lzw));
    // The format follows the table size: 2 entries give Bits1, 4 to 16 give Bits4, and 32 or more,
    // or no table, give Bits8.
    EXPECT_EQ(bitmap.Format(), c.format);
    ASSERT_EQ(bitmap.Width(), 7);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(Indices(bitmap), AsInts(indices));
    const platform::Palette& palette = bitmap.GetPalette();
    // Palette entries past the file's table, and all of them when it has none, must be a zero Rgb.
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb expected = i < table.size() ? table[i] : Rgb{};
        EXPECT_EQ(palette[i], (platform::PaletteEntry{expected.red, expected.green, expected.blue})) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Gif, GifColorTableTest,
                         testing::Values(TableCase{2, PixelFormat::Bits1}, TableCase{4, PixelFormat::Bits4},
                                         TableCase{8, PixelFormat::Bits4}, TableCase{16, PixelFormat::Bits4},
                                         TableCase{32, PixelFormat::Bits8}, TableCase{256, PixelFormat::Bits8},
                                         TableCase{0, PixelFormat::Bits8}));

struct StoredIndexCase {
    const char* name;
    int entries;
    int minCodeSize;
    Bytes indices;
    std::vector<int> stored;
};

class GifStoredIndexTest : public testing::TestWithParam<StoredIndexCase> {};

// The code size is set apart from the table size, so the stream can hold indices the table lacks.
// With 16 entries and code size 8, 0x25 is a legal code, and the pixel keeps only 5.
TEST_P(GifStoredIndexTest, IndicesBeyondTheFormatAreCutAsItHoldsThem)
{
    const StoredIndexCase& c = GetParam();
    LzwOptions lzw;
    lzw.minCodeSize = c.minCodeSize;
    const int width = int(c.indices.size());
    EXPECT_EQ(Indices(Load(SimpleGif(width, 1, c.indices, TestColors(c.entries), lzw))), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Gif, GifStoredIndexTest,
                         testing::Values(
                             // Two colours: every index but 0 sets the bit.
                             StoredIndexCase{"OneBit", 2, 2, {0, 1, 2, 3, 0, 3, 2, 1, 0}, {0, 1, 1, 1, 0, 1, 1, 1, 0}},
                             // Sixteen colours: a pixel takes its index's low four bits.
                             StoredIndexCase{"FourBits", 16, 8, {0x00, 0x1F, 0x25, 0xF0, 0x0F}, {0, 15, 5, 0, 15}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct InterlaceCase {
    int height;
    std::vector<int> order;
};

class GifInterlaceTest : public testing::TestWithParam<InterlaceCase> {};

// Each row is filled with (3y + x) mod 30, so neighbouring rows differ and a misplaced row shows.
// The 32-colour table covers every value.
TEST_P(GifInterlaceTest, EveryRowOnceInTheGif89aOrder)
{
    const InterlaceCase& c = GetParam();
    const int width = 5;
    Bytes indices;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(std::uint8_t((3 * y + x) % 30));
    // The image is written interlaced, with default LZW options.
    const Bytes file = SimpleGif(width, c.height, indices, TestColors(32), {}, true);

    RecordingDecoder decoder;
    decoder.Run(file);
    // Rows arrive in pass order: every eighth from 0, every eighth from 4, every fourth from 2,
    // then every second from 1. For height 9 that is 0, 8, 4, 2, 6, 1, 3, 5, 7. Heights 1 to 5
    // leave some passes empty.
    EXPECT_EQ(decoder.Rows(), c.order);
    const TGifBitmap bitmap = Load(file);
    ASSERT_EQ(bitmap.Height(), c.height);
    // Whatever the order of arrival, the bitmap must hold each row in its own place.
    EXPECT_EQ(Indices(bitmap), AsInts(indices));
}

INSTANTIATE_TEST_SUITE_P(Gif, GifInterlaceTest,
                         testing::Values(InterlaceCase{1, {0}}, InterlaceCase{2, {0, 1}}, InterlaceCase{3, {0, 2, 1}},
                                         InterlaceCase{4, {0, 2, 1, 3}}, InterlaceCase{5, {0, 4, 2, 1, 3}},
                                         InterlaceCase{8, {0, 4, 2, 6, 1, 3, 5, 7}},
                                         InterlaceCase{9, {0, 8, 4, 2, 6, 1, 3, 5, 7}}));

// ---------------------------------------------------------------------------------------------

struct ScreenCase {
    const char* name;
    int screenWidth, screenHeight;
    int imageWidth, imageHeight;
    int bitmapWidth, bitmapHeight;
};

class GifScreenTest : public testing::TestWithParam<ScreenCase> {};

// An image wider or taller than the screen gives the bitmap the image's size on both sides, even
// where the screen is larger: 20 x 5 on a 10 x 10 screen gives 20 x 5. Otherwise the bitmap takes
// the screen size. Pixels the image does not cover hold 15, the last index of the 16-colour table.
TEST_P(GifScreenTest, ImageLargerThanTheScreenGivesTheImageSize)
{
    const ScreenCase& c = GetParam();
    GifWriter gif;
    gif.Header().Screen(c.screenWidth, c.screenHeight, TestColors(16));
    ImageSpec image;
    image.width = c.imageWidth;
    image.height = c.imageHeight;
    image.indices = PatternIndices(std::size_t(c.imageWidth * c.imageHeight), 15);
    image.lzw.minCodeSize = 4;
    gif.Image(image);
    gif.Trailer();

    const TGifBitmap bitmap = Load(gif.bytes);
    ASSERT_EQ(bitmap.Width(), c.bitmapWidth);
    ASSERT_EQ(bitmap.Height(), c.bitmapHeight);
    for (int y = 0; y < c.bitmapHeight; ++y)
        for (int x = 0; x < c.bitmapWidth; ++x) {
            const int expected =
                x < c.imageWidth && y < c.imageHeight ? image.indices[std::size_t(y * c.imageWidth + x)] : 15;
            ASSERT_EQ(IndexAt(bitmap, x, y), expected) << x << ", " << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Gif, GifScreenTest,
                         testing::Values(ScreenCase{"Wider", 10, 10, 20, 5, 20, 5},
                                         ScreenCase{"Taller", 10, 10, 4, 12, 4, 12},
                                         ScreenCase{"Smaller", 10, 10, 4, 5, 10, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 40 x 20 image at (10, 20) on a 45 x 30 screen overlaps only columns 10 to 44 and rows 20 to
// 29. That is the left 35 columns of the first 10 image rows; the rest must be dropped without
// harm.
TEST(GifDecoder, ImageAtItsPlaceWithRowsAndColumnsPastTheBitmapDropped)
{
    GifWriter gif;
    gif.Header().Screen(45, 30, TestColors(16));
    ImageSpec image;
    image.left = 10;
    image.top = 20;
    image.width = 40;
    image.height = 20;
    image.indices = PatternIndices(40 * 20, 15, 7);
    image.lzw.minCodeSize = 4;
    gif.Image(image);
    gif.Trailer();

    const TGifBitmap bitmap = Load(gif.bytes);
    ASSERT_EQ(bitmap.Width(), 45);
    ASSERT_EQ(bitmap.Height(), 30);
    EXPECT_EQ(IndexAt(bitmap, 10, 20), image.indices[0]);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 45; ++x) {
            const bool inside = x >= 10 && y >= 20;
            const int expected = inside ? image.indices[std::size_t((y - 20) * 40 + x - 10)] : 15;
            ASSERT_EQ(IndexAt(bitmap, x, y), expected) << x << ", " << y;
        }

    // The decoder hands over every line; the bitmap keeps the ones it has room for.
    RecordingDecoder decoder;
    decoder.Run(gif.bytes);
    // All 20 image rows are handed over, numbered 20 to 39, though rows from 30 on lie past the
    // 30-row bitmap.
    std::vector<int> rows(20);
    for (int i = 0; i < 20; ++i)
        rows[std::size_t(i)] = 20 + i;
    EXPECT_EQ(decoder.Rows(), rows);
    EXPECT_EQ(decoder.width, 45);
    EXPECT_EQ(decoder.height, 30);
}

// ---------------------------------------------------------------------------------------------

TEST(GifDecoder, ExtensionsWithManySubBlocksAreSkipped)
{
    // Extensions must be skipped by following sub-block lengths. The comment and metadata blocks
    // carry bytes equal to ',', ';' and '!', which would be taken for an image, the trailer or a
    // new extension if they were scanned for. Block sizes 1 + i % 255 reach 255.
    GifWriter gif;
    gif.Header().Screen(6, 4, TestColors(8));
    gif.Extension(0xF9, {{0x05, 0x0A, 0x00, 0x03}});                        // graphic control
    gif.Extension(0xFE, {Bytes(255, 'c'), Bytes(1, ';'), Bytes(17, ',')});  // comment in three blocks
    std::vector<Bytes> metadata{Bytes{'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P'}};
    for (int i = 0; i < 300; ++i)
        metadata.push_back(Bytes(std::size_t(1 + i % 255), std::uint8_t(i % 256)));  // ",", ";", "!" included
    gif.Extension(0xFF, metadata);
    gif.Extension(0x01, {Bytes(12, 0), Bytes{'t', 'e', 'x', 't'}});  // plain text
    gif.Extension(0x99, {});                                         // unknown label, no data
    gif.Byte(0x00).Byte(0x42);                                       // stray bytes are ignored
    ImageSpec image;
    image.width = 6;
    image.height = 4;
    image.indices = PatternIndices(24, 7);
    image.lzw.minCodeSize = 3;
    gif.Image(image);
    gif.Trailer();

    EXPECT_EQ(Indices(Load(gif.bytes)), AsInts(image.indices));
}

struct NoImageCase {
    const char* name;
    Bytes file;
};

Bytes ScreenOnly(bool trailer)
{
    GifWriter gif;
    gif.Header().Screen(8, 8, TestColors(4));
    if (trailer)
        gif.Trailer();
    return gif.bytes;
}

class GifNoImageTest : public testing::TestWithParam<NoImageCase> {};

// Without an image descriptor, BeginImage is never called and a bitmap that already holds a
// picture keeps its size, format and pixels.
TEST_P(GifNoImageTest, ResultZeroAndTheBitmapAsItWas)
{
    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Run(GetParam().file), 0);
    EXPECT_EQ(decoder.begins, 0);
    TGifBitmap bitmap = Preloaded();
    bitmap.LoadFromStream(GetParam().file.data(), GetParam().file.size());
    ExpectPreloaded(bitmap);
}

// In the last case, 0x21 0xFE opens a comment extension whose first sub-block claims 200 bytes,
// but the file ends right there.
INSTANTIATE_TEST_SUITE_P(Gif, GifNoImageTest,
                         testing::Values(NoImageCase{"TrailerRightAfterTheScreen", ScreenOnly(true)},
                                         NoImageCase{"EndAfterTheScreen", ScreenOnly(false)},
                                         NoImageCase{"HeaderOnly", GifWriter().Header("GIF87a").bytes},
                                         NoImageCase{
                                             "ExtensionCutShort",
                                             GifWriter().Header().Screen(2, 2).Byte(0x21).Byte(0xFE).Byte(200).bytes}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second image, 8 x 8 with its own 4-colour table, must not be read: one BeginImage, four
// lines, and the bitmap keeps the first image's width and Bits4 format.
TEST(GifDecoder, OnlyTheFirstOfSeveralImagesIsRead)
{
    GifWriter gif;
    gif.Header().Screen(6, 4, TestColors(16));
    ImageSpec first;
    first.width = 6;
    first.height = 4;
    first.indices = PatternIndices(24, 15, 3);
    first.lzw.minCodeSize = 4;
    gif.Image(first);
    ImageSpec second;
    second.width = 8;
    second.height = 8;
    second.indices = Bytes(64, 2);
    second.localTable = TestColors(4, 90);
    second.lzw.minCodeSize = 2;
    gif.Image(second);
    gif.Trailer();

    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Run(gif.bytes), -1);
    EXPECT_EQ(decoder.begins, 1);
    EXPECT_EQ(decoder.lines.size(), 4u);
    const TGifBitmap bitmap = Load(gif.bytes);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits4);
    EXPECT_EQ(Indices(bitmap), AsInts(first.indices));
}

// The 4-entry local table replaces entries 0 to 3 of the 256-entry global table, and the rest stay
// global. The colour count and the bitmap format (Bits4) follow the local table, while its 16
// palette entries come from the merged table.
TEST(GifDecoder, LocalTableReplacesTheFirstEntriesOnly)
{
    const std::vector<Rgb> global = TestColors(256);
    const std::vector<Rgb> local = TestColors(4, 100);
    GifWriter gif;
    gif.Header().Screen(5, 2, global);
    ImageSpec image;
    image.width = 5;
    image.height = 2;
    image.indices = {0, 1, 2, 3, 0, 3, 3, 2, 1, 0};
    image.localTable = local;
    image.lzw.minCodeSize = 2;
    gif.Image(image);

    RecordingDecoder decoder;
    decoder.Run(gif.bytes);
    EXPECT_EQ(decoder.colors, 4);
    for (int i = 0; i < 256; ++i) {
        const Rgb expected = i < 4 ? local[std::size_t(i)] : global[std::size_t(i)];
        // TGifColor keeps blue, green, red in that order, while PaletteEntry below keeps red,
        // green, blue.
        EXPECT_EQ(decoder.table[std::size_t(i)], (albumforge::TGifColor{expected.blue, expected.green, expected.red}))
            << "entry " << i;
    }
    const TGifBitmap bitmap = Load(gif.bytes);
    ASSERT_EQ(bitmap.Format(), PixelFormat::Bits4);
    for (int i = 0; i < 16; ++i) {
        const Rgb expected = i < 4 ? local[std::size_t(i)] : global[std::size_t(i)];
        EXPECT_EQ(bitmap.GetPalette()[std::size_t(i)],
                  (platform::PaletteEntry{expected.red, expected.green, expected.blue}))
            << "entry " << i;
    }
    EXPECT_EQ(Indices(bitmap), AsInts(image.indices));
}

// ---------------------------------------------------------------------------------------------
// LZW

struct LzwCase {
    const char* name;
    LzwOptions lzw;
    bool fillsTable;
    int clears;  // clear codes the stream holds, or -1 when it does not matter
};

class GifLzwTest : public testing::TestWithParam<LzwCase> {};

// A 120 x 100 image with indices up to 255 has to fill the code table in every case. The encoder's
// report is checked before decoding, so a case that no longer produces its stream fails instead of
// passing vacuously.
TEST_P(GifLzwTest, DecodesToTheIndicesEncoded)
{
    const LzwCase& c = GetParam();
    const int width = 120, height = 100;
    const Bytes indices = PatternIndices(std::size_t(width * height), 255, 11);
    GifWriter gif;
    gif.Header().Screen(width, height, TestColors(256));
    ImageSpec image;
    image.width = width;
    image.height = height;
    image.indices = indices;
    image.lzw = c.lzw;
    giftest::LzwResult encoded;
    gif.Image(image, &encoded);
    gif.Trailer();
    // The cases are only worth their name when the stream is what they say.
    ASSERT_EQ(encoded.tableFilled, c.fillsTable);
    if (c.clears >= 0) {
        ASSERT_EQ(encoded.clears, c.clears);
    }

    const TGifBitmap bitmap = Load(gif.bytes);
    EXPECT_EQ(IndexAt(bitmap, 0, 0), indices[0]);
    EXPECT_EQ(Indices(bitmap), AsInts(indices));
}

// In the first case the only clear code is the one at the start, so nothing resets the full table.
INSTANTIATE_TEST_SUITE_P(Gif, GifLzwTest,
                         testing::Values(
                             // Goes on with 12-bit codes and no new entries.
                             LzwCase{"FullTableWithoutClearCode", {8, 1, false, true}, true, 1},
                             LzwCase{"ClearCodeWhenFull", {8, 1, true, true}, true, -1},
                             LzwCase{"TwoClearCodesAtTheStart", {8, 2, true, true}, true, -1},
                             LzwCase{"NoClearCodeAtTheStart", {8, 0, true, true}, true, -1},
                             LzwCase{"NoEndCode", {8, 1, true, false}, true, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CodeSizeCase {
    int minCodeSize;
    int usedIndices;  // 0: the image data is not decoded
};

class GifMinCodeSizeTest : public testing::TestWithParam<CodeSizeCase> {};

// Image returns where the sub-blocks start, so data - 1 is the code-size byte, which is
// overwritten with the case's value after encoding. Sizes 0 to 11 are encoded with that size and
// must decode fully. Sizes 12 and up are written over data encoded at 8 and must give no line,
// leaving every pixel at 255, the last index of the 256-colour table. Decode still returns -1, as
// an image was reached.
TEST_P(GifMinCodeSizeTest, SizesUpTo11DecodeLargerOnesWriteNoLine)
{
    const CodeSizeCase c = GetParam();
    const int width = 9, height = 4;
    const Bytes indices = PatternIndices(std::size_t(width * height), c.usedIndices != 0 ? c.usedIndices : 2, 5);
    GifWriter gif;
    gif.Header().Screen(width, height, TestColors(256));
    ImageSpec image;
    image.width = width;
    image.height = height;
    image.indices = indices;
    image.lzw.minCodeSize = c.usedIndices != 0 ? c.minCodeSize : 8;
    const std::size_t data = gif.Image(image);
    gif.bytes[data - 1] = std::uint8_t(c.minCodeSize);
    gif.Trailer();

    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Run(gif.bytes), -1);
    const TGifBitmap bitmap = Load(gif.bytes);
    ASSERT_EQ(bitmap.Width(), width);
    ASSERT_EQ(bitmap.Height(), height);
    if (c.usedIndices != 0) {
        EXPECT_EQ(decoder.lines.size(), std::size_t(height));
        EXPECT_EQ(Indices(bitmap), AsInts(indices));
    } else {
        EXPECT_TRUE(decoder.lines.empty());
        EXPECT_EQ(Indices(bitmap), std::vector<int>(std::size_t(width * height), 255));
    }
}

INSTANTIATE_TEST_SUITE_P(Gif, GifMinCodeSizeTest,
                         testing::Values(CodeSizeCase{0, 1}, CodeSizeCase{1, 2}, CodeSizeCase{2, 4},
                                         CodeSizeCase{8, 255}, CodeSizeCase{11, 255}, CodeSizeCase{12, 0},
                                         CodeSizeCase{13, 0}, CodeSizeCase{255, 0}));

TEST(GifDecoder, TheFirstCodeAddsNoEntryWithOrWithoutAClearCodeBeforeIt)
{
    // Minimum code size 2: clear 4, end 5, entries from 6. 1 and 2 make entry 6 = "1 2"; 6 gives
    // "1 2" and makes entry 7 = "2 1", after which codes are 4 bits wide; 7 gives "2 1". Had the
    // first code made an entry, 6 would be "0 1" and the width would change a code early.
    const std::vector<std::pair<std::uint32_t, int>> codes = {{1, 3}, {2, 3}, {6, 3}, {7, 4}, {5, 4}};
    for (const bool leadingClear : {false, true}) {
        SCOPED_TRACE(leadingClear ? "clear code first" : "no clear code");
        std::vector<std::pair<std::uint32_t, int>> stream = codes;
        // A clear code (4) in front must change nothing: the code after it still makes no entry.
        if (leadingClear)
            stream.insert(stream.begin(), {4, 3});
        GifWriter gif;
        gif.Header().Screen(3, 2, TestColors(4));
        ImageSpec image;
        image.width = 3;
        image.height = 2;
        image.lzw.minCodeSize = 2;
        image.codeStream = giftest::PackCodes(stream);
        gif.Image(image);
        gif.Trailer();
        // Literals 1 and 2, then 1 2 from code 6 and 2 1 from code 7, give the six indices of the
        // 3 x 2 image.
        EXPECT_EQ(Indices(Load(gif.bytes)), (std::vector<int>{1, 2, 1, 2, 2, 1}));
    }
}

TEST(GifDecoder, AStringLongerThanTheStackStopsTheDecoding)
{
    // Minimum code size 2: clear 4, end 5, entries from 6. Code 7 arrives before entry 6 exists, so
    // entry 7 gets itself as prefix; expanding 7 then never reaches a literal.
    GifWriter gif;
    gif.Header().Screen(3, 3, TestColors(4));
    ImageSpec image;
    image.width = 3;
    image.height = 3;
    image.lzw.minCodeSize = 2;
    image.codeStream = giftest::PackCodes({{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 4}, {1, 4}, {1, 4}, {1, 4}, {5, 4}});
    gif.Image(image);
    gif.Trailer();

    RecordingDecoder decoder;
    decoder.Run(gif.bytes);
    ASSERT_EQ(decoder.lines.size(), 1u);  // 1; 1 1; 1 1 make one line and a part
    EXPECT_EQ(decoder.lines[0].indices, (std::vector<int>{1, 1, 1}));
    // Only the complete first row reaches the bitmap. The rest keeps 3, the last index of the
    // 4-colour table, as the partial line is never written.
    EXPECT_EQ(Indices(Load(gif.bytes)), (std::vector<int>{1, 1, 1, 3, 3, 3, 3, 3, 3}));
}

// ---------------------------------------------------------------------------------------------
// Damaged and odd files

TEST(GifDecoder, CutInTheImageDataKeepsTheCompleteLinesBeforeTheCut)
{
    const int width = 20, height = 10;
    const Bytes indices = PatternIndices(std::size_t(width * height), 7, 9);
    GifWriter gif;
    gif.Header().Screen(width, height, TestColors(8));
    ImageSpec image;
    image.width = width;
    image.height = height;
    image.indices = indices;
    image.lzw.minCodeSize = 3;
    giftest::LzwResult encoded;
    const std::size_t data = gif.Image(image, &encoded);
    ASSERT_LT(encoded.data.size(), 255u);  // one sub-block: data byte i is at data + 1 + i

    // Each cut keeps the bytes before it, from a file ending before the sub-block length byte up
    // to one holding all the data.
    for (std::size_t cut = data; cut <= data + 1 + encoded.data.size(); ++cut) {
        // Only codes whose every bit lies before the cut are decoded.
        const std::size_t bytesLeft = cut > data ? cut - data - 1 : 0;
        std::size_t decoded = 0;
        // Each mark gives the bit where a code ends and how many indices exist by then. The last
        // mark whose bytes all fit gives the decoded count; a code ending at bit 19 needs (19 + 7)
        // / 8 = 3 bytes.
        for (const auto& mark : encoded.marks)
            if ((mark.endBit + 7) / 8 <= bytesLeft)
                decoded = mark.indices;
        // Only whole rows count: 45 decoded indices at width 20 keep 2 rows, and the other pixels
        // hold 7, the last index of the 8-colour table.
        const std::size_t rows = decoded / std::size_t(width);

        const Bytes file(gif.bytes.begin(), gif.bytes.begin() + std::ptrdiff_t(cut));
        const TGifBitmap bitmap = Load(file);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), height);
        std::vector<int> expected(std::size_t(width * height), 7);
        std::copy(indices.begin(), indices.begin() + std::ptrdiff_t(rows * width), expected.begin());
        ASSERT_EQ(Indices(bitmap), expected) << "cut at " << cut << ", " << rows << " rows";
    }
}

TEST(GifDecoder, BytesPastTheEndReadAsZero)
{
    // The local table is cut after its first entry: the rest of it reads as black, not as bytes
    // left in the buffer, and there is no image data to decode.
    GifWriter gif;
    gif.Header().Screen(2, 2, {});
    // An image descriptor at 0, 0 of size 2 x 2. In packed byte 0x81 the high bit asks for a local
    // table, and the low bits 1 give 2^(1+1) = 4 entries, of which only 10, 20, 30 follows.
    gif.Byte(0x2C).Word(0).Word(0).Word(2).Word(2).Byte(0x81).Byte(10).Byte(20).Byte(30);
    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Run(gif.bytes), -1);
    EXPECT_EQ(decoder.colors, 4);
    // TGifColor holds blue, green, red, so the file's 10, 20, 30 reads back reversed.
    EXPECT_EQ(decoder.table[0], (albumforge::TGifColor{30, 20, 10}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(decoder.table[std::size_t(i)], albumforge::TGifColor{}) << "entry " << i;
    EXPECT_TRUE(decoder.lines.empty());
}

struct EmptyImageCase {
    int width, height;
    int bitmapWidth, bitmapHeight;
};

class GifEmptyImageTest : public testing::TestWithParam<EmptyImageCase> {};

// The stream (clear code, three 1s, end code) would make pixels, yet a zero side must write no
// line. The bitmap takes the 4 x 3 screen unless the image is taller, and every pixel holds 3.
TEST_P(GifEmptyImageTest, NoLineIsWrittenAndTheBitmapTakesTheScreen)
{
    const EmptyImageCase c = GetParam();
    GifWriter gif;
    gif.Header().Screen(4, 3, TestColors(4));
    ImageSpec image;
    image.width = c.width;
    image.height = c.height;
    image.lzw.minCodeSize = 2;
    image.codeStream = giftest::PackCodes({{4, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 3}});
    gif.Image(image);
    gif.Trailer();

    RecordingDecoder decoder;
    EXPECT_EQ(decoder.Run(gif.bytes), -1);
    EXPECT_TRUE(decoder.lines.empty());
    const TGifBitmap bitmap = Load(gif.bytes);
    ASSERT_EQ(bitmap.Width(), c.bitmapWidth);
    ASSERT_EQ(bitmap.Height(), c.bitmapHeight);
    EXPECT_EQ(Indices(bitmap), std::vector<int>(std::size_t(c.bitmapWidth * c.bitmapHeight), 3));
}

INSTANTIATE_TEST_SUITE_P(Gif, GifEmptyImageTest,
                         testing::Values(EmptyImageCase{0, 3, 4, 3}, EmptyImageCase{4, 0, 4, 3},
                                         EmptyImageCase{0, 0, 4, 3},
                                         // Taller than the screen: the screen takes both sides.
                                         EmptyImageCase{0, 5, 0, 5}));

// The ImageSpec keeps its defaults apart from the code size, and there is no trailer; the format
// still follows the 4-entry table.
TEST(GifDecoder, EmptyScreenAndImageGiveAnEmptyBitmap)
{
    GifWriter gif;
    gif.Header().Screen(0, 0, TestColors(4));
    ImageSpec image;
    image.lzw.minCodeSize = 2;
    gif.Image(image);
    const TGifBitmap bitmap = Load(gif.bytes);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits4);
}

// A stream that hands out a few bytes at a time: a short read is no end of the input.
class TrickleStream final : public albumforge::TGifStream {
public:
    // Only a reference to data is kept, so the bytes must outlive the stream.
    TrickleStream(const Bytes& data, std::size_t chunk)
        : data_(data),
          chunk_(chunk)
    {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override
    {
        // A call gives at most chunk bytes, and 0 only once all data is read; position_ never
        // passes data_.size(), so the subtraction cannot wrap.
        const std::size_t n = std::min({count, chunk_, data_.size() - position_});
        std::copy_n(data_.begin() + std::ptrdiff_t(position_), n, buffer);
        position_ += n;
        return n;
    }

private:
    const Bytes& data_;
    std::size_t chunk_;
    std::size_t position_ = 0;
};

TEST(GifDecoder, ShortReadsDoNotEndTheInput)
{
    const Bytes indices = PatternIndices(96 * 96, 255, 2);
    const Bytes file = SimpleGif(96, 96, indices, TestColors(256));
    // The file must exceed three buffer sizes so the buffer is refilled many times. Chunks of 1, 7
    // and 2047 end reads at many different points within blocks and codes.
    ASSERT_GT(file.size(), std::size_t(3 * TGifDecoder::BufferSize));
    for (std::size_t chunk : {std::size_t(1), std::size_t(7), std::size_t(2047)}) {
        TGifBitmap bitmap;
        albumforge::TBmpGifDecoder decoder;
        TrickleStream stream(file, chunk);
        EXPECT_EQ(decoder.DecodeTo(stream, &bitmap), -1);
        EXPECT_EQ(Indices(bitmap), AsInts(indices)) << "chunks of " << chunk;
    }
}

TEST(GifDecoder, WithoutABitmapNothingIsWritten)
{
    const Bytes file = SimpleGif(4, 4, PatternIndices(16, 3), TestColors(4), {2});
    albumforge::TGifByteStream stream(file.data(), file.size());
    albumforge::TBmpGifDecoder decoder;
    // Even with no bitmap to write into, the file is read through and -1 is returned.
    EXPECT_EQ(decoder.DecodeTo(stream, nullptr), -1);
}

}  // namespace
