#pragma once
// The reader's font database: a Palm database of 224 records, record 0 the font header
// (metrics, one table entry per character 32..255, kerning pairs), records 1..223 one glyph
// each for the characters 33..255. Character codes are bytes of the charset's code page.
//
// Vocabulary: the black box is the inked part of a glyph, B pixels wide (the ABC B width);
// a slot is one two-byte entry of the kerning table, numbered from 1 (slot 0 stays zero).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/FontEngine.h"

namespace fontconv {

// One row of the charset box: the font's Windows charset, the reader's code for it, the
// package run's output folder and the database-name suffix. Caption is the untranslated box text.
struct TFontEncoding {
    uint8_t Charset;
    uint8_t CharsetCode;
    const char* Folder;
    const char* Suffix;
    const char* Caption;
};

// Indexed by the item index of the charset box; row 0 is the default charset.
extern const std::array<TFontEncoding, 9> CharsetTable;

// The reader's code for a Windows charset: the first of rows 1..8 with that charset, else 0.
uint8_t CharsetCodeFor(int windowsCharset);

// The database name (UTF-8, as the window shows it and names the file): the font name cut to the room
// left by the size text, "B", "I" and the suffix within the 31 bytes of a PDB name, then those parts.
// With a code page (1250 .. 1258) the room counts the bytes of the name in that code page, one a
// character; with 0 it counts UTF-8 bytes. The cut always falls between whole characters.
std::string MakeDbName(const std::string& fontName, const std::string& sizeText, bool bold, bool italic,
                       const std::string& suffix, int codePage = 0);

// The name as the database holds it: the bytes of dbName in the code page, "?" for a character the
// code page lacks; with code page 0 the UTF-8 bytes unchanged.
std::string DbNameBytes(const std::string& dbName, int codePage);

// The file's base name (".PDB" is added) for a database name: the name with every character that
// would lead out of the folder or that a file system of the reader's cards cannot hold ("/", "\\",
// ':', '*', '?', '"', '<', '>', '|', control characters) made "_", and a leading "." too, so that the
// file is neither hidden nor anywhere but the folder it is written to. The database keeps its name.
std::string DbFileName(const std::string& dbName);

// The one-byte fields of the font header that take a value of the font, each with the values it
// holds whole; a message key names each.
enum class HeaderField {
    PointSize,
    LineHeight,
    Ascent,
    ExternalLeading,
    TopOffset,
    LeftBearing,
    AdvanceWidth,
    KerningAmount
};
struct HeaderFieldRange {
    const char* Name;
    int64_t Lowest, Highest;
};
HeaderFieldRange RangeOf(HeaderField field);
// Refuses a value its field would not hold whole (the reader would take its low 8 bits): throws
// platform::Exception with the translated message naming the field, the value and the range, and the
// character height in pixels the font was made at (none when pixelHeight is 0 or less), so that the
// user knows what to make smaller.
void CheckHeaderField(HeaderField field, int64_t value, int64_t pixelHeight);

// Database header values. Type and creator hold the first character in the most significant byte.
constexpr uint32_t FontDbType = 0x4C426674;     // "LBft"
constexpr uint32_t FontDbCreator = 0x4C54424B;  // "LTBK"
constexpr int FontDbVersion = 3;
constexpr int FontRecordCount = 224;
constexpr int FirstChar = 32;
constexpr int LastChar = 255;
constexpr int CharTableEntries = LastChar - FirstChar + 1;

// Byte offsets inside the font header record. The byte tables hold one entry per character at
// offset + (c - 32); KerningIndex holds big-endian 16-bit entries at offset + 2 * (c - 32).
namespace FontHeaderOffsets {
constexpr int FormatVersion = 0;
constexpr int PointSize = 1;
constexpr int Italic = 2;
constexpr int Bold = 3;
constexpr int LineHeight = 4;
constexpr int Ascent = 5;
constexpr int ExternalLeading = 6;
constexpr int CharsetCode = 7;
constexpr int TopOffsets = 8;        // signed
constexpr int LeftBearings = 232;    // signed
constexpr int AdvanceWidths = 456;   // unsigned
constexpr int KerningIndex = 680;    // unsigned 16-bit, slot number of the first pair
constexpr int KerningCounts = 1128;  // unsigned, consecutive slots of the character
constexpr int KerningTable = 1352;   // slot i at KerningTable + 2 * i: second char, amount
}  // namespace FontHeaderOffsets

// Size of the header record without kerning slots (slot 0 included).
constexpr int FontHeaderBaseSize = 1354;

// The font header record (record 0), zero-filled at creation with FormatVersion set.
// Every value stores its low 8 bits (16 for KerningIndex); a character outside 32..255, a slot
// outside 1..K or an offset outside the record throws std::out_of_range.
class TFontHeaderRecord {
public:
    // kerningCount is K, the number of non-zero pairs reported; negative throws std::length_error.
    explicit TFontHeaderRecord(int kerningCount);

    void SetByte(int offset, int value);
    void SetTopOffset(int c, int value);
    void SetLeftBearing(int c, int value);
    void SetAdvanceWidth(int c, int value);
    void SetKerningIndex(int c, int slot);
    void SetKerningCount(int c, int count);
    void SetKerningSlot(int slot, uint8_t second, int amount);

    int KerningCount() const { return kerningCount_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    int TableOffset(int table, int c, int entrySize) const;

    int kerningCount_;
    std::vector<uint8_t> bytes_;
};

// K: of the first n pairs that the font engine reported, those with a non-zero amount,
// whatever their first character.
int CountKerningSlots(const platform::KerningPair* pairs, int n);

// Fills KerningIndex, KerningCounts and the slots from the pairs in the order reported: each run
// of consecutive pairs with one first character in 32..255 takes consecutive slots from 1 on;
// a later run of the same character replaces its index and count. Pairs of amount 0 are skipped,
// and so are first characters outside 32..255 (their slots stay zero at the end).
// The record must have room for K = CountKerningSlots(pairs, n) slots.
void LayOutKerningPairs(TFontHeaderRecord& record, const platform::KerningPair* pairs, int n);

// The bytes that one row of B 4-bit pixels takes, rounded up to an even number; 2 for B = 0.
int GlyphRowBytes(int blackBoxWidth);

// The 16-byte Palm bitmap header (version 2) that opens each glyph record.
constexpr int GlyphHeaderSize = 16;
struct TGlyphBitmapHeader {
    uint16_t width = 0;   // B
    uint16_t height = 0;  // rows from the first inked row to the last
    uint16_t rowBytes = 0;
    uint16_t flags = 0;
    uint8_t pixelSize = 4;
    uint8_t version = 2;
    uint16_t nextDepthOffset = 0;
    uint8_t transparentIndex = 0;
    uint8_t compressionType = 0;
    uint16_t reserved = 0;

    // Writes the header with its 16-bit fields big-endian.
    void WriteTo(uint8_t* sixteenBytes) const;
};

}  // namespace fontconv
