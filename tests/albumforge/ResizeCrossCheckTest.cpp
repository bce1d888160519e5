// ResizeBitmap's fast form against the plain per-pixel steps, bit for bit, on random pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "albumforge/imaging/Fitting.h"
#include "support/ReferenceResize.h"

using platform::Bitmap;
using platform::PixelFormat;

namespace {

// The plain form, as the fast one is called: in place.
Bitmap PlainResize(const Bitmap& source, int width, int height)
{
    Bitmap target(source);
    reference::ResizeBitmap(target, width, height);
    return target;
}

TEST(ResizeCrossCheck, AgreesWithThePlainStepsOnRandomPicturesAndSizes)
{
    std::mt19937 random(4242);
    std::uniform_int_distribution<int> side(1, 300);
    for (int round = 0; round < 60; ++round) {
        // Mostly scaled down as the fitting does, with some enlargements and long thin shapes.
        const int sw = side(random), sh = side(random);
        const int w = round % 5 == 0 ? side(random) : 1 + int(random() % unsigned(sw));
        const int h = round % 5 == 0 ? side(random) : 1 + int(random() % unsigned(sh));
        SCOPED_TRACE(testing::Message() << sw << " x " << sh << " to " << w << " x " << h);
        Bitmap source(sw, sh, PixelFormat::Bits24);
        for (int y = 0; y < sh; ++y)
            for (int i = 0; i < 3 * sw; ++i)
                source.ScanLine(y)[i] = std::uint8_t(round % 3 == 0 ? (random() & 1) * 255 : random());
        const Bitmap expected = PlainResize(source, w, h);
        Bitmap picture(source);
        albumforge::ResizeBitmap(picture, w, h);
        ASSERT_EQ(picture.Width(), w);
        ASSERT_EQ(picture.Height(), h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(picture.Pixel(x, y), expected.Pixel(x, y)) << "at " << x << ", " << y;
    }
}

TEST(ResizeCrossCheck, ThePhotographToThePageAgreesWithThePlainSteps)
{
    // The collection build's own case, with every vector block and the tail.
    std::mt19937 random(99);
    Bitmap source(1333, 1000, PixelFormat::Bits24);
    for (int y = 0; y < source.Height(); ++y)
        for (int i = 0; i < 3 * source.Width(); ++i)
            source.ScanLine(y)[i] = std::uint8_t(random());
    const Bitmap expected = PlainResize(source, 600, 450);
    albumforge::ResizeBitmap(source, 600, 450);
    for (int y = 0; y < 450; ++y)
        ASSERT_EQ(0, std::memcmp(source.ScanLine(y), expected.ScanLine(y), 3 * 600)) << "row " << y;
}

}  // namespace
