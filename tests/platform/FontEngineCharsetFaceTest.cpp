// The face a request gets for its charset: the family's own face while it has the charset's letters,
// else an installed face that has them all, in the style asked for.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FontEngine.h"
#include "platform/SystemParameters.h"
#include "support/CodePageLetters.h"
#include "support/ScratchFolder.h"

using namespace platform;

namespace {

class FontEngineCharsetFace : public testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("charsetface");
        setenv("KWOX_SMOOTHING_FILE", (scratch_->Path() + "fontsmoothing").c_str(), 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", "C", 1);
        ReloadFontSmoothingSettings();
    }
    void TearDown() override { scratch_.reset(); }

private:
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
};

FontHandle Request(const std::string& face, std::uint8_t charset, unsigned style = 0)
{
    LogFont font;
    font.lfFaceName = face;
    font.lfHeight = -21;
    font.lfCharSet = charset;
    font.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (style & fsItalic) ? 1 : 0;
    return CreateFontIndirect(font);
}

// One byte drawn alone on white: its pixels and whether any is inked.
struct Drawing {
    std::vector<Color> pixels;
    bool inked = false;
    bool operator==(const Drawing& other) const { return pixels == other.pixels; }
};

Drawing Draw(const FontHandle& font, unsigned char byte)
{
    Bitmap bitmap(48, 40);
    bitmap.GetCanvas().BrushColor = ColorWhite;
    bitmap.GetCanvas().FillRect({0, 0, bitmap.Width(), bitmap.Height()});
    TextCanvas canvas(bitmap);
    canvas.Font.SetHandle(font);
    canvas.TextOut(12, 4, std::string(1, static_cast<char>(byte)));
    Drawing drawing;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            drawing.pixels.push_back(bitmap.Pixel(x, y));
            drawing.inked = drawing.inked || bitmap.Pixel(x, y) != ColorWhite;
        }
    return drawing;
}

struct LackingCase {
    const char* name;
    const char* family;
    std::uint8_t charset;
    std::vector<unsigned char> letters;  // bytes the family's own face leaves blank or boxed
};

void PrintTo(const LackingCase& row, std::ostream* out) { *out << row.name; }

std::vector<unsigned char> Range(unsigned char first, unsigned char last)
{
    std::vector<unsigned char> bytes;
    for (int b = first; b <= last; ++b)
        bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

class LackingFace : public FontEngineCharsetFace, public testing::WithParamInterface<LackingCase> {};

TEST_P(LackingFace, GivesWayToAFaceThatHasTheLetters)
{
    const LackingCase& c = GetParam();
    const int codePage = CodePageOfCharset(c.charset);
    for (const unsigned style : {0u, unsigned(fsBold), unsigned(fsItalic), unsigned(fsBold | fsItalic)}) {
        const FontHandle font = Request(c.family, c.charset, style);
        const std::string substitute = CharsetSubstitute(font);
        ASSERT_FALSE(substitute.empty()) << "style " << style;
        EXPECT_EQ(MatchedFamily(font), substitute);
        // The name alone (no charset asked for) still gives the family's own face.
        EXPECT_NE(MatchedFamily(Request(c.family, DEFAULT_CHARSET, style)), substitute);
        const Drawing styledMissing = Draw(font, static_cast<unsigned char>(testsupport::UndefinedByte(codePage)));
        for (const unsigned char letter : c.letters) {
            const Drawing drawn = Draw(font, letter);
            EXPECT_TRUE(drawn.inked) << "byte " << int(letter) << " is blank, style " << style;
            EXPECT_FALSE(drawn == styledMissing) << "byte " << int(letter) << " is the missing glyph, style " << style;
        }
    }
    // Bold and italic stay what they were: another rendering of the same family.
    EXPECT_EQ(CharsetSubstitute(Request(c.family, c.charset, fsBold)), CharsetSubstitute(Request(c.family, c.charset)));
    EXPECT_FALSE(Draw(Request(c.family, c.charset, fsBold), c.letters.front()) ==
                 Draw(Request(c.family, c.charset), c.letters.front()));
    EXPECT_FALSE(Draw(Request(c.family, c.charset, fsItalic), c.letters.front()) ==
                 Draw(Request(c.family, c.charset), c.letters.front()));
}

// Windows-1255 0xE0 .. 0xFA are the 27 Hebrew letters; Windows-1258 0xD5, 0xDD, 0xF5, 0xFD, 0xFE are
// O and U with horn, small and capital, and the dong sign.
INSTANTIATE_TEST_SUITE_P(
    Families, LackingFace,
    testing::Values(LackingCase{"TimesHebrew", "Times", HEBREW_CHARSET, Range(0xE0, 0xFA)},
                    LackingCase{"GeorgiaHebrew", "Georgia", HEBREW_CHARSET, Range(0xE0, 0xFA)},
                    LackingCase{"TimesVietnamese", "Times", VIETNAMESE_CHARSET, {0xD5, 0xDD, 0xF5, 0xFD, 0xFE}},
                    LackingCase{"GeorgiaVietnamese", "Georgia", VIETNAMESE_CHARSET, {0xD5, 0xDD, 0xF5, 0xFD, 0xFE}}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the family's own face has the charset's letters, it is the face, and it draws as it does for
// the name alone.
TEST_F(FontEngineCharsetFace, AFaceThatHasTheLettersIsKept)
{
    struct Kept {
        const char* family;
        std::uint8_t charset;
    };
    const Kept kept[] = {{"Arial", HEBREW_CHARSET},      {"Arial", VIETNAMESE_CHARSET}, {"Times", RUSSIAN_CHARSET},
                         {"Times", GREEK_CHARSET},       {"Times", ANSI_CHARSET},       {"Verdana", HEBREW_CHARSET},
                         {"Georgia", EASTEUROPE_CHARSET}};
    for (const Kept& c : kept) {
        SCOPED_TRACE(std::string(c.family) + " charset " + std::to_string(c.charset));
        const FontHandle font = Request(c.family, c.charset);
        EXPECT_EQ(CharsetSubstitute(font), "");
        EXPECT_EQ(MatchedFamily(font), MatchedFamily(Request(c.family, DEFAULT_CHARSET)));
        for (const unsigned char byte : {'A', 'g', '/'})
            EXPECT_TRUE(Draw(font, byte) == Draw(Request(c.family, DEFAULT_CHARSET), byte)) << byte;
    }
}

// DEFAULT_CHARSET asks for no letters: a symbol face draws its own symbols, as in the font list. A
// charset asked for by number does not take it.
TEST_F(FontEngineCharsetFace, OnlyACharsetAskedForByNumberWeighs)
{
    const std::string symbols = "Standard Symbols PS";
    if (MatchedFamily(Request(symbols, DEFAULT_CHARSET)) != symbols)
        GTEST_SKIP() << symbols << " is not installed";
    EXPECT_EQ(CharsetSubstitute(Request(symbols, DEFAULT_CHARSET)), "");
    const FontHandle latin = Request(symbols, ANSI_CHARSET);
    EXPECT_NE(CharsetSubstitute(latin), "");
    EXPECT_NE(MatchedFamily(latin), symbols);
}

}  // namespace
