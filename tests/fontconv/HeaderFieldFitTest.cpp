// The header fields at their bounds, through fonts made by the test whose value in pixels is the em
// height exactly: a character whose black box starts an em left of its origin (the left bearing), an
// advance of an em, a kerning pair of an em, and a face whose descender lies above its baseline, so
// that an ascent of an em fits a line of 0.4 em (no installed font lets its ascent outgrow the line
// height, which is checked first). Each is converted at the height that puts the field at its bound,
// and one pixel higher.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fontconv/FontConversion.h"
#include "fontconv/FontDatabase.h"
#include "palm/kwoPalmDb.h"
#include "platform/Exception.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/SystemParameters.h"
#include "support/MessageRecorder.h"
#include "support/ScratchFolder.h"

namespace {

// A TrueType font of one family: glyph 1 stands for the printable ASCII characters, and glyph 2 for
// 'j' only (when given). Every outline is a right triangle 577 units wide and 700 high, whose slanted
// side gives the smoothed sample all 16 greys.
struct TriangleFont {
    static constexpr int UnitsPerEm = 1000;
    std::string family;
    int ascender = 800, descender = -200;  // hhea; the face has no OS/2 table
    int advance = 600;
    int top = 700;                         // of every triangle
    int sampleLeft = 0;                    // x of glyph 1's left corner
    bool withJ = false;
    int jLeft = 0, jAdvance = 300;         // glyph 2
    int jjKerning = 0;                     // the amount of the pair "jj" in a kern table, 0: none

    void AddTo(const std::filesystem::path& path) const
    {
        std::ofstream(path, std::ios::binary) << Build();
        EXPECT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str())));
    }

private:
    using Bytes = std::string;
    static void U16(Bytes& b, int v) { b += char((v >> 8) & 0xFF), b += char(v & 0xFF); }
    static void U32(Bytes& b, std::uint32_t v) { U16(b, int(v >> 16)), U16(b, int(v & 0xFFFF)); }

    // One contour of three on-curve points, its wide edge on top: (left, top), (left + Wide, top),
    // (left, top - 700). The side's slope crosses the pixel rows at many different fractions.
    static constexpr int Wide = 577;
    static Bytes Triangle(int left, int top)
    {
        Bytes g;
        U16(g, 1), U16(g, left & 0xFFFF), U16(g, (top - 700) & 0xFFFF), U16(g, (left + Wide) & 0xFFFF), U16(g, top);
        U16(g, 2), U16(g, 0);                                           // end point, no instructions
        g += "\x01\x01\x01";                                            // on curve, 16-bit deltas
        U16(g, left & 0xFFFF), U16(g, Wide), U16(g, -Wide & 0xFFFF);    // x deltas
        U16(g, top), U16(g, 0), U16(g, -700 & 0xFFFF);                  // y deltas
        if (g.size() % 2)
            g += '\0';
        return g;
    }

    Bytes Build() const
    {
        const int glyphs = withJ ? 3 : 2;
        std::vector<std::pair<std::string, Bytes>> tables;

        Bytes cmap;  // one format 6 subtable (Windows, Unicode BMP): 0x20 .. 0x7E
        U16(cmap, 0), U16(cmap, 1), U16(cmap, 3), U16(cmap, 1), U32(cmap, 12);
        U16(cmap, 6), U16(cmap, 10 + 2 * 95), U16(cmap, 0), U16(cmap, 0x20), U16(cmap, 95);
        for (int c = 0x20; c <= 0x7E; ++c)
            U16(cmap, withJ && c == 'j' ? 2 : 1);
        tables.push_back({"cmap", cmap});

        Bytes glyf;
        std::vector<std::uint32_t> offsets{0, 0};  // glyph 0 (.notdef) has no outline
        glyf += Triangle(sampleLeft, top);
        offsets.push_back(std::uint32_t(glyf.size()));
        if (withJ) {
            glyf += Triangle(jLeft, top);
            offsets.push_back(std::uint32_t(glyf.size()));
        }
        tables.push_back({"glyf", glyf});

        Bytes head;
        U32(head, 0x00010000), U32(head, 0x00010000), U32(head, 0), U32(head, 0x5F0F3CF5);
        U16(head, 0x000B), U16(head, UnitsPerEm);
        head += Bytes(16, '\0');  // created, modified
        U16(head, std::min(sampleLeft, withJ ? jLeft : 0) & 0xFFFF), U16(head, (top - 700) & 0xFFFF), U16(head, 1500),
            U16(head, top);
        U16(head, 0), U16(head, 8), U16(head, 2), U16(head, 1), U16(head, 0);  // style .. loca format 1 (32 bits)
        tables.push_back({"head", head});

        Bytes hhea;
        U32(hhea, 0x00010000), U16(hhea, ascender & 0xFFFF), U16(hhea, descender & 0xFFFF), U16(hhea, 0);
        U16(hhea, std::max(advance, jAdvance));
        U16(hhea, 0), U16(hhea, 0), U16(hhea, 1500), U16(hhea, 1), U16(hhea, 0), U16(hhea, 0);
        hhea += Bytes(8, '\0');
        U16(hhea, 0), U16(hhea, glyphs);
        tables.push_back({"hhea", hhea});

        Bytes hmtx;
        U16(hmtx, advance), U16(hmtx, 0);
        U16(hmtx, advance), U16(hmtx, sampleLeft & 0xFFFF);
        if (withJ)
            U16(hmtx, jAdvance), U16(hmtx, jLeft & 0xFFFF);
        tables.push_back({"hmtx", hmtx});

        if (jjKerning != 0) {
            Bytes kern;  // version 0, one horizontal format 0 subtable of one pair
            U16(kern, 0), U16(kern, 1);
            U16(kern, 0), U16(kern, 14 + 6), U16(kern, 0x0001);
            U16(kern, 1), U16(kern, 6), U16(kern, 0), U16(kern, 0);
            U16(kern, 2), U16(kern, 2), U16(kern, jjKerning & 0xFFFF);
            tables.push_back({"kern", kern});
        }

        Bytes loca;
        for (std::uint32_t offset : offsets)
            U32(loca, offset);
        tables.push_back({"loca", loca});

        Bytes maxp;
        U32(maxp, 0x00010000), U16(maxp, glyphs);
        for (int field = 0; field < 13; ++field)
            U16(maxp, field == 0 ? 3 : field == 1 ? 1 : field == 4 ? 2 : 0);  // points, contours, zones
        tables.push_back({"maxp", maxp});

        Bytes name;  // family and subfamily, Windows platform, UTF-16BE
        const auto utf16 = [](const std::string& text) {
            Bytes out;
            for (char ch : text)
                out += '\0', out += ch;
            return out;
        };
        const Bytes familyName = utf16(family), style = utf16("Regular");
        U16(name, 0), U16(name, 2), U16(name, 6 + 12 * 2);
        U16(name, 3), U16(name, 1), U16(name, 0x409), U16(name, 1), U16(name, int(familyName.size())), U16(name, 0);
        U16(name, 3), U16(name, 1), U16(name, 0x409), U16(name, 2), U16(name, int(style.size())),
            U16(name, int(familyName.size()));
        name += familyName + style;
        tables.push_back({"name", name});

        Bytes post;
        U32(post, 0x00030000), U32(post, 0), U16(post, -100 & 0xFFFF), U16(post, 50);
        post += Bytes(20, '\0');
        tables.push_back({"post", post});

        Bytes font;
        const int count = int(tables.size());
        U32(font, 0x00010000), U16(font, count), U16(font, 128), U16(font, 3), U16(font, count * 16 - 128);
        std::uint32_t offset = 12 + 16 * count;
        Bytes data;
        for (const auto& [tag, table] : tables) {
            Bytes padded = table;
            padded.resize((padded.size() + 3) / 4 * 4, '\0');
            std::uint32_t sum = 0;
            for (std::size_t i = 0; i < padded.size(); i += 4)
                sum += std::uint32_t(std::uint8_t(padded[i])) << 24 | std::uint32_t(std::uint8_t(padded[i + 1])) << 16 |
                       std::uint32_t(std::uint8_t(padded[i + 2])) << 8 | std::uint8_t(padded[i + 3]);
            font += tag;
            U32(font, sum), U32(font, offset), U32(font, std::uint32_t(table.size()));
            offset += std::uint32_t(padded.size());
            data += padded;
        }
        return font + data;
    }
};

// A host that draws nothing and switches the engine's smoothing the way the window does.
class QuietHost : public fontconv::FontConversionHost {
public:
    void SetFontSmoothing(bool enable) override
    {
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, enable ? 1 : 0, nullptr, 0);
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0,
                                        reinterpret_cast<void*>(std::uintptr_t(platform::FE_FONTSMOOTHINGSTANDARD)), 0);
    }
    void ShowStatus(const std::string&) override {}
    void SetProgressMax(int) override {}
    void StepProgress() override {}
    void SetProgressPosition(int) override {}
};

struct BoundCase {
    const char* name;
    TriangleFont font;
    const char* field;
    int heightAtBound;  // the em height in pixels at which the field holds exactly its bound
    int bound;
    int headerOffset;   // where the database keeps the value at the bound
};

void PrintTo(const BoundCase& c, std::ostream* out) { *out << c.name; }

class HeaderFieldBound : public testing::TestWithParam<BoundCase> {
protected:
    void SetUp() override
    {
        setenv("KWOX_SMOOTHING_FILE", (scratch_ / "smoothing").c_str(), 1);
        savedDir_ = platform::GetCurrentDir();
        std::filesystem::create_directory(scratch_ / "work");
        ASSERT_TRUE(platform::SetCurrentDir(scratch_.Path() + "work"));
        previousSink_ = platform::SetMessageSink(&messages_);
        GetParam().font.AddTo(scratch_ / "font.ttf");
    }
    void TearDown() override
    {
        platform::SetMessageSink(previousSink_);
        platform::SetCurrentDir(savedDir_);
    }

    // Converts the font at an em height of pixels; the database name, or the error's message.
    std::pair<std::string, std::string> Convert(int pixels)
    {
        fontconv::FontConversionInput input;
        input.fontName = GetParam().font.family;
        input.sizeText = "16";
        input.heightText = std::to_string(pixels);
        input.widthText = "0";
        input.useExplicitSize = true;
        QuietHost host;
        std::string dbName;
        try {
            EXPECT_TRUE(fontconv::ConvertFont(input, host, dbName)) << pixels;
            return {dbName, {}};
        } catch (const platform::Exception& error) {
            return {{}, error.what()};
        }
    }

    testsupport::ScratchFolder scratch_{"headerfield"};
    testsupport::MessageRecorder messages_;

private:
    std::string savedDir_;
    platform::MessageSink* previousSink_ = nullptr;
};

TEST_P(HeaderFieldBound, TheBoundFitsAndOnePixelMoreIsRefused)
{
    const BoundCase& c = GetParam();
    const auto [dbName, error] = Convert(c.heightAtBound);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_TRUE(messages_.Texts().empty()) << messages_.Texts().front();
    ASSERT_FALSE(dbName.empty());
    const palm::TkwoPalmDbFile database(dbName + ".PDB", 0);
    const std::uint8_t stored = database.Records.at(0).Data[c.headerOffset];
    EXPECT_EQ(c.bound < 0 ? int(std::int8_t(stored)) : int(stored), c.bound);
    std::filesystem::remove(dbName + ".PDB");

    const auto [refusedName, message] = Convert(c.heightAtBound + 1);
    EXPECT_TRUE(refusedName.empty());
    EXPECT_EQ(message.rfind("The font database cannot hold this font: its " + std::string(c.field) + " of " +
                                std::to_string(c.bound < 0 ? c.bound - 1 : c.bound + 1) + " lies outside ",
                            0),
              0u)
        << message;
    EXPECT_TRUE(std::filesystem::is_empty("."));
}

TriangleFont LeftBearingFont()
{
    TriangleFont font;
    font.family = "Kwox Bearing Probe";
    font.withJ = true;
    font.jLeft = -TriangleFont::UnitsPerEm;  // one em left of the origin: a bearing of minus the em height
    return font;
}

TriangleFont AdvanceFont()
{
    TriangleFont font;
    font.family = "Kwox Advance Probe";
    font.advance = TriangleFont::UnitsPerEm;  // an advance of the em height
    font.ascender = 500, font.descender = -100, font.top = 500;  // the line is 0.6 em high
    return font;
}

TriangleFont KerningFont()
{
    TriangleFont font;
    font.family = "Kwox Kerning Probe";
    font.withJ = true;
    font.jjKerning = -TriangleFont::UnitsPerEm;  // "jj" closes up by the em height
    return font;
}

TriangleFont AscentFont()
{
    TriangleFont font;
    font.family = "Kwox Ascent Probe";
    font.ascender = TriangleFont::UnitsPerEm;  // the ascent is the em height
    font.descender = 600;                      // above the baseline: the line is 0.4 em high
    font.top = TriangleFont::UnitsPerEm;       // the sample's slanted side lies in that line
    return font;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, HeaderFieldBound,
    testing::Values(BoundCase{"LeftBearing", LeftBearingFont(), "left bearing", 128, -128,
                              fontconv::FontHeaderOffsets::LeftBearings + 'j' - fontconv::FirstChar},
                    BoundCase{"AdvanceWidth", AdvanceFont(), "advance width", 255, 255,
                              fontconv::FontHeaderOffsets::AdvanceWidths + 'A' - fontconv::FirstChar},
                    BoundCase{"KerningAmount", KerningFont(), "kerning amount", 128, -128,
                              fontconv::FontHeaderOffsets::KerningTable + 2 * 1 + 1},  // slot 1: "j", amount
                    BoundCase{"Ascent", AscentFont(), "ascent", 255, 255, fontconv::FontHeaderOffsets::Ascent}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
