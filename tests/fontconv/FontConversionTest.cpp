// The font conversion driven end to end: a temporary current directory, a private smoothing
// settings file, a message recorder, a recording host, and readers for what the conversion wrote.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "fontconv/FontConversion.h"
#include "fontconv/FontDatabase.h"
#include "palm/kwoPalmDb.h"
#include "platform/CodePage.h"
#include "platform/FontEngine.h"
#include "platform/MessageSink.h"
#include "support/CodePageLetters.h"
#include "support/GlyphRecord.h"
#include "platform/Process.h"
#include "platform/StringList.h"
#include "platform/SystemParameters.h"
#include "support/MessageRecorder.h"
#include "support/ScratchFolder.h"
#include "support/TrueTypeWriter.h"
#include "support/WholeFile.h"

namespace {

// Table rows print as their names.
template <typename Case>
requires requires(const Case& row) { row.name; }
// Lets gtest print any table row that has a name member by that name in its messages.
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

using MessageRecorder = testsupport::MessageRecorder;

// The window's services as a recorder. SetFontSmoothing switches the engine the way the window does;
// keepSmoothingOn makes a host that leaves smoothing on whatever it is asked.
class RecordingHost : public fontconv::FontConversionHost {
public:
    // Records the request, then switches the engine on when asked or when keepSmoothingOn is set.
    // So with keepSmoothingOn, a request for false sets smoothing to 1 while smoothingCalls
    // records false. The smoothing type is set to standard on every call.
    void SetFontSmoothing(bool enable) override
    {
        smoothingCalls.push_back(enable);
        const bool on = enable || keepSmoothingOn;
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, on ? 1 : 0, nullptr, 0);
        platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHINGTYPE, 0,
                                        reinterpret_cast<void*>(std::uintptr_t(platform::FE_FONTSMOOTHINGSTANDARD)), 0);
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }
    void SetProgressMax(int max) override { progressMax.push_back(max); }
    // steps counts every call. With failAtStep 100, the 100th call throws once steps has reached
    // 100. The default -1 is never reached, as steps only grows from 0.
    void StepProgress() override
    {
        if (++steps == failAtStep)
            throw std::runtime_error("progress bar gone");
    }
    // Each position is paired with the steps taken so far, so a test can tell a reset after the
    // pass from one before it.
    void SetProgressPosition(int position) override { positions.push_back({position, steps}); }

    bool keepSmoothingOn = false;
    int failAtStep = -1;
    std::vector<bool> smoothingCalls;
    std::vector<std::string> statuses;
    std::vector<int> progressMax;
    int steps = 0;
    struct Position {
        int position;
        int stepsBefore;
    };
    std::vector<Position> positions;
};

// Every line must end in CR LF: "a\r\nb\r\n" gives {"a", "b"}. A tail without CR LF fails the test
// and is dropped; empty input gives no lines.
std::vector<std::string> SplitCrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF: " << bytes.substr(start);
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class ConversionTest : public testing::Test {
protected:
    // Each test gets its own folder and a smoothing file inside it, named through the environment.
    // A work directory is made current so the conversion writes there, and messages go to the
    // recorder until TearDown.
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("fontconv", testing::TempDir());
        folder_ = scratch_->Dir();
        setenv("KWOX_SMOOTHING_FILE", (folder_ / "smoothing").c_str(), 1);
        savedDir_ = platform::GetCurrentDir();
        workDir_ = folder_ / "work";
        std::filesystem::create_directory(workDir_);
        // A fatal failure here stops gtest from running the test body.
        ASSERT_TRUE(platform::SetCurrentDir(workDir_.string()));
        previousSink_ = platform::SetMessageSink(&messages);
    }
    // Undone in reverse order: the sink, then the old current directory. Only then is the scratch
    // folder deleted, once it is no longer current.
    void TearDown() override
    {
        platform::SetMessageSink(previousSink_);
        platform::SetCurrentDir(savedDir_);
        scratch_.reset();
    }

    // Height and width are "0" and every other field keeps FontConversionInput's default; the
    // tests change single fields from here.
    static fontconv::FontConversionInput Input(const std::string& font, const std::string& size)
    {
        fontconv::FontConversionInput input;
        input.fontName = font;
        input.sizeText = size;
        input.heightText = "0";
        input.widthText = "0";
        return input;
    }

    // The names of the files in the current directory.
    std::vector<std::string> WorkFiles() const
    {
        // Entries come in the directory's order, unsorted. The tests compare the result only with
        // an empty or one-name list.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(workDir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::filesystem::path folder_;
    std::filesystem::path workDir_;
    MessageRecorder messages;
    RecordingHost host;

private:
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string savedDir_;
    platform::MessageSink* previousSink_ = nullptr;
};

// A canvas with the font a conversion of input uses at its final size: the engine as the oracle.
class ReferenceCanvas {
public:
    // canvas is built from bitmap, which is declared first so it exists by then. The font gets the
    // row's charset, the name, the bold and italic bits, and the point size parsed with std::stoi,
    // so sizeText must be a number here.
    explicit ReferenceCanvas(const fontconv::FontConversionInput& input)
        : canvas(bitmap)
    {
        canvas.Font.SetCharset(fontconv::CharsetTable.at(input.charsetRow).Charset);
        canvas.Font.SetName(input.fontName);
        canvas.Font.SetStyle((input.bold ? platform::fsBold : 0u) | (input.italic ? platform::fsItalic : 0u));
        canvas.Font.SetSize(std::stoi(input.sizeText));
    }
    platform::Bitmap bitmap;
    platform::TextCanvas canvas;
};

using Glyph = testsupport::GlyphRecord;

// Reads a written database. Record 0 is the font header, which holds the per-character tables.
struct Database {
    explicit Database(const std::string& path)
        : file(path, 0)
    {}
    const std::uint8_t* Header() const { return file.Records.at(0).Data.get(); }
    int HeaderByte(int offset) const { return Header()[offset]; }
    // The tables hold one byte per character from FirstChar. Signed reads it as std::int8_t, so
    // the byte 0xFC reads -4; Unsigned reads it as 0 to 255.
    int Signed(int table, int c) const { return static_cast<std::int8_t>(Header()[table + c - fontconv::FirstChar]); }
    int Unsigned(int table, int c) const { return Header()[table + c - fontconv::FirstChar]; }
    // Two bytes per character, big-endian, counted from character 32.
    int KerningIndex(int c) const
    {
        return testsupport::BigWord(Header() + fontconv::FontHeaderOffsets::KerningIndex + 2 * (c - 32));
    }
    // The glyph is record c - FirstChar. '!' is record 1, so the space's index is the header's,
    // and the space has no glyph record.
    Glyph GlyphOf(int c) const
    {
        const palm::TkwoPdbRecord& record = file.Records.at(c - fontconv::FirstChar);
        return testsupport::DecodeGlyphRecord(record.Data.get(), record.Size, "glyph of " + std::to_string(c));
    }
    palm::TkwoPalmDbFile file;
};

// A one-byte string of c. Values above 127 keep their byte when narrowed to char.
std::string Char(int c) { return std::string(1, static_cast<char>(c)); }

// Only pairs with a non-zero amount take a slot in the header, 2 bytes each.
int NonZeroPairs(const std::vector<platform::KerningPair>& pairs)
{
    int k = 0;
    for (const auto& pair : pairs)
        k += pair.iKernAmount != 0;
    return k;
}

// Asks for up to 8192 pairs and shrinks the vector to the number returned. A negative return
// counts as none.
std::vector<platform::KerningPair> EnginePairs(platform::TextCanvas& canvas)
{
    std::vector<platform::KerningPair> pairs(8192);
    pairs.resize(std::max(0, canvas.GetKerningPairs(8192, pairs.data())));
    return pairs;
}

// The ABC widths the conversion works with: B is the text width when the engine has none.
struct Widths {
    int a = 0;
    int b = 0;
};
// A is cast to std::int8_t, the way it is stored. A character with no ABC widths gets A 0 and, as
// B, its text width.
Widths EngineWidths(platform::TextCanvas& canvas, int c)
{
    platform::AbcWidth abc;
    if (canvas.GetCharABCWidths(c, c, &abc))
        return {static_cast<std::int8_t>(abc.abcA), static_cast<int>(abc.abcB)};
    return {0, canvas.TextWidth(Char(c))};
}

// Compares the glyph of c pixel by pixel with the character drawn alone by the engine: the record must
// hold the B columns from the glyph's left edge and the rows from its top offset on, each grey g of the
// engine (255 - 17 q) stored as q.
void ExpectGlyphMatchesEngine(const Database& db, ReferenceCanvas& engine, int c)
{
    platform::TextCanvas& reference = engine.canvas;
    platform::Bitmap& surface = engine.bitmap;
    const Glyph glyph = db.GlyphOf(c);
    const Widths widths = EngineWidths(reference, c);
    ASSERT_EQ(glyph.width, widths.b) << "black box of " << c;
    const int cy = reference.TextHeight(Char(c));
    constexpr int X0 = 200, Y0 = 200;
    // 200 pixels on every side leave room for negative bearings and top offsets. For example, B 10
    // and A -3 give a width of 400 + 13.
    surface.SetSize(X0 * 2 + widths.b + std::abs(widths.a), Y0 * 2 + cy);
    surface.GetCanvas().BrushColor = platform::ColorWhite;
    surface.GetCanvas().FillRect({0, 0, surface.Width(), surface.Height()});
    // Drawn with the pen at (200, 200) on white. The surface is the same bitmap the reference
    // canvas draws on.
    reference.TextOut(X0, Y0, Char(c));
    const int top = db.Signed(fontconv::FontHeaderOffsets::TopOffsets, c);
    int mismatches = 0;
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) {
            // Column X0 + A + x, because the black box starts A pixels right of the pen. Row Y0 +
            // top + y, with top the stored offset.
            const int green = platform::GreenOf(surface.Pixel(X0 + widths.a + x, Y0 + top + y));
            // The green channel maps back to a level: 255 gives 0, 0 gives 15, and 204 gives (255
            // - 204) / 17 = 3.
            const int expected = (255 - green) / 17;
            mismatches += glyph.At(x, y) != expected;
        }
    EXPECT_EQ(mismatches, 0) << "pixels of " << c << " differ from the engine's drawing";
}

TEST_F(ConversionTest, SmoothedDatabaseMatchesTheFontEngine)
{
    const auto input = Input("DejaVu Sans", "12");
    std::string dbName = "previous";
    // dbName is an in-out argument: "previous" is replaced by the font name plus the size text.
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    EXPECT_EQ(dbName, "DejaVu Sans12");
    EXPECT_EQ(WorkFiles(), std::vector<std::string>{"DejaVu Sans12.PDB"});
    // No message may be shown during a successful conversion.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    EXPECT_EQ(host.smoothingCalls, std::vector<bool>{true});
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Processing..."});

    const Database db("DejaVu Sans12.PDB");
    EXPECT_EQ(db.file.Name, dbName);
    EXPECT_EQ(db.file.DbType, 0x4C426674u);   // "LBft"
    EXPECT_EQ(db.file.Creator, 0x4C54424Bu);  // "LTBK"
    EXPECT_EQ(db.file.Version, 3);
    EXPECT_EQ(db.file.ModificationNumber, 1u);
    EXPECT_NE(db.file.CreationDate, 0);
    EXPECT_GE(db.file.ModificationDate, db.file.CreationDate);
    EXPECT_EQ(db.file.AppInfo.Size(), 0);
    EXPECT_EQ(db.file.SortInfo.Size(), 0);
    // 224 records: the header plus one glyph for each character from 33 to 255, 223 of them.
    ASSERT_EQ(db.file.RecordCount(), 224);
    for (const auto& record : db.file.Records)
        EXPECT_EQ(record.Attributes, 0);

    ReferenceCanvas reference(input);
    auto& canvas = reference.canvas;
    const auto pairs = EnginePairs(canvas);
    ASSERT_GT(NonZeroPairs(pairs), 0);
    // The header has a fixed part plus 2 bytes for each non-zero kerning pair.
    EXPECT_EQ(db.file.Records[0].Size, 1354 + 2 * NonZeroPairs(pairs));

    namespace off = fontconv::FontHeaderOffsets;
    platform::TextMetric metrics;
    ASSERT_TRUE(canvas.GetTextMetrics(metrics));
    EXPECT_EQ(db.HeaderByte(off::FormatVersion), 3);
    EXPECT_EQ(db.HeaderByte(off::PointSize), 12);
    EXPECT_EQ(db.HeaderByte(off::Italic), 0);
    EXPECT_EQ(db.HeaderByte(off::Bold), 0);
    // The line height is the engine's height of "AOVX/".
    EXPECT_EQ(db.HeaderByte(off::LineHeight), canvas.TextHeight("AOVX/"));
    EXPECT_EQ(db.HeaderByte(off::Ascent), metrics.tmAscent);
    EXPECT_EQ(db.HeaderByte(off::ExternalLeading), metrics.tmExternalLeading);

    for (int c = 32; c <= 255; ++c) {
        // One byte per advance width, so & 0xFF keeps the low byte the header can hold.
        EXPECT_EQ(db.Unsigned(off::AdvanceWidths, c), canvas.TextWidth(Char(c)) & 0xFF) << c;
        EXPECT_EQ(db.Signed(off::LeftBearings, c), EngineWidths(canvas, c).a) << c;
    }
    EXPECT_EQ(db.Signed(off::TopOffsets, ' '), 0);

    // Record 1 is '!', the first character after the space; every glyph matches the engine's drawing.
    EXPECT_EQ(db.GlyphOf('!').width, EngineWidths(canvas, '!').b);
    // A value strictly between 0 and 15 shows that smoothing drew greys.
    bool someGrey = false;
    for (int c = 33; c <= 255; ++c) {
        ExpectGlyphMatchesEngine(db, reference, c);
        for (int value : db.GlyphOf(c).pixels)
            someGrey = someGrey || (value > 0 && value < 15);
    }
    EXPECT_TRUE(someGrey);

    // Inked rows: x stands on the baseline (the ascent), capitals reach higher, the dot lower.
    const auto bottom = [&](int c) { return db.Signed(off::TopOffsets, c) + db.GlyphOf(c).height; };
    EXPECT_NEAR(bottom('x'), metrics.tmAscent, 1);
    EXPECT_LT(db.Signed(off::TopOffsets, 'X'), db.Signed(off::TopOffsets, 'x'));
    EXPECT_LT(db.Signed(off::TopOffsets, 'x'), db.Signed(off::TopOffsets, '.'));
    EXPECT_GT(bottom('p'), bottom('x'));

    // The no-break space (0xA0 in the Western code page) is blank: every row of its render bitmap,
    // counted from 4 rows above the cell, white.
    const Glyph blank = db.GlyphOf(0xA0);
    // The margin is 4 unless the bearing is more negative: A of -6 gives 6, A of 2 gives 4. The
    // glyph's height is the margin twice plus the text height.
    const int margin = std::max(-db.Signed(off::LeftBearings, 0xA0), 4);
    EXPECT_EQ(db.Signed(off::TopOffsets, 0xA0), -4);
    EXPECT_EQ(blank.height, 2 * margin + canvas.TextHeight(Char(0xA0)));
    // Every pixel is 0, that is, white.
    EXPECT_EQ(std::count(blank.pixels.begin(), blank.pixels.end(), 0), static_cast<long>(blank.pixels.size()));
}

TEST_F(ConversionTest, ProgressStepsOncePerCharacterThenResets)
{
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(Input("DejaVu Sans Mono", "8"), host, dbName));
    // The maximum is one more than the 224 steps of the pass. The bar is set back to 0 only after
    // all 224 steps.
    EXPECT_EQ(host.progressMax, std::vector<int>{225});
    ASSERT_EQ(host.positions.size(), 1u);
    EXPECT_EQ(host.positions[0].position, 0);
    EXPECT_EQ(host.positions[0].stepsBefore, 224);
    EXPECT_EQ(host.steps, 224);
}

TEST_F(ConversionTest, UnsmoothedGlyphsAreBlackOrWhite)
{
    auto input = Input("Liberation Serif", "14");
    // Smoothing off reaches the host as false. Bold and italic add "BI" to the name and set both
    // header bytes.
    input.smoothingEnabled = false;
    input.bold = true;
    input.italic = true;
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    EXPECT_EQ(host.smoothingCalls, std::vector<bool>{false});
    EXPECT_EQ(dbName, "Liberation Serif14BI");
    const Database db(dbName + ".PDB");
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::Italic), 1);
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::Bold), 1);
    int black = 0;
    for (int c = 33; c <= 255; ++c)
        for (int value : db.GlyphOf(c).pixels) {
            // Without smoothing each pixel is 0 or 15. At least one 15 must appear, so the font
            // was not drawn blank.
            ASSERT_TRUE(value == 0 || value == 15) << "character " << c << " has grey " << value;
            black += value == 15;
        }
    EXPECT_GT(black, 0);
}

// A left bearing beyond the 4-pixel margin (A > 4) and one below -4: the black box is still read
// whole, from the glyph's left edge, and nothing outside the render bitmap is touched.
TEST_F(ConversionTest, LargeBearingsKeepTheWholeBlackBox)
{
    // At 48 points DejaVu Serif has bearings both above 4 and below -4. Only those characters are
    // compared with the engine.
    const auto input = Input("DejaVu Serif", "48");
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    const Database db(dbName + ".PDB");
    ReferenceCanvas reference(input);
    int beyond = 0, negative = 0;
    for (int c = 33; c <= 255; ++c) {
        const int a = db.Signed(fontconv::FontHeaderOffsets::LeftBearings, c);
        if (a > 4 || a < -4) {
            beyond += a > 4;
            negative += a < -4;
            ExpectGlyphMatchesEngine(db, reference, c);
        }
    }
    EXPECT_GT(beyond, 0);
    EXPECT_GT(negative, 0);
}

struct DiagnosticCase {
    const char* name;
    const char* font;
    bool hasPairs;
};

class DiagnosticFiles : public ConversionTest, public testing::WithParamInterface<DiagnosticCase> {};

// Test mode writes ~kerning.txt and ~abc.txt into the current directory, beside the database.
TEST_P(DiagnosticFiles, TestModeWritesKerningAndAbcLines)
{
    auto input = Input(GetParam().font, "12");
    input.testMode = true;
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    ReferenceCanvas reference(input);
    auto& canvas = reference.canvas;

    const auto pairs = EnginePairs(canvas);
    EXPECT_EQ(NonZeroPairs(pairs) > 0, GetParam().hasPairs);
    std::vector<std::string> expectedKerning;
    // One line per non-zero pair, in the engine's order: each character with its code in brackets,
    // then the amount.
    for (const auto& pair : pairs)
        if (pair.iKernAmount != 0)
            expectedKerning.push_back(Char(pair.wFirst & 0xFF) + "(" + std::to_string(pair.wFirst) + ") " +
                                      Char(pair.wSecond & 0xFF) + "(" + std::to_string(pair.wSecond) + ") " +
                                      std::to_string(pair.iKernAmount));
    const std::string kerning = testsupport::ReadWholeFile("~kerning.txt");
    EXPECT_EQ(SplitCrLfLines(kerning), expectedKerning);
    // The kerning file is empty exactly when the font has no pairs.
    EXPECT_EQ(kerning.empty(), !GetParam().hasPairs);

    const auto abc = SplitCrLfLines(testsupport::ReadWholeFile("~abc.txt"));
    // One line per character from 32 to 255, "c(code) A,B,C:advance", with the advance taken from
    // TextWidth.
    ASSERT_EQ(abc.size(), 224u);
    for (int c = 32; c <= 255; ++c) {
        platform::AbcWidth widths;
        canvas.GetCharABCWidths(c, c, &widths);
        EXPECT_EQ(abc[c - 32], Char(c) + "(" + std::to_string(c) + ") " + std::to_string(widths.abcA) + "," +
                                   std::to_string(widths.abcB) + "," + std::to_string(widths.abcC) + ":" +
                                   std::to_string(canvas.TextWidth(Char(c))));
    }
    EXPECT_EQ(abc['A' - 32].rfind("A(65) ", 0), 0u);

    // Every kerning slot a character names holds one of the pairs reported for it.
    const Database db(dbName + ".PDB");
    namespace off = fontconv::FontHeaderOffsets;
    const int k = NonZeroPairs(pairs);
    ASSERT_EQ(db.file.Records[0].Size, 1354 + 2 * k);
    int named = 0;
    for (int c = 32; c <= 255; ++c) {
        // A character's slots run from index to index + count - 1. Index 5 with count 2 uses slots
        // 5 and 6, so 6 must not pass k. Index 0 goes with no slots at all.
        const int index = db.KerningIndex(c), count = db.Unsigned(off::KerningCounts, c);
        EXPECT_EQ(index == 0, count == 0) << c;
        ASSERT_LE(index + count - 1, k) << c;
        named += count;
        for (int slot = index; slot < index + count; ++slot) {
            // Each slot's 2 bytes are the second character's low byte, then the amount's low byte.
            // One of c's non-zero pairs must match both.
            const std::uint8_t* bytes = db.Header() + off::KerningTable + 2 * slot;
            const bool reported = std::any_of(pairs.begin(), pairs.end(), [&](const platform::KerningPair& p) {
                return p.wFirst == c && p.iKernAmount != 0 && (p.wSecond & 0xFF) == bytes[0] &&
                       (p.iKernAmount & 0xFF) == bytes[1];
            });
            EXPECT_TRUE(reported) << "slot " << slot << " of " << c;
        }
    }
    // The slots named add up to at most k.
    EXPECT_LE(named, k);
    EXPECT_EQ(named > 0, GetParam().hasPairs);
}

// One font with kerning pairs and one monospaced font without them.
INSTANTIATE_TEST_SUITE_P(Fonts, DiagnosticFiles,
                         testing::Values(DiagnosticCase{"WithPairs", "Liberation Sans", true},
                                         DiagnosticCase{"Monospaced", "DejaVu Sans Mono", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConversionTest, ExplicitSizeBuildsTheFontFromHeightAndWidth)
{
    auto input = Input("DejaVu Sans", "11");
    // The explicit height and width replace the size. The size text still gives the name and the
    // point size byte.
    input.useExplicitSize = true;
    input.heightText = "20";
    input.widthText = "8";
    // Whatever the preview left in the record is overwritten whole.
    fontconv::CurrentLogFont.lfFaceName = "Leftover";
    fontconv::CurrentLogFont.lfWeight = 100;
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    // A height of -20 asks for a character height of 20 pixels in the LogFont way; the width of 8
    // is the average width.
    EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -20);
    EXPECT_EQ(fontconv::CurrentLogFont.lfWidth, 8);
    EXPECT_EQ(fontconv::CurrentLogFont.lfFaceName, "DejaVu Sans");
    EXPECT_EQ(fontconv::CurrentLogFont.lfWeight, platform::FW_NORMAL);
    EXPECT_EQ(dbName, "DejaVu Sans11");

    const Database db(dbName + ".PDB");
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::PointSize), 11);
    // Two canvases: one at 11 points, one switched to the explicit font. Their ascents must
    // differ, so a header that matches the second shows the explicit font was used.
    ReferenceCanvas pointSized(input);
    ReferenceCanvas reference(input);
    platform::FontHandle explicitFont = platform::CreateFontIndirect(fontconv::CurrentLogFont);
    reference.canvas.Font.SetHandle(explicitFont);
    platform::TextMetric metrics, pointMetrics;
    ASSERT_TRUE(reference.canvas.GetTextMetrics(metrics));
    ASSERT_TRUE(pointSized.canvas.GetTextMetrics(pointMetrics));
    ASSERT_NE(metrics.tmAscent, pointMetrics.tmAscent);
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::Ascent), metrics.tmAscent);
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::LineHeight), reference.canvas.TextHeight("AOVX/"));
    for (int c : {'W', 'i', 'm'})
        EXPECT_EQ(db.Unsigned(fontconv::FontHeaderOffsets::AdvanceWidths, c), reference.canvas.TextWidth(Char(c))) << c;
    // The handle made above is freed once the canvas is done with it.
    platform::DeleteObject(explicitFont);
}

// The header keeps one byte for the point size, the line height, the ascent and each character's
// advance width, top offset and bearing. A font whose value does not fit is refused with the field
// named, before anything is written (the diagnostic files of the test mode included); a font whose
// values all fit is stored with every value whole.
struct FieldFitCase {
    const char* name;
    const char* size;     // DejaVu Sans at this point size
    const char* refused;  // the field the message names; nullptr when the font fits
    // The largest top offset the database must show; it stays 0 where nothing is checked.
    int minimumTopOffset = 0;
};

class FieldFit : public ConversionTest, public testing::WithParamInterface<FieldFitCase> {};

// Test mode is on, so a refusal must also come before the diagnostic files are written.
TEST_P(FieldFit, AValueBeyondItsFieldIsRefusedBeforeAnythingIsWritten)
{
    const FieldFitCase& c = GetParam();
    auto input = Input("DejaVu Sans", c.size);
    input.testMode = true;
    std::string dbName;
    if (c.refused) {
        try {
            fontconv::ConvertFont(input, host, dbName);
            ADD_FAILURE() << "no error";
        } catch (const platform::Exception& error) {
            const std::string message = error.what();
            EXPECT_EQ(
                message.rfind("The font database cannot hold this font: its " + std::string(c.refused) + " of ", 0), 0u)
                << message;
        }
        EXPECT_TRUE(WorkFiles().empty()) << WorkFiles().front();
        return;
    }
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    const Database db(dbName + ".PDB");
    ReferenceCanvas reference(input);
    platform::TextMetric metrics;
    ASSERT_TRUE(reference.canvas.GetTextMetrics(metrics));
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::PointSize), std::stoi(c.size));
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::LineHeight), reference.canvas.TextHeight("AOVX/"));
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::Ascent), metrics.tmAscent);
    // Every character's advance width must be stored whole, not cut to its low byte as the
    // 12-point test allows.
    for (int ch = fontconv::FirstChar; ch <= fontconv::LastChar; ++ch) {
        EXPECT_EQ(db.Unsigned(fontconv::FontHeaderOffsets::AdvanceWidths, ch), reference.canvas.TextWidth(Char(ch)))
            << ch;
        platform::AbcWidth abc;
        // Bearings are checked only where the engine has ABC widths.
        if (reference.canvas.GetCharABCWidths(ch, ch, &abc)) {
            EXPECT_EQ(db.Signed(fontconv::FontHeaderOffsets::LeftBearings, ch), abc.abcA) << ch;
        }
    }
    // Top offsets are stored signed: the largest one reads back positive, near the edge at 87 points.
    int largestTop = INT32_MIN;
    // A signed byte holds at most 127, so a top offset of at least 120 at 87 points is close to
    // that limit.
    for (int ch = fontconv::FirstChar; ch <= fontconv::LastChar; ++ch)
        largestTop = std::max(largestTop, db.Signed(fontconv::FontHeaderOffsets::TopOffsets, ch));
    EXPECT_GE(largestTop, c.minimumTopOffset);
}

// Sizes around each limit: 87 fits while 88 overflows the top offset; 200 overflows the line
// height; 768 and -16 overflow the point size.
INSTANTIATE_TEST_SUITE_P(Sizes, FieldFit,
                         testing::Values(FieldFitCase{"Size16Fits", "16", nullptr, 10},
                                         FieldFitCase{"Size87FitsAtTheEdge", "87", nullptr, 120},
                                         FieldFitCase{"Size88TopOffset", "88", "top offset"},
                                         FieldFitCase{"Size200LineHeight", "200", "line height"},
                                         FieldFitCase{"Size768PointSize", "768", "point size"},
                                         FieldFitCase{"NegativeSizePointSize", "-16", "point size"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CharsetCase {
    const char* name;
    int row;
    int code;  // -1: looked up from the charset the engine selects
    const char* suffix;
};

class CharsetRows : public ConversionTest, public testing::WithParamInterface<CharsetCase> {};

TEST_P(CharsetRows, GiveTheReaderCodeAndTheNameSuffix)
{
    // DejaVu Sans at 8 points, with only the charset row changed.
    auto input = Input("DejaVu Sans", "8");
    input.charsetRow = GetParam().row;
    std::string dbName;
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    EXPECT_EQ(dbName, std::string("DejaVu Sans8") + GetParam().suffix);
    int expected = GetParam().code;
    // For the default row the code is looked up from the charset the engine selects. Scanning rows
    // 8 down to 1 keeps the lowest matching row, so if rows 3 and 5 both match, row 3's code wins;
    // no match gives 0.
    if (expected < 0) {
        ReferenceCanvas reference(input);
        const int selected = reference.canvas.GetTextCharset();
        expected = 0;
        for (int row = 8; row >= 1; --row)
            if (fontconv::CharsetTable[row].Charset == selected)
                expected = fontconv::CharsetTable[row].CharsetCode;
    }
    const Database db(dbName + ".PDB");
    EXPECT_EQ(db.HeaderByte(fontconv::FontHeaderOffsets::CharsetCode), expected);
}

// Row 0's code is looked up; rows 2 and 8 have fixed codes and suffixes.
INSTANTIATE_TEST_SUITE_P(Rows, CharsetRows,
                         testing::Values(CharsetCase{"Default", 0, -1, ""}, CharsetCase{"Cyrillic", 2, 18, "-Cyrillic"},
                                         CharsetCase{"Vietnamese", 8, 24, "-Vietnamese"}),
                         [](const auto& info) { return std::string(info.param.name); });

bool SameGlyph(const Glyph& a, const Glyph& b)
{
    // Only the size and the pixels are compared; offsets and bearings live in the header.
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool SameRecords(const Database& a, const Database& b)
{
    // Different record counts mean different records. Otherwise each record must match byte for
    // byte, the header included.
    if (a.file.Records.size() != b.file.Records.size())
        return false;
    for (std::size_t i = 0; i < a.file.Records.size(); ++i) {
        const palm::TkwoPdbRecord& x = a.file.Records[i];
        const palm::TkwoPdbRecord& y = b.file.Records[i];
        if (x.Size != y.Size || !std::equal(x.Data.get(), x.Data.get() + x.Size, y.Data.get()))
            return false;
    }
    return true;
}

// The face a name alone gives, without a charset to cover: the face every charset used to get.
std::string FaceOfTheName(const std::string& family)
{
    // Built with DEFAULT_CHARSET, so the face is the one the family name alone matches.
    platform::LogFont font;
    font.lfFaceName = family;
    font.lfCharSet = platform::DEFAULT_CHARSET;
    return platform::MatchedFamily(platform::CreateFontIndirect(font));
}

class CharsetLetters : public ConversionTest, public testing::WithParamInterface<int> {};

// Every charset row with the package run's five families: each letter the code page holds has ink and
// is not the face's missing-glyph shape (the glyph of a byte the code page leaves undefined). Where
// the family's own face has the letters, the database is the one that face gives.
TEST_P(CharsetLetters, EveryLetterOfTheCodePageIsDrawnInThePackageFamilies)
{
    const int row = GetParam();
    // Each of the five families is converted at 16 points in the row under test.
    for (const char* family : {"Arial", "Georgia", "Tahoma", "Times", "Verdana"}) {
        SCOPED_TRACE(family);
        auto input = Input(family, "16");
        input.charsetRow = row;
        std::string dbName;
        ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
        const Database db(dbName + ".PDB");
        // 224 records for every row and family.
        ASSERT_EQ(db.file.Records.size(), 224u);

        ReferenceCanvas reference(input);
        // The code page comes from the charset the engine actually selects, not from the row.
        const int codePage = platform::CodePageOfCharset(static_cast<std::uint8_t>(reference.canvas.GetTextCharset()));
        ASSERT_NE(codePage, 0);
        const platform::CodePageTable& table = platform::GetCodePageTable(codePage);
        // The glyph of a byte the code page leaves undefined is the face's missing-glyph shape,
        // which no letter may equal.
        const int undefined = testsupport::UndefinedByte(codePage);
        ASSERT_NE(undefined, 0);
        const Glyph missing = db.GlyphOf(undefined);
        int letters = 0;
        // Starts at FirstChar + 1, since the first character has no glyph record.
        for (int c = fontconv::FirstChar + 1; c <= fontconv::LastChar; ++c) {
            // Only code points that MustBeDrawn accepts are checked and counted.
            if (!testsupport::MustBeDrawn(table[c]))
                continue;
            ++letters;
            const Glyph glyph = db.GlyphOf(c);
            const std::string what = "byte " + std::to_string(c) + " (code point " + std::to_string(table[c]) + ")";
            EXPECT_TRUE(std::any_of(glyph.pixels.begin(), glyph.pixels.end(), [](int p) { return p != 0; }))
                << what << " is blank";
            // A letter equal to the missing glyph in size and pixels would mean the face drew its
            // missing-glyph shape for that letter.
            EXPECT_FALSE(SameGlyph(glyph, missing)) << what << " is the missing glyph";
        }
        EXPECT_GT(letters, 52);  // at least the ASCII letters

        // Where CharsetFace gives no special face for this family and row, converting the face
        // matched by the name alone must give the same records.
        if (fontconv::CharsetFace(family, row, false, false).empty()) {
            auto same = input;
            same.fontName = FaceOfTheName(family);
            std::string sameName;
            ASSERT_TRUE(fontconv::ConvertFont(same, host, sameName));
            EXPECT_TRUE(SameRecords(db, Database(sameName + ".PDB"))) << "not the face " << same.fontName << " gives";
        }
    }
}

// Named by the row's suffix without its dash; row 0 has none.
INSTANTIATE_TEST_SUITE_P(Rows, CharsetLetters, testing::Range(0, 9), [](const auto& info) {
    // Row 0's empty suffix gives "Default"; every other row drops the suffix's first character,
    // the dash.
    const std::string suffix = fontconv::CharsetTable[info.param].Suffix;
    return suffix.empty() ? std::string("Default") : suffix.substr(1);
});

struct BadNumberCase {
    const char* name;
    const char* size;
    bool explicitSize;
    const char* height;
    const char* width;
};

class BadNumbers : public ConversionTest, public testing::WithParamInterface<BadNumberCase> {};

TEST_P(BadNumbers, RaiseBeforeAnyDatabaseExists)
{
    auto input = Input("DejaVu Sans", GetParam().size);
    input.useExplicitSize = GetParam().explicitSize;
    input.heightText = GetParam().height;
    input.widthText = GetParam().width;
    std::string dbName = "previous";
    // Each bad text raises EConvertError, leaving dbName unchanged and the work directory empty.
    EXPECT_THROW(fontconv::ConvertFont(input, host, dbName), platform::EConvertError);
    EXPECT_EQ(dbName, "previous");
    EXPECT_TRUE(WorkFiles().empty());
}

// Texts that are not whole numbers: in the size, or, with an explicit size, in the height or the
// width.
INSTANTIATE_TEST_SUITE_P(Texts, BadNumbers,
                         testing::Values(BadNumberCase{"Size", "12pt", false, "0", "0"},
                                         BadNumberCase{"EmptySize", "", false, "0", "0"},
                                         BadNumberCase{"Height", "12", true, "tall", "8"},
                                         BadNumberCase{"Width", "12", true, "20", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's bound on the height and width holds for the conversion too, before smoothing, status or
// database change.
INSTANTIATE_TEST_SUITE_P(BeyondTheBound, BadNumbers,
                         testing::Values(BadNumberCase{"ExplicitHeight", "12", true, "1025", "8"},
                                         BadNumberCase{"ExplicitWidth", "12", true, "20", "-1025"},
                                         BadNumberCase{"SizeOf1025Pixels", "-769", false, "0", "0"},
                                         BadNumberCase{"LowestSize", "-2147483648", false, "0", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// 5000 is past the bound. The host must see no call at all, so the check comes before smoothing,
// status and progress.
TEST_F(ConversionTest, TheBoundIsCheckedBeforeAnythingChanges)
{
    auto input = Input("DejaVu Sans", "12");
    input.useExplicitSize = true;
    input.heightText = "5000";
    input.widthText = "8";
    std::string dbName = "previous";
    try {
        fontconv::ConvertFont(input, host, dbName);
        ADD_FAILURE() << "no error";
    } catch (const platform::EConvertError& error) {
        EXPECT_STREQ(error.what(), "The height and the width of the font must not exceed 1024 pixels.");
    }
    EXPECT_TRUE(host.smoothingCalls.empty());
    EXPECT_TRUE(host.statuses.empty());
    EXPECT_TRUE(host.progressMax.empty());
}

TEST_F(ConversionTest, UnwritableOutputFolderRaises)
{
    auto input = Input("DejaVu Sans Mono", "8");
    // A folder that does not exist; the conversion must not create it.
    input.outputFolder = (folder_ / "missing").string() + "/";
    std::string dbName;
    EXPECT_THROW(fontconv::ConvertFont(input, host, dbName), platform::EFileError);
    // The name is already set when the write fails.
    EXPECT_EQ(dbName, "DejaVu Sans Mono8");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
    // The write fails after the character pass: the bar goes back to 0 all the same.
    ASSERT_EQ(host.positions.size(), 1u);
    EXPECT_EQ(host.positions[0].position, 0);
    EXPECT_EQ(host.positions[0].stepsBefore, 224);
}

// An error in the middle of the character pass leaves no half-built database behind: a file of that
// name from an earlier conversion stays as it was.
TEST_F(ConversionTest, AnErrorDuringTheCharacterPassKeepsTheEarlierFile)
{
    const auto input = Input("DejaVu Sans Mono", "8");
    std::string dbName;
    // A first, successful run leaves a database that the failing runs must not touch.
    ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
    const std::string earlier = testsupport::ReadWholeFile(dbName + ".PDB");
    ASSERT_FALSE(earlier.empty());

    auto bold = input;
    bold.bold = true;
    RecordingHost failing;
    // The 100th progress step throws, inside the pass of 224.
    failing.failAtStep = 100;
    std::string failedName;
    EXPECT_THROW(fontconv::ConvertFont(bold, failing, failedName), std::runtime_error);
    EXPECT_EQ(failedName, "DejaVu Sans Mono8B");
    // The bold run writes under its own name, and no file of that name appears.
    EXPECT_FALSE(std::filesystem::exists(failedName + ".PDB"));
    ASSERT_EQ(failing.positions.size(), 1u);
    EXPECT_EQ(failing.positions[0].position, 0) << "the progress bar stays where the conversion stopped";
    EXPECT_EQ(failing.positions[0].stepsBefore, 100);

    // Restarts the count, so the 100th step of a run under the earlier name throws again. The
    // earlier file must come out byte for byte the same.
    failing.steps = 0;
    EXPECT_THROW(fontconv::ConvertFont(input, failing, dbName), std::runtime_error);
    EXPECT_EQ(testsupport::ReadWholeFile(dbName + ".PDB"), earlier);
}

// The grey levels the engine draws with: 255 - 17 q for q = 0 .. 15, darkest first.
std::vector<std::string> EngineGreyKeys()
{
    std::vector<std::string> keys;
    // "%3d" pads to a width of 3: q 15 gives "  0" and q 0 gives "255", which fits the 8-byte
    // buffer.
    for (int q = 15; q >= 0; --q) {
        char key[8];
        std::snprintf(key, sizeof key, "%3d", 255 - 17 * q);
        keys.push_back(key);
    }
    return keys;
}

struct CalibrationCase {
    const char* name;
    bool smoothing;
    bool succeeds;
    std::vector<std::string> levels;  // empty: the engine's 16 greys
    bool allSizes;                    // drawn up to 32 points
};

class Calibration : public ConversionTest, public testing::WithParamInterface<CalibrationCase> {};

TEST_P(Calibration, FindsTheLevelsOfTheSample)
{
    // The host sets the engine's smoothing before calibration draws, as it would for a conversion.
    host.SetFontSmoothing(GetParam().smoothing);
    platform::Bitmap bitmap;
    platform::TextCanvas canvas(bitmap);
    canvas.Font.SetName("DejaVu Serif");
    platform::StringList levels(true);
    int lastSize = 0;
    // lastSize is an out argument: the size calibration stopped at, which is also left on the
    // canvas's font.
    EXPECT_EQ(fontconv::CalibrateGreyLevels(bitmap, canvas, levels, lastSize), GetParam().succeeds);
    EXPECT_EQ(levels.Strings(), GetParam().levels.empty() ? EngineGreyKeys() : GetParam().levels);
    if (GetParam().allSizes) {
        EXPECT_EQ(lastSize, 32);
    } else {
        // With smoothing on, calibration may stop at any size from 16 to 32.
        EXPECT_TRUE(lastSize >= 16 && lastSize <= 32) << lastSize;
    }
    EXPECT_EQ(canvas.Font.Size(), lastSize);
}

// In the Off case only "  0" and "255" are real greys among the 16 entries.
INSTANTIATE_TEST_SUITE_P(Smoothing, Calibration,
                         testing::Values(CalibrationCase{"On", true, true, {}, false},
                                         // Black and white at every size; 1 to 14 stand in for the missing greys.
                                         CalibrationCase{"Off",
                                                         false,
                                                         true,
                                                         {"  0", "  1", "  2", "  3", "  4", "  5", "  6", "  7", "  8",
                                                          "  9", " 10", " 11", " 12", " 13", " 14", "255"},
                                                         true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A TrueType font of one family whose every glyph is empty: the sample draws nothing but white.
class BlankFont {
public:
    static constexpr const char* Family = "Kwox Blank Probe";

    // Writes the font file and adds it to fontconfig's current configuration, so the family can be
    // matched by name.
    explicit BlankFont(const std::filesystem::path& path)
    {
        std::ofstream(path, std::ios::binary) << Build();
        // EXPECT rather than ASSERT: a failed add marks the test failed and the test goes on.
        EXPECT_TRUE(FcConfigAppFontAddFile(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(path.c_str())));
    }

private:
    static std::string Build()
    {
        using testsupport::FontBytes, testsupport::PutBig16;
        // 1000 units per em, and both glyphs advance 500 units.
        constexpr int UnitsPerEm = 1000, Advance = 500, Glyphs = 2;
        std::vector<testsupport::FontTable> tables;

        FontBytes map;                                          // a format 4 subtable: 0x20 .. 0x7E -> glyph 1
        // Format 4 fields for 2 segments: segCountX2 4, searchRange 4, entrySelector 1, rangeShift
        // 0.
        PutBig16(map, 4), PutBig16(map, 32), PutBig16(map, 0);  // format, length, language
        PutBig16(map, 4), PutBig16(map, 4), PutBig16(map, 1), PutBig16(map, 0);  // 2 segments, search fields
        // The last segment ends at 0xFFFF, as format 4 requires. Its delta of 1 maps that code to
        // glyph 0, since 0xFFFF + 1 wraps to 0.
        PutBig16(map, 0x7E), PutBig16(map, 0xFFFF), PutBig16(map, 0);            // end codes, pad
        PutBig16(map, 0x20), PutBig16(map, 0xFFFF);                              // start codes
        PutBig16(map, 1 - 0x20), PutBig16(map, 1);                               // id deltas
        PutBig16(map, 0), PutBig16(map, 0);                                      // id range offsets
        // CmapTable wraps the subtable into a whole cmap table.
        tables.push_back({"cmap", testsupport::CmapTable(map)});

        // 4 zero bytes of glyf with every loca offset 0, so each glyph has length 0 and no
        // outline.
        tables.push_back({"glyf", FontBytes(4, '\0')});  // no outline: loca gives every glyph length 0
        tables.push_back({"head", testsupport::HeadTable(UnitsPerEm, 0, 0, 0, 0, false)});
        tables.push_back({"hhea", testsupport::HheaTable(800, -200, Advance, 0, Glyphs)});

        FontBytes hmtx;
        // Glyphs 0 and 1 each get an advance of 500 and a left bearing of 0.
        for (int g = 0; g < Glyphs; ++g)
            PutBig16(hmtx, Advance), PutBig16(hmtx, 0);
        tables.push_back({"hmtx", hmtx});

        // Glyphs + 1 offsets, all 0, since loca holds one more entry than there are glyphs.
        FontBytes loca;
        for (int g = 0; g <= Glyphs; ++g)
            PutBig16(loca, 0);
        tables.push_back({"loca", loca});

        tables.push_back({"maxp", testsupport::MaxpTable(Glyphs)});
        tables.push_back({"name", testsupport::NameTable(Family)});
        tables.push_back({"post", testsupport::PostTable()});
        // TrueTypeFile puts the tables together into one font file.
        return testsupport::TrueTypeFile(tables);
    }
};

struct FailureCase {
    const char* name;
    bool smoothing;
    bool hostKeepsSmoothingOn;
};

class CalibrationFailure : public ConversionTest, public testing::WithParamInterface<FailureCase> {};

// Neither 16 greys nor black and white: the conversion gives up before any file exists.
TEST_P(CalibrationFailure, ShowsTheMessageAndWritesNothing)
{
    BlankFont font(folder_ / "blank.ttf");
    auto input = Input(BlankFont::Family, "12");
    input.smoothingEnabled = GetParam().smoothing;
    input.testMode = true;
    // In the LeftOnByTheHost case smoothing off is asked for, but the host leaves it on.
    host.keepSmoothingOn = GetParam().hostKeepsSmoothingOn;
    std::string dbName = "previous";
    // Returns false rather than throwing. The status is shown first; calibration then fails before
    // any progress, file or name change.
    EXPECT_FALSE(fontconv::ConvertFont(input, host, dbName));
    // The recorder holds exactly one message.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Can't convert font."});
    EXPECT_EQ(dbName, "previous");
    EXPECT_TRUE(WorkFiles().empty());
    EXPECT_TRUE(host.progressMax.empty());
    EXPECT_TRUE(host.positions.empty());
    EXPECT_EQ(host.statuses, std::vector<std::string>{"Processing..."});

    // The fixture font is the one drawn: the sample has width but no ink.
    platform::Bitmap bitmap;
    platform::TextCanvas canvas(bitmap);
    canvas.Font.SetName(BlankFont::Family);
    platform::StringList levels(true);
    int lastSize = 0;
    // Run directly, calibration finds only white, "255", after trying every size up to 32.
    EXPECT_FALSE(fontconv::CalibrateGreyLevels(bitmap, canvas, levels, lastSize));
    EXPECT_GT(canvas.TextWidth("AOVX/"), 0);
    EXPECT_EQ(levels.Strings(), std::vector<std::string>{"255"});
    EXPECT_EQ(lastSize, 32);
}

INSTANTIATE_TEST_SUITE_P(Smoothing, CalibrationFailure,
                         testing::Values(FailureCase{"On", true, false}, FailureCase{"Off", false, false},
                                         FailureCase{"LeftOnByTheHost", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A font made wide at a small height: its advance widths, then its kerning amounts outgrow their
// bytes while the line height and the ascent still fit. Each check refuses its own field with the
// height the font was made at, before anything is written.
struct WideFontCase {
    const char* name;
    const char* width;    // DejaVu Sans 20 pixels high, this average width
    const char* refused;  // nullptr: it fits
};

class WideFont : public ConversionTest, public testing::WithParamInterface<WideFontCase> {};

// Height 20 with average widths 60, 100 and 300: the first fits, and the others are refused with
// their field named.
TEST_P(WideFont, TheFieldThatOutgrowsItsByteIsNamed)
{
    const WideFontCase& c = GetParam();
    auto input = Input("DejaVu Sans", "16");
    input.useExplicitSize = true;
    input.heightText = "20";
    input.widthText = c.width;
    std::string dbName;
    if (!c.refused) {
        ASSERT_TRUE(fontconv::ConvertFont(input, host, dbName));
        // The database lands in the work directory, which is the current one.
        EXPECT_TRUE(std::filesystem::exists(workDir_ / (dbName + ".PDB")));
        return;
    }
    try {
        fontconv::ConvertFont(input, host, dbName);
        ADD_FAILURE() << "no error";
    } catch (const platform::Exception& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("The font database cannot hold this font: its " + std::string(c.refused) + " of ", 0),
                  0u)
            << message;
        // The message also gives the 20-pixel height the font was made at.
        EXPECT_NE(message.find("The font was made 20 pixels high"), std::string::npos) << message;
    }
    EXPECT_TRUE(WorkFiles().empty()) << WorkFiles().front();
}

INSTANTIATE_TEST_SUITE_P(Widths, WideFont,
                         testing::Values(WideFontCase{"Width60Fits", "60", nullptr},
                                         WideFontCase{"Width100AdvanceWidth", "100", "advance width"},
                                         WideFontCase{"Width300KerningAmount", "300", "kerning amount"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
