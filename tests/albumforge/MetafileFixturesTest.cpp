// Metafiles made by Inkscape and LibreOffice: the drawing lands whole on the picture, its corner
// marks in the picture's corners; one that makes libwmf fault is a loading error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "albumforge/codecs/MetafilePicture.h"
#include "platform/Exception.h"

namespace {

using platform::Bitmap;
using platform::Color;
using platform::RgbColor;

std::string Fixture(const char* name) { return std::string(METAFILE_FIXTURES) + "/" + name; }

Bitmap LoadFixture(const char* name)
{
    Bitmap bitmap;
    albumforge::LoadMetafileFile(bitmap, Fixture(name));
    return bitmap;
}

TEST(MetafileFixtures, CornerMarksLandInThePicturesCorners)
{
    // corners.svg: 120 x 80 with a 20 x 20 square in each corner. LibreOffice's box is a little
    // smaller than the drawing, so its squares are cut to about 17 pixels.
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"corners-inkscape.wmf", 120, 80},
        {"corners-libreoffice.wmf", 113, 73},
        {"corners-inkscape.emf", 121, 83},
        {"corners-libreoffice.emf", 113, 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bitmap bitmap = LoadFixture(c.file);
        ASSERT_EQ(bitmap.Width(), c.width);
        ASSERT_EQ(bitmap.Height(), c.height);
        // Inkscape's EMF frame is a pixel or two larger than its drawing: the marks are looked
        // for five pixels in from the picture's edges.
        const int right = c.width - 6, bottom = c.height - 6;
        struct Mark {
            int x, y;
            Color color;
        } marks[] = {
            // Near each corner, and most of a square's width in from it.
            {5, 5, RgbColor(255, 0, 0)},
            {12, 12, RgbColor(255, 0, 0)},
            {right, 5, RgbColor(0, 255, 0)},
            {right - 7, 12, RgbColor(0, 255, 0)},
            {5, bottom, RgbColor(0, 0, 255)},
            {12, bottom - 7, RgbColor(0, 0, 255)},
            {right, bottom, RgbColor(0, 0, 0)},
            {right - 7, bottom - 7, RgbColor(0, 0, 0)},
            // Between the squares, along every edge and in the middle: white.
            {c.width / 2, 5, platform::ColorWhite},
            {c.width / 2, bottom, platform::ColorWhite},
            {5, c.height / 2, platform::ColorWhite},
            {right, c.height / 2, platform::ColorWhite},
            {c.width / 2, c.height / 2, platform::ColorWhite},
            {26, 26, platform::ColorWhite},
            {right - 21, bottom - 21, platform::ColorWhite},
        };
        for (const Mark& m : marks)
            EXPECT_EQ(bitmap.Pixel(m.x, m.y), m.color) << m.x << ", " << m.y;
    }
}

TEST(MetafileFixtures, InkscapeCarIsDrawnWhole)
{
    // 11249 x 7499 units at 1200 an inch: 900 x 600. The car stands on its grey shadow, which
    // reaches near every edge of the drawing; drawn enlarged, the picture's top left quarter is
    // empty and the shadow's left end is off the picture.
    const Bitmap bitmap = LoadFixture("car-inkscape.wmf");
    ASSERT_EQ(bitmap.Width(), 900);
    ASSERT_EQ(bitmap.Height(), 600);
    auto drawnIn = [&](int left, int top, int right, int bottom) {
        int drawn = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                drawn += bitmap.Pixel(x, y) != platform::ColorWhite;
        return drawn;
    };
    EXPECT_GT(drawnIn(0, 0, 450, 300), 20000);    // the car's bonnet and windscreen
    EXPECT_GT(drawnIn(0, 350, 60, 450), 500);     // the shadow's left end
    EXPECT_GT(drawnIn(840, 250, 900, 350), 500);  // its right end
    EXPECT_EQ(drawnIn(0, 0, 900, 40), 0);         // white above the car's roof
    EXPECT_EQ(drawnIn(0, 580, 900, 600), 0);      // and below the shadow
}

TEST(MetafileFixtures, FileThatMakesTheLibraryFaultIsALoadingError)
{
    Bitmap bitmap;
    try {
        albumforge::LoadMetafileFile(bitmap, Fixture("tiger-libreoffice-first64.wmf"));
        FAIL() << "no error";
    } catch (const platform::EInvalidGraphic& e) {
        EXPECT_THAT(e.what(),
                    testing::StartsWith("Неверный метафайл WMF: библиотека метафайлов аварийно завершилась на нём ("));
    }
    // The next picture loads as before.
    EXPECT_EQ(LoadFixture("corners-inkscape.wmf").Width(), 120);
}

}  // namespace
