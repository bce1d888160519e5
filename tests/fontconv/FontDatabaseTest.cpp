/*
 * Checks the font database builder through its free functions and record types. MakeDbName fits a
 * font name into the room left by the size, the style letters and the charset suffix. DbNameBytes
 * turns that name into code-page bytes, and DbFileName turns it into a file name.
 * TFontHeaderRecord is a byte image of the font header whose per-character tables are indexed from
 * character 32; CountKerningSlots sizes it before LayOutKerningPairs fills its kerning slots,
 * index and counts. GlyphRowBytes and TGlyphBitmapHeader cover the glyph bitmaps, and
 * CheckHeaderField with RangeOf covers the limits of the one-byte header fields.
 */
#include "fontconv/FontDatabase.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "support/BigEndian.h"

using namespace fontconv;
namespace Off = fontconv::FontHeaderOffsets;

namespace {

using testsupport::BigWord;

// Returns true when every byte in [from, to) is zero, and also for an empty range; at() throws if
// the range runs past the vector.
bool AllZero(const std::vector<uint8_t>& bytes, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (bytes.at(i) != 0)
            return false;
    return true;
}

}  // namespace

TEST(MakeDbName, CutsTheFontNameToTheRoomLeft)
{
    const std::string longName = "Abcdefghijklmnopqrstuvwxyz Extended Condensed";
    // Seven copies of one three-byte UTF-8 sequence, 21 bytes in all.
    std::string kanji7;
    for (int i = 0; i < 7; ++i)
        kanji7 += "\xE6\x98\x8E";
    // In each row the font name is cut to 31 bytes minus the size, style letters and suffix.
    // "16B-Cyrillic" is 12 bytes, leaving a room of 19, so "Times New Roman" (15) fits whole.
    struct Case {
        std::string font, size;
        bool bold, italic;
        std::string suffix, expected;
    } cases[] = {
        {"Times New Roman", "16", true, false, "-Cyrillic", "Times New Roman16B-Cyrillic"},
        {"Times New Roman", "16", false, false, "", "Times New Roman16"},  // the default row adds no suffix
        {"Arial", "12", true, true, "-Greek", "Arial12BI-Greek"},          // "B" before "I"
        {longName, "16", false, false, "-Vietnamese", "Abcdefghijklmnopqr16-Vietnamese"},
        {longName, "16", true, true, "-Central", "Abcdefghijklmnopqrs16BI-Central"},
        {longName, "9", false, false, "", longName.substr(0, 30) + "9"},
        {"Times", "1234567890123456789012345", true, true, "-Cyrillic", "1234567890123456789012345BI-Cyrillic"},
        {"Times", "1234567890123456789012", false, false, "-Cyrillic", "1234567890123456789012-Cyrillic"},  // room 0
        {"Times", "123456789012345678901", false, false, "-Cyrillic", "T123456789012345678901-Cyrillic"},   // room 1
        {"", "16", false, false, "-Baltic", "16-Baltic"},
        // Room 19 ends inside the two-byte e acute at bytes 19 and 20: the character is left out whole.
        {"Abcdefghijklmnopqr\xC3\xA9s", "16", true, false, "-Cyrillic", "Abcdefghijklmnopqr16B-Cyrillic"},
        {"Abcdefghijklmnopq\xC3\xA9rs", "16", true, false, "-Cyrillic",
         "Abcdefghijklmnopq\xC3\xA9"
         "16B-Cyrillic"},
        // Room 17 holds five of the three-byte characters and two bytes of the sixth.
        {kanji7, "16", true, false, "-Vietnamese", kanji7.substr(0, 15) + "16B-Vietnamese"},
    };
    // More worked rooms. "16-Vietnamese" takes 13 bytes, so 18 letters of longName stay, and "9"
    // alone leaves 30. A 25-digit size with "BI-Cyrillic" already needs 36 bytes, so the font name
    // is dropped and the rest is kept whole even past 31.
    for (const Case& c : cases)
        EXPECT_EQ(MakeDbName(c.font, c.size, c.bold, c.italic, c.suffix), c.expected);
    // 27 = 15 + 12, and the longName row fills 31 bytes exactly: 19 + 12.
    EXPECT_EQ(MakeDbName("Times New Roman", "16", true, false, "-Cyrillic").size(), 27u);
    EXPECT_EQ(MakeDbName(longName, "16", true, true, "-Central").size(), 31u);
}

// In a code page every character is one byte: the room counts characters, and the database holds the
// code page's bytes ("?" where it has none).
TEST(MakeDbName, CountsAndConvertsInTheCodePageOfTheCharset)
{
    const std::string library = "\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD1\x87\xD0\xBD"
                                "\xD1\x8B\xD0\xB9";                                 // Bibliotechnyj, 12 letters
    const std::string font = library + "\xD1\x88\xD1\x80\xD0\xB8\xD1\x84\xD1\x82";  // + shrift: 17 letters
    // codePage drives both the counting in MakeDbName and the conversion in DbNameBytes.
    struct Case {
        const char* name;
        std::string font, size;
        bool bold, italic;
        std::string suffix;
        int codePage;
        std::string expected, bytes;
    } cases[] = {
        {"all 17 letters fit the room of 19", font, "16", true, false, "-Cyrillic", 1251, font + "16B-Cyrillic",
         "\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xF7\xED\xFB\xE9\xF8\xF0\xE8\xF4\xF2"
         "16B-Cyrillic"},
        {"a room of 16 keeps 16 letters, 32 UTF-8 bytes", font, "16", true, true, "-Vietnamese", 1251,
         font.substr(0, 32) + "16BI-Vietnamese",
         "\xC1\xE8\xE1\xEB\xE8\xEE\xF2\xE5\xF7\xED\xFB\xE9\xF8\xF0\xE8\xF4"
         "16BI-Vietnamese"},
        {"letters the code page lacks", font, "12", false, false, "-Western", 1252, font + "12-Western",
         "?????????????????12-Western"},
        {"Greek in 1253", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", "9", false, false, "-Greek", 1253,
         "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"
         "9-Greek",
         "\xD9\xEC\xDD\xE3\xE1"
         "9-Greek"},
        {"stray bytes that become one \"?\" each",
         "\x80\x80"
         "abc",
         "1234567890123456789012345678", false, true, "", 1252,
         "\x80\x80"
         "1234567890123456789012345678I",
         "??1234567890123456789012345678I"},
    };
    // With a code page the room counts characters, not bytes. "16BI-Vietnamese" is 15 long,
    // leaving 16, so 16 two-byte letters stay: 32 UTF-8 bytes that convert to 16. In the last row
    // the 28-digit size plus "I" leaves 2, and each stray byte counts as one character, so "abc"
    // is dropped.
    for (const Case& c : cases) {
        // The name itself stays UTF-8; only DbNameBytes turns it into code-page bytes.
        const std::string name = MakeDbName(c.font, c.size, c.bold, c.italic, c.suffix, c.codePage);
        EXPECT_EQ(name, c.expected) << c.name;
        EXPECT_EQ(DbNameBytes(name, c.codePage), c.bytes) << c.name;
        // In every row the converted bytes stay within 31.
        EXPECT_LE(c.bytes.size(), 31u) << c.name;
    }
    // Code page 0 leaves the bytes as they are.
    EXPECT_EQ(DbNameBytes(font, 0), font);
}

TEST(CharsetTable, NineRowsWithTheReadersCodes)
{
    // Charset value expected in each of the nine rows, in table order.
    const int charsets[] = {1, 238, 204, 0, 161, 162, 177, 186, 163};
    ASSERT_EQ(CharsetTable.size(), 9u);
    for (size_t row = 0; row < CharsetTable.size(); ++row) {
        EXPECT_EQ(CharsetTable[row].Charset, charsets[row]) << row;
        // Row 0 is the default row, with code 0 and an empty folder and suffix; rows 1 to 8 carry
        // codes 17 to 24.
        EXPECT_EQ(CharsetTable[row].CharsetCode, row == 0 ? 0 : 16 + row) << row;
        EXPECT_EQ(std::string(CharsetTable[row].Folder).empty(), row == 0) << row;
        EXPECT_EQ(std::string(CharsetTable[row].Suffix).empty(), row == 0) << row;
    }
    EXPECT_STREQ(CharsetTable[2].Folder, "Cyrillic-fonts");
    EXPECT_STREQ(CharsetTable[2].Suffix, "-Cyrillic");
    EXPECT_STREQ(CharsetTable[8].Caption, "Vietnamese charset");

    struct Case {
        int charset;
        int code;
    } lookups[] = {{204, 18}, {0, 19}, {163, 24}, {238, 17}, {1, 0}, {128, 0}, {2, 0}};
    for (const Case& c : lookups)
        EXPECT_EQ(CharsetCodeFor(c.charset), c.code) << c.charset;
}

TEST(TFontHeaderRecord, FontWithoutKerningIs1354BytesWithZeroTables)
{
    // A slot count of zero gives only the base record: the version byte 3 followed by 1353 zero
    // bytes.
    TFontHeaderRecord record(0);
    const std::vector<uint8_t>& bytes = record.Bytes();
    ASSERT_EQ(bytes.size(), static_cast<size_t>(FontHeaderBaseSize));
    EXPECT_EQ(bytes[Off::FormatVersion], 3);
    EXPECT_TRUE(AllZero(bytes, 1, FontHeaderBaseSize));
    // Slot 0 is the base record's last two bytes, so slots 1 to K are appended at 2 bytes each: K
    // = 5 gives 1364.
    EXPECT_EQ(Off::KerningTable + 2, FontHeaderBaseSize);  // slot 0 closes the base record
    EXPECT_EQ(TFontHeaderRecord(5).Bytes().size(), 1354u + 10u);
    // A negative slot count throws length_error rather than giving a short record.
    EXPECT_THROW(TFontHeaderRecord(-1), std::length_error);
}

TEST(TFontHeaderRecord, TablesHoldOneEntryPerCharacter)
{
    TFontHeaderRecord record(0);
    // Each per-character table starts at character 32: character c sits at table + (c - 32), so
    // 255 is at +223. Signed values are stored as two's complement bytes, -4 as 0xFC.
    record.SetTopOffset(32, -4);
    record.SetTopOffset(255, 7);
    record.SetLeftBearing(33, -6);
    record.SetAdvanceWidth(255, 300);  // low 8 bits
    // The kerning index takes two bytes per character, high byte first: 'A' (65) is entry 33, at
    // +66 and +67.
    record.SetKerningIndex(65, 0x1234);
    record.SetKerningCount(65, 2);
    record.SetByte(Off::PointSize, 16);
    record.SetByte(Off::CharsetCode, 18);
    const std::vector<uint8_t>& b = record.Bytes();
    struct Case {
        int offset;
        int value;
    } cases[] = {
        {Off::TopOffsets, 0xFC},        {Off::TopOffsets + 223, 7},
        {Off::LeftBearings + 1, 0xFA},  {Off::AdvanceWidths + 223, 300 - 256},
        {Off::KerningIndex + 66, 0x12}, {Off::KerningIndex + 67, 0x34},
        {Off::KerningCounts + 33, 2},   {Off::PointSize, 16},
        {Off::CharsetCode, 18},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.at(c.offset), c.value) << c.offset;

    // 31 and 256 lie just outside 32..255.
    for (int c : {31, 256, -1}) {
        EXPECT_THROW(record.SetTopOffset(c, 0), std::out_of_range) << c;
        EXPECT_THROW(record.SetKerningIndex(c, 0), std::out_of_range) << c;
    }
    // SetByte is bounded by the record's size, which is the base size when there are no slots.
    EXPECT_THROW(record.SetByte(FontHeaderBaseSize, 0), std::out_of_range);
    EXPECT_THROW(record.SetKerningSlot(1, 'V', -2), std::out_of_range);  // K = 0: no slot at all
}

TEST(LayOutKerningPairs, SlotsIndexAndCounts)
{
    const std::vector<platform::KerningPair> pairs = {
        {'A', 'V', -2}, {'A', 'W', -1}, {'T', 'o', 0},  // amount 0: neither counted nor stored
        {300, 'x', 5},                                  // first character outside 32..255: counted only
        {'T', 'a', -3}, {'L', 'T', 4},
    };
    // Five of the six pairs have nonzero amounts; the pair starting at 300 is counted even though
    // it is never stored.
    const int k = CountKerningSlots(pairs.data(), static_cast<int>(pairs.size()));
    ASSERT_EQ(k, 5);
    TFontHeaderRecord record(k);
    LayOutKerningPairs(record, pairs.data(), static_cast<int>(pairs.size()));
    const std::vector<uint8_t>& b = record.Bytes();
    ASSERT_EQ(b.size(), 1354u + 10u);

    // Gives slot i's two bytes: the second character and the amount.
    auto slot = [&](int i) {
        return std::vector<int>{b.at(Off::KerningTable + 2 * i), b.at(Off::KerningTable + 2 * i + 1)};
    };
    EXPECT_EQ(slot(0), (std::vector<int>{0, 0}));
    // Slots from 1 follow the stored pairs in order: 'V' is 86 and -2 is stored as 0xFE.
    EXPECT_EQ(slot(1), (std::vector<int>{86, 0xFE}));
    EXPECT_EQ(slot(2), (std::vector<int>{87, 0xFF}));
    EXPECT_EQ(slot(3), (std::vector<int>{'a', 0xFD}));
    EXPECT_EQ(slot(4), (std::vector<int>{'T', 4}));
    EXPECT_EQ(slot(5), (std::vector<int>{0, 0}));  // the pair outside 32..255 leaves the last slot zero

    struct Entry {
        int c, index, count;
    } entries[] = {{'A', 1, 2}, {'T', 3, 1}, {'L', 4, 1}, {'V', 0, 0}, {' ', 0, 0}};
    for (const Entry& e : entries) {
        EXPECT_EQ(BigWord(b, Off::KerningIndex + 2 * (e.c - 32)), e.index) << char(e.c);
        EXPECT_EQ(b.at(Off::KerningCounts + e.c - 32), e.count) << char(e.c);
    }
}

TEST(LayOutKerningPairs, ALaterRunReplacesTheEarlierIndex)
{
    // The L pair splits A's pairs: slot 1 holds A-V, slot 2 L-T, slot 3 A-W and slot 4 A-Y.
    const std::vector<platform::KerningPair> pairs = {{'A', 'V', -2}, {'L', 'T', -1}, {'A', 'W', -1}, {'A', 'Y', -3}};
    TFontHeaderRecord record(CountKerningSlots(pairs.data(), 4));
    LayOutKerningPairs(record, pairs.data(), 4);
    const std::vector<uint8_t>& b = record.Bytes();
    // A's second run overwrites the index with 3 and the count with 2, so slot 1 is no longer
    // reached through the index.
    EXPECT_EQ(BigWord(b, Off::KerningIndex + 2 * ('A' - 32)), 3);
    EXPECT_EQ(b.at(Off::KerningCounts + 'A' - 32), 2);
    EXPECT_EQ(b.at(Off::KerningTable + 2), 'V');  // the first run's slot stays without a reference

    // One slot cannot hold these pairs; writing past it throws out_of_range.
    TFontHeaderRecord tooSmall(1);
    EXPECT_THROW(LayOutKerningPairs(tooSmall, pairs.data(), 4), std::out_of_range);
}

TEST(GlyphRowBytes, FourBitPixelsRoundedUpToEvenBytes)
{
    // Width w takes ceil(w/2) bytes at four bits per pixel, rounded up to an even count with 2 as
    // the least: 5 → 3 → 4, 9 → 5 → 6, 0 → 2.
    const int cases[][2] = {{0, 2}, {1, 2}, {3, 2}, {4, 2}, {5, 4}, {7, 4}, {8, 4}, {9, 6}, {16, 8}, {17, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(GlyphRowBytes(c[0]), c[1]) << c[0];
}

TEST(TGlyphBitmapHeader, WritesSixteenBytesBigEndian)
{
    TGlyphBitmapHeader header;
    header.width = 5;
    header.height = 0x0102;
    header.rowBytes = static_cast<uint16_t>(GlyphRowBytes(5));
    uint8_t bytes[16];
    // The 0xAA fill shows that WriteTo sets all 16 bytes, zero fields included.
    std::fill(std::begin(bytes), std::end(bytes), 0xAA);
    header.WriteTo(bytes);
    // Bytes 0-1, 2-3 and 4-5 hold width, height and row bytes, high byte first. The 4 and 2 at
    // bytes 8 and 9 come from fields the test leaves at their initial values.
    const std::vector<uint8_t> expected = {0, 5, 1, 2, 0, 4, 0, 0, 4, 2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), expected);

    // Values above 255 show the high byte is written first; nextDepthOffset is at bytes 10-11 and
    // reserved at 14-15.
    header.width = 0xABCD;
    header.nextDepthOffset = 0x1234;
    header.reserved = 0xFE01;
    header.WriteTo(bytes);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0xCD);
    EXPECT_EQ(bytes[10], 0x12);
    EXPECT_EQ(bytes[11], 0x34);
    EXPECT_EQ(bytes[14], 0xFE);
    EXPECT_EQ(bytes[15], 0x01);
}

// A typed font name names the database, never a path: the file stays in the folder it is written to,
// whatever the name holds, and is not hidden.
TEST(DbFileName, KeepsTheFileInItsFolder)
{
    const std::string cyrillic = "\xD0\x91\xD0\xB8\xD0\xB1";  // UTF-8 passes unchanged
    struct Case {
        std::string dbName, fileName;
    } const cases[] = {
        {"Times16", "Times16"},
        {"Times New Roman16B-Cyrillic", "Times New Roman16B-Cyrillic"},
        {"../escaped16", "_._escaped16"},
        {"..16", "_.16"},
        {"/srv/absolute16", "_srv_absolute16"},
        {"Sans/Serif16", "Sans_Serif16"},
        {"a\\b:c*d?e\"f<g>h|i16", "a_b_c_d_e_f_g_h_i16"},
        {std::string("tab\tnew\nline\x7F") + "16", "tab_new_line_16"},
        {".hidden16", "_hidden16"},
        {"Mid.dle16", "Mid.dle16"},
        {cyrillic + "/16-Cyrillic", cyrillic + "_16-Cyrillic"},
        {"", ""},
    };
    // Slashes, characters that file systems refuse, control characters and DEL each become '_',
    // and so does a leading dot; other dots and bytes above 0x7F stay. So "../escaped16" gives
    // "_._escaped16": the leading dot replaced, the second dot kept, the slash replaced.
    for (const Case& c : cases)
        EXPECT_EQ(DbFileName(c.dbName), c.fileName) << c.dbName;
}

// Each one-byte field of the header holds its range whole; one past either end is refused with the
// field, the value, the range and the font's pixel height named.
TEST(CheckHeaderField, RefusesOnePastEachEndOfItsField)
{
    struct Case {
        HeaderField field;
        const char* name;
        int64_t lowest, highest;
    } const cases[] = {
        {HeaderField::PointSize, "point size", 0, 255},
        {HeaderField::LineHeight, "line height", 0, 255},
        {HeaderField::Ascent, "ascent", 0, 255},
        {HeaderField::ExternalLeading, "external leading", 0, 255},
        {HeaderField::TopOffset, "top offset", -128, 127},
        {HeaderField::LeftBearing, "left bearing", -128, 127},
        {HeaderField::AdvanceWidth, "advance width", 0, 255},
        {HeaderField::KerningAmount, "kerning amount", -128, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(RangeOf(c.field).Name), c.name);
        EXPECT_EQ(RangeOf(c.field).Lowest, c.lowest);
        EXPECT_EQ(RangeOf(c.field).Highest, c.highest);
        // Both ends and their inner neighbours must pass.
        for (int64_t fits : {c.lowest, c.lowest + 1, c.highest - 1, c.highest})
            EXPECT_NO_THROW(CheckHeaderField(c.field, fits, 40)) << fits;
        // highest + 256 would wrap back to highest in a byte, and INT32_MIN tests the far negative
        // end; each of these must be refused.
        for (int64_t past : {c.lowest - 1, c.highest + 1, c.highest + 256, int64_t(INT32_MIN)}) {
            try {
                // The pixel height given here appears only in the message's closing sentence.
                CheckHeaderField(c.field, past, 160);
                ADD_FAILURE() << past << " was not refused";
            } catch (const platform::Exception& error) {
                EXPECT_EQ(std::string(error.what()),
                          "The font database cannot hold this font: its " + std::string(c.name) + " of " +
                              std::to_string(past) + " lies outside " + std::to_string(c.lowest) + " to " +
                              std::to_string(c.highest) +
                              ". The font was made 160 pixels high; a smaller size may fit.");
            }
        }
    }
    // Without a pixel height (the point size itself is what does not fit) the message ends at the range.
    try {
        // A pixel height of 0 drops the closing sentence from the message.
        CheckHeaderField(HeaderField::PointSize, 768, 0);
        ADD_FAILURE() << "768 points were not refused";
    } catch (const platform::Exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The font database cannot hold this font: its point size of 768 lies outside 0 to 255.");
    }
}
