/*
 * Builds the parts of the reader's font database: the charset table and its code lookup, the
 * database and file names, the range checks for one-byte header fields, the header record with its
 * character tables and kerning slots, and the glyph bitmap header. A converter creates
 * TFontHeaderRecord with the K that CountKerningSlots returns for the same pairs, then
 * LayOutKerningPairs fills the kerning part. Every setter reaches the bytes through TableOffset,
 * SetByte or the slot check, and these throw for a position outside the record instead of writing
 * there.
 */
#include "fontconv/FontDatabase.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string_view>

#include "platform/ByteOrder.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Translation.h"

namespace fontconv {

const std::array<TFontEncoding, 9> CharsetTable = {{
    {1, 0, "", "", "Default charset"},
    {238, 17, "CentralEurope-fonts", "-Central", "Central Europe charset"},
    {204, 18, "Cyrillic-fonts", "-Cyrillic", "Cyrillic charset"},
    {0, 19, "WestEurope-fonts", "-Western", "West Europe charset"},
    {161, 20, "Greek-fonts", "-Greek", "Greek charset"},
    {162, 21, "Turkish-fonts", "-Turkish", "Turkish charset"},
    {177, 22, "Hebrew-fonts", "-Hebrew", "Hebrew charset"},
    {186, 23, "Baltic-fonts", "-Baltic", "Baltic charset"},
    {163, 24, "Vietnamese-fonts", "-Vietnamese", "Vietnamese charset"},
}};

uint8_t CharsetCodeFor(int windowsCharset)
{
    // Row 0 is skipped; its code is 0, the same value returned when no row matches. Charset 0
    // finds row 3 and gives 19.
    for (size_t row = 1; row < CharsetTable.size(); ++row)
        if (CharsetTable[row].Charset == windowsCharset)
            return CharsetTable[row].CharsetCode;
    return 0;
}

namespace {
constexpr int PdbNameLength = 31;  // the PDB name field: 31 characters and a terminating zero

// 16-bit fields are stored high byte first, as every integer of a PDB file.
void PutBigEndian16(uint8_t* at, unsigned value) { platform::PutBe16(at, static_cast<uint16_t>(value & 0xFFFF)); }
}  // namespace

std::string MakeDbName(const std::string& fontName, const std::string& sizeText, bool bold, bool italic,
                       const std::string& suffix, int codePage)
{
    // Computed in a wide signed type so that long texts give a negative room, not a wrapped one.
    long long room = PdbNameLength - static_cast<long long>(suffix.size()) - static_cast<long long>(sizeText.size()) -
                     (bold ? 1 : 0) - (italic ? 1 : 0);
    // Moves from the byte at `at` to the start of the next UTF-8 character by skipping its
    // continuation bytes (10xxxxxx).
    auto nextCharacter = [&fontName](size_t at) {
        ++at;
        while (at < fontName.size() && (static_cast<unsigned char>(fontName[at]) & 0xC0) == 0x80)
            ++at;
        return at;
    };
    std::string name;
    // With a room of 0 or less, the font name is left out altogether and the name is only the size
    // text, the style letters and the suffix.
    if (room > 0 && codePage == 0) {
        // The UTF-8 case counts bytes. A 25-byte name with room 19 is cut at byte 19, then moved
        // back to the start of a character when byte 19 is a continuation byte.
        size_t cut = std::min(fontName.size(), static_cast<size_t>(room));
        // Names are UTF-8: a character that does not fit whole is left out, never split.
        if (cut < fontName.size())
            while (cut > 0 && (static_cast<unsigned char>(fontName[cut]) & 0xC0) == 0x80)
                --cut;
        name = fontName.substr(0, cut);
    } else if (room > 0) {
        // One byte a character in the code page: the first Room characters.
        size_t cut = 0;
        // Counts characters, not bytes: each nextCharacter step takes one whole UTF-8 sequence,
        // since the code page holds each character in one byte.
        for (long long kept = 0; cut < fontName.size() && kept < room; ++kept)
            cut = nextCharacter(cut);
        name = fontName.substr(0, cut);
        // Malformed UTF-8 can give more bytes than characters counted here: leave characters out until
        // the converted name fits.
        while (!name.empty() && static_cast<long long>(DbNameBytes(name, codePage).size()) > room) {
            // Finds where the last character starts and cuts there, removing one character on each
            // pass of the loop.
            size_t last = 0;
            for (size_t at = 0; at < name.size(); at = nextCharacter(at))
                last = at;
            name.resize(last);
        }
    }
    name += sizeText;
    if (bold)
        name += 'B';
    if (italic)
        name += 'I';
    name += suffix;
    return name;
}

std::string DbFileName(const std::string& dbName)
{
    std::string name = dbName;
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of UTF-8 sequences are 0x80 and above and stay as they are.
        if (byte < 0x20 || byte == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    // A leading dot becomes '_' too, so ".Foo:12" gives "_Foo_12".
    if (!name.empty() && name.front() == '.')
        name.front() = '_';
    return name;
}

HeaderFieldRange RangeOf(HeaderField field)
{
    // Unsigned fields hold one byte as 0..255, and signed ones as -128..127.
    constexpr int64_t UnsignedLow = 0, UnsignedHigh = 255, SignedLow = -128, SignedHigh = 127;
    switch (field) {
    case HeaderField::PointSize:
        return {"point size", UnsignedLow, UnsignedHigh};
    case HeaderField::LineHeight:
        return {"line height", UnsignedLow, UnsignedHigh};
    case HeaderField::Ascent:
        return {"ascent", UnsignedLow, UnsignedHigh};
    case HeaderField::ExternalLeading:
        return {"external leading", UnsignedLow, UnsignedHigh};
    case HeaderField::TopOffset:
        return {"top offset", SignedLow, SignedHigh};
    case HeaderField::LeftBearing:
        return {"left bearing", SignedLow, SignedHigh};
    case HeaderField::AdvanceWidth:
        return {"advance width", UnsignedLow, UnsignedHigh};
    case HeaderField::KerningAmount:
        return {"kerning amount", SignedLow, SignedHigh};
    }
    // Reached only for a value that is none of the enumerators, such as one cast from an integer.
    throw std::logic_error("unknown header field");
}

void CheckHeaderField(HeaderField field, int64_t value, int64_t pixelHeight)
{
    const HeaderFieldRange range = RangeOf(field);
    // Both bounds are inclusive, so 255 passes an unsigned field and 256 is refused.
    if (value >= range.Lowest && value <= range.Highest)
        return;
    std::string text =
        platform::TranslateFilled("The font database cannot hold this font: its %s of %s lies outside %s to %s.",
                                  {platform::Translate(range.Name), std::to_string(value), std::to_string(range.Lowest),
                                   std::to_string(range.Highest)});
    // The hint about the pixel height is added only for a positive height.
    if (pixelHeight > 0)
        text += " " + platform::TranslateFilled("The font was made %s pixels high; a smaller size may fit.",
                                                {std::to_string(pixelHeight)});
    throw platform::Exception(text);
}

std::string DbNameBytes(const std::string& dbName, int codePage)
{
    return codePage == 0 ? dbName : platform::Utf8ToCodePage(dbName, codePage);
}

TFontHeaderRecord::TFontHeaderRecord(int kerningCount)
    : kerningCount_(kerningCount)
{
    // The bound keeps FontHeaderBaseSize + 2 * kerningCount within int.
    if (kerningCount < 0 || kerningCount > (INT_MAX - FontHeaderBaseSize) / 2)
        throw std::length_error("Kerning pair count out of range");
    // The base size already holds slot 0, and slot i ends at KerningTable + 2 * i + 2. So K = 3
    // gives 1360 bytes, and the last slot ends exactly at the end of the record.
    bytes_.assign(static_cast<size_t>(FontHeaderBaseSize + 2 * kerningCount), 0);
    bytes_[FontHeaderOffsets::FormatVersion] = FontDbVersion;
}

void TFontHeaderRecord::SetByte(int offset, int value)
{
    if (offset < 0 || offset >= static_cast<int>(bytes_.size()))
        throw std::out_of_range("Font header offset out of range");
    // Only the low 8 bits are stored, so -1 becomes 0xFF and 300 becomes 44.
    bytes_[static_cast<size_t>(offset)] = static_cast<uint8_t>(value & 0xFF);
}

int TFontHeaderRecord::TableOffset(int table, int c, int entrySize) const
{
    if (c < FirstChar || c > LastChar)
        throw std::out_of_range("Character outside the font tables");
    // For example, AdvanceWidths for 'A' (65) is 456 + 1 * 33 = 489; a two-byte KerningIndex entry
    // for c = 33 is at 680 + 2 = 682.
    return table + entrySize * (c - FirstChar);
}

void TFontHeaderRecord::SetTopOffset(int c, int value)
{
    SetByte(TableOffset(FontHeaderOffsets::TopOffsets, c, 1), value);
}

void TFontHeaderRecord::SetLeftBearing(int c, int value)
{
    SetByte(TableOffset(FontHeaderOffsets::LeftBearings, c, 1), value);
}

void TFontHeaderRecord::SetAdvanceWidth(int c, int value)
{
    SetByte(TableOffset(FontHeaderOffsets::AdvanceWidths, c, 1), value);
}

void TFontHeaderRecord::SetKerningIndex(int c, int slot)
{
    // TableOffset limits c to 32..255, so the two bytes end at offset 1127 at most, inside the
    // base size of every record.
    PutBigEndian16(&bytes_[static_cast<size_t>(TableOffset(FontHeaderOffsets::KerningIndex, c, 2))],
                   static_cast<unsigned>(slot) & 0xFFFF);
}

void TFontHeaderRecord::SetKerningCount(int c, int count)
{
    SetByte(TableOffset(FontHeaderOffsets::KerningCounts, c, 1), count);
}

void TFontHeaderRecord::SetKerningSlot(int slot, uint8_t second, int amount)
{
    // Slot 0 is never written; its two zero bytes stay inside the base size.
    if (slot < 1 || slot > kerningCount_)
        throw std::out_of_range("Kerning slot out of range");
    // Slot 1 starts at 1354, the first byte past the base size.
    const size_t at = static_cast<size_t>(FontHeaderOffsets::KerningTable + 2 * slot);
    bytes_[at] = second;
    bytes_[at + 1] = static_cast<uint8_t>(amount & 0xFF);
}

int CountKerningSlots(const platform::KerningPair* pairs, int n)
{
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (pairs[i].iKernAmount != 0)
            ++k;
    return k;
}

void LayOutKerningPairs(TFontHeaderRecord& record, const platform::KerningPair* pairs, int n)
{
    // current is the first character of the open run, and its count is written only when a pair
    // with another first character arrives or the loop ends. Pairs (65,86,-2), (65,87,0),
    // (65,89,-3) and (70,65,-1) give A index 1 count 2 and F index 3 count 1, in slots (86,-2),
    // (89,-3) and (65,-1).
    int current = -1;  // no run yet
    int count = 0;
    int slot = 1;
    for (int i = 0; i < n; ++i) {
        const platform::KerningPair& pair = pairs[i];
        // A skipped pair takes no slot. Because CountKerningSlots still counts a non-zero pair
        // whose first character is out of range, such pairs leave that many slots at the end
        // unused.
        if (pair.iKernAmount == 0 || pair.wFirst < FirstChar || pair.wFirst > LastChar)
            continue;
        if (pair.wFirst != current) {
            if (current >= 0)
                record.SetKerningCount(current, count);
            current = pair.wFirst;
            record.SetKerningIndex(current, slot);
            count = 0;
        }
        // Only the low byte of the second character and the low 8 bits of the amount are stored.
        record.SetKerningSlot(slot, static_cast<uint8_t>(pair.wSecond & 0xFF), pair.iKernAmount);
        ++slot;
        ++count;
    }
    if (current >= 0)
        record.SetKerningCount(current, count);
}

// Each group of up to 4 pixels takes 2 bytes: B = 5 gives (4 / 4 + 1) * 2 = 4, and B = 8 gives (7
// / 4 + 1) * 2 = 4.
int GlyphRowBytes(int blackBoxWidth)
{
    // The division truncates toward zero, so B = 0 gives (-1 / 4 + 1) * 2 = 2.
    return ((blackBoxWidth - 1) / 4 + 1) * 2;
}

// Width, height, rowBytes and flags take bytes 0..7. Then come pixelSize at 8, version at 9,
// nextDepthOffset at 10, transparentIndex at 12, compressionType at 13 and reserved at 14. The
// buffer must hold 16 bytes.
void TGlyphBitmapHeader::WriteTo(uint8_t* sixteenBytes) const
{
    PutBigEndian16(sixteenBytes + 0, width);
    PutBigEndian16(sixteenBytes + 2, height);
    PutBigEndian16(sixteenBytes + 4, rowBytes);
    PutBigEndian16(sixteenBytes + 6, flags);
    sixteenBytes[8] = pixelSize;
    sixteenBytes[9] = version;
    PutBigEndian16(sixteenBytes + 10, nextDepthOffset);
    sixteenBytes[12] = transparentIndex;
    sixteenBytes[13] = compressionType;
    PutBigEndian16(sixteenBytes + 14, reserved);
}

}  // namespace fontconv
