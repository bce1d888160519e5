#pragma once
// TrueType font files made byte by byte, for tests that install a face whose outlines and metrics they
// choose. A font is a list of tables, each a tag and its bytes; `TrueTypeFile` puts down the offset
// table and the table directory with the checksums, and pads each table to four bytes. The tables
// such faces have in common are made here (head, hhea, maxp, name, post and the cmap's header); each
// font writes its own glyphs, metrics and character map with the appenders. Every integer of the
// format is stored high byte first.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using FontBytes = std::string;

// A 16-bit field: negative values are written in two's complement.
inline void PutBig16(FontBytes& bytes, int value)
{
    bytes += char((value >> 8) & 0xFF);
    bytes += char(value & 0xFF);
}

inline void PutBig32(FontBytes& bytes, std::uint32_t value)
{
    PutBig16(bytes, int(value >> 16));
    PutBig16(bytes, int(value & 0xFFFF));
}

struct FontTable {
    std::string tag;  // four letters
    FontBytes bytes;  // unpadded: the directory keeps this length
};

// The whole file, tables in the order given: the directory is searched by tag, so give them sorted.
inline FontBytes TrueTypeFile(const std::vector<FontTable>& tables)
{
    const int count = int(tables.size());
    int searchRange = 16, entrySelector = 0;  // the largest power of two not above the count, times 16
    while (searchRange * 2 <= count * 16)
        searchRange *= 2, ++entrySelector;
    FontBytes font;
    PutBig32(font, 0x00010000);
    PutBig16(font, count), PutBig16(font, searchRange), PutBig16(font, entrySelector);
    PutBig16(font, count * 16 - searchRange);

    std::uint32_t offset = 12 + 16 * std::uint32_t(count);
    FontBytes data;
    for (const auto& [tag, table] : tables) {
        FontBytes padded = table;
        padded.resize((padded.size() + 3) / 4 * 4, '\0');
        std::uint32_t sum = 0;  // of the table read as 32-bit words, padding included
        for (std::size_t i = 0; i < padded.size(); i += 4)
            sum += std::uint32_t(std::uint8_t(padded[i])) << 24 | std::uint32_t(std::uint8_t(padded[i + 1])) << 16 |
                   std::uint32_t(std::uint8_t(padded[i + 2])) << 8 | std::uint8_t(padded[i + 3]);
        font += tag;
        PutBig32(font, sum), PutBig32(font, offset), PutBig32(font, std::uint32_t(table.size()));
        offset += std::uint32_t(padded.size());
        data += padded;
    }
    return font + data;
}

// A cmap of one subtable, for Windows' Unicode BMP encoding; `subtable` is written whole by the font.
inline FontBytes CmapTable(const FontBytes& subtable)
{
    FontBytes cmap;
    PutBig16(cmap, 0), PutBig16(cmap, 1);                      // version, one subtable
    PutBig16(cmap, 3), PutBig16(cmap, 1), PutBig32(cmap, 12);  // Windows, Unicode BMP, right after
    return cmap + subtable;
}

// head: the em, the black box of every glyph, and whether loca holds 32-bit offsets (else 16-bit
// halves). No checksum adjustment: the engine does not check it.
inline FontBytes HeadTable(int unitsPerEm, int xMin, int yMin, int xMax, int yMax, bool longLoca)
{
    FontBytes head;
    PutBig32(head, 0x00010000), PutBig32(head, 0x00010000), PutBig32(head, 0), PutBig32(head, 0x5F0F3CF5);
    PutBig16(head, 0x000B), PutBig16(head, unitsPerEm);
    head += FontBytes(16, '\0');  // created, modified
    PutBig16(head, xMin), PutBig16(head, yMin), PutBig16(head, xMax), PutBig16(head, yMax);
    PutBig16(head, 0), PutBig16(head, 8), PutBig16(head, 2);  // style, smallest size, direction
    PutBig16(head, longLoca ? 1 : 0), PutBig16(head, 0);      // loca format, glyph data format
    return head;
}

// hhea: the line (ascender, descender, no gap) and the number of glyphs hmtx gives metrics for.
inline FontBytes HheaTable(int ascender, int descender, int advanceWidthMax, int xMaxExtent, int metrics)
{
    FontBytes hhea;
    PutBig32(hhea, 0x00010000), PutBig16(hhea, ascender), PutBig16(hhea, descender), PutBig16(hhea, 0);
    PutBig16(hhea, advanceWidthMax);
    PutBig16(hhea, 0), PutBig16(hhea, 0), PutBig16(hhea, xMaxExtent);  // bearings, extent
    PutBig16(hhea, 1), PutBig16(hhea, 0), PutBig16(hhea, 0);           // upright caret
    hhea += FontBytes(8, '\0');                                        // reserved
    PutBig16(hhea, 0), PutBig16(hhea, metrics);
    return hhea;
}

// maxp version 1.0: the glyph count, the largest glyph's points and contours, and the two zones the
// hinting interpreter wants.
inline FontBytes MaxpTable(int glyphs, int maxPoints = 0, int maxContours = 0)
{
    FontBytes maxp;
    PutBig32(maxp, 0x00010000), PutBig16(maxp, glyphs);
    for (int field = 0; field < 13; ++field)
        PutBig16(maxp, field == 0 ? maxPoints : field == 1 ? maxContours : field == 4 ? 2 : 0);
    return maxp;
}

// name: the family and the subfamily, for the Windows platform in US English, UTF-16BE. The names are
// ASCII, which UTF-16 widens with a zero high byte.
inline FontBytes NameTable(const std::string& family, const std::string& subfamily = "Regular")
{
    const auto utf16 = [](const std::string& text) {
        FontBytes out;
        for (char ch : text)
            out += '\0', out += ch;
        return out;
    };
    const FontBytes familyName = utf16(family), style = utf16(subfamily);
    FontBytes name;
    PutBig16(name, 0), PutBig16(name, 2), PutBig16(name, 6 + 12 * 2);  // format, records, where strings start
    PutBig16(name, 3), PutBig16(name, 1), PutBig16(name, 0x409), PutBig16(name, 1);
    PutBig16(name, int(familyName.size())), PutBig16(name, 0);
    PutBig16(name, 3), PutBig16(name, 1), PutBig16(name, 0x409), PutBig16(name, 2);
    PutBig16(name, int(style.size())), PutBig16(name, int(familyName.size()));
    return name + familyName + style;
}

// post format 3: no glyph names; upright, the underline 100 units below the baseline and 50 thick.
inline FontBytes PostTable()
{
    FontBytes post;
    PutBig32(post, 0x00030000), PutBig32(post, 0), PutBig16(post, -100), PutBig16(post, 50);
    post += FontBytes(20, '\0');
    return post;
}

}  // namespace testsupport
