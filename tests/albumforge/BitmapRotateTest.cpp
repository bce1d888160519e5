/*
 * Tests bitmap rotation through RotateBitmap and through the TStretchBitmap plane copier it uses.
 * Most pictures give every pixel its own colour (Marked), so each test can check exactly where
 * each source pixel landed after a turn code or an angle. Other tests call the copier's parts
 * directly: the order of Execute's checks and their messages, AutoSize and BackColor, the step
 * tables from BuildStepTable, and how WalkPlane fills the holes between diagonal steps. A Recorder
 * is installed for each case to catch shown messages and beeps, and tests that compare captions
 * call InitMsgCaption first.
 */
#include "albumforge/imaging/BitmapRotate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "albumforge/common/MsgCaption.h"
#include "platform/MessageSink.h"
#include "support/MessageRecorder.h"

using albumforge::RotateBitmap;
using albumforge::TPoint;
using albumforge::TStep;
using albumforge::TStretchBitmap;
using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;

namespace {

using Recorder = testsupport::InstalledMessageRecorder;

// A colour of its own for every pixel of pictures up to 256 x 256.
Color Marked(int x, int y)
{
    // Red and green carry x and y cut to a byte, so for sides up to 256 no two positions share a
    // colour. Blue mixes both, so neighbouring pixels also differ in a third channel.
    return platform::RgbColor(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x * 7 + y * 13 + 1));
}

Bitmap MarkedBitmap(int width, int height)
{
    // Always 24-bit, the format RotateBitmap is checked to hand back in the first test.
    Bitmap b(width, height, PixelFormat::Bits24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y, Marked(x, y));
    return b;
}

// Whether the rows (padding included) of two bitmaps are the same bytes.
bool SameBytes(const Bitmap& a, const Bitmap& b)
{
    // RowBytes is compared as well, so the padding bytes at the end of each row take part in the
    // comparison, not just the visible pixels.
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format() || a.RowBytes() != b.RowBytes())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), std::size_t(a.RowBytes())) != 0)
            return false;
    return true;
}

// One row for each turn code. swapsSides says whether the rotated picture's width and height trade
// places.
struct Turn {
    std::uint8_t code;
    bool swapsSides;
    // Where the source pixel (x, y) of a w x h picture lands.
    std::function<TPoint(int x, int y, int w, int h)> place;
};

// Code 0 sends the top row to the rightmost column. For example, source (4, 0) of a 5 x 3 picture
// lands at (2, 4). Code 1 is the half turn and code 2 the opposite quarter turn. Code 255 is
// expected to place pixels exactly as code 2 does.
const Turn Turns[] = {
    {0, true,
     [](int x, int y, int, int h) {
         return TPoint{h - 1 - y, x};
     }},
    {1, false,
     [](int x, int y, int w, int h) {
         return TPoint{w - 1 - x, h - 1 - y};
     }},
    {2, true,
     [](int x, int y, int w, int) {
         // The top row goes to the leftmost column, with its first pixel at the bottom: (0, 0) of
         // a 5 x 3 picture lands at (0, 4).
         return TPoint{y, w - 1 - x};
     }},
    {255, true,
     [](int x, int y, int w, int) {
         return TPoint{y, w - 1 - x};
     }},
};

}  // namespace

// The sizes include a single pixel, one row, one column and a square, where off-by-one errors in
// the sides would show.
TEST(RotateBitmap, EveryCodeMovesEveryPixelAsStated)
{
    const struct {
        int width, height;
    } sizes[] = {{5, 3}, {1, 1}, {1, 6}, {6, 1}, {2, 2}};
    for (const Turn& turn : Turns)
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "code " << int(turn.code) << ", " << size.width << " x " << size.height);
            Recorder recorder;
            Bitmap picture = MarkedBitmap(size.width, size.height);
            ASSERT_TRUE(RotateBitmap(picture, turn.code));
            EXPECT_EQ(picture.Width(), turn.swapsSides ? size.height : size.width);
            EXPECT_EQ(picture.Height(), turn.swapsSides ? size.width : size.height);
            EXPECT_EQ(picture.Format(), PixelFormat::Bits24);
            // Every placement is one-to-one onto the turned picture, so visiting every source
            // pixel also checks every target pixel exactly once.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    const TPoint to = turn.place(x, y, size.width, size.height);
                    EXPECT_EQ(picture.Pixel(to.x, to.y), Marked(x, y)) << "source (" << x << ", " << y << ")";
                }
            // A good turn of a non-empty picture must neither show a message nor beep.
            EXPECT_TRUE(recorder.Shown.empty());
            EXPECT_EQ(recorder.Beeps, 0);
        }
}

TEST(RotateBitmap, QuarterTurnOfFiveByThreeByHand)
{
    // The top source row becomes the rightmost column, read top to bottom.
    Bitmap picture = MarkedBitmap(5, 3);
    ASSERT_TRUE(RotateBitmap(picture, 0));
    ASSERT_EQ(picture.Width(), 3);
    ASSERT_EQ(picture.Height(), 5);
    for (int x = 0; x < 5; ++x) {
        // Column h - 1 - y with h = 3: for example, Pixel(2, 4) must be the source's (4, 0).
        EXPECT_EQ(picture.Pixel(2, x), Marked(x, 0));
        EXPECT_EQ(picture.Pixel(1, x), Marked(x, 1));
        EXPECT_EQ(picture.Pixel(0, x), Marked(x, 2));
    }
}

TEST(RotateBitmap, PaletteFormatsComeBackWithTheirColours)
{
    // An 8-bit palette that is not the default grey ramp: the colours must survive the trip through 24 bits.
    platform::Palette palette(256);
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3)};
    const struct {
        PixelFormat format;
        const platform::Palette* palette;
    } cases[] = {
        {PixelFormat::Bits8, &palette}, {PixelFormat::Bits8, nullptr},  {PixelFormat::Bits4, nullptr},
        {PixelFormat::Bits1, nullptr},  {PixelFormat::Bits32, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::BitsPerPixel(c.format));
        Bitmap picture(4, 3, c.format);
        if (c.palette)
            picture.SetPalette(*c.palette);
        const platform::Palette& entries = picture.GetPalette();
        const auto colourAt = [&](int x, int y) {
            if (entries.empty())
                return (x + y) % 2 ? platform::ColorWhite : platform::ColorBlack;
            // Colours are taken from the picture's own palette, so each pixel can be stored
            // exactly in its format. For example, (1, 2) uses entry 11 modulo the palette size.
            const platform::PaletteEntry& e = entries[std::size_t((x * 5 + y * 3) % entries.size())];
            return platform::RgbColor(e.red, e.green, e.blue);
        };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                picture.SetPixel(x, y, colourAt(x, y));
        // Copied before the turn so the palette can be compared after the trip and shown
        // unchanged.
        const platform::Palette before = picture.GetPalette();

        ASSERT_TRUE(RotateBitmap(picture, 0));
        EXPECT_EQ(picture.Format(), c.format);
        EXPECT_EQ(picture.GetPalette(), before);
        ASSERT_EQ(picture.Width(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(picture.Pixel(2 - y, x), colourAt(x, y));
    }
}

TEST(RotateBitmap, EmptyPictureShowsOneMessageAndStaysEmpty)
{
    albumforge::InitMsgCaption();  // as the program's start does
    const struct {
        int width, height;
        PixelFormat format;
    } cases[] = {{0, 0, PixelFormat::Bits24},
                 {0, 0, PixelFormat::Bits8},
                 {0, 4, PixelFormat::Bits24},
                 {4, 0, PixelFormat::Bits24}};
    for (const auto& c : cases)
        for (const Turn& turn : Turns) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", code " << int(turn.code));
            Recorder recorder;
            Bitmap picture(c.width, c.height, c.format);
            // A picture with a zero side fails for every code. It ends as 0 x 0 but keeps its
            // pixel format.
            EXPECT_FALSE(RotateBitmap(picture, turn.code));
            EXPECT_EQ(picture.Width(), 0);
            EXPECT_EQ(picture.Height(), 0);
            EXPECT_EQ(picture.Format(), c.format);
            ASSERT_EQ(recorder.Shown.size(), 1u);
            // The same text the source-plane bounds check gives in the check-order test below.
            EXPECT_EQ(recorder.Shown[0].Text, "Исходная плоскость выходит за границы изображения");
            EXPECT_EQ(recorder.Shown[0].Caption, albumforge::MsgCaption);
            EXPECT_EQ(recorder.Shown[0].Icon, platform::MessageIcon::Error);
            EXPECT_EQ(recorder.Beeps, 0);
        }
}

TEST(TStretchBitmap, CreateSetsThePlanesAndDefaults)
{
    // The defaults: the source plane is axis-aligned, the target plane is oblique, AutoSize is on,
    // the background is white, and no bitmaps are set.
    const TStretchBitmap stretch;
    EXPECT_FALSE(stretch.SourcePlane.Oblique);
    EXPECT_TRUE(stretch.TargetPlane.Oblique);
    EXPECT_TRUE(stretch.AutoSize);
    EXPECT_EQ(stretch.BackColor, platform::ColorWhite);
    EXPECT_EQ(stretch.Source, nullptr);
    EXPECT_EQ(stretch.Target, nullptr);
}

TEST(TStretchBitmap, ChecksRunInOrderAndChangeNothing)
{
    // Each case breaks the conditions from its own on, so only the first that fails may speak.
    struct Case {
        const char* name;
        // setUp receives a 4 x 3 24-bit source, a 2 x 2 24-bit target and a 2 x 2 32-bit bitmap
        // named wide.
        std::function<void(TStretchBitmap&, Bitmap& source, Bitmap& target, Bitmap& wide)> setUp;
        const char* message;
    };
    // A valid quarter turn of the 4 x 3 source. The source corners are inclusive pixel positions,
    // and the target's x edge runs down three pixels while its y edge runs left two. Each case
    // starts from this and breaks one condition.
    const auto quarterTurn = [](TStretchBitmap& s) {
        s.SourcePlane.P0 = {0, 0};
        s.SourcePlane.P1 = {3, 0};
        s.SourcePlane.P2 = {0, 2};
        s.TargetPlane.P0 = {0, 0};
        s.TargetPlane.P1 = {0, 3};
        s.TargetPlane.P2 = {-2, 0};
    };
    const Case cases[] = {
        {"no bitmaps", [&](TStretchBitmap& s, Bitmap&, Bitmap&, Bitmap&) { quarterTurn(s); },
         "Нет исходного изображения"},
        {"no target, 32-bit source",
         [&](TStretchBitmap& s, Bitmap&, Bitmap&, Bitmap& wide) {
             quarterTurn(s);
             s.Source = &wide;
         },
         "Нет целевого изображения"},
        {"same 32-bit bitmap twice",
         [&](TStretchBitmap& s, Bitmap&, Bitmap&, Bitmap& wide) {
             quarterTurn(s);
             s.Source = s.Target = &wide;
         },
         "Исходное и целевое изображения должны быть разными"},
        {"32-bit target, skewed source plane",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap&, Bitmap& wide) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &wide;
             // The skewed plane would also fail, but the format check comes first.
             s.SourcePlane.P1.y = 1;
         },
         "Оба изображения должны быть 24-битными"},
        {"32-bit source",
         [&](TStretchBitmap& s, Bitmap&, Bitmap& target, Bitmap& wide) {
             quarterTurn(s);
             s.Source = &wide;
             s.Target = &target;
         },
         "Оба изображения должны быть 24-битными"},
        {"source plane skewed though marked oblique, and outside",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap& target, Bitmap&) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &target;
             s.SourcePlane.Oblique = true;
             // Marking the source plane oblique does not excuse its skew. Here the plane is also
             // outside the picture, yet the shape message wins over the bounds message.
             s.SourcePlane.P1 = {40, 1};
         },
         "Ортогональная плоскость задана неверно"},
        {"source y edge not vertical",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap& target, Bitmap&) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &target;
             // The y edge from P0 to P2 must keep x fixed.
             s.SourcePlane.P2.x = 1;
         },
         "Ортогональная плоскость задана неверно"},
        {"corner P1 one past the right edge",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap& target, Bitmap&) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &target;
             // The last column of a width-4 source is 3, so 4 is the first position out of bounds.
             s.SourcePlane.P1.x = 4;
         },
         "Исходная плоскость выходит за границы изображения"},
        {"corner P2 one past the bottom edge",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap& target, Bitmap&) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &target;
             s.SourcePlane.P2.y = 3;
         },
         "Исходная плоскость выходит за границы изображения"},
        {"corner P0 left of the bitmap",
         [&](TStretchBitmap& s, Bitmap& source, Bitmap& target, Bitmap&) {
             quarterTurn(s);
             s.Source = &source;
             s.Target = &target;
             // Moving P0 and P2 together keeps the y edge vertical, so only the bounds check can
             // fail.
             s.SourcePlane.P0.x = s.SourcePlane.P2.x = -1;
         },
         "Исходная плоскость выходит за границы изображения"},
    };
    albumforge::InitMsgCaption();  // as the program's start does
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        Bitmap source = MarkedBitmap(4, 3);
        Bitmap target = MarkedBitmap(2, 2);
        Bitmap wide(2, 2, PixelFormat::Bits32);
        // Byte copies taken before the call, to show that a failed check writes to none of the
        // three bitmaps.
        const Bitmap sourceBefore(source), targetBefore(target), wideBefore(wide);
        TStretchBitmap stretch;
        c.setUp(stretch, source, target, wide);
        EXPECT_FALSE(stretch.Execute());
        // Texts() must hold exactly one message, so no later check adds another.
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{c.message});
        ASSERT_FALSE(recorder.Shown.empty());
        EXPECT_EQ(recorder.Shown[0].Caption, albumforge::MsgCaption);
        EXPECT_EQ(recorder.Shown[0].Icon, platform::MessageIcon::Error);
        EXPECT_EQ(recorder.Beeps, 0);
        EXPECT_TRUE(SameBytes(source, sourceBefore));
        EXPECT_TRUE(SameBytes(target, targetBefore));
        EXPECT_TRUE(SameBytes(wide, wideBefore));
    }
}

TEST(TStretchBitmap, AutoSizeOffClipsToTheTarget)
{
    // A 5 x 3 quarter turn is 3 x 5; a 2 x 4 target keeps its size and gets the part that falls on it.
    for (const bool tiled : {true, false}) {
        SCOPED_TRACE(tiled ? "tiled" : "walk");
        Recorder recorder;
        Bitmap source = MarkedBitmap(5, 3);
        Bitmap target(2, 4, PixelFormat::Bits24);
        TStretchBitmap stretch;
        stretch.TiledTurns = tiled;
        stretch.AutoSize = false;
        stretch.BackColor = platform::RgbColor(1, 2, 3);
        stretch.Source = &source;
        stretch.Target = &target;
        EXPECT_TRUE(stretch.Rotate(270.0f));
        EXPECT_TRUE(recorder.Shown.empty());
        EXPECT_EQ(recorder.Beeps, 0);
        ASSERT_EQ(target.Width(), 2);
        ASSERT_EQ(target.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(target.Pixel(x, y), Marked(y, 2 - x)) << x << ", " << y;
    }
}

TEST(TStretchBitmap, AutoSizeOffOnALargerTargetKeepsTheBackColourOutside)
{
    Bitmap source = MarkedBitmap(3, 2);
    Bitmap target(4, 4, PixelFormat::Bits24);
    TStretchBitmap stretch;
    stretch.AutoSize = false;
    stretch.BackColor = platform::RgbColor(9, 8, 7);
    stretch.Source = &source;
    stretch.Target = &target;
    // With angle 0 the 3 x 2 source lands in the top-left corner. Every other pixel of the 4 x 4
    // target, such as (3, 0) or (0, 2), shows BackColor.
    ASSERT_TRUE(stretch.Rotate(0.0f));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target.Pixel(x, y), x < 3 && y < 2 ? Marked(x, y) : stretch.BackColor) << x << ", " << y;
}

TEST(TStretchBitmap, FortyFiveDegreesLeavesNoHoleAndBackColourCorners)
{
    const Color red = platform::RgbColor(255, 0, 0);
    for (const auto& size : {std::pair{20, 20}, std::pair{31, 12}, std::pair{9, 40}}) {
        SCOPED_TRACE(testing::Message() << size.first << " x " << size.second);
        Recorder recorder;
        Bitmap source(size.first, size.second, PixelFormat::Bits24);
        source.GetCanvas().BrushColor = red;
        source.GetCanvas().FillRect({0, 0, size.first, size.second});
        Bitmap target;
        TStretchBitmap stretch;
        stretch.Source = &source;
        stretch.Target = &target;
        ASSERT_TRUE(stretch.Rotate(45.0f));
        EXPECT_TRUE(recorder.Shown.empty());
        const int w = target.Width(), h = target.Height();
        // The bounding rectangle of a diamond touches the picture only mid-edge, so its corners
        // must keep the default white background.
        for (const TPoint corner : {TPoint{0, 0}, TPoint{w - 1, 0}, TPoint{0, h - 1}, TPoint{w - 1, h - 1}})
            EXPECT_EQ(target.Pixel(corner.x, corner.y), platform::ColorWhite);

        // Every pixel whose centre lies more than a pixel inside the parallelogram must be painted.
        const TPoint p0 = stretch.TargetPlane.P0, p1 = stretch.TargetPlane.P1, p2 = stretch.TargetPlane.P2;
        // u and v are the target plane's edges from P0 to P1 and from P0 to P2.
        const double ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p2.x - p0.x, vy = p2.y - p0.y;
        const double cross = ux * vy - uy * vx;
        const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
        int inside = 0, holes = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double px = x - p0.x, py = y - p0.y;
                // Cramer's rule solves p = a·u + b·v, so a and b both between 0 and 1 means the
                // pixel lies inside the parallelogram.
                const double a = (px * vy - py * vx) / cross, b = (ux * py - uy * px) / cross;  // along u and v
                // Scaled by the edge lengths, the margin is one pixel measured along each edge,
                // which keeps pixels on a ragged border out of the count.
                if (a * lu > 1.0 && (1 - a) * lu > 1.0 && b * lv > 1.0 && (1 - b) * lv > 1.0) {
                    ++inside;
                    holes += target.Pixel(x, y) != red;
                }
            }
        // Guards against an empty check: at least a third of the source's pixel count must fall
        // inside the margin, or zero holes would prove nothing.
        EXPECT_GT(inside, size.first * size.second / 3);
        EXPECT_EQ(holes, 0);
    }
}

TEST(TStretchBitmap, AHalfStepHoleTakesTheSourcePixelHalfWayDownBothEdges)
{
    // Both tables step diagonally: x entries move (+1, +1), y entries (-1, +1), so the main point
    // of y entry j and x entry i is (2 + i - j, i + j), and between (j - 1, i - 1) and (j, i) lies
    // a hole at (2 + i - j, i + j - 1). Offsets 0, 1, 3 on both edges: the hole takes the source
    // pixel at the sums of the two offsets halved, rounded down, (0 + 1) / 2 = 0 and (1 + 3) / 2 = 2,
    // which neither offset alone nor a rounding up gives for both.
    Bitmap source = MarkedBitmap(4, 4);
    const platform::Color back = platform::RgbColor(1, 2, 3);
    Bitmap target(5, 5, PixelFormat::Bits24);
    target.GetCanvas().BrushColor = back;
    target.GetCanvas().FillRect({0, 0, 5, 5});
    // Calls WalkPlane directly with hand-written tables and the rows as scan-line pointers. Each
    // step is {DX, DY, SrcIndex}, as the BuildStepTable test below spells out.
    albumforge::TStretchParams params;
    params.DstP0 = {2, 0};
    params.XSteps = {{0, 0, 0}, {1, 1, 1}, {1, 1, 3}};
    params.YSteps = {{0, 0, 0}, {-1, 1, 1}, {-1, 1, 3}};
    params.DstWidth = params.DstHeight = 5;
    params.SrcWidth = params.SrcHeight = 4;
    for (int y = 0; y < 4; ++y)
        params.SrcRows.push_back(source.ScanLine(y));
    for (int y = 0; y < 5; ++y)
        params.DstRows.push_back(target.ScanLine(y));
    std::int32_t faultX = -1, faultY = -1;
    // Both tables stay inside the 4 x 4 source, so the walk succeeds and the fault outputs stay
    // unused.
    ASSERT_TRUE(TStretchBitmap::WalkPlane(params, faultX, faultY));

    // The source pixel of each target pixel, as x and y; -1 for none.
    const int m = -1;
    // Indexed [y][x]. For example, target (3, 2) lies between the main points of entries (1, 0)
    // and (2, 1) and gets source ((1 + 3) / 2, (0 + 1) / 2) = (2, 0). The corners are never
    // reached and keep back.
    const int expected[5][5][2] = {
        {{m, m}, {m, m}, {0, 0}, {m, m}, {m, m}}, {{m, m}, {0, 1}, {0, 0}, {1, 0}, {m, m}},
        {{0, 3}, {0, 2}, {1, 1}, {2, 0}, {3, 0}}, {{m, m}, {1, 3}, {2, 2}, {3, 1}, {m, m}},
        {{m, m}, {m, m}, {3, 3}, {m, m}, {m, m}},
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const int* from = expected[y][x];
            EXPECT_EQ(target.Pixel(x, y), from[0] < 0 ? back : Marked(from[0], from[1])) << x << ", " << y;
        }
}

TEST(TStretchBitmap, BuildStepTableRasterisesAndSpreadsTheOffsets)
{
    struct Case {
        const char* name;
        std::int32_t x0, x1, y0, y1, length;
        std::vector<TStep> steps;
    };
    const Case cases[] = {
        {"single entry", 0, 0, 0, 0, 0, {{0, 0, 0}}},
        {"one to one down", 3, 3, 0, 3, 3, {{0, 0, 0}, {0, 1, 1}, {0, 1, 2}, {0, 1, 3}}},
        {"one to one leftwards", 2, 0, 5, 5, 2, {{0, 0, 0}, {-1, 0, 1}, {-1, 0, 2}}},
        // Longer source: d = 2, q = 4, r = 1, e starts at 1.
        {"source longer", 0, 2, 0, 0, 9, {{0, 0, 0}, {1, 0, 5}, {1, 0, 9}}},
        // Shorter source: d = 5, q = 0, r = 2, e starts at 1.
        {"source shorter", 0, 4, 0, 0, 1, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {1, 0, 1}, {1, 0, 1}}},
        // x major, N = 5, M = 3, e starts at 1: minor steps where e reaches 5.
        {"shallow slope", 0, 4, 0, 2, 4, {{0, 0, 0}, {1, 0, 1}, {1, 1, 2}, {1, 1, 3}, {1, 0, 4}}},
        {"steep slope upwards", 0, -1, 0, -3, 3, {{0, 0, 0}, {0, -1, 1}, {-1, -1, 2}, {0, -1, 3}}},
        {"tie goes to x", 0, 2, 0, 2, 2, {{0, 0, 0}, {1, 1, 1}, {1, 1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with three entries, so the exact comparison shows the table is resized to the
        // result rather than appended to.
        std::vector<TStep> table(3);
        std::int32_t bytes = -1;
        ASSERT_TRUE(TStretchBitmap::BuildStepTable(c.x0, c.x1, c.y0, c.y1, c.length, bytes, table));
        EXPECT_EQ(table, c.steps);
        // Twelve bytes for each entry, one per three 32-bit fields.
        EXPECT_EQ(bytes, std::int32_t(12 * c.steps.size()));
    }
}

TEST(TStretchBitmap, StepTablesEndOnTheEdgeAndSpreadTheWholeSource)
{
    std::uint32_t seed = 99;
    const auto next = [&](int range) {
        // A fixed linear congruential sequence, so every run checks the same 2000 lines.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % std::uint32_t(range));
    };
    for (int run = 0; run < 2000; ++run) {
        const std::int32_t x0 = next(60) - 30, x1 = next(60) - 30, y0 = next(60) - 30, y1 = next(60) - 30;
        const std::int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
        // A one-entry table can only carry offset 0; the failure cases further down show that
        // length 1 onto a single entry is refused. Otherwise lengths from 0 to 3n - 1 cover
        // sources both shorter and longer than the line.
        const std::int32_t length = n == 1 ? 0 : next(3 * n);
        SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " -> " << x1 << "," << y1 << " L " << length);
        std::vector<TStep> table;
        std::int32_t bytes = 0;
        ASSERT_TRUE(TStretchBitmap::BuildStepTable(x0, x1, y0, y1, length, bytes, table));
        // One entry for each pixel of the major axis: max(|dx|, |dy|) + 1.
        ASSERT_EQ(std::int32_t(table.size()), n);
        EXPECT_EQ(table[0], TStep{});
        int x = x0, y = y0;
        for (std::size_t i = 1; i < table.size(); ++i) {
            EXPECT_LE(std::abs(table[i].DX), 1);
            EXPECT_LE(std::abs(table[i].DY), 1);
            // Every entry after the first moves to one of the 8 neighbours, offsets never go back,
            // the walk ends on (x1, y1), and the last offset is the whole length.
            EXPECT_NE(table[i].DX == 0 && table[i].DY == 0, true) << "entry " << i << " does not move";
            EXPECT_GE(table[i].SrcIndex, table[i - 1].SrcIndex);
            x += table[i].DX;
            y += table[i].DY;
        }
        EXPECT_EQ(x, x1);
        EXPECT_EQ(y, y1);
        EXPECT_EQ(table.back().SrcIndex, length);
    }
}

TEST(TStretchBitmap, AWalkOutsideTheSourceBeepsAndNamesWhereItFailed)
{
    // A source edge that ends one pixel past the 3-pixel source, as only a caller's own params can.
    Recorder recorder;
    Bitmap source = MarkedBitmap(3, 1), target(4, 1, PixelFormat::Bits24);
    albumforge::TStretchParams params;
    params.SrcX0 = 0;
    // SrcX1 = 3 names a column past the last one of a 3-pixel source. DstP2 equal to DstP0 gives a
    // y edge of a single entry.
    params.SrcX1 = 3;
    params.DstP0 = {0, 0};
    params.DstP1 = {3, 0};
    params.DstP2 = {0, 0};
    TStretchBitmap stretch;
    EXPECT_FALSE(stretch.StretchPlane(source, target, params));
    EXPECT_EQ(recorder.Beeps, 1);
    EXPECT_TRUE(recorder.Shown.empty());
    // FaultX and FaultY give the first source position read outside the picture.
    EXPECT_EQ(stretch.FaultX, 3);
    EXPECT_EQ(stretch.FaultY, 0);
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(target.Pixel(x, 0), Marked(x, 0));  // written before the walk stopped
    // The fourth target pixel would have taken the missing source column, so it keeps the white it
    // was made with.
    EXPECT_EQ(target.Pixel(3, 0), platform::ColorWhite);
}

TEST(TStretchBitmap, EdgesThatCannotBeSpreadFailWithoutReadingBesideTheSource)
{
    struct Case {
        const char* name;
        TPoint s0, s1, s2;  // source plane
        TPoint t0, t1, t2;  // target plane
        std::int32_t faultX, faultY;
    };
    const Case cases[] = {
        {"source x edge onto a single target entry", {0, 0}, {4, 0}, {0, 2}, {0, 0}, {0, 0}, {0, 2}, 4, 2},
        {"source y edge onto a single target entry", {0, 0}, {4, 0}, {0, 2}, {0, 0}, {4, 0}, {0, 0}, 4, 2},
        {"source x edge running leftwards", {4, 0}, {0, 0}, {4, 2}, {0, 0}, {4, 0}, {0, 2}, -4, 2},
        {"source y edge running upwards", {0, 2}, {4, 2}, {0, 0}, {0, 0}, {4, 0}, {0, 2}, 4, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        Bitmap source = MarkedBitmap(5, 3), target;
        TStretchBitmap stretch;
        stretch.BackColor = platform::RgbColor(5, 6, 7);
        stretch.Source = &source;
        stretch.Target = &target;
        stretch.SourcePlane = {false, c.s0, c.s1, c.s2};
        stretch.TargetPlane = {true, c.t0, c.t1, c.t2};
        EXPECT_FALSE(stretch.Execute());
        EXPECT_TRUE(recorder.Shown.empty());
        EXPECT_EQ(recorder.Beeps, 1);
        // The faults carry the signed extents of the two source edges. For example, P1 - P0 = (4,
        // 0) and P2 - P0 = (0, 2) give 4 and 2; a leftward edge gives -4.
        EXPECT_EQ(stretch.FaultX, c.faultX);
        EXPECT_EQ(stretch.FaultY, c.faultY);
        // The target was sized and filled before the copy, which wrote nothing.
        for (int y = 0; y < target.Height(); ++y)
            for (int x = 0; x < target.Width(); ++x)
                EXPECT_EQ(target.Pixel(x, y), stretch.BackColor);
    }
    std::vector<TStep> table;
    std::int32_t bytes = 0;
    // A single-entry table cannot spread a length of 1, and a negative length is refused at any
    // size.
    EXPECT_FALSE(TStretchBitmap::BuildStepTable(0, 0, 0, 0, 1, bytes, table));
    EXPECT_FALSE(TStretchBitmap::BuildStepTable(0, 5, 0, 0, -1, bytes, table));
}

TEST(TStretchBitmap, QuarterTurnCornersAndTablesAreTheStatedOnes)
{
    // For W x H: P0 (H - 1, 0), P1 (H - 1, W - 1), P2 (0, 0); the x table W entries stepping down,
    // the y table H entries stepping left, each offset its own entry number.
    const struct {
        int width, height;
    } sizes[] = {{5, 3}, {1, 4}, {4, 1}, {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const int w = size.width, h = size.height;
        Bitmap source = MarkedBitmap(w, h), target;
        TStretchBitmap stretch;
        stretch.Source = &source;
        stretch.Target = &target;
        ASSERT_TRUE(stretch.Rotate(270.0f));
        EXPECT_EQ(stretch.TargetPlane.P0, (TPoint{h - 1, 0}));
        EXPECT_EQ(stretch.TargetPlane.P1, (TPoint{h - 1, w - 1}));
        EXPECT_EQ(stretch.TargetPlane.P2, (TPoint{0, 0}));
        EXPECT_EQ(target.Width(), h);
        EXPECT_EQ(target.Height(), w);
        // A turn that succeeds leaves both fault values at zero.
        EXPECT_EQ(stretch.FaultX, 0);
        EXPECT_EQ(stretch.FaultY, 0);

        std::vector<TStep> xs, ys, expectedX{{0, 0, 0}}, expectedY{{0, 0, 0}};
        for (int i = 1; i < w; ++i)
            expectedX.push_back({0, 1, i});
        for (int j = 1; j < h; ++j)
            expectedY.push_back({-1, 0, j});
        std::int32_t bytes = 0;
        // The x table runs from (H - 1, 0) to (H - 1, W - 1) over a source length of W - 1. Every
        // entry then steps (0, +1) onto offset i, one to one and without holes.
        ASSERT_TRUE(TStretchBitmap::BuildStepTable(h - 1, h - 1, 0, w - 1, w - 1, bytes, xs));
        EXPECT_EQ(xs, expectedX);
        ASSERT_TRUE(TStretchBitmap::BuildStepTable(h - 1, 0, 0, 0, h - 1, bytes, ys));
        EXPECT_EQ(ys, expectedY);
    }
}
