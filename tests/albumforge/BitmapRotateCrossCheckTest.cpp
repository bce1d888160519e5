// The tiled copy of the turns against the plain walk and against a plain pixel-by-pixel copy, on
// random pictures of random sizes, odd and 1-pixel ones among them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "albumforge/imaging/BitmapRotate.h"
#include "support/MessageRecorder.h"
#include "support/ReferenceRotate.h"

using albumforge::RotateBitmap;
using albumforge::TStretchBitmap;
using platform::Bitmap;
using platform::PixelFormat;

namespace {

Bitmap RandomBitmap(int width, int height, std::mt19937& random)
{
    Bitmap b(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.ScanLine(y);
        for (int i = 0; i < 3 * width; ++i)
            row[i] = std::uint8_t(random());
    }
    return b;
}

Bitmap PlainTurn(const Bitmap& source, std::uint8_t code)
{
    Bitmap target(source);
    reference::RotateBitmap(target, code);
    return target;
}

// The same turn through the walk alone, as RotateBitmap runs it on a 24-bit picture.
Bitmap WalkedTurn(const Bitmap& source, float angle, bool& result)
{
    Bitmap from(source), to;
    TStretchBitmap stretch;
    stretch.TiledTurns = false;
    stretch.Source = &from;
    stretch.Target = &to;
    result = stretch.Rotate(angle);
    return to;
}

void ExpectSameBytes(const Bitmap& actual, const Bitmap& expected)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    ASSERT_EQ(actual.Format(), expected.Format());
    ASSERT_EQ(actual.RowBytes(), expected.RowBytes());
    for (int y = 0; y < actual.Height(); ++y)
        ASSERT_EQ(std::memcmp(actual.ScanLine(y), expected.ScanLine(y), std::size_t(actual.RowBytes())), 0)
            << "row " << y;
}

}  // namespace

TEST(RotateCrossCheck, TiledTurnsMatchTheWalkAndThePlainCopy)
{
    std::mt19937 random(20261216);
    std::vector<std::pair<int, int>> sizes = {{1, 1},    {1, 2},    {2, 1},   {1, 97},  {97, 1},
                                              {2, 3},    {3, 2},    {5, 3},   {63, 64}, {64, 63},
                                              {65, 129}, {130, 67}, {1, 300}, {300, 1}, {128, 128}};
    for (int i = 0; i < 25; ++i)
        sizes.push_back({1 + int(random() % 200), 1 + int(random() % 200)});
    const struct {
        std::uint8_t code;
        float angle;
    } turns[] = {{0, 270.0f}, {1, 180.0f}, {2, 90.0f}};
    for (const auto& [width, height] : sizes)
        for (const auto& turn : turns) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << ", code " << int(turn.code));
            testsupport::InstalledMessageRecorder silent;
            const Bitmap source = RandomBitmap(width, height, random);
            Bitmap tiled(source);
            {
                // The work bitmap is not painted before the turn: memory a freed bitmap of its
                // size left dirty must not show through, in the pixels or the padding.
                const bool half = turn.code == 1;
                Bitmap dirty(half ? width : height, half ? height : width, PixelFormat::Bits24);
                for (int y = 0; y < dirty.Height(); ++y)
                    std::memset(dirty.ScanLine(y), 0xAB, std::size_t(dirty.RowBytes()));
            }
            ASSERT_TRUE(RotateBitmap(tiled, turn.code));
            bool walked = false;
            const Bitmap walk = WalkedTurn(source, turn.angle, walked);
            ASSERT_TRUE(walked);
            ExpectSameBytes(tiled, PlainTurn(source, turn.code));
            ExpectSameBytes(tiled, walk);
            EXPECT_TRUE(silent.Shown.empty());
            EXPECT_EQ(silent.Beeps, 0);
        }
}
