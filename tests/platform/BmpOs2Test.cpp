// OS/2 bitmaps, made here byte by byte in the layouts that OS/2 1.x and 2.x programs write: a
// 1.x file whose colour table is shorter than its format's (it ends where the pixel data starts),
// 2.x files with the 64-byte header and its 16-byte short form; and a wrong file's true reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/BmpFile.h"
#include "platform/Exception.h"

namespace {

using platform::Bitmap;
using platform::EInvalidGraphic;
using platform::PixelFormat;
using platform::ReadBmp;
using platform::RgbColor;
using ByteList = std::vector<std::uint8_t>;

void Put16(ByteList& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void Put32(ByteList& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Palette entry i of the pictures below, and the index of pixel (x, y).
platform::Color EntryColor(int i) { return RgbColor(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)); }
int IndexAt(int x, int y, int colours) { return (x + 3 * y) % colours; }

enum class Os2 { V1, V2, V2Short };

// An 8-bit width x height picture with colours entries in its colour table, bottom row first.
ByteList Os2Bitmap(Os2 kind, int width, int height, int colours, std::uint32_t compression = 0)
{
    const std::uint32_t headerSize = kind == Os2::V1 ? 12 : kind == Os2::V2 ? 64 : 16;
    const std::uint32_t entrySize = kind == Os2::V1 ? 3 : 4;
    const std::uint32_t offset = 14 + headerSize + std::uint32_t(colours) * entrySize;
    const std::uint32_t rowBytes = (std::uint32_t(width) + 3) / 4 * 4;
    ByteList out = {'B', 'M'};
    Put32(out, offset + rowBytes * std::uint32_t(height));  // file size
    Put16(out, 0), Put16(out, 0);                           // reserved
    Put32(out, offset);                                     // pixel data offset
    Put32(out, headerSize);
    if (kind == Os2::V1) {
        Put16(out, std::uint32_t(width)), Put16(out, std::uint32_t(height));  // 16-bit sizes
        Put16(out, 1), Put16(out, 8);                                         // planes, bits a pixel
    } else {
        Put32(out, std::uint32_t(width)), Put32(out, std::uint32_t(height));  // 32-bit sizes
        Put16(out, 1), Put16(out, 8);                                         // planes, bits a pixel
        if (kind == Os2::V2) {
            Put32(out, compression);
            Put32(out, 0);                       // image size
            Put32(out, 3780), Put32(out, 3780);  // resolution
            Put32(out, 0), Put32(out, 0);        // colours used (all of the format's), important
            Put16(out, 0), Put16(out, 0), Put16(out, 0), Put16(out, 0);  // units, reserved, recording, rendering
            Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);  // rendering sizes, colour encoding, identifier
        }
    }
    for (int i = 0; i < colours; ++i) {
        const platform::Color c = EntryColor(i);
        out.push_back(std::uint8_t(c >> 16)), out.push_back(std::uint8_t(c >> 8)),
            out.push_back(std::uint8_t(c));  // blue, green, red
        if (entrySize == 4)
            out.push_back(0);
    }
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            out.push_back(std::uint8_t(IndexAt(x, y, colours)));
        out.resize(out.size() + rowBytes - std::uint32_t(width), 0);
    }
    return out;
}

TEST(BmpOs2, FilesOpenWithTheirOwnColours)
{
    struct Case {
        const char* name;
        ByteList file;
        int width, height, colours;
    };
    const Case cases[] = {
        // As bmpsuite's pal8os2sp.bmp: 127 x 64, 252 colours, the pixels at 782 of 8,974 bytes.
        {"1.x, colour table of 252 entries", Os2Bitmap(Os2::V1, 127, 64, 252), 127, 64, 252},
        {"1.x, colour table of 3 entries", Os2Bitmap(Os2::V1, 5, 2, 3), 5, 2, 3},
        {"2.x, 64-byte header", Os2Bitmap(Os2::V2, 127, 64, 256), 127, 64, 256},
        {"2.x, 16-byte header", Os2Bitmap(Os2::V2Short, 31, 7, 256), 31, 7, 256},
    };
    ASSERT_EQ(cases[0].file.size(), 8974u);
    ASSERT_EQ(cases[0].file[10] | (cases[0].file[11] << 8), 782);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b = ReadBmp(c.file);
        ASSERT_EQ(b.Width(), c.width);
        ASSERT_EQ(b.Height(), c.height);
        EXPECT_EQ(b.Format(), PixelFormat::Bits8);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(b.Pixel(x, y), EntryColor(IndexAt(x, y, c.colours))) << x << ", " << y;
    }
}

TEST(BmpOs2, AWrongFileGetsItsTrueReason)
{
    ByteList insideHeader = Os2Bitmap(Os2::V1, 5, 2, 3);
    insideHeader[10] = 14 + 6;  // the pixel data offset: inside the 12-byte header
    ByteList pastTheEnd = Os2Bitmap(Os2::V1, 5, 2, 3);
    pastTheEnd[11] = 0x40;  // 16 KB and more: past the file's end
    ByteList cutHeader = Os2Bitmap(Os2::V2, 4, 4, 256);
    cutHeader.resize(14 + 40);  // the 64-byte header cut after its first 40 bytes
    struct Case {
        const char* name;
        ByteList file;
        const char* fault;
    };
    const Case cases[] = {
        {"offset inside the header", insideHeader, "pixel data offset 20 inside the headers"},
        {"offset past the end", pastTheEnd, "outside the file"},
        {"2.x Huffman coding (its compression 3)", Os2Bitmap(Os2::V2, 4, 4, 256, 3),
         "unsupported compression OS/2 Huffman 1D"},
        {"2.x RLE24 (its compression 4)", Os2Bitmap(Os2::V2, 4, 4, 256, 4), "unsupported compression OS/2 RLE24"},
        {"2.x header cut", cutHeader, "info header truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadBmp(c.file);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic& e) {
            EXPECT_NE(e.Message().find(c.fault), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
