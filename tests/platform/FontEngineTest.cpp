/*
 * Checks text drawing through the platform font engine: integer scaling, font size and handle
 * bookkeeping, metrics, advances and ABC widths, kerning pairs, smoothing levels, clipping, pixel
 * formats, and charset selection. Each test sets a TextCanvas font by name, height, charset and
 * style, draws into a Bitmap, and reads the pixels back. Draw builds a white bitmap, runs the
 * caller's setup lambda on a new canvas, and draws one string. The fixture points
 * KWOX_SMOOTHING_FILE at a fresh scratch file and sets LANG to C, so the smoothing settings and
 * locale a test changes start fresh in each test.
 */
#include "platform/FontEngine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "platform/SystemParameters.h"
#include "support/ScratchFolder.h"

using namespace platform;

namespace {

// Every test starts from a settings file of its own that does not exist yet (smoothing on), and from
// a neutral locale.
class FontEngine : public testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("fontengine");
        folder_ = scratch_->Dir();
        setenv("KWOX_SMOOTHING_FILE", (folder_ / "fontsmoothing").c_str(), 1);
        // LC_ALL and LC_CTYPE take precedence over LANG in POSIX locale lookup, so they are
        // removed for LANG=C to decide. The reload comes last, after these variables are set.
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        setenv("LANG", "C", 1);
        ReloadFontSmoothingSettings();
    }
    void TearDown() override { scratch_.reset(); }

    // Both settings are written through SystemParametersInfoA, with the smoothing type passed as
    // an integer inside the pointer argument. A failing ASSERT here returns only from this helper,
    // not from the calling test.
    static void Smoothing(bool on, unsigned type = FE_FONTSMOOTHINGSTANDARD)
    {
        ASSERT_NE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, on ? 1 : 0, nullptr, 0), 0);
        ASSERT_NE(SystemParametersInfoA(SPI_SETFONTSMOOTHINGTYPE, 0, reinterpret_cast<void*>(std::uintptr_t(type)), 0),
                  0);
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::filesystem::path folder_;
};

// The charset defaults to ANSI and the style to none, so most callers give just a face and a
// height.
void SetFont(TextCanvas& canvas, const std::string& face, int height, std::uint8_t charset = ANSI_CHARSET,
             unsigned style = 0)
{
    canvas.Font.SetName(face);
    canvas.Font.SetHeight(height);
    canvas.Font.SetCharset(charset);
    canvas.Font.SetStyle(style);
}

void FillWhite(Bitmap& bitmap)
{
    bitmap.GetCanvas().BrushColor = ColorWhite;
    bitmap.GetCanvas().FillRect({0, 0, bitmap.Width(), bitmap.Height()});
}

// With black text on white, each grey level of the ink appears as one distinct green value, and
// background pixels add 255.
std::set<int> Greens(const Bitmap& bitmap)
{
    std::set<int> values;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            values.insert(GreenOf(bitmap.Pixel(x, y)));
    return values;
}

// This accepts the 16 levels 255, 238, ..., 0, which are spaced by 17 since 255 = 15 × 17. For
// example, 136 passes (255 − 136 = 119 = 7 × 17) and 137 fails.
bool IsGreyStep(int value) { return (255 - value) % 17 == 0; }

// One text drawn alone at (x, y) of a white bitmap, with the canvas set up by the caller's lambda.
template <typename Setup>
Bitmap Draw(const std::string& text, int width, int height, int x, int y, Setup setup,
            PixelFormat format = PixelFormat::Bits24)
{
    // The bitmap is filled white before the canvas is made, so every pixel the text leaves
    // untouched stays white.
    Bitmap bitmap(width, height, format);
    FillWhite(bitmap);
    TextCanvas canvas(bitmap);
    setup(canvas);
    canvas.TextOut(x, y, text);
    return bitmap;
}

// Bitmaps of different sizes never compare equal.
bool SamePixels(const Bitmap& a, const Bitmap& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

}  // namespace

// 16 × 96 / 72 = 21.33 gives 21. 5 × 1 / 2 = 2.5 gives 3 and −2.5 gives −3, whichever operand
// carries the sign. A zero denominator gives −1, and so does INT_MAX × 2 / 1, which exceeds int.
// INT_MAX × 2 / 2 must still give INT_MAX, so the intermediate product may not overflow.
TEST(FontEngineMulDiv, RoundsHalfAwayFromZeroAndFailsOnZeroOrOverflow)
{
    struct Case {
        int number, numerator, denominator, result;
    } cases[] = {
        {16, 96, 72, 21}, {-21, 72, 96, -16}, {5, 1, 2, 3},        {-5, 1, 2, -3},           {5, -1, 2, -3},
        {5, 1, -2, -3},   {7, 3, 0, -1},      {INT_MAX, 2, 1, -1}, {INT_MAX, 2, 2, INT_MAX}, {0, 5, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// Size and height are two views of one value. 16 points gives height −21 (16 × 96 / 72 rounded),
// height −32 gives size 24, and a positive height gives a negative size, so 32 gives −24. The
// LogFont behind the handle carries the same height.
TEST_F(FontEngine, CanvasFontSizeAndHeightFollowTheClassLibrary)
{
    struct Case {
        int points;  // 0: set the height instead
        int height;
        int expectedHeight, expectedSize;
    } cases[] = {
        {16, 0, -21, 16}, {8, 0, -11, 8}, {72, 0, -96, 72}, {0, -32, -32, 24}, {0, 32, 32, -24},
    };
    for (const Case& c : cases) {
        CanvasFont font;
        if (c.points)
            font.SetSize(c.points);
        else
            font.SetHeight(c.height);
        EXPECT_EQ(font.Height(), c.expectedHeight) << c.points << "/" << c.height;
        EXPECT_EQ(font.Size(), c.expectedSize) << c.points << "/" << c.height;
        LogFont logFont;
        ASSERT_TRUE(GetObject(font.Handle(), logFont));
        EXPECT_EQ(logFont.lfHeight, c.expectedHeight);
    }
}

// A canvas font that adopts a handle takes its name, height and style from the handle's LogFont.
// Weight FW_NORMAL with italic 1 therefore reads back as fsItalic alone. lfWidth has no CanvasFont
// property and is checked through GetObject instead.
TEST_F(FontEngine, HandlesCarryTheirLogFontAndCanvasFontsAdoptThem)
{
    CanvasFont font;
    font.SetName("Times");
    font.SetSize(16);
    font.SetCharset(RUSSIAN_CHARSET);
    font.SetStyle(fsBold | fsItalic);
    LogFont logFont;
    ASSERT_TRUE(GetObject(font.Handle(), logFont));
    EXPECT_EQ(logFont.lfFaceName, "Times");
    EXPECT_EQ(logFont.lfHeight, -21);
    EXPECT_EQ(logFont.lfWeight, FW_BOLD);
    EXPECT_EQ(logFont.lfItalic, 1);
    EXPECT_EQ(logFont.lfCharSet, RUSSIAN_CHARSET);

    logFont.lfHeight = -20;
    logFont.lfWidth = 8;
    logFont.lfWeight = FW_NORMAL;
    FontHandle made = CreateFontIndirect(logFont);
    CanvasFont other;
    other.SetHandle(made);
    EXPECT_EQ(other.Handle(), made);
    EXPECT_EQ(other.Height(), -20);
    EXPECT_EQ(other.Style(), unsigned(fsItalic));
    EXPECT_EQ(other.Name(), "Times");
    LogFont back;
    ASSERT_TRUE(GetObject(other.Handle(), back));
    EXPECT_EQ(back.lfWidth, 8);

    DeleteObject(made);
    // After DeleteObject the handle tests false, and GetObject on it fails.
    EXPECT_FALSE(made);
    EXPECT_FALSE(GetObject(made, back));
    other.SetHandle(nullptr);  // a canvas font never stays without a font
    EXPECT_TRUE(other.Handle());
}

// A negative height fixes the em height (cell height minus internal leading): −21 means tmHeight −
// tmInternalLeading = 21. A positive height fixes the whole cell. TextExtent's cy and TextHeight
// give tmHeight whatever the text, even an empty one.
TEST_F(FontEngine, MetricsHoldTogetherForEmAndCellHeights)
{
    const char* faces[] = {"Times", "Arial", "DejaVu Sans", "Liberation Mono", "Default"};
    const int heights[] = {-21, -12, -40, -96, 24, 37, 11};
    Bitmap bitmap(4, 4);
    TextCanvas canvas(bitmap);
    for (const char* face : faces) {
        for (int height : heights) {
            SCOPED_TRACE(testing::Message() << face << " " << height);
            SetFont(canvas, face, height);
            TextMetric tm;
            ASSERT_TRUE(canvas.GetTextMetrics(tm));
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            EXPECT_GT(tm.tmAscent, 0);
            EXPECT_GE(tm.tmExternalLeading, 0);
            EXPECT_GT(tm.tmAveCharWidth, 0);
            EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
            if (height < 0)
                EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height);  // the em height
            else
                EXPECT_EQ(tm.tmHeight, height);  // the cell height
            EXPECT_EQ(canvas.TextExtent("AOVX/").cy, tm.tmHeight);
            EXPECT_EQ(canvas.TextHeight(""), tm.tmHeight);
        }
    }
}

// Width 0 gives each face's natural width and average character width as the reference. For
// example, a natural width of 100 with an average of 10, at width 16, expects about 160, within 10
// plus a tenth of the measured width.
TEST_F(FontEngine, ExplicitWidthSetsTheAverageCharacterWidth)
{
    Bitmap bitmap(4, 4);
    TextCanvas canvas(bitmap);
    for (const char* face : {"Times", "DejaVu Sans", "Liberation Sans"}) {
        int natural = 0, naturalAverage = 0;
        for (int width : {0, 4, 8, 16, 30}) {
            SCOPED_TRACE(testing::Message() << face << " width " << width);
            LogFont logFont;
            logFont.lfFaceName = face;
            logFont.lfHeight = -20;
            logFont.lfWidth = width;
            canvas.Font.SetHandle(CreateFontIndirect(logFont));
            TextMetric tm;
            ASSERT_TRUE(canvas.GetTextMetrics(tm));
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
            const int text = canvas.TextWidth("nnnnnnnnnn");
            if (width == 0) {
                natural = text;
                naturalAverage = tm.tmAveCharWidth;
                continue;
            }
            EXPECT_NEAR(tm.tmAveCharWidth, width, 1);
            // The glyphs themselves are stretched: within a pixel a character of the scaled width.
            EXPECT_NEAR(text, double(natural) * width / naturalAverage, 10.0 + 0.1 * text);
        }
    }
}

// Asserting that the faces have kerning pairs first makes the equality with 3A + 2V show that
// TextWidth leaves kerning out.
TEST_F(FontEngine, TextExtentIsTheSumOfAdvancesWithoutKerning)
{
    Bitmap bitmap(4, 4);
    TextCanvas canvas(bitmap);
    for (const char* face : {"Liberation Serif", "DejaVu Sans"}) {
        SetFont(canvas, face, -21);
        ASSERT_GT(canvas.GetKerningPairs(0, nullptr), 0) << face;
        const int a = canvas.TextWidth("A"), v = canvas.TextWidth("V");
        EXPECT_EQ(canvas.TextWidth("AVAVA"), 3 * a + 2 * v) << face;
        EXPECT_EQ(canvas.TextWidth(""), 0);
    }
}

// The uninstalled name stays in the LogFont, while MatchedFamily reports the family actually used.
// Drawing under either name must give the same pixels, and more than one green value shows that
// something was drawn.
TEST_F(FontEngine, UninstalledFamilyDrawsWithTheSubstituteAndKeepsItsName)
{
    const auto setup = [](const std::string& name) {
        return [name](TextCanvas& canvas) { SetFont(canvas, name, -21); };
    };
    Bitmap bitmap(4, 4);
    TextCanvas canvas(bitmap);
    SetFont(canvas, "No Such Family Qwzx", -21);
    LogFont logFont;
    ASSERT_TRUE(GetObject(canvas.Font.Handle(), logFont));
    EXPECT_EQ(logFont.lfFaceName, "No Such Family Qwzx");
    const std::string family = MatchedFamily(canvas.Font.Handle());
    ASSERT_FALSE(family.empty());
    EXPECT_NE(family, "No Such Family Qwzx");

    const Bitmap missing = Draw("Sample", 120, 40, 2, 2, setup("No Such Family Qwzx"));
    const Bitmap substitute = Draw("Sample", 120, 40, 2, 2, setup(family));
    EXPECT_TRUE(SamePixels(missing, substitute));
    EXPECT_GT(Greens(missing).size(), 1u);

    // Windows family names draw with their metric-compatible substitutes.
    SetFont(canvas, "Times", -21);
    // Times is a Windows family name; whatever family it matches must draw identically under its
    // own name.
    EXPECT_TRUE(SamePixels(Draw("Sample", 120, 40, 2, 2, setup("Times")),
                           Draw("Sample", 120, 40, 2, 2, setup(MatchedFamily(canvas.Font.Handle())))));
}

// Runs only where the named family matches itself. Bold must ink at least 10% more pixels. Regular
// "l" must stand straight, with the mean columns of its top and bottom bands within a pixel of
// each other. Italic must put the top band's mean column more than 2 pixels right of the bottom
// band's.
TEST_F(FontEngine, MissingStylesAreSynthesized)
{
    // A family that has a regular face only.
    const std::string face = "DejaVu Math TeX Gyre";
    Bitmap probe(4, 4);
    TextCanvas canvas(probe);
    SetFont(canvas, face, -30);
    if (MatchedFamily(canvas.Font.Handle()) != face)
        GTEST_SKIP() << face << " is not installed";
    TextMetric tm;
    canvas.GetTextMetrics(tm);
    const int width = 80, height = tm.tmHeight + 8;
    const auto styled = [&](unsigned style) {
        return Draw("l", width, height, 20, 4, [&](TextCanvas& c) { SetFont(c, face, -30, ANSI_CHARSET, style); });
    };
    // Ink of the top and the bottom quarter of the inked rows: mean column and count.
    struct Ink {
        double topMean, bottomMean;
        int count;
    };
    const auto ink = [](const Bitmap& b) {
        int first = -1, last = -1, count = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x)
                if (b.Pixel(x, y) != ColorWhite) {
                    if (first < 0)
                        first = y;
                    last = y;
                    ++count;
                }
        // For inked rows 10 to 29, 20 rows, quarter is 5, so the bands are rows 10–15 and 24–29,
        // inclusive. mean gives 0 for a band with no ink.
        const int quarter = (last - first + 1) / 4;
        const auto mean = [&](int from, int to) {
            double sum = 0;
            int n = 0;
            for (int y = from; y <= to; ++y)
                for (int x = 0; x < b.Width(); ++x)
                    if (b.Pixel(x, y) != ColorWhite)
                        sum += x, ++n;
            return n ? sum / n : 0;
        };
        return Ink{mean(first, first + quarter), mean(last - quarter, last), count};
    };
    const Ink regular = ink(styled(0)), bold = ink(styled(fsBold)), italic = ink(styled(fsItalic));
    ASSERT_GT(regular.count, 0);
    EXPECT_GT(bold.count, regular.count * 11 / 10);
    EXPECT_NEAR(regular.topMean, regular.bottomMean, 1.0);
    EXPECT_GT(italic.topMean, italic.bottomMean + 2.0);  // slanted to the right
}

// Each mode and face is tried at every size from 16 to 32 points. Every green must be a grey step.
// Smoothed text may use at most 16 values, and at least one size must use all 16. Unsmoothed text
// must be pure black and white.
TEST_F(FontEngine, SmoothedSampleShowsExactlySixteenGreysAndUnsmoothedTwo)
{
    struct Mode {
        bool smoothing;
        unsigned type;
    } modes[] = {
        {true, FE_FONTSMOOTHINGSTANDARD}, {true, FE_FONTSMOOTHINGCLEARTYPE}, {false, FE_FONTSMOOTHINGSTANDARD}};
    for (const Mode& mode : modes) {
        Smoothing(mode.smoothing, mode.type);
        for (const char* face : {"Times", "Arial", "DejaVu Sans", "DejaVu Serif"}) {
            SCOPED_TRACE(testing::Message() << face << " smoothing " << mode.smoothing << " type " << mode.type);
            bool sixteen = false;
            for (int points = 16; points <= 32; ++points) {
                Bitmap bitmap(1, 1);
                TextCanvas canvas(bitmap);
                canvas.Font.SetName(face);
                canvas.Font.SetSize(points);
                const TextSize size = canvas.TextExtent("AOVX/");
                // The 1×1 bitmap is resized after measuring on the same canvas, leaving a
                // one-pixel border around the extent.
                bitmap.SetSize(size.cx + 2, size.cy + 2);
                FillWhite(bitmap);
                canvas.TextOut(1, 1, "AOVX/");
                const std::set<int> greens = Greens(bitmap);
                for (int g : greens)
                    ASSERT_TRUE(IsGreyStep(g)) << g << " at " << points;
                if (mode.smoothing) {
                    ASSERT_LE(greens.size(), 16u);
                    sixteen = sixteen || greens.size() == 16;
                } else {
                    EXPECT_EQ(greens, (std::set<int>{0, 255})) << points;
                }
            }
            if (mode.smoothing) {
                EXPECT_TRUE(sixteen);
            }
        }
    }
}

// For each byte from 33 to 255, A + B + C must equal the advance. Drawn at a 40-pixel margin, ink
// must fill exactly columns margin + A to margin + A + B − 1, so A = 1 and B = 10 expect columns
// 41 to 50. B of 0 allows no ink at all.
TEST_F(FontEngine, BlackBoxHoldsAllInkOfEveryCharacter)
{
    struct Case {
        const char* face;
        std::uint8_t charset;
        unsigned style;
        bool smoothing;
    } cases[] = {
        {"Times", ANSI_CHARSET, 0, true},
        {"Times", RUSSIAN_CHARSET, fsItalic, true},
        {"DejaVu Sans", GREEK_CHARSET, 0, false},
        {"DejaVu Sans", VIETNAMESE_CHARSET, fsBold, true},
        {"Liberation Mono", EASTEUROPE_CHARSET, 0, true},
        {"DejaVu Serif", HEBREW_CHARSET, fsBold | fsItalic, false},
        {"Arial", BALTIC_CHARSET, 0, true},
    };
    for (const Case& c : cases) {
        // Smoothing is set for each case, since the cases switch it on and off.
        Smoothing(c.smoothing);
        const int margin = 40;
        Bitmap bitmap(1, 1);
        TextCanvas canvas(bitmap);
        SetFont(canvas, c.face, -21, c.charset, c.style);
        TextMetric tm;
        canvas.GetTextMetrics(tm);
        for (unsigned ch = 33; ch <= 255; ++ch) {
            SCOPED_TRACE(testing::Message() << c.face << " charset " << int(c.charset) << " char " << ch);
            const std::string text(1, char(ch));
            AbcWidth abc;
            ASSERT_TRUE(canvas.GetCharABCWidths(ch, ch, &abc));
            const int advance = canvas.TextWidth(text);
            EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, advance);
            bitmap.SetSize(advance + 2 * margin, tm.tmHeight + 2 * margin);
            FillWhite(bitmap);
            canvas.TextOut(margin, margin, text);
            int first = INT_MAX, last = INT_MIN;
            for (int y = 0; y < bitmap.Height(); ++y) {
                // Each pixel is read as three bytes, matching the default 24-bit format of the
                // bitmap.
                const std::uint8_t* row = bitmap.ScanLine(y);
                for (int x = 0; x < bitmap.Width(); ++x)
                    if (row[3 * x] != 255 || row[3 * x + 1] != 255 || row[3 * x + 2] != 255)
                        first = std::min(first, x), last = std::max(last, x);
            }
            if (abc.abcB == 0) {
                EXPECT_EQ(first, INT_MAX) << "ink in an empty black box";
            } else {
                // The box is tight: its first and last columns are inked, nothing outside is.
                EXPECT_EQ(first, margin + abc.abcA);
                EXPECT_EQ(last, margin + abc.abcA + int(abc.abcB) - 1);
            }
        }
    }
}

TEST_F(FontEngine, AbcWidthsRefuseBadRanges)
{
    Bitmap bitmap(1, 1);
    TextCanvas canvas(bitmap);
    AbcWidth abc[3];
    // A first character above the last, a range past 255 and a null buffer are all refused. The
    // range 253 to 255 fills three entries, exactly the size of abc.
    EXPECT_FALSE(canvas.GetCharABCWidths(66, 65, abc));
    EXPECT_FALSE(canvas.GetCharABCWidths(255, 256, abc));
    EXPECT_FALSE(canvas.GetCharABCWidths(65, 65, nullptr));
    EXPECT_TRUE(canvas.GetCharABCWidths(253, 255, abc));
}

TEST_F(FontEngine, TextOutPutsTheCellTopLeftAtThePointAndClips)
{
    Smoothing(false);
    const auto times = [](TextCanvas& canvas) { SetFont(canvas, "Times", -21); };
    Bitmap probe(1, 1);
    TextCanvas canvas(probe);
    times(canvas);
    TextMetric tm;
    canvas.GetTextMetrics(tm);
    AbcWidth abc;
    canvas.GetCharABCWidths('H', 'H', &abc);

    // "H" stands on the baseline: its last inked row is the one above y + tmAscent.
    const Bitmap h = Draw("H", 60, 60, 7, 5, times);
    int top = INT_MAX, bottom = INT_MIN, left = INT_MAX;
    for (int y = 0; y < h.Height(); ++y)
        for (int x = 0; x < h.Width(); ++x)
            if (h.Pixel(x, y) != ColorWhite)
                top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x);
    // Drawn at (7, 5), the H's last inked row is the one above the baseline at 5 + tmAscent, and
    // its first column is 7 + A.
    EXPECT_EQ(bottom, 5 + tm.tmAscent - 1);
    EXPECT_GE(top, 5);
    EXPECT_EQ(left, 7 + abc.abcA);

    // Drawn partly outside, the part inside equals the same part of a whole drawing.
    const std::string text = "Hg/Wq";
    const Bitmap whole = Draw(text, 140, 60, 20, 20, times);
    struct Case {
        int x, y, width, height;
    } cases[] = {{-9, -8, 30, 20}, {5, 10, 16, 12}, {-40, 3, 50, 70}, {100, 100, 20, 20}, {-1000, -1000, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.width << "x" << c.height);
        const Bitmap part = Draw(text, c.width, c.height, c.x, c.y, times);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // The whole text was drawn at (20, 20), so pixel (x, y) of a part drawn at (c.x,
                // c.y) matches whole's (x + 20 − c.x, y + 20 − c.y). For the first case, part (0,
                // 0) matches whole (29, 28). The last two cases map entirely outside whole, so
                // they must stay white.
                const int wx = x + 20 - c.x, wy = y + 20 - c.y;
                const Color expected =
                    wx >= 0 && wy >= 0 && wx < whole.Width() && wy < whole.Height() ? whole.Pixel(wx, wy) : ColorWhite;
                ASSERT_EQ(part.Pixel(x, y), expected) << x << "," << y;
            }
    }
}

TEST_F(FontEngine, DrawsIntoEveryPixelFormatAndInTheFontColour)
{
    const auto setup = [](Color colour) {
        return [colour](TextCanvas& canvas) {
            SetFont(canvas, "DejaVu Sans", -24);
            canvas.Font.SetColor(colour);
        };
    };
    // 32-bit and grey-palette 8-bit drawings must equal the 24-bit reference. 1-bit must be the
    // reference cut at green 128.
    const Bitmap reference = Draw("AOVX/", 100, 40, 3, 3, setup(ColorBlack));
    const Bitmap bits32 = Draw("AOVX/", 100, 40, 3, 3, setup(ColorBlack), PixelFormat::Bits32);
    EXPECT_TRUE(SamePixels(reference, bits32));

    Bitmap bits8(100, 40, PixelFormat::Bits8);
    Palette greys;
    for (int i = 0; i < 256; ++i)
        greys.push_back({std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
    bits8.SetPalette(greys);
    FillWhite(bits8);
    {
        TextCanvas canvas(bits8);
        setup(ColorBlack)(canvas);
        canvas.TextOut(3, 3, "AOVX/");
    }
    EXPECT_TRUE(SamePixels(reference, bits8));

    const Bitmap bits1 = Draw("AOVX/", 100, 40, 3, 3, setup(ColorBlack), PixelFormat::Bits1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(bits1.Pixel(x, y), GreenOf(reference.Pixel(x, y)) < 128 ? ColorBlack : ColorWhite);

    // With a red font, red stays 255 while green and blue both equal the black reference's green.
    // Each channel runs from white to the font colour by the same coverage.
    const Bitmap red = Draw("AOVX/", 100, 40, 3, 3, setup(RgbColor(255, 0, 0)));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x) {
            const Color p = red.Pixel(x, y);
            ASSERT_EQ(RedOf(p), 255);
            ASSERT_EQ(GreenOf(p), BlueOf(p));
            ASSERT_EQ(GreenOf(p), GreenOf(reference.Pixel(x, y)));
        }
}

TEST_F(FontEngine, KerningPairsComeInCodePageOrder)
{
    struct Case {
        const char* face;
        std::uint8_t charset;
    } cases[] = {
        {"Liberation Serif", ANSI_CHARSET}, {"Liberation Sans", RUSSIAN_CHARSET}, {"DejaVu Serif", GREEK_CHARSET}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        Bitmap bitmap(1, 1);
        TextCanvas canvas(bitmap);
        SetFont(canvas, c.face, -21, c.charset);
        const int available = canvas.GetKerningPairs(0, nullptr);
        ASSERT_GT(available, 0);
        // Five spare slots are offered, yet the count returned must still be exactly what the
        // zero-size query gave.
        std::vector<KerningPair> pairs(std::size_t(available) + 5);
        ASSERT_EQ(canvas.GetKerningPairs(int(pairs.size()), pairs.data()), available);
        pairs.resize(std::size_t(available));
        int av = 0;
        // Every pair has a nonzero amount and byte codes no greater than 255. Each pair is
        // strictly above the one before it by (first, second), so no pair repeats.
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_NE(pairs[i].iKernAmount, 0);
            EXPECT_LE(pairs[i].wFirst, 255);
            EXPECT_LE(pairs[i].wSecond, 255);
            if (i > 0) {
                EXPECT_TRUE(std::make_pair(pairs[i - 1].wFirst, pairs[i - 1].wSecond) <
                            std::make_pair(pairs[i].wFirst, pairs[i].wSecond));
            }
            if (pairs[i].wFirst == 'A' && pairs[i].wSecond == 'V')
                av = pairs[i].iKernAmount;
        }
        EXPECT_LT(av, 0) << "A followed by V moves closer";

        // A short buffer takes the first pairs.
        std::vector<KerningPair> few(3);
        // A buffer of three gets the first three pairs of the full list, in the same order.
        ASSERT_EQ(canvas.GetKerningPairs(3, few.data()), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(few[i].wFirst, pairs[i].wFirst);
            EXPECT_EQ(few[i].wSecond, pairs[i].wSecond);
        }

        // Amounts are pixels at the font's size.
        SetFont(canvas, c.face, -84, c.charset);
        // At −84, four times −21, the A-V amount must be about four times as large, within 2
        // pixels.
        std::vector<KerningPair> large(std::size_t(canvas.GetKerningPairs(0, nullptr)));
        canvas.GetKerningPairs(int(large.size()), large.data());
        const auto it = std::find_if(large.begin(), large.end(),
                                     [](const KerningPair& p) { return p.wFirst == 'A' && p.wSecond == 'V'; });
        ASSERT_NE(it, large.end());
        EXPECT_NEAR(it->iKernAmount, 4 * av, 2);
    }
}

TEST_F(FontEngine, FontWithoutKerningHasNoPairs)
{
    Bitmap bitmap(1, 1);
    TextCanvas canvas(bitmap);
    SetFont(canvas, "DejaVu Sans Mono", -21);
    KerningPair pair;
    // A face without kerning returns 0 both for the count query and with a buffer of one.
    EXPECT_EQ(canvas.GetKerningPairs(0, nullptr), 0);
    EXPECT_EQ(canvas.GetKerningPairs(1, &pair), 0);
}

// With DEFAULT_CHARSET the locale decides, and LC_ALL wins over LANG, so tr over ru gives Turkish.
// Any other requested charset is kept against the locale. 128 has no 8-bit code page and gives
// ANSI. The font's Charset() keeps the request, while GetTextCharset and tmCharSet give the
// selection.
TEST_F(FontEngine, CharsetSelectedByLocaleOrRequest)
{
    struct Case {
        const char* lcAll;
        const char* lang;
        std::uint8_t requested, selected;
    } cases[] = {
        {nullptr, "C", DEFAULT_CHARSET, ANSI_CHARSET},
        {nullptr, "POSIX", DEFAULT_CHARSET, ANSI_CHARSET},
        {nullptr, nullptr, DEFAULT_CHARSET, ANSI_CHARSET},
        {nullptr, "en_GB.UTF-8", DEFAULT_CHARSET, ANSI_CHARSET},
        {nullptr, "de_DE.UTF-8", DEFAULT_CHARSET, ANSI_CHARSET},
        {nullptr, "ru_RU.UTF-8", DEFAULT_CHARSET, RUSSIAN_CHARSET},
        {nullptr, "pl_PL", DEFAULT_CHARSET, EASTEUROPE_CHARSET},
        {nullptr, "el_GR.UTF-8", DEFAULT_CHARSET, GREEK_CHARSET},
        {nullptr, "vi_VN", DEFAULT_CHARSET, VIETNAMESE_CHARSET},
        {"tr_TR.UTF-8", "ru_RU.UTF-8", DEFAULT_CHARSET, TURKISH_CHARSET},
        {nullptr, "ru_RU.UTF-8", ANSI_CHARSET, ANSI_CHARSET},
        {nullptr, "C", EASTEUROPE_CHARSET, EASTEUROPE_CHARSET},
        {nullptr, "C", RUSSIAN_CHARSET, RUSSIAN_CHARSET},
        {nullptr, "C", GREEK_CHARSET, GREEK_CHARSET},
        {nullptr, "C", TURKISH_CHARSET, TURKISH_CHARSET},
        {nullptr, "C", HEBREW_CHARSET, HEBREW_CHARSET},
        {nullptr, "C", BALTIC_CHARSET, BALTIC_CHARSET},
        {nullptr, "C", VIETNAMESE_CHARSET, VIETNAMESE_CHARSET},
        {nullptr, "C", 128, ANSI_CHARSET},  // no 8-bit code page: the mapper takes the font's ANSI set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lcAll ? c.lcAll : "-") << " " << (c.lang ? c.lang : "-") << " "
                                        << int(c.requested));
        c.lcAll ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        // A null entry removes the variable, so the third row runs with neither LC_ALL nor LANG
        // set.
        c.lang ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        Bitmap bitmap(1, 1);
        TextCanvas canvas(bitmap);
        SetFont(canvas, "DejaVu Sans", -16, c.requested);
        EXPECT_EQ(canvas.GetTextCharset(), c.selected);
        TextMetric tm;
        canvas.GetTextMetrics(tm);
        EXPECT_EQ(tm.tmCharSet, c.selected);
        EXPECT_EQ(canvas.Font.Charset(), c.requested);  // the request itself is kept
    }
}

TEST_F(FontEngine, BytesDrawTheCharactersOfTheirCodePage)
{
    const auto draw = [](std::uint8_t charset, const std::string& text) {
        return Draw(text, 50, 40, 5, 5,
                    [charset](TextCanvas& canvas) { SetFont(canvas, "DejaVu Sans", -21, charset); });
    };
    // DejaVu draws these letters with the same outlines as their Latin look-alikes.
    struct Case {
        std::uint8_t charset;
        char byte;
        const char* lookAlike;
    } cases[] = {
        {RUSSIAN_CHARSET, '\xC0', "A"},  // А
        {RUSSIAN_CHARSET, '\xD0', "P"},  // Р
        {RUSSIAN_CHARSET, '\xE0', "a"},  // а
        {GREEK_CHARSET, '\xC1', "A"},    // Α
        {GREEK_CHARSET, '\xD1', "P"},    // Ρ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.charset) << " byte " << int(std::uint8_t(c.byte)));
        EXPECT_TRUE(SamePixels(draw(c.charset, std::string(1, c.byte)), draw(ANSI_CHARSET, c.lookAlike)));
    }
    // The same byte is another letter in Windows-1252 (À, Ð, à).
    EXPECT_FALSE(SamePixels(draw(ANSI_CHARSET, "\xC0"), draw(ANSI_CHARSET, "A")));
    EXPECT_FALSE(SamePixels(draw(ANSI_CHARSET, "\xE0"), draw(ANSI_CHARSET, "a")));
    EXPECT_FALSE(SamePixels(draw(TURKISH_CHARSET, "\xDD"), draw(ANSI_CHARSET, "\xDD")));  // İ, Ý

    // A byte without a character draws the font's default glyph, whichever charset left it out.
    const Bitmap undefined1251 = draw(RUSSIAN_CHARSET, "\x98");
    const Bitmap undefined1252 = draw(ANSI_CHARSET, "\x81");
    EXPECT_TRUE(SamePixels(undefined1251, undefined1252));
    EXPECT_GT(Greens(undefined1251).size(), 1u);
    EXPECT_FALSE(SamePixels(undefined1251, draw(RUSSIAN_CHARSET, "\xC0")));
}

TEST_F(FontEngine, ScreenFontsListsInstalledFamiliesSortedWithDefault)
{
    const std::vector<std::string> fonts = ScreenFonts();
    const auto has = [&](const std::string& name) {
        return std::find(fonts.begin(), fonts.end(), name) != fonts.end();
    };
    // The list must contain "Default" as well as installed families.
    EXPECT_TRUE(has("Default"));
    EXPECT_TRUE(has("DejaVu Sans"));
    EXPECT_TRUE(has("Liberation Serif"));
    const auto lower = [](std::string s) {
        for (char& ch : s)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    // The names must be strictly ascending when compared in lower case, so no two names differ
    // only by case.
    for (std::size_t i = 1; i < fonts.size(); ++i)
        EXPECT_LT(lower(fonts[i - 1]), lower(fonts[i]));
}

// Each case pushes height, width or weight to an extreme: INT_MIN or INT_MAX, zero, or a negative
// or oversized weight. Each must still give positive metrics whose height is ascent plus descent,
// a non-negative text width, a draw that starts off the top-left, and ABC widths.
TEST_F(FontEngine, ExtremeRequestsStillGiveAUsableFont)
{
    struct Case {
        std::int32_t height, width, weight;
    } cases[] = {
        {INT_MIN, 0, FW_NORMAL}, {INT_MAX, 0, FW_BOLD}, {-1, 0, 0},           {1, 1, -5},
        {-21, INT_MIN, 1000},    {-21, INT_MAX, 99999}, {-21, -8, FW_NORMAL}, {0, 0, FW_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.width << " " << c.weight);
        LogFont logFont;
        logFont.lfFaceName = "DejaVu Sans";
        logFont.lfHeight = c.height;
        logFont.lfWidth = c.width;
        logFont.lfWeight = c.weight;
        Bitmap bitmap(12, 10);
        TextCanvas canvas(bitmap);
        canvas.Font.SetHandle(CreateFontIndirect(logFont));
        TextMetric tm;
        ASSERT_TRUE(canvas.GetTextMetrics(tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        EXPECT_GT(tm.tmHeight, 0);
        EXPECT_GE(canvas.TextWidth("Wg"), 0);
        canvas.TextOut(-3, -2, "Wg");
        AbcWidth abc;
        EXPECT_TRUE(canvas.GetCharABCWidths('W', 'W', &abc));
    }
}
