// The fb2 books' Base64: groups of four, characters outside the alphabet as six 0 bits, a short
// last group ignored.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "albumforge/collection/Base64.h"

namespace {

using albumforge::DecodeBase64;
using albumforge::DecodeBase64Char;

std::string Decoded(const std::string& text)
{
    std::string bytes = "left over";
    DecodeBase64(text, bytes);
    return bytes;
}

struct DecodeCase {
    const char* name;
    std::string text;
    std::string bytes;
};
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, GivesTheBytes) { EXPECT_EQ(Decoded(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(DecodeCase{"ThreeBytes", "QUJD", "ABC"}, DecodeCase{"OnePad", "QUI=", "AB"},
                    DecodeCase{"TwoPads", "QQ==", "A"},
                    // The last group of two characters is ignored.
                    DecodeCase{"ShortLastGroup", "QUJDRA", "ABC"},
                    // The "<" of "</binary>" ends every content.
                    DecodeCase{"ClosingBracket", "QUJD<", "ABC"}, DecodeCase{"ThreeAndBracket", "QUI<", "AB"},
                    DecodeCase{"TwoAndBracketLost", "QUJDQQ<", "ABC"},
                    // "?" counts as six 0 bits: 16, 0, 16 and "=" give 0x40 0x04 0x00, of which one byte.
                    DecodeCase{"InvalidInside", "Q?Q=", "\x40"},
                    // A space takes its place in a group and shifts what follows.
                    DecodeCase{"SpaceShifts", "QU JD", "A@"}, DecodeCase{"OneValidGivesNothing", "Q===", ""},
                    DecodeCase{"NoneValid", "====", ""}, DecodeCase{"Empty", "", ""},
                    DecodeCase{"HighBits", "////", "\xFF\xFF\xFF"},
                    DecodeCase{"PlusAndDigits", "+09z", "\xFB\x4F\x73"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Base64Char, ValuesOfTheAlphabetAndValidity)
{
    struct {
        unsigned char c;
        int value;
        bool valid;
    } const cases[] = {{'A', 0, true},  {'Z', 25, true}, {'a', 26, true}, {'z', 51, true},  {'0', 52, true},
                       {'9', 61, true}, {'+', 62, true}, {'/', 63, true}, {'=', 0, false},  {' ', 0, false},
                       {'-', 0, false}, {'_', 0, false}, {0, 0, false},   {0xC1, 0, false}, {0xFF, 0, false}};
    for (const auto& c : cases) {
        bool valid = !c.valid;
        EXPECT_EQ(DecodeBase64Char(c.c, valid), c.value) << int(c.c);
        EXPECT_EQ(valid, c.valid) << int(c.c);
    }
}

// Standard Base64 with its padding decodes to what was encoded.
TEST(Base64Decode, UndoesAStandardEncoderOnRandomBytes)
{
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char& b : bytes)
            b = char(random());
        std::string text;
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            const std::size_t left = bytes.size() - i;
            std::uint32_t group = std::uint32_t(std::uint8_t(bytes[i])) << 16;
            if (left > 1)
                group |= std::uint32_t(std::uint8_t(bytes[i + 1])) << 8;
            if (left > 2)
                group |= std::uint8_t(bytes[i + 2]);
            text += alphabet[group >> 18];
            text += alphabet[(group >> 12) & 63];
            text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
            text += left > 2 ? alphabet[group & 63] : '=';
        }
        ASSERT_EQ(Decoded(text), bytes) << text;
    }
}

}  // namespace
