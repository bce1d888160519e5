#include "albumforge/collection/Base64.h"

#include <array>
#include <cstdint>

namespace albumforge {

namespace {

constexpr int Invalid = -1;

// The six bits of every byte, Invalid for those outside the alphabet ("=" among them).
constexpr std::array<int, 256> MakeTable()
{
    std::array<int, 256> table{};
    for (int& entry : table)
        entry = Invalid;
    for (int i = 0; i < 26; ++i) {
        table[std::size_t('A' + i)] = i;
        table[std::size_t('a' + i)] = 26 + i;
    }
    for (int i = 0; i < 10; ++i)
        table[std::size_t('0' + i)] = 52 + i;
    table[std::size_t('+')] = 62;
    table[std::size_t('/')] = 63;
    return table;
}

constexpr std::array<int, 256> SixBits = MakeTable();

}  // namespace

int DecodeBase64Char(unsigned char c, bool& valid)
{
    const int bits = SixBits[c];
    valid = bits != Invalid;
    return valid ? bits : 0;
}

void DecodeBase64(std::string_view text, std::string& bytes)
{
    bytes.resize(text.size() / 4 * 3);
    std::size_t produced = 0;
    // A last group of one to three characters is ignored.
    for (std::size_t at = 0; at + 4 <= text.size(); at += 4) {
        std::uint32_t group = 0;
        int valid = 0;
        for (int i = 0; i < 4; ++i) {
            bool isValid = false;
            group = group << 6 |
                    std::uint32_t(DecodeBase64Char(static_cast<unsigned char>(text[at + std::size_t(i)]), isValid));
            valid += isValid ? 1 : 0;
        }
        // With n valid characters the group gives n - 1 bytes, none for fewer than two.
        if (valid >= 2)
            bytes[produced++] = char(group >> 16);
        if (valid >= 3)
            bytes[produced++] = char((group >> 8) & 0xFF);
        if (valid == 4)
            bytes[produced++] = char(group & 0xFF);
    }
    bytes.resize(produced);
}

}  // namespace albumforge
