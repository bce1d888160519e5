#pragma once
// A glyph record of the reader's font database taken apart: the 16-byte Palm bitmap header of
// version 2 (16-bit fields big-endian), then rowBytes bytes per row of 4-bit pixels, the left pixel
// in the high nibble, the bytes after a row's pixels $FF. The layout is checked while decoding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/BigEndian.h"

namespace testsupport {

struct GlyphRecord {
    int width = 0, height = 0, rowBytes = 0;
    std::vector<int> pixels;  // height rows of width values 0 (white) .. 15 (black), top row first
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Decodes the size bytes at data; each departure from the layout is a test failure that names what.
// A record too short for its header or its rows yields no pixels.
inline GlyphRecord DecodeGlyphRecord(const std::uint8_t* data, std::size_t size, const std::string& what)
{
    GlyphRecord glyph;
    if (data == nullptr || size < 16) {
        ADD_FAILURE() << what << ": " << size << " bytes, less than a bitmap header";
        return glyph;
    }
    glyph.width = BigWord(data);
    glyph.height = BigWord(data + 2);
    glyph.rowBytes = BigWord(data + 4);
    EXPECT_EQ(BigWord(data + 6), 0) << what << ": flags";
    EXPECT_EQ(data[8], 4) << what << ": pixelSize";
    EXPECT_EQ(data[9], 2) << what << ": version";
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(data[i], 0) << what << ": header byte " << i;
    // B pixels of 4 bits rounded up to an even number of bytes; 2 when B is 0.
    EXPECT_EQ(glyph.rowBytes, glyph.width == 0 ? 2 : ((glyph.width - 1) / 4 + 1) * 2) << what << ": rowBytes";
    if (size != 16 + static_cast<std::size_t>(glyph.rowBytes) * glyph.height) {
        ADD_FAILURE() << what << ": " << size << " bytes for " << glyph.height << " rows of " << glyph.rowBytes;
        return glyph;
    }
    const int pixelBytes = (glyph.width + 1) / 2;
    for (int y = 0; y < glyph.height; ++y) {
        const std::uint8_t* row = data + 16 + static_cast<std::size_t>(y) * glyph.rowBytes;
        for (int x = 0; x < glyph.width; ++x)
            glyph.pixels.push_back(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F);
        if (glyph.width % 2 == 1) {
            EXPECT_EQ(row[pixelBytes - 1] & 0x0F, 0) << what << ": low nibble after the last pixel of row " << y;
        }
        for (int i = pixelBytes; i < glyph.rowBytes; ++i)
            EXPECT_EQ(row[i], 0xFF) << what << ": padding byte " << i << " of row " << y;
    }
    return glyph;
}

}  // namespace testsupport
