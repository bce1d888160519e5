// The collection layout as the reader device expects it, byte for byte: image blocks, name fields,
// the directory, and whole files written by the three steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "albumforge/collection/CollectionFile.h"
#include "albumforge/imaging/Dither.h"
#include "support/ReferencePackImage.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::CollectionReader;
using albumforge::CollectionWriter;
using albumforge::MakeNameField;
using albumforge::PackImage;
using platform::Bitmap;
using platform::PixelFormat;

// Each int is narrowed to one char, so values up to 0xFF can be written exactly as they appear in
// the block and name tables below.
std::string Bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

// A 24-bit picture whose pixels are the greys 85 * level.
Bitmap GreyPicture(int width, int height, const std::vector<int>& levels)
{
    // levels is read row by row at index y * width + x, so it must hold width * height entries; a
    // level of 0..3 gives the grey 0, 85, 170 or 255.
    Bitmap bitmap(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto grey = std::uint8_t(85 * levels[std::size_t(y * width + x)]);
            bitmap.SetPixel(x, y, platform::RgbColor(grey, grey, grey));
        }
    return bitmap;
}

struct PackCase {
    const char* name;
    int width, height;
    std::vector<int> levels;
    // The 16-bit and 32-bit header fields are little-endian, as FourWhite shows: Width 4 is the
    // bytes 4, 0 and DataSize 1 is 1, 0, 0, 0. That makes a 16-byte header before the rows.
    std::string block;  // header (Reserved1, Width, BitsPerPixel, RowBytes, Height, Reserved2, DataSize), rows
};
// gtest calls this to show a failing case by its name instead of dumping its bytes.
void PrintTo(const PackCase& c, std::ostream* out) { *out << c.name; }

class PackImageCase : public testing::TestWithParam<PackCase> {};

TEST_P(PackImageCase, GivesTheBlockByteForByte)
{
    const PackCase& c = GetParam();
    Bitmap bitmap = GreyPicture(c.width, c.height, c.levels);
    // PackImage takes the bitmap as non-const and converts it, so each case packs a freshly made
    // picture.
    EXPECT_EQ(PackImage(bitmap), c.block);
}

// Each row takes ceil(width / 4) bytes, four 2-bit levels a byte from the left, and DataSize is
// RowBytes * Height. FiveWide needs 2 bytes for its one row, OneWide 1 byte for each of its 2
// rows, and Empty has no rows yet still declares 2 bits per pixel.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PackImageCase,
    testing::Values(
        PackCase{"FourWhite", 4, 1, {3, 3, 3, 3}, Bytes({0, 0, 4, 0, 2, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF})},
        // The one pixel in bits 7-6, the rest of the byte 0.
        PackCase{"OneWide", 1, 2, {3, 1}, Bytes({0, 0, 1, 0, 2, 0, 1, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0xC0, 0x40})},
        // Pixel 4 in bits 7-6 of the second byte; 0x1B is 0, 1, 2, 3 from the left.
        PackCase{
            "FiveWide", 5, 1, {0, 1, 2, 3, 2}, Bytes({0, 0, 5, 0, 2, 0, 2, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x1B, 0x80})},
        PackCase{"Empty", 0, 0, {}, Bytes({0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackImage, LeavesTheBitmapEightBitsWithTheFourGreysAndItsLevels)
{
    Bitmap bitmap = GreyPicture(3, 1, {2, 0, 3});
    // The returned block is discarded; what is checked is the bitmap PackImage leaves behind.
    PackImage(bitmap);
    ASSERT_EQ(bitmap.Format(), PixelFormat::Bits8);
    ASSERT_GE(bitmap.GetPalette().size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bitmap.GetPalette()[std::size_t(i)].red, 85 * i);
    // The indices equal the levels 2, 0, 3 that the greys were made from.
    EXPECT_EQ(bitmap.ScanLine(0)[0], 2);
    EXPECT_EQ(bitmap.ScanLine(0)[1], 0);
    EXPECT_EQ(bitmap.ScanLine(0)[2], 3);
}

TEST(PackImage, KeepsTheLevelsOfARankedPalette)
{
    // As DitherBitmap leaves a picture: indices 0..3 under greys that are not the exact four.
    Bitmap bitmap(4, 1, PixelFormat::Bits8);
    platform::Palette ranked(256);
    const std::uint8_t greys[] = {12, 80, 160, 250};
    for (int i = 0; i < 4; ++i)
        ranked[std::size_t(i)] = {greys[i], greys[i], greys[i]};
    bitmap.SetPalette(ranked);
    for (int x = 0; x < 4; ++x)
        bitmap.ScanLine(0)[x] = std::uint8_t(3 - x);
    // Only the row byte after the 16-byte header is compared.
    EXPECT_EQ(PackImage(bitmap).substr(16), Bytes({0xE4}));
}

// The fast packing must give what the plain form gives: every pixel to its nearest grey, then four
// pixels a byte. Half the rounds hold only indices 0..3, as a dithered picture does, some with
// a stray higher index among them.
TEST(PackImage, AgreesWithThePlainStepsOnRandomPalettesAndWidths)
{
    // A fixed seed makes each of the 120 rounds the same from run to run, so a failing round
    // number can be replayed.
    std::mt19937 random(7);
    for (int round = 0; round < 120; ++round) {
        // Widths 1..70 cover every remainder modulo 4, so a partly filled last byte in a row is
        // exercised.
        const int width = 1 + int(random() % 70);
        // Even rounds hold only indices 0..3; odd rounds may hold any index 0..255.
        const unsigned indexMask = round % 2 == 0 ? 3 : 255;
        const int height = 1 + int(random() % 4);
        Bitmap bitmap(width, height, PixelFormat::Bits8);
        platform::Palette palette(256);
        for (auto& entry : palette)
            entry = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
        bitmap.SetPalette(palette);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.ScanLine(y)[x] = std::uint8_t(random() & indexMask);
        // Rounds 0, 4, 8 and so on are all even, so this puts one index of 4..255 among indices
        // that are otherwise only 0..3.
        if (round % 4 == 0)
            bitmap.ScanLine(height - 1)[random() % unsigned(width)] = std::uint8_t(4 + random() % 252);

        // The copy is taken before packing because both packings change the bitmap they are given.
        // The pixels and palette each one leaves are compared as well as the block.
        Bitmap plain = bitmap;
        const std::string expected = reference::PackImage(plain);

        const std::string block = PackImage(bitmap);
        ASSERT_EQ(block, expected) << "round " << round;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(bitmap.ScanLine(y)[x], plain.ScanLine(y)[x]);
        ASSERT_EQ(bitmap.GetPalette(), plain.GetPalette());
    }
}

struct NameCase {
    const char* name;
    std::string utf8;
    std::string field;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class NameFieldCase : public testing::TestWithParam<NameCase> {};

TEST_P(NameFieldCase, IsFortyFourBytesOfCodePage1251)
{
    const std::string field = MakeNameField(GetParam().utf8);
    EXPECT_EQ(field.size(), 44u);
    EXPECT_EQ(field, GetParam().field);
}

// s must be no longer than 44 bytes; the rest of the field is filled with zero bytes.
std::string Padded(const std::string& s) { return s + std::string(44 - s.size(), '\0'); }

const std::string Les = "\xD0\x9B\xD0\xB5\xD1\x81";  // "Лес" in UTF-8
// The same three letters in code page 1251, one byte each, as the Cyrillic case expects.
const std::string Les1251 = "\xCB\xE5\xF1";

// A field holds at most 43 characters and a closing zero. FortyThree fits whole, while FortyFour
// and Longer keep 42 characters, then 0x85, then the zero.
INSTANTIATE_TEST_SUITE_P(
    Names, NameFieldCase,
    testing::Values(NameCase{"Empty", "", std::string(44, '\0')}, NameCase{"Short", "forest", Padded("forest")},
                    NameCase{"FortyThree", std::string(43, 'a'), std::string(43, 'a') + '\0'},
                    NameCase{"FortyFour", std::string(44, 'b'), std::string(42, 'b') + "\x85" + '\0'},
                    NameCase{"Longer", std::string(100, 'c'), std::string(42, 'c') + "\x85" + '\0'},
                    NameCase{"Cyrillic", Les, Padded(Les1251)},
                    // Characters are counted, not UTF-8 bytes: 15 x 3 = 45 characters in 90 bytes.
                    NameCase{"CyrillicFortyFive",
                             [] {
                                 // Fifteen copies of the three-letter word make 45 characters.
                                 std::string s;
                                 for (int i = 0; i < 15; ++i)
                                     s += Les;
                                 return s;
                             }(),
                             [] {
                                 // Fourteen copies make 42 characters, which are followed by 0x85
                                 // and the zero.
                                 std::string s;
                                 for (int i = 0; i < 14; ++i)
                                     s += Les1251;
                                 return s;
                             }() +
                                 "\x85" + '\0'},
                    // 日 is not in code page 1251.
                    NameCase{"OutsideTheCodePage", "a\xE6\x97\xA5z", Padded("a?z")}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

class CollectionFileWriting : public testing::Test {
protected:
    testsupport::ScratchFolder folder{"collection"};
    // The writer works under the ".bi~" name. FinishCollection(true) leaves the collection under
    // the same name with ".bi8" and returns that path.
    std::string temp = folder / "album.bi~";
    std::string final = folder / "album.bi8";
};

TEST_F(CollectionFileWriting, TwoPicturesHaveTheirBlocksAt144AndAfterTheFirst)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 2);
    Bitmap first = GreyPicture(5, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 0});
    Bitmap second = GreyPicture(4, 1, {3, 3, 3, 3});
    writer.AppendImage(first, "first");
    writer.AppendImage(second, Les);
    EXPECT_EQ(writer.FinishCollection(true), final);
    EXPECT_FALSE(std::filesystem::exists(temp));

    const std::string file = testsupport::ReadWholeFile(final);
    // A 16-byte header: format byte 1, then the count 2 as a little-endian 16-bit value, then
    // zeros.
    const std::string header = Bytes({1, 2, 0}) + std::string(13, '\0');
    // The rows 0, 1, 2, 3, 3 and 3, 2, 1, 0, 0 pack to 0x1B 0xC0 and 0xE4 0x00. With its 16-byte
    // header this block is 20 bytes long.
    const std::string firstBlock = Bytes({0, 0, 5, 0, 2, 0, 2, 0, 2, 0, 0, 0, 4, 0, 0, 0, 0x1B, 0xC0, 0xE4, 0x00});
    const std::string secondBlock = Bytes({0, 0, 4, 0, 2, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF});
    // A directory entry is 64 bytes: a 4-byte little-endian offset, the 44-byte name field and 16
    // zero bytes. The first block starts after the header and two entries, at 16 + 2 * 64 = 144.
    const std::string entry0 = Bytes({144, 0, 0, 0}) + Padded("first") + std::string(16, '\0');
    // The second block follows the 20-byte first one, so it starts at 164.
    const std::string entry1 = Bytes({144 + 20, 0, 0, 0}) + Padded(Les1251) + std::string(16, '\0');
    EXPECT_EQ(file, header + entry0 + entry1 + firstBlock + secondBlock);
}

TEST_F(CollectionFileWriting, NoPictureIsTheHeaderAlone)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 0);
    writer.FinishCollection(true);
    // With a count of 0 the directory is empty, and the file ends after its 16 header bytes.
    EXPECT_EQ(testsupport::ReadWholeFile(final), Bytes({1, 0, 0}) + std::string(13, '\0'));
}

TEST_F(CollectionFileWriting, EntriesNotFilledStayZero)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 3);
    Bitmap picture = GreyPicture(4, 1, {3, 3, 3, 3});
    writer.AppendImage(picture, "only");
    writer.FinishCollection(true);
    const std::string file = testsupport::ReadWholeFile(final);
    // Three entries are announced, so room for three is laid out, but only one 17-byte block
    // follows them.
    ASSERT_EQ(file.size(), 16u + 3 * 64 + 17);
    // The second and third entries, 128 bytes starting at offset 80, were never filled and stay
    // all zero.
    EXPECT_EQ(file.substr(16 + 64, 128), std::string(128, '\0'));
}

TEST_F(CollectionFileWriting, ReplacesAnOlderCollectionOfTheName)
{
    testsupport::WriteWholeFile(final, std::string(5000, 'x'));
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 0);
    writer.FinishCollection(true);
    // A size of 16 shows the 5000-byte file was replaced, not overwritten in place with its old
    // tail left behind.
    EXPECT_EQ(testsupport::ReadWholeFile(final).size(), 16u);
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(CollectionFileWriting, AnOlderTemporaryFileIsReplaced)
{
    testsupport::WriteWholeFile(temp, std::string(300, 'x'));
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 0);
    writer.FinishCollection(true);
    // None of the 300 old bytes survive into the finished collection.
    EXPECT_EQ(testsupport::ReadWholeFile(final).size(), 16u);
}

TEST_F(CollectionFileWriting, ANameWithADotKeepsItBeforeTheExtension)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(folder / "a.b.bi~", 1, 0);
    // Only the last extension is swapped, so the dot inside "a.b" stays.
    EXPECT_EQ(writer.FinishCollection(true), folder / "a.b.bi8");
}

// The format byte of the collection opened last goes on into the next one written.
TEST_F(CollectionFileWriting, FormatByteSevenIsCarriedOn)
{
    CollectionWriter older;
    older.WriteCollectionHeader(folder / "old.bi~", 7, 0);
    older.FinishCollection(true);
    // The format byte is read back from the finished file, not taken from the writer.
    const std::uint8_t formatByte = CollectionReader(folder / "old.bi8").FormatByte();
    ASSERT_EQ(formatByte, 7);

    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, formatByte, 0);
    writer.FinishCollection(true);
    EXPECT_EQ(testsupport::ReadWholeFile(final)[0], '\x07');
}

// A written collection read back page for page: names, sizes and every level.
TEST_F(CollectionFileWriting, ReadsBackPageForPage)
{
    struct Page {
        std::string name, readName;
        int width, height;
        std::vector<int> levels;
    };
    std::mt19937 random(3);
    // Sizes with a zero width or a zero height give pages without pixels, and a width of 600 gives
    // rows of 150 bytes.
    const int sizes[][2] = {{1, 1}, {5, 3}, {0, 0}, {4, 2}, {7, 0}, {13, 9}, {600, 2}};
    std::vector<Page> pages;
    for (const auto& size : sizes) {
        Page page;
        page.width = size[0];
        page.height = size[1];
        for (int i = 0; i < page.width * page.height; ++i)
            page.levels.push_back(int(random() % 4));
        // pages.size() is still the index of the page being built, because the page is pushed only
        // afterwards.
        page.name = page.readName = "page " + std::to_string(pages.size());
        pages.push_back(page);
    }
    pages[1].name = pages[1].readName = Les + " " + Les;
    // Fifty letters come back cut to 42, followed by the ellipsis.
    pages[2].name = std::string(50, 'n');
    pages[2].readName = std::string(42, 'n') + "\xE2\x80\xA6";  // the ellipsis, back in UTF-8
    pages[3].name = "  spaced  ";
    // The name is read back without the spaces around it.
    pages[3].readName = "spaced";

    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, std::uint16_t(pages.size()));
    for (const Page& page : pages) {
        Bitmap picture = GreyPicture(page.width, page.height, page.levels);
        writer.AppendImage(picture, page.name);
    }
    writer.FinishCollection(true);

    const CollectionReader reader(final);
    // AnnouncedCount is the count the header declares, and EntryCount is how many entries the
    // reader found; here both are seven.
    ASSERT_EQ(reader.AnnouncedCount(), int(pages.size()));
    ASSERT_EQ(reader.EntryCount(), int(pages.size()));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_EQ(reader.Name(int(i)), pages[i].readName);
        const albumforge::CollectionPage page = reader.ReadPage(int(i));
        EXPECT_FALSE(page.Damaged);
        EXPECT_EQ(page.Width, pages[i].width);
        EXPECT_EQ(page.Height, pages[i].height);
        // The levels are copied into ints so they can be compared with the page's level list.
        EXPECT_EQ(std::vector<int>(page.Levels.begin(), page.Levels.end()), pages[i].levels);
    }
}

// Pages copied as stored make a collection identical to the one they came from.
TEST_F(CollectionFileWriting, BlocksCopiedAsStoredGiveTheSameFile)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(folder / "source.bi~", 1, 2);
    Bitmap a = GreyPicture(5, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 0});
    // A 0 x 0 page and a Cyrillic name check that empty blocks, and names taken through code page
    // 1251 and back, survive the copy.
    Bitmap b = GreyPicture(0, 0, {});
    writer.AppendImage(a, "a");
    writer.AppendImage(b, Les);
    writer.FinishCollection(true);

    const CollectionReader source(folder / "source.bi8");
    CollectionWriter copy;
    // The copy declares the same format byte and count as the source, so its header and directory
    // come out byte for byte equal.
    copy.WriteCollectionHeader(temp, source.FormatByte(), std::uint16_t(source.EntryCount()));
    for (int i = 0; i < source.EntryCount(); ++i)
        copy.AppendBlock(source.RawBlock(i), source.Name(i));
    copy.FinishCollection(true);
    EXPECT_EQ(testsupport::ReadWholeFile(final), testsupport::ReadWholeFile(folder / "source.bi8"));
}

}  // namespace
