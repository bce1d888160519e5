#pragma once
// Integers of a file format, read and written byte by byte in the order the format fixes: little-endian
// (low byte first: BMP, metafiles, collections) or big-endian (high byte first: PDB files and the font
// database's records, PNG, JPEG); a message catalogue may be either. Never a cast of the bytes: the host's own order
// and alignment do not matter.
//
// Get reads at a pointer that has the bytes; Put writes over bytes that exist; Append adds to the end of
// a byte vector. Byte pointers may be of any one-byte type (char of a std::string, uint8_t). Bounds are
// the caller's: BoundedReader checks them for readers of untrusted data.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

namespace byteorder_detail {
template <class Byte>
constexpr std::uint32_t At(const Byte* p, int i)
{
    static_assert(sizeof(Byte) == 1, "a byte pointer");
    return static_cast<std::uint8_t>(p[i]);
}
}  // namespace byteorder_detail

template <class Byte>
constexpr std::uint16_t GetLe16(const Byte* p)
{
    using byteorder_detail::At;
    return std::uint16_t(At(p, 0) | At(p, 1) << 8);
}

template <class Byte>
constexpr std::uint32_t GetLe32(const Byte* p)
{
    using byteorder_detail::At;
    return At(p, 0) | At(p, 1) << 8 | At(p, 2) << 16 | At(p, 3) << 24;
}

template <class Byte>
constexpr std::uint16_t GetBe16(const Byte* p)
{
    using byteorder_detail::At;
    return std::uint16_t(At(p, 0) << 8 | At(p, 1));
}

template <class Byte>
constexpr std::uint32_t GetBe32(const Byte* p)
{
    using byteorder_detail::At;
    return At(p, 0) << 24 | At(p, 1) << 16 | At(p, 2) << 8 | At(p, 3);
}

template <class Byte>
constexpr void PutLe16(Byte* p, std::uint16_t value)
{
    static_assert(sizeof(Byte) == 1, "a byte pointer");
    p[0] = Byte(value & 0xFF);
    p[1] = Byte(value >> 8);
}

template <class Byte>
constexpr void PutLe32(Byte* p, std::uint32_t value)
{
    PutLe16(p, std::uint16_t(value & 0xFFFF));
    PutLe16(p + 2, std::uint16_t(value >> 16));
}

template <class Byte>
constexpr void PutBe16(Byte* p, std::uint16_t value)
{
    static_assert(sizeof(Byte) == 1, "a byte pointer");
    p[0] = Byte(value >> 8);
    p[1] = Byte(value & 0xFF);
}

template <class Byte>
constexpr void PutBe32(Byte* p, std::uint32_t value)
{
    PutBe16(p, std::uint16_t(value >> 16));
    PutBe16(p + 2, std::uint16_t(value & 0xFFFF));
}

inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    const std::size_t at = out.size();
    out.resize(at + 2);
    PutLe16(out.data() + at, value);
}

inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    const std::size_t at = out.size();
    out.resize(at + 4);
    PutLe32(out.data() + at, value);
}

}  // namespace platform
