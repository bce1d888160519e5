#pragma once
// Little helpers to spell BMP fixtures as bytes, one field a line.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace bmptest {

using ByteList = std::vector<std::uint8_t>;

inline ByteList U16(std::uint32_t v) { return {std::uint8_t(v), std::uint8_t(v >> 8)}; }
inline ByteList U32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
inline ByteList I32(std::int32_t v) { return U32(std::uint32_t(v)); }

inline ByteList Cat(std::initializer_list<ByteList> parts)
{
    ByteList out;
    for (const ByteList& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// File header and BITMAPINFOHEADER; pixelOffset counts from the start of the file.
inline ByteList Headers(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
                        std::uint32_t colorsUsed, std::uint32_t pixelOffset, std::uint32_t headerSize = 40)
{
    ByteList out = Cat({
        {'B', 'M'},         // signature
        U32(0),             // file size: not relied on
        U16(0), U16(0),     // reserved
        U32(pixelOffset),   // pixel data offset
        U32(headerSize),    // info header size
        I32(width),         // width
        I32(height),        // height, negative for top-down
        U16(1),             // planes
        U16(std::uint32_t(bitCount)),
        U32(compression),
        U32(0),             // image size: may be 0
        I32(3780), I32(3780),  // pixels per metre
        U32(colorsUsed),
        U32(0),             // important colours
    });
    out.resize(14 + headerSize, 0);  // V4/V5 fields after the first 40 bytes are zero
    return out;
}

}  // namespace bmptest
