// Integers of a file format, byte by byte: both orders against bytes written out by hand, and the
// bounded reader's refusal of a field that runs past the data, with the field's name.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/BoundedReader.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"

using namespace platform;

namespace {

// The four bytes 0x12 0x34 0x56 0x78, read as each order and width.
constexpr std::uint8_t Sample[] = {0x12, 0x34, 0x56, 0x78};
// These asserts need GetLe16, GetBe16, GetLe32 and GetBe32 to work in a constant expression, so a
// reader that stops being constexpr breaks the build, not just a test. Little-endian 16 takes 0x12
// as the low byte and 0x34 as the high byte, giving 0x3412.
static_assert(GetLe16(Sample) == 0x3412);
static_assert(GetBe16(Sample) == 0x1234);
static_assert(GetLe32(Sample) == 0x78563412u);
static_assert(GetBe32(Sample) == 0x12345678u);

// The 16-bit values come from the first two bytes only. In "top byte set" both 16-bit values are
// therefore zero, while the 32-bit values are 0xFE000000 and 0x000000FE.
struct OrderCase {
    const char* name;
    std::vector<std::uint8_t> bytes;  // four bytes at the pointer
    std::uint16_t le16, be16;
    std::uint32_t le32, be32;
};

const OrderCase OrderCases[] = {
    {"zero", {0, 0, 0, 0}, 0, 0, 0, 0},
    {"low byte only", {0x01, 0, 0, 0}, 0x0001, 0x0100, 0x00000001u, 0x01000000u},
    {"high bit of every byte", {0x80, 0x80, 0x80, 0x80}, 0x8080, 0x8080, 0x80808080u, 0x80808080u},
    {"all ones", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu},
    {"top byte set", {0x00, 0x00, 0x00, 0xFE}, 0x0000, 0x0000, 0xFE000000u, 0x000000FEu},
    {"distinct bytes", {0xD7, 0xCD, 0xC6, 0x9A}, 0xCDD7, 0xD7CD, 0x9AC6CDD7u, 0xD7CDC69Au},
};

}  // namespace

TEST(ByteOrder, ReadsBothOrdersFromBytesAndChars)
{
    for (const OrderCase& c : OrderCases) {
        EXPECT_EQ(GetLe16(c.bytes.data()), c.le16) << c.name;
        EXPECT_EQ(GetBe16(c.bytes.data()), c.be16) << c.name;
        EXPECT_EQ(GetLe32(c.bytes.data()), c.le32) << c.name;
        EXPECT_EQ(GetBe32(c.bytes.data()), c.be32) << c.name;
        // A std::string's char may be signed: 0x80 and up must not spread into the high bits.
        const std::string text(c.bytes.begin(), c.bytes.end());
        // The char reads repeat three of the four orders on the same bytes. In the rows with 0x80
        // or 0xFF, a sign-extended char would set bits above its own byte and change the result.
        EXPECT_EQ(GetLe16(text.data()), c.le16) << c.name;
        EXPECT_EQ(GetBe32(text.data()), c.be32) << c.name;
        EXPECT_EQ(GetLe32(text.data()), c.le32) << c.name;
    }
}

TEST(ByteOrder, WritesTheBytesItReads)
{
    for (const OrderCase& c : OrderCases) {
        // Each field is written one byte into a six-byte buffer of 0xAA. A write that starts early
        // or runs long changes index 0 or 5.
        std::uint8_t le[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}, be[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        // Each value goes back out in the order it was read in. Both writers must then give back
        // the same four source bytes, so the writers are checked against the readers.
        PutLe32(le + 1, c.le32);
        PutBe32(be + 1, c.be32);
        EXPECT_EQ(std::vector<std::uint8_t>(le + 1, le + 5), c.bytes) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(be + 1, be + 5), c.bytes) << c.name;
        // Nothing around the field is touched.
        EXPECT_EQ(le[0], 0xAA) << c.name;
        EXPECT_EQ(le[5], 0xAA) << c.name;
        EXPECT_EQ(be[0], 0xAA) << c.name;
        EXPECT_EQ(be[5], 0xAA) << c.name;

        std::uint8_t le16[2], be16[2];
        PutLe16(le16, c.le16);
        PutBe16(be16, c.be16);
        // The 16-bit values were read from the first two bytes, so writing them in their own order
        // must give back exactly those two bytes.
        const std::vector<std::uint8_t> firstTwo(c.bytes.begin(), c.bytes.begin() + 2);
        EXPECT_EQ(std::vector<std::uint8_t>(le16, le16 + 2), firstTwo) << c.name;
        EXPECT_EQ(std::vector<std::uint8_t>(be16, be16 + 2), firstTwo) << c.name;

        // The writers, like the readers, accept a char pointer, so they can fill a std::string in
        // place.
        std::string text(4, '\0');
        PutLe32(text.data(), c.le32);
        EXPECT_EQ(text, std::string(c.bytes.begin(), c.bytes.end())) << c.name;
    }
}

TEST(ByteOrder, AppendsLowByteFirst)
{
    std::vector<std::uint8_t> out = {0x55};
    // Appending keeps the 0x55 already there. 0x0201 goes on as 0x01 0x02, then 0x06050403 as 0x03
    // through 0x06.
    AppendLe16(out, 0x0201);
    AppendLe32(out, 0x06050403u);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x55, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
}

namespace {

// This is the report handed to BoundedReader. It throws with the field name, so the catch at the
// end of the loop can check that the reader passed on the name it was given.
[[noreturn]] void Refuse(const char* field) { throw EInvalidGraphic(std::string("broken: ") + field); }

}  // namespace

TEST(BoundedReader, ReadsFieldsInsideTheData)
{
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    // A field fits when offset plus count is at most Size(), which is 6 here.
    const BoundedReader reader(data, sizeof data, Refuse);
    EXPECT_EQ(reader.Size(), 6u);
    EXPECT_EQ(reader.Le16(0, "a"), 0x0201);
    // Be16 at offset 4 reads bytes 4 and 5, ending exactly at the end of the data.
    EXPECT_EQ(reader.Be16(4, "b"), 0x0506);  // the last two bytes
    EXPECT_EQ(reader.Le32(2, "c"), 0x06050403u);
    EXPECT_EQ(reader.Be32(0, "d"), 0x01020304u);
    // A zero-length field at offset 6 is accepted and gives the one-past-the-end pointer, so an
    // empty field at the end is no error.
    EXPECT_EQ(reader.At(6, 0, "empty at the end"), data + 6);
}

TEST(BoundedReader, RefusesFieldsPastTheEndByName)
{
    const std::uint8_t data[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    const BoundedReader reader(data, sizeof data, Refuse);
    struct Case {
        const char* name;
        std::size_t offset, count;
    };
    // 0+7 and 6+1 each go one byte past the six. 7+0 starts past the end although it reads
    // nothing. The last two would wrap to a small sum (2 + SIZE_MAX wraps to 1) and must still be
    // refused.
    const Case cases[] = {
        {"one byte past the end", 0, 7},
        {"starts at the end", 6, 1},
        {"starts past the end", 7, 0},
        {"count that would wrap the sum", 2, SIZE_MAX},
        {"offset that would wrap the sum", SIZE_MAX, 2},
    };
    for (const Case& c : cases) {
        // Has answers the same question as At without reporting anything, so both are checked for
        // every case.
        EXPECT_FALSE(reader.Has(c.offset, c.count)) << c.name;
        try {
            reader.At(c.offset, c.count, c.name);
            // This line runs only if At returned. ADD_FAILURE records the failure and lets the
            // loop continue with the other cases.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(std::string(e.what()), std::string("broken: ") + c.name);
        }
    }
    // A 2-byte read at 5 and a 4-byte read at 3 each run one byte past the six bytes.
    EXPECT_THROW(reader.Le16(5, "word"), EInvalidGraphic);
    EXPECT_THROW(reader.Le32(3, "long"), EInvalidGraphic);
    EXPECT_THROW(reader.Be16(5, "word"), EInvalidGraphic);
    EXPECT_THROW(reader.Be32(3, "long"), EInvalidGraphic);
}

TEST(BoundedReader, WithoutAReportStillRefusesNamingTheField)
{
    const std::uint8_t data[] = {0x01};
    // With a null report the reader still throws, with the field name followed by " truncated".
    // The catch takes the base type Exception, so any derived exception type satisfies it.
    const BoundedReader reader(data, sizeof data, nullptr);
    try {
        reader.Le16(0, "width");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "width truncated");
    }
}
