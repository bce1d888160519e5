// ResizeBitmap's fast form against the plain per-pixel steps, bit for bit, on random pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "albumforge/Fitting.h"

using platform::Bitmap;
using platform::PixelFormat;

namespace {

std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return (a * b + c / 2) / c; }

// The resampling step by step: positions, weights and MulDiv for every pixel, nothing shared.
Bitmap PlainResize(const Bitmap& source, int width, int height)
{
    Bitmap target(width, height, PixelFormat::Bits24);
    const int sw = source.Width(), sh = source.Height();
    const std::int64_t xstep = MulDiv(sw - 1, 65536, width);
    const std::int64_t ystep = MulDiv(sh - 1, 65536, height);
    std::int64_t yacc = 0;
    for (int y = 0; y < height; ++y, yacc += ystep) {
        const int sy = int(yacc >> 16);
        const std::uint8_t* a = source.ScanLine(sy);
        const std::uint8_t* b = sy < sh - 1 ? source.ScanLine(sy + 1) : a;
        const std::uint32_t fy = std::uint32_t(yacc & 0xFFFF);
        const std::uint32_t wT = 65536 - fy, wB = fy + 1;
        std::int64_t xacc = 0;
        for (int x = 0; x < width; ++x, xacc += xstep) {
            const int sx = int(xacc >> 16);
            const int rx = sx < sw - 1 ? sx + 1 : sx;
            const std::uint32_t fx = std::uint32_t(xacc & 0xFFFF);
            const std::uint32_t tr = std::uint32_t(MulDiv(fx, wT, 65536)), tl = wT - tr;
            const std::uint32_t br = std::uint32_t(MulDiv(fx, wB, 65536)), bl = wB - br;
            for (int c = 0; c < 3; ++c)
                target.ScanLine(y)[3 * x + c] = std::uint8_t(
                    (a[3 * sx + c] * tl + a[3 * rx + c] * tr + b[3 * sx + c] * bl + b[3 * rx + c] * br) >> 16);
        }
    }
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
