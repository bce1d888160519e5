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
#include "support/TrueTypeWriter.h"

namespace {

using testsupport::FontBytes, testsupport::PutBig16, testsupport::PutBig32;

// A TrueType font of one family: glyph 1 stands for the printable ASCII characters, and glyph 2 for
// 'j' only (when given). Every outline is a right triangle 577 units wide and 700 high, whose slanted
// side gives the smoothed sample all 16 greys.
struct TriangleFont {
    static constexpr int UnitsPerEm = 1000;
    std::string family;
    int ascender = 800, descender = -200;  // hhea; the face has no OS/2 table
    int advance = 600;
    int top = 700;       // of every triangle
    int sampleLeft = 0;  // x of glyph 1's left corner
    bool withJ = false;
    int jLeft = 0, jAdvance = 300;  // glyph 2
    int jjKerning = 0;              // the amount of the pair "jj" in a kern table, 0: none

    void AddTo(const std::filesystem::path& path) const
    {
        std::ofstream(path, std::ios::binary) << Build();
        EXPECT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str())));
    }

private:
    // One contour of three on-curve points, its wide edge on top: (left, top), (left + Wide, top),
    // (left, top - 700). The side's slope crosses the pixel rows at many different fractions.
    static constexpr int Wide = 577;
    static FontBytes Triangle(int left, int top)
    {
        FontBytes g;
        PutBig16(g, 1), PutBig16(g, left), PutBig16(g, top - 700), PutBig16(g, left + Wide), PutBig16(g, top);
        PutBig16(g, 2), PutBig16(g, 0);                            // end point, no instructions
        g += "\x01\x01\x01";                                       // on curve, 16-bit deltas
        PutBig16(g, left), PutBig16(g, Wide), PutBig16(g, -Wide);  // x deltas
        PutBig16(g, top), PutBig16(g, 0), PutBig16(g, -700);       // y deltas
        if (g.size() % 2)
            g += '\0';
        return g;
    }

    FontBytes Build() const
    {
        const int glyphs = withJ ? 3 : 2;
        std::vector<testsupport::FontTable> tables;

        FontBytes map;  // a format 6 subtable: 0x20 .. 0x7E
        PutBig16(map, 6), PutBig16(map, 10 + 2 * 95), PutBig16(map, 0), PutBig16(map, 0x20), PutBig16(map, 95);
        for (int c = 0x20; c <= 0x7E; ++c)
            PutBig16(map, withJ && c == 'j' ? 2 : 1);
        tables.push_back({"cmap", testsupport::CmapTable(map)});

        FontBytes glyf;
        std::vector<std::uint32_t> offsets{0, 0};  // glyph 0 (.notdef) has no outline
        glyf += Triangle(sampleLeft, top);
        offsets.push_back(std::uint32_t(glyf.size()));
        if (withJ) {
            glyf += Triangle(jLeft, top);
            offsets.push_back(std::uint32_t(glyf.size()));
        }
        tables.push_back({"glyf", glyf});

        const int xMin = std::min(sampleLeft, withJ ? jLeft : 0);
        tables.push_back({"head", testsupport::HeadTable(UnitsPerEm, xMin, top - 700, 1500, top, true)});  // long loca
        tables.push_back(
            {"hhea", testsupport::HheaTable(ascender, descender, std::max(advance, jAdvance), 1500, glyphs)});

        FontBytes hmtx;
        PutBig16(hmtx, advance), PutBig16(hmtx, 0);
        PutBig16(hmtx, advance), PutBig16(hmtx, sampleLeft);
        if (withJ)
            PutBig16(hmtx, jAdvance), PutBig16(hmtx, jLeft);
        tables.push_back({"hmtx", hmtx});

        if (jjKerning != 0) {
            FontBytes kern;  // version 0, one horizontal format 0 subtable of one pair
            PutBig16(kern, 0), PutBig16(kern, 1);
            PutBig16(kern, 0), PutBig16(kern, 14 + 6), PutBig16(kern, 0x0001);
            PutBig16(kern, 1), PutBig16(kern, 6), PutBig16(kern, 0), PutBig16(kern, 0);
            PutBig16(kern, 2), PutBig16(kern, 2), PutBig16(kern, jjKerning);
            tables.push_back({"kern", kern});
        }

        FontBytes loca;
        for (std::uint32_t offset : offsets)
            PutBig32(loca, offset);
        tables.push_back({"loca", loca});

        tables.push_back({"maxp", testsupport::MaxpTable(glyphs, 3, 1)});  // a triangle's points and contour
        tables.push_back({"name", testsupport::NameTable(family)});
        tables.push_back({"post", testsupport::PostTable()});
        return testsupport::TrueTypeFile(tables);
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
    int headerOffset;  // where the database keeps the value at the bound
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
    font.advance = TriangleFont::UnitsPerEm;                     // an advance of the em height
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
