// EMF pages drawn as their authors drew them: clip regions cut what they clip, a path that opens
// without a move-to draws no stray line from the corner, a picture held only in EMF+ records is
// an error rather than a blank page, a frame far larger than the page is drawn at twice the page,
// and the helper keeps what the libraries print to itself.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "albumforge/imaging/Fitting.h"
#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/codecs/MetafilePicture.h"
#include "platform/Exception.h"
#include "support/EmfWriter.h"
#include "support/PictureFixtures.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::MetafileSize;
using fixtures::EmfWriter;
using platform::Bitmap;
using platform::Color;
using platform::ColorWhite;
using platform::RgbColor;

constexpr std::uint32_t Red = 0x0000FF;  // COLORREF 0x00BBGGRR
constexpr std::uint32_t Blue = 0xFF0000;
constexpr std::uint32_t Black = 0x000000;
const Color RedPixel = RgbColor(255, 0, 0);
const Color BluePixel = RgbColor(0, 0, 255);

Bitmap Load(const std::string& bytes)
{
    Bitmap bitmap;
    albumforge::LoadMetafile(bitmap, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return bitmap;
}

// 120 x 120 pixels at 96 dpi: 3175 hundredths of a millimetre.
EmfWriter Square120() { return EmfWriter({0, 0, 3175, 3175}, {0, 0, 119, 119}); }

struct Probe {
    int x, y;
    Color color;
};

TEST(EmfClipping, TheClipCutsWhatItClips)
{
    struct Case {
        const char* name;
        std::string emf;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"a 100 x 100 rectangle clipped to its top left quarter",
         Square120()
             .SolidBrush(1, Red)
             .Select(1)
             .Select(EmfWriter::NullPen)
             .IntersectClip({0, 0, 50, 50})
             .Rectangle({0, 0, 100, 100})
             .Bytes(),
         {{25, 25, RedPixel}, {45, 45, RedPixel}, {75, 25, ColorWhite}, {25, 75, ColorWhite}, {75, 75, ColorWhite}}},
        {"a clip that ends with the saved state",
         Square120()
             .SolidBrush(1, Red)
             .SolidBrush(2, Blue)
             .Select(EmfWriter::NullPen)
             .SaveDc()
             .IntersectClip({0, 0, 50, 50})
             .Select(1)
             .Rectangle({0, 0, 100, 100})
             .RestoreDc()
             .Select(2)
             .Rectangle({60, 60, 110, 110})
             .Bytes(),
         {{25, 25, RedPixel}, {75, 25, ColorWhite}, {85, 85, BluePixel}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = Load(c.emf);
        ASSERT_EQ(bitmap.Width(), 120);
        ASSERT_EQ(bitmap.Height(), 120);
        for (const Probe& p : c.probes)
            EXPECT_EQ(bitmap.Pixel(p.x, p.y), p.color) << p.x << ", " << p.y;
    }
}

// GDI starts a path's first figure at the current position. libemf2svg writes such a path (no
// EMR_MOVETOEX inside it) as d="L ...", which a renderer either drops or starts at (0, 0), drawing
// a long line from the page's corner; box plots' whiskers are such paths.
TEST(EmfPaths, APathOpeningWithALineToStartsAtTheCurrentPosition)
{
    struct Case {
        const char* name;
        std::string emf;
    };
    const auto start = [] {
        return Square120()
            .SolidPen(1, 1, Black)
            .Select(1)
            .Select(EmfWriter::NullBrush)
            .MoveTo({10, 100})
            .LineTo({110, 100});  // a plain line; the position ends at (110, 100)
    };
    const Case cases[] = {
        {"after a move-to", start()
                                .MoveTo({60, 30})
                                .BeginPath()
                                .LineTo({100, 30})
                                .LineTo({100, 60})
                                .EndPath()
                                .StrokePath({60, 30, 100, 60})
                                .Bytes()},
        {"after a line-to", start()
                                .LineTo({60, 30})
                                .BeginPath()
                                .LineTo({100, 30})
                                .LineTo({100, 60})
                                .EndPath()
                                .StrokePath({60, 30, 100, 60})
                                .Bytes()},
        {"after a restored state", start()
                                       .MoveTo({60, 30})
                                       .SaveDc()
                                       .MoveTo({5, 5})
                                       .RestoreDc()
                                       .BeginPath()
                                       .LineTo({100, 30})
                                       .LineTo({100, 60})
                                       .EndPath()
                                       .StrokePath({60, 30, 100, 60})
                                       .Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap bitmap = Load(c.emf);
        ASSERT_EQ(bitmap.Width(), 120);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(bitmap.Pixel(x, y), ColorWhite) << x << ", " << y;
        // On the way from (0, 0) to (100, 30), the figure's first corner.
        for (int x : {20, 30, 50})
            EXPECT_EQ(bitmap.Pixel(x, x * 3 / 10), ColorWhite) << x;
        // 1-pixel lines between two rows or columns: grey, not white.
        EXPECT_NE(bitmap.Pixel(50, 100), ColorWhite);  // the plain line
        EXPECT_NE(bitmap.Pixel(80, 30), ColorWhite);   // the figure from the current position
        EXPECT_NE(bitmap.Pixel(100, 45), ColorWhite);
    }
}

// An EMF+ header (dual when flags bit 0 is set), a solid blue EMF+ FillRects, the end of EMF+.
std::string PlusRecords(bool dual)
{
    std::string header, fill, rect;
    EmfWriter::Put32(header, 0xDBC01002), EmfWriter::Put32(header, 1);            // version, video display
    EmfWriter::Put32(header, 96), EmfWriter::Put32(header, 96);                   // logical dpi
    EmfWriter::Put32(fill, 0xFF0000FF), EmfWriter::Put32(fill, 1);                // ARGB brush, one rectangle
    for (std::uint32_t v : {0x41200000u, 0x41200000u, 0x42200000u, 0x41A00000u})  // 10, 10, 40, 20 as floats
        EmfWriter::Put32(fill, v);
    return EmfWriter::PlusRecord(0x4001, dual ? 1 : 0, header) + EmfWriter::PlusRecord(0x400A, 0x8000, fill);
}

TEST(EmfPlus, APictureOnlyInEmfPlusRecordsIsAnErrorNotABlankPage)
{
    const std::string emf = Square120()
                                .PlusComment(PlusRecords(false))
                                .PlusComment(EmfWriter::PlusRecord(0x4002, 0, ""))  // EMF+ end of file
                                .Bytes();
    try {
        Load(emf);
        FAIL() << "no error";
    } catch (const platform::EInvalidGraphic& e) {
        EXPECT_THAT(e.what(), testing::StartsWith("Неверный метафайл EMF: рисунок только в записях EMF+"));
    }
}

TEST(EmfPlus, ADualFileIsDrawnFromItsPlainRecords)
{
    const std::string emf = Square120()
                                .PlusComment(PlusRecords(true))
                                .PlusComment(EmfWriter::PlusRecord(0x4004, 0, ""))  // GetDC: plain records follow
                                .SolidBrush(1, Red)
                                .Select(1)
                                .Select(EmfWriter::NullPen)
                                .Rectangle({10, 10, 50, 30})
                                .PlusComment(EmfWriter::PlusRecord(0x4002, 0, ""))
                                .Bytes();
    const Bitmap bitmap = Load(emf);
    EXPECT_EQ(bitmap.Pixel(30, 20), RedPixel);
    EXPECT_EQ(bitmap.Pixel(80, 80), ColorWhite);
}

TEST(EmfPlus, APlainFileThatDrawsNothingIsAWhitePage)
{
    const Bitmap bitmap = Load(Square120().Bytes());
    ASSERT_EQ(bitmap.Width(), 120);
    EXPECT_EQ(bitmap.Pixel(60, 60), ColorWhite);
}

TEST(MetafileDrawingSize, NoLargerThanThePageNeeds)
{
    struct Case {
        MetafileSize natural, drawn;
    } cases[] = {
        {{12045, 15591}, {1200, 1553}},  // a 3187 x 4125 mm frame: its fit into 1200 x 1600
        {{15591, 12045}, {1553, 1200}},  // the same turned: its fit into 1600 x 1200
        {{2000, 2000}, {1200, 1200}},   {{5000, 1000}, {1600, 320}},  // wide: a turned page shows more of it
        {{1000, 5000}, {320, 1600}},    {{100000, 1}, {1600, 1}},     // never thinner than a pixel
        {{1300, 1000}, {1300, 1000}},                                 // within twice the turned page
        {{1200, 1600}, {1200, 1600}},   {{600, 800}, {600, 800}},
        {{37, 30}, {37, 30}},           {{0, 5000}, {0, 5000}},  // an empty picture stays empty
    };
    for (const Case& c : cases) {
        const MetafileSize drawn = albumforge::MetafileDrawingSize(c.natural);
        EXPECT_EQ(drawn.width, c.drawn.width) << c.natural.width << " x " << c.natural.height;
        EXPECT_EQ(drawn.height, c.drawn.height) << c.natural.width << " x " << c.natural.height;
    }
}

// A plot over a frame of width x height pixels (in 0.01 mm at 96 dpi): 8 x 8 cells, coloured but
// for every third, and across the middle a red band clipped to the left half.
std::string Plot(int width, int height)
{
    EmfWriter emf({0, 0, width * 2540 / 96, height * 2540 / 96}, {0, 0, width - 1, height - 1});
    const std::uint32_t colors[] = {Red, Blue, 0x00FF00, Black};
    for (std::uint32_t i = 0; i < 4; ++i)
        emf.SolidBrush(i + 1, colors[i]);
    emf.Select(EmfWriter::NullPen);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if ((row + column) % 3 != 0)
                emf.Select(std::uint32_t((row * 8 + column) % 4 + 1))
                    .Rectangle(
                        {column * width / 8, row * height / 8, (column + 1) * width / 8, (row + 1) * height / 8});
    emf.SaveDc()
        .IntersectClip({0, 0, width / 2, height})
        .Select(1)
        .Rectangle({0, height * 3 / 8, width, height * 5 / 8})
        .RestoreDc();
    return emf.Bytes();
}

TEST(EmfLargeFrame, ALargeFrameIsDrawnAtTwiceThePageAndItsPageMatchesADrawingAtThePagesSize)
{
    // A 3187 x 4125 mm frame: 12045 x 15591 pixels at its own size.
    const Bitmap large = Load(Plot(12045, 15591));
    ASSERT_EQ(large.Width(), 1200);
    ASSERT_EQ(large.Height(), 1553);

    Bitmap page = large;
    albumforge::FitToScreen(page, albumforge::Orientation::Portrait);
    ASSERT_EQ(page.Width(), 600);
    ASSERT_EQ(page.Height(), 777);
    const Bitmap reference = Load(Plot(600, 777));
    ASSERT_EQ(reference.Width(), 600);
    ASSERT_EQ(reference.Height(), 777);
    // The two differ only along the cells' edges, where the resampling blends.
    int far = 0;
    for (int y = 0; y < page.Height(); ++y) {
        const std::uint8_t* a = page.ScanLine(y);
        const std::uint8_t* b = reference.ScanLine(y);
        for (int i = 0; i < page.Width() * 3; ++i)
            far += std::abs(int(a[i]) - int(b[i])) > 24;
    }
    EXPECT_LT(far, page.Width() * page.Height() * 3 / 50) << far;
    EXPECT_EQ(page.Pixel(412, 420), ColorWhite);  // a white cell under the band, right of its clip
    EXPECT_EQ(page.Pixel(150, 420), RedPixel);    // the band, left of it
}

// libemf2svg writes a text of size 0 for a font of height 0; a renderer may warn for each.
TEST(MetafileHelperOutput, WhatTheLibrariesPrintStaysInTheHelper)
{
    std::string emf = fixtures::WriteEmfText();
    emf.replace(88 + 12, 4, std::string(4, '\0'));  // the font record's height (after type, size, index)
    testsupport::ScratchFolder folder("helper-output");
    const std::string captured = folder / "stderr.txt";
    const int saved = ::dup(2);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    for (int i = 0; i < 3; ++i) {
        try {
            Load(emf);
        } catch (const platform::EInvalidGraphic&) {
        }
    }
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_EQ(testsupport::ReadWholeFile(captured), "");
}

}  // namespace
