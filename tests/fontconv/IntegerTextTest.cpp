// Integer texts as the numeric boxes read them.
#include <gtest/gtest.h>

#include "fontconv/IntegerText.h"
#include "platform/Exception.h"

namespace {

// Each case gives a text, whether TryStrToInt takes it, and the value it then reads. The rows show
// that leading blanks and a sign are read and that "$" starts hexadecimal in either letter case.
// Trailing blanks, exponents, "0x" and values past the 32-bit range are refused.
TEST(IntegerText, ReadsBlanksSignDecimalAndDollarHex)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {"16", true, 16},
        {"  72", true, 72},
        {"-5", true, -5},
        {"+5", true, 5},
        {"$1F", true, 31},
        {"-$10", true, -16},
        {"$ff", true, 255},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},  // one past the 32-bit range
        {"$100000000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"12 ", false, 0},  // trailing blanks are not read
        {"1e3", false, 0},
        {"0x10", false, 0},
        {"$G", false, 0},
        {"ten", false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is a value no case reads, so a refused text that still wrote into value would fail
        // the check below.
        std::int32_t value = 12345;
        EXPECT_EQ(fontconv::TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
        if (c.ok)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, 12345) << "a refused text leaves the value: " << c.text;
    }
}

TEST(IntegerText, StrToIntRaisesTheConversionErrorWithTheText)
{
    EXPECT_EQ(fontconv::StrToInt("$20"), 32);
    try {
        // StrToInt is the throwing form. "big" is refused as in the table above, and the error's
        // message quotes the text.
        fontconv::StrToInt("big");
        FAIL() << "no error raised";
    } catch (const platform::EConvertError& error) {
        EXPECT_STREQ(error.what(), "'big' is not a valid integer value");
    }
}

}  // namespace
