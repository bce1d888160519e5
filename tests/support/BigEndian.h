#pragma once
// Big-endian integers read back from bytes a test holds: every integer of a PDB file and of the font
// database's records is stored high byte first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::uint16_t BigWord(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

inline std::uint32_t BigLong(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
           static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// The same at an offset of a byte vector; an offset past its end throws std::out_of_range.
inline std::uint16_t BigWord(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

inline std::uint32_t BigLong(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes.at(at)) << 24 | static_cast<std::uint32_t>(bytes.at(at + 1)) << 16 |
           static_cast<std::uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

}  // namespace testsupport
