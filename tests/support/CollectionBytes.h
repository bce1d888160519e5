#pragma once
// Collection files laid out byte by byte, with every field free, for the reader's tests and the
// fuzz seeds: header, directory, blocks back to back. Little-endian throughout.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline void PutLe(std::string& bytes, std::size_t at, std::uint32_t value, int size)
{
    if (bytes.size() < at + std::size_t(size))
        bytes.resize(at + std::size_t(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

inline std::uint32_t GetLe(const std::string& bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + std::size_t(i)));
    return value;
}

// A 16-byte image header and the pixel bytes after it.
struct BlockFields {
    std::uint16_t width = 0;
    std::uint16_t bitsPerPixel = 2;
    std::uint16_t rowBytes = 0;
    std::uint16_t height = 0;
    std::uint32_t dataSize = 0;
    std::string pixels;  // as many bytes as the test wants, whatever dataSize says
};

inline std::string ImageBlock(const BlockFields& f)
{
    std::string block(16, '\0');
    PutLe(block, 2, f.width, 2);
    PutLe(block, 4, f.bitsPerPixel, 2);
    PutLe(block, 6, f.rowBytes, 2);
    PutLe(block, 8, f.height, 2);
    PutLe(block, 12, f.dataSize, 4);
    return block + f.pixels;
}

// A consistent block of width x height pixels from levels (0..3, row by row).
inline std::string PackedBlock(int width, int height, const std::vector<std::uint8_t>& levels)
{
    BlockFields f;
    f.width = std::uint16_t(width);
    f.height = std::uint16_t(height);
    f.rowBytes = std::uint16_t((width + 3) / 4);
    f.dataSize = std::uint32_t(f.rowBytes) * std::uint32_t(height);
    f.pixels.assign(f.dataSize, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t at = std::size_t(y) * f.rowBytes + std::size_t(x) / 4;
            f.pixels[at] = char(f.pixels[at] | (levels[std::size_t(y) * std::size_t(width) + std::size_t(x)] & 3)
                                                   << (6 - 2 * (x % 4)));
        }
    return ImageBlock(f);
}

struct PageFields {
    std::string nameField;  // up to 44 bytes, padded with zeros
    std::string block;      // placed after the directory, back to back with the others
    bool overrideOffset = false;
    std::uint32_t offset = 0;  // used instead of the block's place when overrideOffset
};

// Header with formatByte and announced, one directory entry for each page, then the blocks.
inline std::string CollectionBytes(std::uint8_t formatByte, std::uint16_t announced,
                                   const std::vector<PageFields>& pages)
{
    std::string bytes(16 + 64 * pages.size(), '\0');
    bytes[0] = char(formatByte);
    PutLe(bytes, 1, announced, 2);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t entry = 16 + 64 * i;
        const std::uint32_t offset = pages[i].overrideOffset ? pages[i].offset : std::uint32_t(bytes.size());
        PutLe(bytes, entry, offset, 4);
        bytes.replace(entry + 4, pages[i].nameField.size(), pages[i].nameField);
        bytes += pages[i].block;
    }
    return bytes;
}

// A well-formed page: a 2-bit block of width x height, all white unless pixels (rowBytes * height
// bytes) are given.
struct Page {
    Page(std::string name, int width, int height, std::string pixels = {})
        : Name(std::move(name)),
          Width(width),
          Height(height),
          Pixels(std::move(pixels))
    {}
    std::string Name;  // bytes of the name field (code page 1251), at most 44
    int Width = 0;
    int Height = 0;
    std::string Pixels;
};

inline std::string ImageBlock(const Page& page)
{
    BlockFields f;
    f.width = std::uint16_t(page.Width);
    f.height = std::uint16_t(page.Height);
    f.rowBytes = std::uint16_t((page.Width + 3) / 4);
    f.dataSize = std::uint32_t(f.rowBytes) * std::uint32_t(page.Height);
    f.pixels = page.Pixels.empty() ? std::string(f.dataSize, '\xFF') : page.Pixels;
    return ImageBlock(f);
}

// A well-formed collection of these pages, announcing as many as there are.
inline std::string CollectionBytes(const std::vector<Page>& pages, std::uint8_t formatByte = 1)
{
    std::vector<PageFields> fields;
    for (const Page& page : pages)
        fields.push_back({page.Name, ImageBlock(page)});
    return CollectionBytes(formatByte, std::uint16_t(pages.size()), fields);
}

}  // namespace testsupport
