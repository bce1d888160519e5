// TGifBitmap: loading from bytes and from files, data that is no GIF (also through the build run's
// loader), sizes at the limits, the "gif" entry of the picture registry, and the fuzz seeds made by
// the test's own writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "albumforge/codecs/GIFImg.h"
#include "albumforge/codecs/PictureLoading.h"
#include "platform/Exception.h"
#include "platform/PictureFormats.h"
#include "support/GifWriter.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::TGifBitmap;
using giftest::Bytes;
using giftest::GifWriter;
using giftest::ImageSpec;
using giftest::PatternIndices;
using giftest::SimpleGif;
using giftest::TestColors;
using platform::PixelFormat;
namespace fs = std::filesystem;

// Writes bytes as the file name in folder and gives its path.
std::string WriteGif(const testsupport::ScratchFolder& folder, const std::string& name, const Bytes& bytes)
{
    // The file goes under the scratch folder, so tests that reuse a name such as "photo.gif" with
    // other bytes still each write their own copy into it.
    const std::string path = folder / name;
    // Building the string from the iterator range keeps every zero byte, and GIF data is full of
    // them, in the screen size and the code stream.
    testsupport::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

// 8 x 2 in four colours.
Bytes SmallGif() { return SimpleGif(8, 2, {0, 1, 2, 0, 1, 2, 0, 1, 2, 2, 1, 1, 0, 0, 2, 1}, TestColors(4), {2}); }

// A known 3 by 2 picture with one red pixel, so a test can tell whether a failed load touched the
// bitmap at all.
TGifBitmap Preloaded()
{
    TGifBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixel(1, 1, platform::RgbColor(200, 0, 0));
    return bitmap;
}

// Checks the size, the 24-bit format and the red pixel, so a load that switched the bitmap to a
// palette format or resized it is caught even if the pixel survives.
void ExpectPreloaded(const platform::Bitmap& bitmap)
{
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits24);
    EXPECT_EQ(bitmap.Pixel(1, 1), platform::RgbColor(200, 0, 0));
}

// ---------------------------------------------------------------------------------------------

struct NotGifCase {
    // Used as the test's name by the naming lambda of the instantiation below.
    const char* name;
    Bytes bytes;
};

class GifNotAGifTest : public testing::TestWithParam<NotGifCase> {};

// Bad data must neither throw nor change a bitmap: a preloaded one keeps its picture and a fresh
// one stays 0 by 0.
TEST_P(GifNotAGifTest, LeavesTheBitmapAsItWas)
{
    const Bytes& bytes = GetParam().bytes;
    TGifBitmap bitmap = Preloaded();
    EXPECT_NO_THROW(bitmap.LoadFromStream(bytes.data(), bytes.size()));
    ExpectPreloaded(bitmap);

    TGifBitmap fresh;
    EXPECT_NO_THROW(fresh.LoadFromStream(bytes.data(), bytes.size()));
    EXPECT_EQ(fresh.Width(), 0);
    EXPECT_EQ(fresh.Height(), 0);
}

// A PNG header, a JPEG header, no bytes at all, two bytes short of the six-byte signature, and a
// valid screen behind "gif89a", which this expects to be refused, as the signature is matched with
// case.
INSTANTIATE_TEST_SUITE_P(
    Gif, GifNotAGifTest,
    testing::Values(NotGifCase{"Png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I',
                                       'H',  'D', 'R', 0,   0,    0,    1,    0,    0, 0, 1, 8,  0}},
                    NotGifCase{"Jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}}, NotGifCase{"Empty", {}},
                    NotGifCase{"TwoBytes", {'G', 'I'}},
                    NotGifCase{"LowerCaseSignature", GifWriter().Header("gif89a").Screen(1, 1).bytes}),
    [](const auto& info) { return std::string(info.param.name); });

// SmallGif's indices are 0,1,2,0,1,2,0,1 on row 0 and 2,2,1,1,0,0,2,1 on row 1, so pixel (1, 0)
// and (7, 1) take colour 1 and (6, 1) colour 2; four colours give a 4-bit format.
TEST(GifImage, LoadFromFileReadsTheFile)
{
    const testsupport::ScratchFolder folder("gif-test");
    TGifBitmap bitmap;
    bitmap.LoadFromFile(WriteGif(folder, "small.gif", SmallGif()));
    ASSERT_EQ(bitmap.Width(), 8);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Format(), PixelFormat::Bits4);
    const auto colors = TestColors(4);
    EXPECT_EQ(bitmap.Pixel(1, 0), platform::RgbColor(colors[1].red, colors[1].green, colors[1].blue));
    EXPECT_EQ(bitmap.Pixel(7, 1), platform::RgbColor(colors[1].red, colors[1].green, colors[1].blue));
    EXPECT_EQ(bitmap.Pixel(6, 1), platform::RgbColor(colors[2].red, colors[2].green, colors[2].blue));
}

// A missing path and a folder that carries a .gif name must both throw EFileError, and the
// preloaded bitmap must keep its picture in each case.
TEST(GifImage, AFileThatIsNoRegularFileIsAFileError)
{
    const testsupport::ScratchFolder folder("gif-test");
    fs::create_directory(folder / "folder.gif");
    for (const fs::path& path : {fs::path(folder / "missing.gif"), fs::path(folder / "folder.gif")}) {
        TGifBitmap bitmap = Preloaded();
        EXPECT_THROW(bitmap.LoadFromFile(path.string()), platform::EFileError) << path;
        ExpectPreloaded(bitmap);
    }
}

// The upper-case "CAT.GIF" path checks that the registry finds the format regardless of the
// extension's case.
TEST(GifImage, RegisteredAsGifAndLoadsThroughTheRegistry)
{
    albumforge::InitGifFormat();
    const platform::PictureFormat* format = platform::FindPictureFormat("Pictures/CAT.GIF");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->Extension, "gif");
    EXPECT_EQ(format->Description, "GIF Image File");

    const testsupport::ScratchFolder folder("gif-test");
    // Starting at 5 by 5 shows the registry load replaces the target's size rather than drawing
    // into it.
    platform::Bitmap target(5, 5);
    format->Load(target, WriteGif(folder, "cat.gif", SmallGif()));
    TGifBitmap direct;
    const Bytes bytes = SmallGif();
    direct.LoadFromStream(bytes.data(), bytes.size());
    EXPECT_EQ(target.Width(), 8);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.Format(), PixelFormat::Bits4);
    EXPECT_EQ(target.GetPalette(), direct.GetPalette());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.Pixel(x, y), direct.Pixel(x, y)) << x << ", " << y;
}

// Unlike a direct TGifBitmap load, which leaves a preloaded picture alone, the registry load of
// non-GIF data leaves its target 0 by 0.
TEST(GifImage, APngNamedGifGivesAnEmptyPictureThroughTheRegistry)
{
    albumforge::InitGifFormat();
    const testsupport::ScratchFolder folder("gif-test");
    const std::string path =
        WriteGif(folder, "photo.gif", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    platform::Bitmap target(3, 2);
    target.SetPixel(1, 1, platform::RgbColor(200, 0, 0));
    EXPECT_NO_THROW(platform::FindPictureFormat(path)->Load(target, path));
    EXPECT_EQ(target.Width(), 0);
    EXPECT_EQ(target.Height(), 0);
}

// The build run's loader: a .gif that is no GIF is an empty page, not an error; a GIF whose screen
// cannot be held still is one.
TEST(GifImage, LoadPictureFileGivesAnEmptyPageForAGifNamedFileThatIsNoGif)
{
    const testsupport::ScratchFolder folder("gif-test");
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"photo.gif", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1}},
        {"photo.GIF", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
        {"empty.gif", {}},
        {"short.gif", {'G', 'I'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Bitmap page;
        EXPECT_NO_THROW(albumforge::LoadPictureFile(page, WriteGif(folder, c.name, c.bytes)));
        EXPECT_EQ(page.Width(), 0);
        EXPECT_EQ(page.Height(), 0);
    }

    platform::Bitmap page;
    albumforge::LoadPictureFile(page, WriteGif(folder, "small.gif", SmallGif()));
    EXPECT_EQ(page.Width(), 8);
    EXPECT_EQ(page.Height(), 2);

    // 65535 times 65535 at one byte a pixel is 4,294,836,225 bytes; the check runs only where that
    // exceeds MaxImageBytes, since only there must the loader refuse it with EInvalidGraphic.
    if (65535ull * 65535ull > platform::MaxImageBytes) {
        GifWriter gif;
        gif.Header().Screen(65535, 65535, TestColors(256));
        ImageSpec image;
        image.width = 1;
        image.height = 1;
        image.indices = {0};
        gif.Image(image);
        platform::Bitmap huge;
        EXPECT_THROW(albumforge::LoadPictureFile(huge, WriteGif(folder, "huge.gif", gif.bytes)),
                     platform::EInvalidGraphic);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(GifImage, A65535PixelWideLineLoads)
{
    // The test needs bitmaps 65535 pixels wide, so builds with a smaller side limit skip it.
    if (platform::MaxBitmapSide < 65535)
        GTEST_SKIP() << "bitmaps are limited to " << platform::MaxBitmapSide << " pixels a side";
    const int width = 65535;
    const Bytes indices = PatternIndices(std::size_t(width), 15, 4);
    // Sixteen colours make a 4-bit bitmap, two pixels to a byte, which the loop below unpacks.
    const Bytes file = SimpleGif(width, 1, indices, TestColors(16), {4});
    TGifBitmap bitmap;
    bitmap.LoadFromStream(file.data(), file.size());
    ASSERT_EQ(bitmap.Width(), width);
    ASSERT_EQ(bitmap.Height(), 1);
    const std::uint8_t* row = bitmap.ScanLine(0);
    // Even x sits in the high nibble and odd x in the low one: x = 5 reads row[2] & 0x0F, x = 4
    // reads row[2] >> 4.
    for (int x = 0; x < width; ++x)
        ASSERT_EQ((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4, indices[std::size_t(x)]) << x;
}

TEST(GifImage, AScreenTooLargeToHoldIsAClearErrorAndChangesNothing)
{
    // 65535 x 65535 at 8 bits a pixel: four gigabytes.
    if (65535ull * 65535ull <= platform::MaxImageBytes)
        GTEST_SKIP() << "bitmaps may hold " << platform::MaxImageBytes << " bytes";
    GifWriter gif;
    gif.Header().Screen(65535, 65535, TestColors(256));
    ImageSpec image;
    image.width = 1;
    image.height = 1;
    image.indices = {0};
    gif.Image(image);
    // The throw must come before the bitmap is changed, so the preloaded picture is checked after
    // it.
    TGifBitmap bitmap = Preloaded();
    EXPECT_THROW(bitmap.LoadFromStream(gif.bytes.data(), gif.bytes.size()), platform::EInvalidGraphic);
    ExpectPreloaded(bitmap);
}

// ---------------------------------------------------------------------------------------------
// Fuzz seeds: a few small files of the kinds above. With GIF_FUZZ_SEEDS set to a folder, the test
// also writes them there (tests/fuzz/seeds/GifDecoder holds them).

struct Seed {
    std::string name;
    Bytes bytes;
    // The size the bitmap must have after loading the seed.
    int width, height;
};

std::vector<Seed> Seeds()
{
    std::vector<Seed> seeds;
    seeds.push_back({"plain.gif", SmallGif(), 8, 2});
    {
        Bytes rows;
        // Each of the 9 rows holds its own number as index, 0 to 8, within the 16 colours.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 4; ++x)
                rows.push_back(std::uint8_t(y));
        seeds.push_back({"interlaced.gif", SimpleGif(4, 9, rows, TestColors(16), {4}, true), 4, 9});
    }
    {
        // A screen of 12 by 6 with three extensions before an image at (4, 2) of 10 by 5, which
        // reaches past the screen's right and bottom edges, yet the expected size stays the
        // screen's.
        GifWriter gif;
        gif.Header().Screen(12, 6, TestColors(256));
        gif.Extension(0xF9, {{0x05, 0x0A, 0x00, 0x03}});
        // The ';' bytes are the trailer's value, here inside a comment sub-block where they must
        // be read as data.
        gif.Extension(0xFE, {Bytes(40, 'c'), Bytes(3, ';')});
        gif.Extension(0xFF, {Bytes{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, Bytes{1, 0, 0}});
        ImageSpec image;
        image.left = 4;
        image.top = 2;
        image.width = 10;
        image.height = 5;
        image.indices = PatternIndices(50, 200, 8);
        image.localTable = TestColors(8, 60);
        // A minimum code size of 8 for an 8-colour local table, larger than the table needs.
        image.lzw.minCodeSize = 8;
        image.subBlockSize = 7;
        gif.Image(image);
        // With no local table, the second image uses the global one.
        ImageSpec second;
        second.width = 2;
        second.height = 2;
        second.indices = {1, 2, 3, 4};
        gif.Image(second);
        gif.Trailer();
        seeds.push_back({"extensions-local-table-two-images.gif", gif.bytes, 12, 6});
    }
    {
        giftest::LzwOptions lzw;
        // The table fills to 4096 entries and the writer keeps sending 12-bit codes with no clear
        // code.
        lzw.clearWhenFull = false;
        seeds.push_back(
            {"full-table.gif", SimpleGif(80, 80, PatternIndices(6400, 255, 12), TestColors(256), lzw), 80, 80});
    }
    {
        Bytes cut = SimpleGif(20, 10, PatternIndices(200, 7, 9), TestColors(8), {3});
        // Dropping the last 30 bytes cuts the code stream and the trailer; the expected size is
        // still the full screen of 20 by 10.
        cut.erase(cut.end() - 30, cut.end());
        seeds.push_back({"cut.gif", cut, 20, 10});
    }
    {
        GifWriter gif;
        gif.Header().Screen(3, 3, TestColors(4));
        ImageSpec image;
        image.width = 3;
        image.height = 3;
        image.lzw.minCodeSize = 2;
        // Codes are given with their bit widths; with minimum size 2, 4 is clear and 5 is end, and
        // 7 comes when the next free entry is 6, so it names an entry not made yet.
        image.codeStream = giftest::PackCodes({{4, 3}, {1, 3}, {7, 3}, {6, 3}, {7, 4}, {5, 4}});
        gif.Image(image);
        seeds.push_back({"stack-loop.gif", gif.bytes, 3, 3});
    }
    {
        giftest::LzwOptions lzw;
        // A minimum code size of 0, smaller than the 4-colour table needs.
        lzw.minCodeSize = 0;
        seeds.push_back({"code-size-0.gif", SimpleGif(9, 4, Bytes(36, 0), TestColors(4), lzw), 9, 4});
    }
    // With no image block the bitmap stays 0 by 0 though the screen is 5 by 5.
    seeds.push_back(
        {"trailer-only.gif", GifWriter().Header("GIF87a").Screen(5, 5, TestColors(2)).Trailer().bytes, 0, 0});
    return seeds;
}

TEST(GifImage, FuzzSeedsLoadAsBuilt)
{
    const char* folder = std::getenv("GIF_FUZZ_SEEDS");
    for (const Seed& seed : Seeds()) {
        TGifBitmap bitmap;
        bitmap.LoadFromStream(seed.bytes.data(), seed.bytes.size());
        EXPECT_EQ(bitmap.Width(), seed.width) << seed.name;
        EXPECT_EQ(bitmap.Height(), seed.height) << seed.name;
        // Seeds are written only when the variable names a folder; unset or empty, the test only
        // loads them.
        if (folder != nullptr && *folder != 0)
            testsupport::WriteWholeFile((fs::path(folder) / seed.name).string(),
                                        std::string(seed.bytes.begin(), seed.bytes.end()));
    }
}

}  // namespace
