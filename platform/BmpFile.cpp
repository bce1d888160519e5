#include "platform/BmpFile.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/BoundedReader.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Translation.h"

namespace platform {

using namespace BmpLayout;

namespace {

// The reason is a message key whose "%s" take the values.
[[noreturn]] void Invalid(const std::string& reason, std::initializer_list<std::string> values = {})
{
    throw EInvalidGraphic(TranslateFilled("Invalid BMP: %s", {TranslateFilled(reason, values)}));
}

// The file's fields; one that runs past its end is an invalid BMP naming the field.
[[noreturn]] void Truncated(const char* field) { Invalid(std::string(field) + " truncated"); }

// What the headers say, checked.
struct BmpInfo {
    int width = 0;
    int height = 0;  // positive
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = Compression::Rgb;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    Palette palette;
    std::size_t pixelOffset = 0;
};

// One channel of a bit field pixel: where its bits sit and how to widen them to 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m)
        : mask(m)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask);
        if (std::countr_one(mask >> shift) != bits)
            Invalid("bit field mask is not contiguous");
    }
    std::uint8_t Extract(std::uint32_t pixel) const
    {
        if (bits == 0)
            return 0;
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return std::uint8_t(v >> (bits - 8));
        const std::uint32_t max = (1u << bits) - 1;
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

PixelFormat FormatOf(int bitCount)
{
    switch (bitCount) {
    case 1:
        return PixelFormat::Bits1;
    case 4:
        return PixelFormat::Bits4;
    case 8:
        return PixelFormat::Bits8;
    case 32:
        return PixelFormat::Bits32;
    default:
        return PixelFormat::Bits24;  // 16 and 24
    }
}

// The info header's own fields, whichever of its forms the file has; bit count and compression go
// straight into BmpInfo.
struct InfoFields {
    std::uint32_t headerSize = 0;
    long long width = 0;
    long long height = 0;  // negative for top-down rows
    int planes = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t paletteEntrySize = InfoHeader::PaletteEntrySize;  // Os2Header's too
    bool os2 = false;
};

// The file header's pixel data offset, once the signature is checked.
std::uint32_t ReadFileHeader(const BoundedReader& file)
{
    const std::uint8_t* signature = file.At(FileHeader::Signature, FileHeader::Size, "file header");
    if (signature[0] != 'B' || signature[1] != 'M')
        Invalid("not a bitmap file");
    return file.Le32(FileHeader::PixelOffset, "file header");
}

InfoFields ReadInfoHeader(const BoundedReader& file, BmpInfo& info)
{
    const std::size_t h = FileHeader::Size;
    InfoFields fields;
    const std::uint32_t headerSize = file.Le32(h + InfoHeader::HeaderSize, "info header");
    fields.headerSize = headerSize;

    if (headerSize == CoreHeader::Size) {
        file.At(h, CoreHeader::Size, "info header");
        fields.width = file.Le16(h + CoreHeader::Width, "info header");
        fields.height = file.Le16(h + CoreHeader::Height, "info header");
        fields.planes = file.Le16(h + CoreHeader::Planes, "info header");
        info.bitCount = file.Le16(h + CoreHeader::BitCount, "info header");
        fields.paletteEntrySize = CoreHeader::PaletteEntrySize;
    } else if (headerSize == Os2Header::ShortSize) {
        file.At(h, Os2Header::ShortSize, "info header");
        fields.width = std::int32_t(file.Le32(h + InfoHeader::Width, "info header"));
        fields.height = std::int32_t(file.Le32(h + InfoHeader::Height, "info header"));
        fields.planes = file.Le16(h + InfoHeader::Planes, "info header");
        info.bitCount = file.Le16(h + InfoHeader::BitCount, "info header");
    } else if (headerSize == InfoHeader::Size || headerSize == InfoHeader::V2Size || headerSize == InfoHeader::V3Size ||
               headerSize == InfoHeader::V4Size || headerSize == InfoHeader::V5Size || headerSize == Os2Header::Size) {
        file.At(h, headerSize, "info header");
        fields.width = std::int32_t(file.Le32(h + InfoHeader::Width, "info header"));
        fields.height = std::int32_t(file.Le32(h + InfoHeader::Height, "info header"));
        fields.planes = file.Le16(h + InfoHeader::Planes, "info header");
        info.bitCount = file.Le16(h + InfoHeader::BitCount, "info header");
        info.compression = file.Le32(h + InfoHeader::Compression, "info header");
        fields.colorsUsed = file.Le32(h + InfoHeader::ColorsUsed, "info header");
    } else {
        Invalid("unsupported header size %s", {std::to_string(headerSize)});
    }
    fields.os2 = headerSize == CoreHeader::Size || headerSize == Os2Header::ShortSize || headerSize == Os2Header::Size;
    return fields;
}

void CheckPixelFormat(const InfoFields& fields, const BmpInfo& info)
{
    if (fields.headerSize == Os2Header::Size && info.compression == Os2Header::Huffman1D)
        Invalid("unsupported compression %s", {"OS/2 Huffman 1D"});
    if (fields.headerSize == Os2Header::Size && info.compression == Os2Header::Rle24)
        Invalid("unsupported compression %s", {"OS/2 RLE24"});
    if (fields.planes != 1)
        Invalid("plane count %s", {std::to_string(fields.planes)});
    switch (info.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
        break;
    case 16:
    case 32:
        if (fields.headerSize != CoreHeader::Size)
            break;
        [[fallthrough]];
    default:
        Invalid("unsupported bit count %s", {std::to_string(info.bitCount)});
    }
}

// The compression checked against the bit count, and the bit field masks read; afterHeader moves past
// masks that follow a 40-byte header.
void ReadCompression(const BoundedReader& file, const InfoFields& fields, BmpInfo& info, std::size_t& afterHeader)
{
    const std::size_t h = FileHeader::Size;
    switch (info.compression) {
    case Compression::Rgb:
        break;
    case Compression::Rle8:
        if (info.bitCount != 8)
            Invalid("RLE8 needs 8 bits a pixel");
        break;
    case Compression::Rle4:
        if (info.bitCount != 4)
            Invalid("RLE4 needs 4 bits a pixel");
        break;
    case Compression::BitFields:
        if (info.bitCount != 16 && info.bitCount != 32)
            Invalid("bit fields need 16 or 32 bits a pixel");
        if (fields.headerSize == InfoHeader::Size) {
            file.At(afterHeader, InfoHeader::MaskBytes, "bit field masks");
            afterHeader += InfoHeader::MaskBytes;
        }
        for (int i = 0; i < 3; ++i)
            info.masks[i] = file.Le32(h + InfoHeader::RedMask + 4 * std::size_t(i), "bit field masks");
        break;
    default:
        Invalid("unsupported compression %s", {std::to_string(info.compression)});
    }
    if (info.compression == Compression::Rgb && info.bitCount == 16) {
        info.masks[0] = 0x7C00;  // 5-5-5, the default of 16-bit files
        info.masks[1] = 0x03E0;
        info.masks[2] = 0x001F;
    }
}

void CheckSize(const InfoFields& fields, BmpInfo& info)
{
    long long height = fields.height;
    if (fields.width < 0)
        Invalid("negative width");
    info.topDown = height < 0;
    if (info.topDown && (info.compression == Compression::Rle4 || info.compression == Compression::Rle8))
        Invalid("top-down rows cannot be compressed");
    height = height < 0 ? -height : height;
    if (fields.width > MaxBitmapSide || height > MaxBitmapSide)
        Invalid("size %s x %s too large", {std::to_string(fields.width), std::to_string(height)});
    info.width = int(fields.width);
    info.height = int(height);
}

// The colour table: only the palette formats use it; others may carry one that is skipped. The
// number of its entries comes back.
std::size_t ReadColourTable(const BoundedReader& file, const InfoFields& fields, std::size_t afterHeader,
                            std::uint32_t pixelOffset, BmpInfo& info)
{
    if (info.bitCount > 8)
        return 0;
    const std::size_t entrySize = fields.paletteEntrySize;
    const std::size_t formatColors = std::size_t(1) << info.bitCount;
    if (fields.colorsUsed > formatColors)
        Invalid("palette of %s colours too large", {std::to_string(fields.colorsUsed)});
    std::size_t paletteCount = fields.colorsUsed == 0 ? formatColors : fields.colorsUsed;
    // OS/2 files may end their colour table early: the pixel data's offset says where.
    if (fields.os2 && pixelOffset < afterHeader + paletteCount * entrySize)
        paletteCount = (pixelOffset - afterHeader) / entrySize;
    const std::uint8_t* table = file.At(afterHeader, paletteCount * entrySize, "palette");
    info.palette.resize(paletteCount);
    for (std::size_t i = 0; i < paletteCount; ++i) {
        const std::uint8_t* e = table + i * entrySize;
        info.palette[i] = {e[2], e[1], e[0]};
    }
    return paletteCount;
}

BmpInfo ReadHeaders(const BoundedReader& file)
{
    const std::uint32_t pixelOffset = ReadFileHeader(file);
    BmpInfo info;
    const InfoFields fields = ReadInfoHeader(file, info);
    CheckPixelFormat(fields, info);
    std::size_t afterHeader = FileHeader::Size + fields.headerSize;
    ReadCompression(file, fields, info, afterHeader);
    CheckSize(fields, info);

    if (pixelOffset > file.Size())
        Invalid("pixel data offset %s outside the file", {std::to_string(pixelOffset)});
    if (pixelOffset < afterHeader)
        Invalid("pixel data offset %s inside the headers or colour table", {std::to_string(pixelOffset)});
    const std::size_t paletteCount = ReadColourTable(file, fields, afterHeader, pixelOffset, info);
    if (pixelOffset < afterHeader + paletteCount * fields.paletteEntrySize)
        Invalid("pixel data offset %s inside the headers or colour table", {std::to_string(pixelOffset)});
    info.pixelOffset = pixelOffset;
    return info;
}

// The bitmap row of the file's row fileRow (in storage order).
int BitmapRow(const BmpInfo& info, int fileRow) { return info.topDown ? fileRow : info.height - 1 - fileRow; }

std::size_t FileRowBytes(const BmpInfo& info)
{
    return (std::size_t(info.width) * std::size_t(info.bitCount) + 31) / 32 * 4;
}

void ReadUncompressed(const BoundedReader& file, const BmpInfo& info, Bitmap& bitmap)
{
    const std::size_t fileRowBytes = FileRowBytes(info);
    const std::uint8_t* pixels = file.At(info.pixelOffset, fileRowBytes * std::size_t(info.height), "pixel data");
    const Channel red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]);
    const bool fields = info.bitCount == 16 || info.compression == Compression::BitFields;

    for (int r = 0; r < info.height; ++r) {
        const std::uint8_t* from = pixels + fileRowBytes * std::size_t(r);
        std::uint8_t* to = bitmap.ScanLine(BitmapRow(info, r));
        if (!fields) {
            // Same layout as the bitmap's own rows.
            if (fileRowBytes > 0)
                std::memcpy(to, from, fileRowBytes);
            continue;
        }
        const int outBytes = info.bitCount == 16 ? 3 : 4;
        for (int x = 0; x < info.width; ++x) {
            std::uint32_t value;
            if (info.bitCount == 16) {
                value = GetLe16(from + 2 * std::size_t(x));
            } else {
                value = GetLe32(from + 4 * std::size_t(x));
            }
            std::uint8_t* q = to + std::size_t(outBytes) * std::size_t(x);
            q[0] = blue.Extract(value);
            q[1] = green.Extract(value);
            q[2] = red.Extract(value);
            if (outBytes == 4)
                q[3] = 0;
        }
    }
}

// RLE8 and RLE4: pairs (count, value) repeat a value; (0, 0) ends a row, (0, 1) ends the picture,
// (0, 2, dx, dy) moves the position, (0, n >= 3) is followed by n literal pixels padded to 2 bytes.
void ReadRle(const BoundedReader& file, const BmpInfo& info, Bitmap& bitmap)
{
    const bool four = info.compression == Compression::Rle4;
    const PixelFormat format = bitmap.Format();
    for (int y = 0; y < info.height && bitmap.RowBytes() > 0; ++y)  // a row of no bytes has no address
        std::memset(bitmap.ScanLine(y), 0, std::size_t(bitmap.RowBytes()));

    auto put = [&](int fileRow, int x, unsigned index) {
        std::uint8_t* row = bitmap.ScanLine(BitmapRow(info, fileRow));
        if (format == PixelFormat::Bits8)
            row[x] = std::uint8_t(index);
        else if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | (index << 4));
    };

    std::size_t pos = info.pixelOffset;
    const std::size_t end = file.Size();
    int x = 0;
    int row = 0;  // in file order, bottom row first
    auto need = [&](std::size_t count) {
        if (count > end - pos)
            Invalid("RLE data truncated");
    };
    auto checkRun = [&](long count) {
        if (row >= info.height)
            Invalid("RLE data past the last row");
        if (count > info.width - x)
            Invalid("RLE run past the end of a row");
    };

    while (pos < end) {
        need(2);
        const std::uint8_t* cmd = file.At(pos, 2, "RLE data");
        pos += 2;
        if (cmd[0] > 0) {
            checkRun(cmd[0]);
            for (int i = 0; i < cmd[0]; ++i, ++x)
                put(row, x, four ? (i & 1 ? cmd[1] & 0x0F : cmd[1] >> 4) : cmd[1]);
            continue;
        }
        switch (cmd[1]) {
        case 0:  // end of row
            x = 0;
            ++row;
            break;
        case 1:  // end of picture
            return;
        case 2: {  // move
            need(2);
            const std::uint8_t* delta = file.At(pos, 2, "RLE data");
            pos += 2;
            if (delta[0] > info.width - x || delta[1] > info.height - row)
                Invalid("RLE move outside the picture");
            x += delta[0];
            row += delta[1];
            break;
        }
        default: {  // literal pixels
            const int count = cmd[1];
            const std::size_t bytes = four ? std::size_t(count + 1) / 2 : std::size_t(count);
            const std::size_t padded = (bytes + 1) & ~std::size_t(1);
            need(padded);
            checkRun(count);
            const std::uint8_t* literal = file.At(pos, padded, "RLE data");
            pos += padded;
            for (int i = 0; i < count; ++i, ++x)
                put(row, x, four ? (i & 1 ? literal[i / 2] & 0x0F : literal[i / 2] >> 4) : literal[i]);
            break;
        }
        }
    }
    // Data that stops without its end mark at a command boundary: the rows decoded so far stand.
}

void PutU16(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    PutLe16(out.data() + offset, std::uint16_t(value));
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value)
{
    PutLe32(out.data() + offset, value);
}

// A compressed picture must not claim more pixels than its data can plausibly cover, so that a
// tiny file cannot make the reader allocate and clear a huge bitmap. One 2-byte run codes at most
// 255 pixels, so real data stays below 128 pixels a byte; twice that leaves room for rows ended
// early and moves. Small pictures are always taken, whatever their data.
constexpr std::uint64_t RlePixelsPerByte = 256;
constexpr std::uint64_t RleFreePixels = std::uint64_t(1) << 20;

void CheckRleArea(const BoundedReader& file, const BmpInfo& info)
{
    const std::uint64_t dataBytes = file.Size() - info.pixelOffset;
    const std::uint64_t area = std::uint64_t(info.width) * std::uint64_t(info.height);
    if (area > RleFreePixels && area > RlePixelsPerByte * dataBytes)
        Invalid("RLE data of %s bytes cannot fill %s x %s pixels",
                {std::to_string(dataBytes), std::to_string(info.width), std::to_string(info.height)});
}

}  // namespace

Bitmap ReadBmp(const std::uint8_t* data, std::size_t size)
{
    const BoundedReader file(data, size, Truncated);
    const BmpInfo info = ReadHeaders(file);
    const PixelFormat format = FormatOf(info.bitCount);
    CheckedImageBytes(info.width, info.height, format);
    const bool rle = info.compression == Compression::Rle4 || info.compression == Compression::Rle8;
    // Before anything is allocated for a picture the file cannot hold.
    if (rle)
        CheckRleArea(file, info);
    else
        file.At(info.pixelOffset, FileRowBytes(info) * std::size_t(info.height), "pixel data");

    Bitmap bitmap(0, 0, format);
    if (IsPaletteFormat(format))
        bitmap.SetPalette(info.palette);
    bitmap.SetSize(info.width, info.height);
    if (rle)
        ReadRle(file, info, bitmap);
    else
        ReadUncompressed(file, info, bitmap);
    return bitmap;
}

Bitmap ReadBmp(const std::vector<std::uint8_t>& data) { return ReadBmp(data.data(), data.size()); }

Bitmap LoadBmpFile(const std::string& path)
{
    std::vector<std::uint8_t> data;
    // The largest picture plus its headers; anything longer is not a bitmap worth reading.
    const int error = ReadRegularFile(path, data, MaxImageBytes + (std::size_t(1) << 20));
    if (error == FileTooLarge)
        Invalid("file too large");
    if (error != 0)
        throw EFileError(TranslateFilled("Cannot open file %s", {path}));
    return ReadBmp(data);
}

std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap)
{
    const int bits = BitsPerPixel(bitmap.Format());
    const Palette& palette = bitmap.GetPalette();
    const std::size_t paletteBytes = palette.size() * InfoHeader::PaletteEntrySize;
    const std::size_t rowBytes = std::size_t(bitmap.RowBytes());
    const std::size_t imageBytes = rowBytes * std::size_t(bitmap.Height());
    const std::size_t pixelOffset = FileHeader::Size + InfoHeader::Size + paletteBytes;
    const std::size_t fileSize = pixelOffset + imageBytes;
    if (fileSize > 0xFFFFFFFFu)
        throw EInvalidGraphic("Bitmap too large for a BMP file");

    std::vector<std::uint8_t> out(fileSize, 0);
    out[FileHeader::Signature] = 'B';
    out[FileHeader::Signature + 1] = 'M';
    PutU32(out, FileHeader::FileSize, std::uint32_t(fileSize));
    PutU32(out, FileHeader::PixelOffset, std::uint32_t(pixelOffset));

    const std::size_t h = FileHeader::Size;
    PutU32(out, h + InfoHeader::HeaderSize, InfoHeader::Size);
    PutU32(out, h + InfoHeader::Width, std::uint32_t(bitmap.Width()));
    PutU32(out, h + InfoHeader::Height, std::uint32_t(bitmap.Height()));  // bottom-up
    PutU16(out, h + InfoHeader::Planes, 1);
    PutU16(out, h + InfoHeader::BitCount, std::uint32_t(bits));
    PutU32(out, h + InfoHeader::Compression, Compression::Rgb);
    PutU32(out, h + InfoHeader::ImageSize, std::uint32_t(imageBytes));
    PutU32(out, h + InfoHeader::XPelsPerMeter, 3780);  // 96 dots per inch
    PutU32(out, h + InfoHeader::YPelsPerMeter, 3780);
    PutU32(out, h + InfoHeader::ColorsUsed, std::uint32_t(palette.size()));
    PutU32(out, h + InfoHeader::ColorsImportant, 0);

    for (std::size_t i = 0; i < palette.size(); ++i) {
        std::uint8_t* e = out.data() + h + InfoHeader::Size + i * InfoHeader::PaletteEntrySize;
        e[0] = palette[i].blue;
        e[1] = palette[i].green;
        e[2] = palette[i].red;
    }
    for (int r = 0; r < bitmap.Height() && rowBytes > 0; ++r)
        std::memcpy(out.data() + pixelOffset + rowBytes * std::size_t(r), bitmap.ScanLine(bitmap.Height() - 1 - r),
                    rowBytes);
    return out;
}

void SaveBmpFile(const Bitmap& bitmap, const std::string& path)
{
    const std::vector<std::uint8_t> data = WriteBmp(bitmap);
    // Written beside and renamed over: a failed write leaves what was there, and a name that is
    // not a regular file (a FIFO, a device, a link to one) is refused, never opened or removed.
    if (ReplaceFile(path, data.data(), data.size()) != 0)
        throw EFileError("Unable to write to " + path);
}

void Bitmap::LoadFromFile(const std::string& path) { TakeOver(LoadBmpFile(path)); }

void Bitmap::LoadFromBuffer(const std::uint8_t* data, std::size_t size) { TakeOver(ReadBmp(data, size)); }

void Bitmap::SaveToFile(const std::string& path) const { SaveBmpFile(*this, path); }

}  // namespace platform
