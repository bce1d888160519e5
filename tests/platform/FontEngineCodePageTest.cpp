/*
 * Maps Windows charsets to their code pages, and checks those code pages' byte tables and text
 * conversion to and from UTF-8. Charsets without an 8-bit Windows code page map to 0. Undefined
 * bytes decode to NoCodePoint in a table and to U+FFFD in text. Any code page outside 1250 through
 * 1258 is refused with an Exception.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include "platform/Exception.h"

using namespace platform;

TEST(FontEngineCodePage, CharsetsNameTheirWindowsCodePages)
{
    struct Case {
        std::uint8_t charset;
        int codePage;
    } cases[] = {{238, 1250}, {204, 1251}, {0, 1252}, {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256},
                 {186, 1257}, {163, 1258}, {1, 0},    {2, 0},      {128, 0},    {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CodePageOfCharset(c.charset), c.codePage) << int(c.charset);
}

TEST(FontEngineCodePage, BytesDecodeToTheirCharacters)
{
    struct Case {
        int codePage;
        unsigned byte;
        char32_t codePoint;
    } cases[] = {
        {1250, 0x8A, U'\u0160'},   {1250, 0xA5, U'\u0104'},   {1251, 0xC0, U'\u0410'},   {1251, 0xFF, U'\u044F'},
        {1251, 0xA8, U'\u0401'},   {1252, 0x80, U'\u20AC'},   {1252, 0xC0, U'\u00C0'},   {1252, 0x41, U'A'},
        {1253, 0xC1, U'\u0391'},   {1254, 0xD0, U'\u011E'},   {1254, 0xDD, U'\u0130'},   {1255, 0xE0, U'\u05D0'},
        {1257, 0xC0, U'\u0104'},   {1258, 0xC3, U'\u0102'},   {1258, 0x41, U'A'},        {1258, 0xEC, U'\u0301'},
        {1251, 0x98, NoCodePoint}, {1252, 0x81, NoCodePoint}, {1253, 0xAA, NoCodePoint},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCodePageTable(c.codePage)[c.byte], c.codePoint) << c.codePage << " " << c.byte;
    // Below 0x80 every table from 1250 to 1258 is the identity, so the code pages differ only in
    // their upper halves. ASSERT stops at the first mismatch instead of reporting up to 128 per
    // page.
    for (int codePage = 1250; codePage <= 1258; ++codePage)
        for (unsigned b = 0; b < 0x80; ++b)
            ASSERT_EQ(GetCodePageTable(codePage)[b], char32_t(b)) << codePage;
}

TEST(FontEngineCodePage, TextConvertsBothWays)
{
    struct Case {
        int codePage;
        std::string bytes, utf8;
    } cases[] = {
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {1252, "Caf\xE9 \x80", "Café €"},
        {1253, "\xC1\xE8\xDE\xED\xE1", "Αθήνα"},
        {1250, "\x8A\xE1rka", "Šárka"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage), c.utf8);
        // Each case runs in both directions, so every table entry used here and its reverse lookup
        // must agree.
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.bytes);
    }
    EXPECT_EQ(CodePageToUtf8("a\x98z", 1251), "a\xEF\xBF\xBDz");  // undefined byte: U+FFFD
    // Characters the code page lacks and malformed UTF-8 become the replacement byte.
    EXPECT_EQ(Utf8ToCodePage("Ж€中", 1252), "?\x80?");
    // With a malformed sequence, each of its bytes gets a replacement of its own. The lone lead
    // byte gives one, the two-byte fragment gives two, and the three-byte surrogate gives three.
    // The valid 'a' before them passes through.
    EXPECT_EQ(Utf8ToCodePage("a\xC3", 1251, '_'), "a_");
    EXPECT_EQ(Utf8ToCodePage("\xE2\x82", 1251, '_'), "__");
    EXPECT_EQ(Utf8ToCodePage("\xC0\xAF", 1251, '_'), "__");       // over-long form
    EXPECT_EQ(Utf8ToCodePage("\xED\xA0\x80", 1251, '_'), "___");  // a surrogate
}

TEST(FontEngineCodePage, UnknownCodePagesAreRefused)
{
    // 1249 and 1259 lie just outside the supported range. 437 and 65001 are code pages with no
    // table here.
    for (int codePage : {0, 437, 1249, 1259, 65001})
        EXPECT_THROW(GetCodePageTable(codePage), Exception) << codePage;
}
