#pragma once
// A small GIF writer for the tests: blocks written one by one, so that a test can build well-formed
// files as well as damaged ones, and an LZW encoder that follows the decoder's code widths step by
// step (also for the odd minimum code sizes 0 and 1 and a table left full without a clear code).
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace giftest {

using Bytes = std::vector<std::uint8_t>;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// n distinct colours, the last one white and no other near it, so that a bitmap's area no image
// covers (sized white, then mapped to the nearest entry) shows as index n - 1. Black and white for 2.
inline std::vector<Rgb> TestColors(int n, std::uint8_t salt = 0)
{
    std::vector<Rgb> colors(static_cast<std::size_t>(n));
    for (int i = 0; i + 1 < n; ++i)
        colors[std::size_t(i)] = {std::uint8_t((i * 37 + salt) % 200), std::uint8_t((i * 11) % 200),
                                  std::uint8_t((i * 5 + salt) % 200)};
    colors[std::size_t(n - 1)] = {255, 255, 255};
    return colors;
}

struct LzwOptions {
    int minCodeSize = 8;
    int leadingClears = 1;      // clear codes before the first data code
    bool clearWhenFull = true;  // a clear code once the table holds 4096 entries
    bool endCode = true;
};

struct LzwResult {
    Bytes data;  // the code stream, before it is cut into sub-blocks
    // For each data code: the bit just past it and the indices output up to and with it.
    struct Mark {
        std::size_t endBit;
        std::size_t indices;
    };
    std::vector<Mark> marks;
    bool tableFilled = false;
    int clears = 0;
};

inline LzwResult LzwEncode(const Bytes& indices, const LzwOptions& options)
{
    LzwResult result;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    std::size_t bits = 0;
    auto put = [&](std::uint32_t code, int size) {
        assert(code < (1u << size));
        bitBuffer |= code << bitCount;
        bitCount += size;
        bits += std::size_t(size);
        while (bitCount >= 8) {
            result.data.push_back(std::uint8_t(bitBuffer));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };

    const int m = options.minCodeSize;
    const std::uint32_t clear = 1u << m;
    const std::uint32_t end = clear + 1;
    const std::uint32_t firstFree = clear + 2;
    // What the decoder holds: its code width and next free entry, and whether the next code is the
    // literal after a clear code (which adds no entry).
    int width = 0;
    std::uint32_t decoderNext = 0;
    bool afterClear = false;
    // The encoder's own table runs one entry ahead of the decoder's.
    std::unordered_map<std::uint32_t, std::uint32_t> table;
    std::uint32_t next = 0;
    auto reset = [&] {
        table.clear();
        width = m + 1;
        decoderNext = firstFree;
        next = firstFree;
        afterClear = true;
    };
    auto putClear = [&] {
        put(clear, width);
        reset();
        ++result.clears;
    };
    auto putData = [&](std::uint32_t code, std::size_t outputSoFar) {
        put(code, width);
        result.marks.push_back({bits, outputSoFar});
        if (!afterClear) {
            if (decoderNext < 4096)
                ++decoderNext;
            if (width < 12 && decoderNext >= (1u << width))
                ++width;
        }
        afterClear = false;
    };

    // Without a clear code at the start the first code is a literal all the same: no entry.
    reset();
    for (int i = 0; i < options.leadingClears; ++i)
        putClear();

    if (!indices.empty()) {
        std::uint32_t prefix = indices[0];
        for (std::size_t i = 1; i < indices.size(); ++i) {
            const std::uint32_t k = indices[i];
            const auto found = table.find(prefix << 12 | k);
            if (found != table.end() && found->second < (1u << width)) {
                prefix = found->second;
                continue;
            }
            putData(prefix, i);
            if (next < 4096) {
                table[prefix << 12 | k] = next++;
                if (next == 4096) {
                    result.tableFilled = true;
                    if (options.clearWhenFull)
                        putClear();
                }
            }
            prefix = k;
        }
        putData(prefix, indices.size());
    }
    // With the minimum code sizes 0 and 1 the end code may not fit yet; the last line ends the image.
    if (options.endCode && end < (1u << width))
        put(end, width);
    if (bitCount > 0)
        result.data.push_back(std::uint8_t(bitBuffer));
    return result;
}

struct ImageSpec {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    Bytes indices;  // width x height, top row first, whatever the order in the file
    std::vector<Rgb> localTable;
    bool interlaced = false;
    LzwOptions lzw;
    int subBlockSize = 255;
    std::optional<Bytes> codeStream;  // hand-built codes instead of the encoder's
};

// Codes (value, width in bits) packed least significant bit first, as GIF stores them.
inline Bytes PackCodes(const std::vector<std::pair<std::uint32_t, int>>& codes)
{
    Bytes data;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    for (const auto& [code, width] : codes) {
        assert(code < (1u << width));
        bitBuffer |= code << bitCount;
        bitCount += width;
        for (; bitCount >= 8; bitCount -= 8, bitBuffer >>= 8)
            data.push_back(std::uint8_t(bitBuffer));
    }
    if (bitCount > 0)
        data.push_back(std::uint8_t(bitBuffer));
    return data;
}

// Rows of an image of the given height in the order an interlaced file stores them.
inline std::vector<int> InterlacedRows(int height)
{
    std::vector<int> rows;
    for (int pass = 0; pass < 4; ++pass) {
        static const int start[4] = {0, 4, 2, 1};
        static const int step[4] = {8, 8, 4, 2};
        for (int r = start[pass]; r < height; r += step[pass])
            rows.push_back(r);
    }
    return rows;
}

class GifWriter {
public:
    GifWriter& Header(const std::string& signature = "GIF89a")
    {
        bytes.insert(bytes.end(), signature.begin(), signature.end());
        return *this;
    }

    GifWriter& Screen(int width, int height, const std::vector<Rgb>& globalTable = {})
    {
        Word(width);
        Word(height);
        bytes.push_back(globalTable.empty() ? 0x00 : std::uint8_t(0x80 | TableBits(globalTable.size())));
        bytes.push_back(0);  // background index
        bytes.push_back(0);  // aspect ratio
        Table(globalTable);
        return *this;
    }

    GifWriter& Extension(std::uint8_t label, const std::vector<Bytes>& subBlocks)
    {
        bytes.push_back(0x21);
        bytes.push_back(label);
        for (const Bytes& block : subBlocks) {
            bytes.push_back(std::uint8_t(block.size()));
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        bytes.push_back(0);
        return *this;
    }

    // Returns the offset of the first sub-block length of the image data.
    std::size_t Image(const ImageSpec& image, LzwResult* encoded = nullptr)
    {
        bytes.push_back(0x2C);
        Word(image.left);
        Word(image.top);
        Word(image.width);
        Word(image.height);
        std::uint8_t packed = image.interlaced ? 0x40 : 0x00;
        if (!image.localTable.empty())
            packed |= std::uint8_t(0x80 | TableBits(image.localTable.size()));
        bytes.push_back(packed);
        Table(image.localTable);

        Bytes stored;
        if (image.interlaced) {
            for (int row : InterlacedRows(image.height))
                stored.insert(stored.end(), image.indices.begin() + std::ptrdiff_t(row) * image.width,
                              image.indices.begin() + std::ptrdiff_t(row + 1) * image.width);
        } else {
            stored = image.indices;
        }
        LzwResult lzw;
        if (image.codeStream)
            lzw.data = *image.codeStream;
        else
            lzw = LzwEncode(stored, image.lzw);
        bytes.push_back(std::uint8_t(image.lzw.minCodeSize));
        const std::size_t dataOffset = bytes.size();
        for (std::size_t i = 0; i < lzw.data.size(); i += std::size_t(image.subBlockSize)) {
            const std::size_t n = std::min(std::size_t(image.subBlockSize), lzw.data.size() - i);
            bytes.push_back(std::uint8_t(n));
            bytes.insert(bytes.end(), lzw.data.begin() + std::ptrdiff_t(i), lzw.data.begin() + std::ptrdiff_t(i + n));
        }
        bytes.push_back(0);
        if (encoded)
            *encoded = std::move(lzw);
        return dataOffset;
    }

    GifWriter& Byte(std::uint8_t value)
    {
        bytes.push_back(value);
        return *this;
    }
    GifWriter& Word(int value)
    {
        bytes.push_back(std::uint8_t(value & 0xFF));
        bytes.push_back(std::uint8_t((value >> 8) & 0xFF));
        return *this;
    }
    GifWriter& Trailer() { return Byte(0x3B); }

    Bytes bytes;

private:
    static std::uint8_t TableBits(std::size_t entries)
    {
        std::uint8_t bits = 0;
        while ((std::size_t(2) << bits) < entries)
            ++bits;
        assert((std::size_t(2) << bits) == entries);
        return bits;
    }
    void Table(const std::vector<Rgb>& table)
    {
        for (const Rgb& c : table) {
            bytes.push_back(c.red);
            bytes.push_back(c.green);
            bytes.push_back(c.blue);
        }
    }
};

// A whole file of one image on a screen of its size.
inline Bytes SimpleGif(int width, int height, const Bytes& indices, const std::vector<Rgb>& globalTable,
                       const LzwOptions& lzw = {}, bool interlaced = false)
{
    GifWriter gif;
    gif.Header().Screen(width, height, globalTable);
    ImageSpec image;
    image.width = width;
    image.height = height;
    image.indices = indices;
    image.lzw = lzw;
    image.interlaced = interlaced;
    gif.Image(image);
    gif.Trailer();
    return gif.bytes;
}

// Indices 0 .. count - 1 in a repeatable pseudo-random order, with runs, so that LZW finds strings.
inline Bytes PatternIndices(std::size_t size, int count, std::uint32_t seed = 1)
{
    Bytes indices(size);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        const std::uint32_t r = state >> 16;
        indices[i] = (r & 3) == 0 && i > 0 ? indices[i - 1] : std::uint8_t(r % std::uint32_t(count));
    }
    return indices;
}

}  // namespace giftest
