#pragma once
// BMP files: the Windows device-independent bitmap file.
//
// A file is a file header, an info header (BITMAPCOREHEADER of 12 bytes, BITMAPINFOHEADER of 40, or
// its extensions of 52, 56, 108 (V4) and 124 (V5) bytes; OS/2 2.x's header of 64 bytes or its short
// form of 16), optional bit field masks, a colour table and the pixel rows, each padded to 4 bytes,
// bottom row first unless the height is negative.
//
// Reading accepts 1, 4, 8, 16, 24 and 32 bits a pixel; uncompressed, RLE8 (8 bits), RLE4 (4 bits)
// and bit fields (16 and 32 bits). The bitmap keeps the file's own format: 1, 4 and 8 bits with the
// file's colour table as palette (padded with black), 24 and 32 bits as they are; 16 bits has no
// format of its own and loads as 24 bits. Pixels that an RLE picture skips take palette index 0.
// An OS/2 file (12, 16 or 64 bytes of header) may carry fewer colours than its format has: the
// colour table is then what lies between the header and the pixel data, as the platform's own
// loader reads it.
// Anything malformed raises EInvalidGraphic naming what is wrong; nothing outside the data is read.
// A compressed picture larger than a megapixel must come with data that could cover it (at most 256
// pixels a byte), so a tiny file cannot claim a huge picture.
//
// Writing stores the bitmap's own format with a BITMAPINFOHEADER, bottom-up and uncompressed, the
// palette formats with their full colour table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace platform {

namespace BmpLayout {
// All integers little-endian.
namespace FileHeader {
constexpr std::size_t Signature = 0;     // "BM"
constexpr std::size_t FileSize = 2;      // u32, not relied on when reading
constexpr std::size_t Reserved1 = 6;     // u16
constexpr std::size_t Reserved2 = 8;     // u16
constexpr std::size_t PixelOffset = 10;  // u32, from the start of the file
constexpr std::size_t Size = 14;
}  // namespace FileHeader

// BITMAPCOREHEADER, offsets from its start.
namespace CoreHeader {
constexpr std::size_t HeaderSize = 0;  // u32 = 12
constexpr std::size_t Width = 4;       // u16
constexpr std::size_t Height = 6;      // u16
constexpr std::size_t Planes = 8;      // u16 = 1
constexpr std::size_t BitCount = 10;   // u16
constexpr std::size_t Size = 12;
constexpr std::size_t PaletteEntrySize = 3;  // blue, green, red
}  // namespace CoreHeader

// BITMAPINFOHEADER and its extensions, offsets from its start.
namespace InfoHeader {
constexpr std::size_t HeaderSize = 0;        // u32
constexpr std::size_t Width = 4;             // i32
constexpr std::size_t Height = 8;            // i32, negative for top-down rows
constexpr std::size_t Planes = 12;           // u16 = 1
constexpr std::size_t BitCount = 14;         // u16
constexpr std::size_t Compression = 16;      // u32
constexpr std::size_t ImageSize = 20;        // u32, may be 0 when uncompressed
constexpr std::size_t XPelsPerMeter = 24;    // i32
constexpr std::size_t YPelsPerMeter = 28;    // i32
constexpr std::size_t ColorsUsed = 32;       // u32, 0 = 2^BitCount for 1, 4 and 8 bits
constexpr std::size_t ColorsImportant = 36;  // u32
constexpr std::size_t Size = 40;
// The masks: inside the header from 52 bytes on, else right after a 40-byte header.
constexpr std::size_t RedMask = 40;
constexpr std::size_t GreenMask = 44;
constexpr std::size_t BlueMask = 48;
constexpr std::size_t AlphaMask = 52;  // 56 bytes and up; not used
constexpr std::size_t MaskBytes = 12;  // red, green, blue
constexpr std::size_t V2Size = 52;
constexpr std::size_t V3Size = 56;
constexpr std::size_t V4Size = 108;
constexpr std::size_t V5Size = 124;
constexpr std::size_t PaletteEntrySize = 4;  // blue, green, red, 0
}  // namespace InfoHeader

// OS/2 2.x's header: BITMAPINFOHEADER's first 40 bytes, then fields of its own that reading
// does not use. The short form holds only the size, width and height (u32), planes and bit count;
// the rest count as 0.
namespace Os2Header {
constexpr std::size_t Size = 64;
constexpr std::size_t ShortSize = 16;
constexpr std::size_t PaletteEntrySize = 4;  // blue, green, red, 0
// Its compressions 3 and 4 are not Windows' bit fields but Huffman 1D and RLE24.
constexpr std::uint32_t Huffman1D = 3;
constexpr std::uint32_t Rle24 = 4;
}  // namespace Os2Header

namespace Compression {
constexpr std::uint32_t Rgb = 0;
constexpr std::uint32_t Rle8 = 1;
constexpr std::uint32_t Rle4 = 2;
constexpr std::uint32_t BitFields = 3;
}  // namespace Compression
}  // namespace BmpLayout

Bitmap ReadBmp(const std::uint8_t* data, std::size_t size);
Bitmap ReadBmp(const std::vector<std::uint8_t>& data);
// Throws EFileError when the file cannot be read or is not a regular file (a FIFO is not waited
// on), EInvalidGraphic when it is no valid BMP.
Bitmap LoadBmpFile(const std::string& path);

std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap);
// Writes beside the file and renames over it. Throws EFileError("Unable to write to <path>") when
// path is not a regular file (nothing is then touched) or the write fails (the old file stays).
void SaveBmpFile(const Bitmap& bitmap, const std::string& path);

}  // namespace platform
