// Reading collections that were not written by us: every field is checked against the file, and a
// page that does not add up is reported damaged instead of guessed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "albumforge/collection/CollectionFile.h"
#include "platform/Exception.h"
#include "support/CollectionBytes.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::CollectionReader;
using testsupport::BlockFields;
using testsupport::CollectionBytes;
using testsupport::ImageBlock;
using testsupport::PackedBlock;
using testsupport::PageFields;

// Reads collection files through CollectionReader, built either from a path or from bytes that the
// testsupport helpers assemble: a 16-byte header, a directory of entries, then image blocks. The
// damage cases write entry 0's offset straight into those bytes and append a hand-made block. Each
// case then checks that page 0 reads as empty and damaged while page 1 still reads in full.
// GoodBlock holds the ten levels that page 1 and the name cases read back.
const std::string GoodBlock = PackedBlock(5, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 0});

// Copies the levels into a vector of int so that EXPECT_EQ can compare them with a braced list and
// print both sides.
std::vector<int> LevelsOf(const albumforge::CollectionPage& page)
{
    return std::vector<int>(page.Levels.begin(), page.Levels.end());
}

// Page 0 is the case; page 1, a good block, shows that one damaged page spoils nothing else.
struct DamageCase {
    const char* name;
    PageFields page;
};
// Lets gtest print a failing case by its name instead of the struct's bytes.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedPage : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPage, IsReportedAndReadsNothing)
{
    // The good page goes first in the file, so that a damaged block may run to its end.
    const PageFields& damaged = GetParam().page;
    // Entry 0 gets the case's name and no block of its own; its offset is set by hand below.
    std::string bytes = CollectionBytes(1, 2, {{damaged.nameField, "", true, 0}, {"good", GoodBlock}});
    // Entry 0 starts right after the 16-byte header, so the four bytes at 16 take the case's
    // offset, or else the current file length, so that a case without its own offset points at the
    // block appended next.
    testsupport::PutLe(bytes, 16, damaged.overrideOffset ? damaged.offset : std::uint32_t(bytes.size()), 4);
    bytes += damaged.block;

    const CollectionReader reader = CollectionReader::FromBytes(bytes);
    // Both entries must be found, or the checks on pages 0 and 1 would test nothing.
    ASSERT_EQ(reader.EntryCount(), 2);
    const albumforge::CollectionPage page = reader.ReadPage(0);
    // A damaged page comes back with no size and no levels, as if it held nothing.
    EXPECT_TRUE(page.Damaged);
    EXPECT_EQ(page.Width, 0);
    EXPECT_EQ(page.Height, 0);
    EXPECT_TRUE(page.Levels.empty());
    // No raw block is handed out for a damaged entry, yet its name is still read from the
    // directory.
    EXPECT_EQ(reader.RawBlock(0), "");
    EXPECT_EQ(reader.Name(0), GetParam().page.nameField);

    // The good page is read after the damaged one, so a failed read must leave the reader usable.
    const albumforge::CollectionPage good = reader.ReadPage(1);
    EXPECT_FALSE(good.Damaged);
    EXPECT_EQ(LevelsOf(good), (std::vector<int>{0, 1, 2, 3, 3, 3, 2, 1, 0, 0}));
}

BlockFields Fields(std::uint16_t width, std::uint16_t rowBytes, std::uint16_t height, std::uint32_t dataSize,
                   std::size_t pixelBytes)
{
    BlockFields f;
    f.width = width;
    f.rowBytes = rowBytes;
    f.height = height;
    f.dataSize = dataSize;
    // One repeated byte fills the pixels, so only the sizes in the block's fields decide whether a
    // case is damaged.
    f.pixels.assign(pixelBytes, '\x55');
    return f;
}

// ShortBlock announces 2 row bytes × 4 rows = 8 bytes but holds 5, and DataSizeBelowRows announces
// 7 where the rows need 8. HugeSizes has 65535 pixels at two bits, needing 16384 bytes a row, and
// 16384 × 65535 = 1073725440 bytes, below its data size but far past the 3 bytes present.
// OffsetAtTheLastU32 wraps if the header length is added in 32 bits. Byte 40 lies inside the 16 +
// 2 × 64 bytes of header and directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPage,
    testing::Values(DamageCase{"OffsetPastTheEnd", {"past", "", true, 0x7FFFFFF0}},
                    DamageCase{"OffsetAtTheLastU32", {"last", "", true, 0xFFFFFFFF}},
                    // Only eight of the sixteen header bytes are in the file.
                    DamageCase{"HeaderCut", {"cut", ImageBlock(Fields(4, 1, 1, 1, 1)).substr(0, 8)}},
                    DamageCase{"ShortBlock", {"short", ImageBlock(Fields(8, 2, 4, 8, 5))}},
                    DamageCase{"DataSizeBelowRows", {"small", ImageBlock(Fields(8, 2, 4, 7, 8))}},
                    // Eight pixels need two bytes a row.
                    DamageCase{"RowBytesTooSmall", {"narrow", ImageBlock(Fields(8, 1, 4, 4, 4))}},
                    DamageCase{"RowBytesZeroForAWidth", {"zero", ImageBlock(Fields(1, 0, 1, 0, 0))}},
                    // An entry the writer never filled.
                    DamageCase{"OffsetZero", {"unfilled", "", true, 0}},
                    DamageCase{"OffsetInsideTheDirectory", {"inside", "", true, 40}},
                    DamageCase{"HugeSizesInATinyFile",
                               {"huge", ImageBlock(Fields(65535, 16384, 65535, 0xFFFFFFFF, 3))}}),
    [](const auto& info) { return std::string(info.param.name); });

// What is read although it is not what the writer makes.
TEST(CollectionReader, WiderRowsSkipTheirExtraBytes)
{
    // Five pixels at two bits fill 10 bits, so two bytes a row would do; the third byte of each
    // row must be stepped over, and the levels equal GoodBlock's.
    BlockFields f = Fields(5, 3, 2, 6, 0);
    f.pixels = std::string("\x1B\xC0\xFF\xE4\x00\xFF", 6);
    const CollectionReader reader = CollectionReader::FromBytes(CollectionBytes(1, 1, {{"wide", ImageBlock(f)}}));
    const albumforge::CollectionPage page = reader.ReadPage(0);
    ASSERT_FALSE(page.Damaged);
    EXPECT_EQ(page.Width, 5);
    EXPECT_EQ(LevelsOf(page), (std::vector<int>{0, 1, 2, 3, 3, 3, 2, 1, 0, 0}));
}

TEST(CollectionReader, DataBeyondTheRowsAndOtherBitsPerPixelAreIgnored)
{
    // Four pixels fill the one row byte, so a data size of 3 leaves two bytes past the rows;
    // despite bitsPerPixel 4 the levels come from that first byte, and RawBlock returns the block
    // unchanged.
    BlockFields f = Fields(4, 1, 1, 3, 0);
    f.bitsPerPixel = 4;
    f.pixels = "\x1B\xAA\xAA";
    const CollectionReader reader = CollectionReader::FromBytes(CollectionBytes(1, 1, {{"extra", ImageBlock(f)}}));
    EXPECT_EQ(LevelsOf(reader.ReadPage(0)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(reader.RawBlock(0), ImageBlock(f));
}

TEST(CollectionReader, ACountBeyondTheDirectoryGivesTheEntriesTheFileHolds)
{
    // The file ends inside a third entry's place: two whole entries, no block.
    std::string bytes = CollectionBytes(1, 5, {{"one", "", true, 0}, {"two", "", true, 0}});
    // Thirty bytes fall short of the 64 a third entry needs, so two entries count while the header
    // still announces five.
    bytes += std::string(30, '\0');
    const CollectionReader reader = CollectionReader::FromBytes(bytes);
    EXPECT_EQ(reader.AnnouncedCount(), 5);
    EXPECT_EQ(reader.EntryCount(), 2);
    EXPECT_EQ(reader.Name(1), "two");
    // Entry two's offset is 0, inside the header, so its page is damaged.
    EXPECT_TRUE(reader.ReadPage(1).Damaged);
    // Indices 2 and -1 lie outside the two entries and throw rather than read.
    EXPECT_THROW(reader.Name(2), platform::Exception);
    EXPECT_THROW(reader.ReadPage(-1), platform::Exception);
    EXPECT_THROW(reader.ImageOffset(2), platform::Exception);
}

TEST(CollectionReader, TheHeaderAloneHasNoEntry)
{
    // Exactly the 16 header bytes, the first one 7 and the rest zero: no room for a directory
    // entry.
    const CollectionReader reader = CollectionReader::FromBytes(std::string("\x07\x00\x00", 3) + std::string(13, '\0'));
    EXPECT_EQ(reader.FormatByte(), 7);
    EXPECT_EQ(reader.AnnouncedCount(), 0);
    EXPECT_EQ(reader.EntryCount(), 0);
}

struct NameCase {
    const char* name;
    std::string field;
    std::string read;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class TrimmedName : public testing::TestWithParam<NameCase> {};

TEST_P(TrimmedName, LosesItsBlanksAtBothEndsAndComesInUtf8)
{
    // The field becomes the name of the only entry, beside a good block.
    const CollectionReader reader = CollectionReader::FromBytes(CollectionBytes(1, 1, {{GetParam().field, GoodBlock}}));
    EXPECT_EQ(reader.Name(0), GetParam().read);
}

// Blanks shows that a tab and the byte 1 are trimmed at either end like spaces. Cyrillic turns
// three single bytes into six bytes of UTF-8, two per character, and EllipsisStays turns its last
// byte into three, showing that the converted byte is not trimmed.
INSTANTIATE_TEST_SUITE_P(Names, TrimmedName,
                         testing::Values(NameCase{"Zeros", "forest", "forest"},
                                         NameCase{"Blanks", std::string(" \t forest \x01", 11), "forest"},
                                         NameCase{"InnerSpaceStays", "a b", "a b"}, NameCase{"Empty", "", ""},
                                         NameCase{"Cyrillic", "\xCB\xE5\xF1", "\xD0\x9B\xD0\xB5\xD1\x81"},
                                         NameCase{"EllipsisStays", std::string(42, 'n') + "\x85",
                                                  std::string(42, 'n') + "\xE2\x80\xA6"},
                                         // 44 bytes without a zero: the whole field is the name.
                                         NameCase{"FullField", std::string(44, 'f'), std::string(44, 'f')}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files that are no collection at all.
TEST(CollectionReader, RefusesWhatIsNoCollectionFile)
{
    testsupport::ScratchFolder folder("collection-reader");
    const std::string shortFile = folder / "short.bi8";
    // Fifteen bytes is one short of the 16-byte header.
    testsupport::WriteWholeFile(shortFile, std::string(15, '\0'));
    const std::string pipe = folder / "pipe.bi8";
    // A pipe at a collection's name; opening it for reading would wait for a writer, so the test
    // would hang unless it is refused first.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    // Each path must fail with an EFileError whose message contains the path: a short file, a
    // pipe, a folder and a missing file.
    for (const std::string& path : {shortFile, pipe, folder.Path(), folder / "missing.bi8"}) {
        SCOPED_TRACE(path);
        try {
            CollectionReader reader(path);
            // Reaching this line means the constructor accepted something that is not a
            // collection.
            ADD_FAILURE() << "read";
        } catch (const platform::EFileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // FromBytes applies the same size rule without a path.
    EXPECT_THROW(CollectionReader::FromBytes(std::string(15, '\0')), platform::EFileError);
}

}  // namespace
