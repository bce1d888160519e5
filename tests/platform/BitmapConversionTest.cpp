/*
 * Checks how Bitmap changes pixel format and palette: palette formats taken through 24 or 32 bits
 * and back, true colour mapped onto a default palette, SetPalette and NearestPaletteIndex choosing
 * the nearest entry, palettes fitted to a format's size, copying and moving, and Canvas drawing
 * with conversion, clipping and transparency. Two helpers read a bitmap back. Indices decodes each
 * pixel's raw palette index straight from the scan lines, while Colours asks Pixel for the
 * resolved colour, so a test can tell a kept colour from a kept index.
 */
#include <gtest/gtest.h>

#include "platform/Bitmap.h"

using namespace platform;

namespace {

// Fixed-grey palette of four entries over a black rest, as the collection packer sets it.
Palette FourGreys()
{
    // Entries 4 to 255 stay default-constructed, so of the 256 entries only the first four are
    // set; index i holds grey 85 * i, giving 0, 85, 170 and 255.
    Palette p(256);
    for (int i = 0; i < 4; ++i)
        p[std::size_t(i)] = {std::uint8_t(85 * i), std::uint8_t(85 * i), std::uint8_t(85 * i)};
    return p;
}

Palette SixColours()
{
    // Six distinct colours, one of them black, fewer than the 4-bit or the 8-bit palette holds.
    return {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {250, 250, 0}, {0, 0, 0}, {255, 255, 255}};
}

// Returns pixels in row order, each as the index stored in the scan line, so it only makes sense
// for 1, 4 and 8 bits.
std::vector<int> Indices(const Bitmap& b)
{
    std::vector<int> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            const int bits = BitsPerPixel(b.Format());
            // x * bits / 8 is the byte holding pixel x: x = 5 at 4 bits is byte 2, and at 1 bit it
            // is byte 0.
            const std::uint8_t byte = b.ScanLine(y)[x * bits / 8];
            // At 8 bits the index is the byte itself. At 4 bits an even x is the high nibble and
            // an odd x the low one, so x = 5 gives byte & 15. At 1 bit pixel x sits in bit 7 - x %
            // 8, so the leftmost pixel is the top bit.
            out.push_back(bits == 8 ? byte : bits == 4 ? (x & 1 ? byte & 15 : byte >> 4) : (byte >> (7 - x % 8)) & 1);
        }
    return out;
}

// Returns pixels in row order as Pixel resolves them to colours, whatever the format.
std::vector<Color> Colours(const Bitmap& b)
{
    std::vector<Color> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            out.push_back(b.Pixel(x, y));
    return out;
}

}  // namespace

TEST(BitmapConversion, PaletteFormatsSurviveTheTripThroughTrueColour)
{
    struct Case {
        PixelFormat format;
        Palette palette;
    } cases[] = {
        {PixelFormat::Bits8, SixColours()},
        {PixelFormat::Bits8, DefaultPalette(PixelFormat::Bits8)},
        {PixelFormat::Bits4, SixColours()},
        {PixelFormat::Bits4, DefaultPalette(PixelFormat::Bits4)},
        {PixelFormat::Bits1, {{30, 40, 50}, {220, 210, 200}}},
    };
    // Each palette format, with a custom and with a default palette, is taken through both
    // true-colour formats.
    for (const Case& c : cases)
        for (PixelFormat through : {PixelFormat::Bits24, PixelFormat::Bits32}) {
            SCOPED_TRACE(testing::Message() << BitsPerPixel(c.format) << " through " << BitsPerPixel(through));
            Bitmap b(7, 3, c.format);
            b.SetPalette(c.palette);
            // Only entries the format can address are used, e.g. six for SixColours at 4 bits and
            // two in the 1-bit case, so every colour set is an exact palette entry.
            const int entries = std::min<int>(int(c.palette.size()), PaletteSize(c.format));
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x) {
                    // The index walks the entries as (x * 5 + y * 3) % entries; x = 2, y = 1 gives
                    // 13 % 6 = 1 with six entries. At 8 bits SixColours is padded with further
                    // black entries, and a black pixel still lands on the first black, index 4.
                    const PaletteEntry& e = c.palette[std::size_t((x * 5 + y * 3) % entries)];
                    b.SetPixel(x, y, RgbColor(e.red, e.green, e.blue));
                }
            const std::vector<int> indices = Indices(b);
            const Palette palette = b.GetPalette();
            const std::vector<Color> colours = Colours(b);

            // True colour reports no palette. The return to the palette format must still give
            // back the same palette and the same indices, so the bitmap keeps its palette across
            // the trip and maps each exact colour back to its first matching entry.
            b.SetPixelFormat(through);
            EXPECT_TRUE(b.GetPalette().empty());
            EXPECT_EQ(Colours(b), colours);
            b.SetPixelFormat(c.format);
            EXPECT_EQ(b.GetPalette(), palette);
            EXPECT_EQ(Indices(b), indices);
        }
}

TEST(BitmapConversion, TrueColourTakesTheNearestEntryOfTheDefaultPalette)
{
    // Each case is a colour set on a fresh true-colour bitmap and the index it must take in the
    // format's default palette. At 8 bits that palette is a grey ramp, so (77, 77, 77) is index 77
    // and (10, 20, 30) goes to the grey at its mean. At 1 bit, 100 goes to black and 150 to white.
    struct Case {
        PixelFormat format;
        Color colour;
        int index;
    } cases[] = {
        {PixelFormat::Bits8, RgbColor(77, 77, 77), 77},
        {PixelFormat::Bits8, RgbColor(10, 20, 30), 20},  // nearest grey is the mean
        {PixelFormat::Bits8, ColorWhite, 255},
        {PixelFormat::Bits4, RgbColor(250, 5, 5), 9},      // bright red
        {PixelFormat::Bits4, RgbColor(120, 130, 125), 8},  // dark grey
        {PixelFormat::Bits4, RgbColor(0, 0, 100), 4},      // dark blue
        {PixelFormat::Bits1, RgbColor(100, 100, 100), 0},
        {PixelFormat::Bits1, RgbColor(150, 150, 150), 1},
    };
    for (const Case& c : cases)
        for (PixelFormat from : {PixelFormat::Bits24, PixelFormat::Bits32}) {
            SCOPED_TRACE(testing::Message() << std::hex << c.colour << " to " << std::dec << BitsPerPixel(c.format));
            Bitmap b(3, 1, from);
            b.SetPixel(1, 0, c.colour);
            b.SetPixelFormat(c.format);
            // With no palette set beforehand, the conversion installs DefaultPalette of the target
            // format.
            EXPECT_EQ(b.GetPalette(), DefaultPalette(c.format));
            EXPECT_EQ(Indices(b)[1], c.index);
            // Pixel 0 is never set and must come back exactly white, so white must be an entry of
            // each default palette used here.
            EXPECT_EQ(b.Pixel(0, 0), ColorWhite);
        }
}

TEST(BitmapConversion, TrueColourFormatsKeepEveryColour)
{
    // Only row 1 is set; row 0 stays white and is compared as well.
    Bitmap b(5, 2, PixelFormat::Bits24);
    for (int x = 0; x < 5; ++x)
        b.SetPixel(x, 1, RgbColor(std::uint8_t(x * 50), std::uint8_t(255 - x), std::uint8_t(x * 7)));
    const std::vector<Color> colours = Colours(b);
    b.SetPixelFormat(PixelFormat::Bits32);
    // Five pixels at four bytes each make 20 bytes with no padding, while at 24 bits the 15 bytes
    // are padded up to 16.
    EXPECT_EQ(b.RowBytes(), 20);
    EXPECT_EQ(Colours(b), colours);
    b.SetPixelFormat(PixelFormat::Bits24);
    EXPECT_EQ(b.RowBytes(), 16);
    EXPECT_EQ(Colours(b), colours);
}

TEST(BitmapConversion, BetweenPaletteFormats)
{
    // 8 bits to 1: each grey to black or white; 1 bit to 8 keeps its two entries.
    Bitmap b(4, 1, PixelFormat::Bits8);
    // 127 and 128 straddle the middle: 127 is 127 from black and 128 from white, and 128 is the
    // other way round, so they split at 1 bit.
    const Color greys[] = {RgbColor(0, 0, 0), RgbColor(127, 127, 127), RgbColor(128, 128, 128), ColorWhite};
    for (int x = 0; x < 4; ++x)
        b.SetPixel(x, 0, greys[x]);
    b.SetPixelFormat(PixelFormat::Bits1);
    EXPECT_EQ(Indices(b), (std::vector<int>{0, 0, 1, 1}));
    // Back at 8 bits the palette grows to 256 entries, but its first two are the 1-bit black and
    // white, so indices 0 and 1 stay put and show the same colours.
    b.SetPixelFormat(PixelFormat::Bits8);
    EXPECT_EQ(b.GetPalette().size(), 256u);
    EXPECT_EQ(Colours(b), (std::vector<Color>{ColorBlack, ColorBlack, ColorWhite, ColorWhite}));
    EXPECT_EQ(Indices(b), (std::vector<int>{0, 0, 1, 1}));
}

TEST(BitmapConversion, SetPaletteRemapsEveryPixelToTheNearestNewEntry)
{
    // Greys on the ramp, re-mapped to 0, 85, 170, 255: black goes to the first of the black
    // entries, a grey exactly between two entries cannot occur with odd steps, so 42/43 decide.
    struct Case {
        int grey;
        int index;
    } cases[] = {{0, 0}, {42, 0}, {43, 1}, {85, 1}, {127, 1}, {128, 2}, {212, 2}, {213, 3}, {255, 3}};
    // Row 1 holds one exact grey per case from the default 8-bit ramp, and row 0 stays white. For
    // example, 127 is 42 from 85 and 43 from 170, so it takes index 1, while 128 is 43 and 42 away
    // and takes index 2.
    Bitmap b(int(std::size(cases)), 2, PixelFormat::Bits8);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::uint8_t g = std::uint8_t(cases[i].grey);
        b.SetPixel(int(i), 1, RgbColor(g, g, g));
    }
    // SetPalette remaps each pixel by its colour, not by its index, to the nearest entry of the
    // new palette.
    b.SetPalette(FourGreys());
    EXPECT_EQ(b.GetPalette(), FourGreys());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].grey);
        EXPECT_EQ(b.ScanLine(1)[i], cases[i].index);
        EXPECT_EQ(b.ScanLine(0)[i], 3);  // was white
    }
}

TEST(BitmapConversion, PaletteIsFittedToTheFormat)
{
    struct Case {
        PixelFormat format;
        std::size_t given;
    } cases[] = {
        {PixelFormat::Bits1, 256}, {PixelFormat::Bits4, 2}, {PixelFormat::Bits8, 4}, {PixelFormat::Bits8, 300}};
    // Each case sets a palette whose length differs from the format's size, e.g. 256 entries onto
    // 1 bit or 2 onto 4 bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << BitsPerPixel(c.format) << " bits given " << c.given);
        Palette given(c.given);
        for (std::size_t i = 0; i < c.given; ++i)
            given[i] = {std::uint8_t(i), std::uint8_t(255 - i % 256), 9};
        Bitmap b(2, 2, c.format);
        b.SetPalette(given);
        const Palette& kept = b.GetPalette();
        // The kept size always equals PaletteSize: 300 entries are cut to 256, and short palettes
        // are padded.
        ASSERT_EQ(kept.size(), std::size_t(PaletteSize(c.format)));
        // Entries past the given ones must be default-constructed PaletteEntry values.
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(kept[i], i < c.given ? given[i] : PaletteEntry{}) << i;
    }
}

TEST(BitmapConversion, PaletteSetOnTrueColourWaitsForTheChangeToEightBits)
{
    Bitmap b(2, 1, PixelFormat::Bits24);
    b.SetPixel(0, 0, RgbColor(90, 90, 90));
    b.SetPalette(FourGreys());
    // A palette set on 24 bits does not yet touch the pixels.
    EXPECT_EQ(b.Pixel(0, 0), RgbColor(90, 90, 90));
    b.SetPixelFormat(PixelFormat::Bits8);
    EXPECT_EQ(b.GetPalette(), FourGreys());
    // On the change to 8 bits, 90 goes to 85 (index 1) and the untouched white pixel goes to 255
    // (index 3).
    EXPECT_EQ(Indices(b), (std::vector<int>{1, 3}));
}

TEST(BitmapConversion, NearestPaletteIndexPrefersTheFirstOnATie)
{
    // Entries 1 and 2 are equal, and the values 5 and 15 each sit at the same distance from two
    // entries.
    const Palette p = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    // 5 is 25 in squared distance from both 0 and 10, so the first, index 0, wins. 11 gets 1 and
    // never the equal index 2. 15 ties between 10 and 20 and gets 1, while 16 is nearer 20 and
    // gets 3.
    EXPECT_EQ(NearestPaletteIndex(p, RgbColor(5, 0, 0)), 0);
    EXPECT_EQ(NearestPaletteIndex(p, RgbColor(11, 0, 0)), 1);
    EXPECT_EQ(NearestPaletteIndex(p, RgbColor(15, 0, 0)), 1);
    EXPECT_EQ(NearestPaletteIndex(p, RgbColor(16, 0, 0)), 3);
}

TEST(BitmapConversion, AssignCopiesEverythingAndStaysIndependent)
{
    Bitmap source(3, 2, PixelFormat::Bits8);
    source.SetPalette(SixColours());
    source.SetPixel(2, 1, RgbColor(10, 200, 10));
    Bitmap target(9, 9, PixelFormat::Bits24);
    // Assign replaces the size, format, palette and pixels of the larger 24-bit target.
    target.Assign(source);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.Format(), PixelFormat::Bits8);
    EXPECT_EQ(target.GetPalette(), source.GetPalette());
    EXPECT_EQ(Colours(target), Colours(source));
    source.SetPixel(2, 1, ColorBlack);
    // A later change to the source does not reach the target, so the two do not share pixel data.
    EXPECT_EQ(target.Pixel(2, 1), RgbColor(10, 200, 10));

    // The copy constructor must likewise leave target and copy independent.
    Bitmap copy(target);
    copy.SetPixel(0, 0, ColorBlack);
    EXPECT_EQ(target.Pixel(0, 0), ColorWhite);
    // GetCanvas hands out the same canvas on each call.
    EXPECT_EQ(&copy.GetCanvas(), &copy.GetCanvas());
    copy.GetCanvas().FillRect({0, 0, 3, 2});  // the copy's canvas draws into the copy
    EXPECT_EQ(target.Pixel(0, 0), ColorWhite);
    // The fill with the canvas's starting brush turns the copy's black pixel at 0,0 white while
    // the target is unchanged, so the copy's canvas is not the target's.
    EXPECT_EQ(copy.Pixel(0, 0), ColorWhite);
}

TEST(BitmapConversion, DrawConvertsAndClips)
{
    // The picture is a 2 x 2 of three set colours plus an untouched white pixel at 1,1. It is
    // drawn at offsets that put it inside, across each edge, and wholly outside a 4 x 3 target.
    Bitmap picture(2, 2, PixelFormat::Bits8);
    picture.SetPalette(SixColours());
    picture.SetPixel(0, 0, RgbColor(200, 10, 10));
    picture.SetPixel(1, 0, RgbColor(10, 10, 200));
    picture.SetPixel(0, 1, ColorBlack);
    struct Case {
        int x, y;
    } places[] = {{0, 0}, {2, 1}, {-1, -1}, {3, 2}, {4, 0}, {-2, 0}};
    const Palette greys = DefaultPalette(PixelFormat::Bits8);
    for (PixelFormat format : {PixelFormat::Bits24, PixelFormat::Bits32, PixelFormat::Bits8}) {
        for (const Case& at : places) {
            SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << " bits at " << at.x << "," << at.y);
            Bitmap target(4, 3, format);
            target.GetCanvas().Draw(at.x, at.y, picture);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Pixel outside the picture gives ColorInvalid, which marks a target pixel the
                    // draw does not reach; such a pixel keeps its starting white.
                    const Color drawn = picture.Pixel(x - at.x, y - at.y);
                    Color expected = drawn == ColorInvalid ? ColorWhite : drawn;
                    // An 8-bit target has the default grey ramp, so the expected colour is first
                    // reduced to its nearest grey, as the draw must do.
                    if (format == PixelFormat::Bits8) {  // the default grey ramp
                        const PaletteEntry& e = greys[std::size_t(NearestPaletteIndex(greys, expected))];
                        expected = RgbColor(e.red, e.green, e.blue);
                    }
                    EXPECT_EQ(target.Pixel(x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST(BitmapConversion, TransparentDrawSkipsTheBottomLeftColour)
{
    for (PixelFormat format : {PixelFormat::Bits8, PixelFormat::Bits24}) {
        SCOPED_TRACE(BitsPerPixel(format));
        // The logo is white except for its bottom-left and top-right pixels, both black. With
        // Transparent set, the bottom-left colour is the one left undrawn.
        Bitmap logo(2, 2, format);
        logo.GetCanvas().BrushColor = ColorBlack;
        logo.GetCanvas().FillRect({0, 1, 1, 2});  // bottom-left: the transparent colour
        logo.SetPixel(1, 0, ColorBlack);
        logo.Transparent = true;
        EXPECT_EQ(logo.TransparentColor(), ColorBlack);

        Bitmap target(3, 2, PixelFormat::Bits24);
        target.GetCanvas().BrushColor = RgbColor(0, 0, 255);
        target.GetCanvas().FillRect({0, 0, 3, 2});
        // Drawn at 1,0 onto blue, the logo's white pixels land at 1,0 and 2,1, and both black
        // pixels are skipped, leaving blue at 2,0 and 1,1.
        target.GetCanvas().Draw(1, 0, logo);
        const Color blue = RgbColor(0, 0, 255);
        EXPECT_EQ(Colours(target), (std::vector<Color>{blue, ColorWhite, blue, blue, blue, ColorWhite}));

        logo.Transparent = false;
        // Without transparency the same draw also puts black at 2,0 and 1,1.
        target.GetCanvas().Draw(1, 0, logo);
        EXPECT_EQ(Colours(target), (std::vector<Color>{blue, ColorWhite, ColorBlack, blue, ColorBlack, ColorWhite}));
    }
}

TEST(BitmapConversion, MoveHandsOverThePictureAndKeepsEachCanvas)
{
    Bitmap source(3, 2, PixelFormat::Bits8);
    source.SetPalette(SixColours());
    source.SetPixel(1, 1, RgbColor(10, 10, 200));
    const std::vector<Color> colours = Colours(source);

    // Move construction hands the pixels and the full 256-entry palette to moved and leaves source
    // empty.
    Bitmap moved(std::move(source));
    EXPECT_EQ(Colours(moved), colours);
    EXPECT_EQ(moved.GetPalette().size(), 256u);
    EXPECT_TRUE(source.Empty());  // NOLINT(bugprone-use-after-move): the moved-from state is defined

    // target starts as a 1 x 1 picture in the default format.
    Bitmap target(1, 1);
    target = std::move(moved);
    EXPECT_EQ(Colours(target), colours);
    // After move assignment, target's canvas draws into the picture it received.
    target.GetCanvas().BrushColor = ColorBlack;
    target.GetCanvas().FillRect({0, 0, 1, 1});
    EXPECT_EQ(target.Pixel(0, 0), ColorBlack);
}

TEST(BitmapConversion, DrawOntoItselfReadsThePictureAsItWas)
{
    Bitmap b(3, 1, PixelFormat::Bits24);
    b.SetPixel(0, 0, RgbColor(1, 1, 1));
    b.SetPixel(1, 0, RgbColor(2, 2, 2));
    // The source must be read as it was before the draw. An in-place copy working left to right
    // would first set pixel 1 to 1 and then copy that 1 into pixel 2, giving 1, 1, 1 instead of 1,
    // 1, 2.
    b.GetCanvas().Draw(1, 0, b);
    EXPECT_EQ(Colours(b), (std::vector<Color>{RgbColor(1, 1, 1), RgbColor(1, 1, 1), RgbColor(2, 2, 2)}));
}
