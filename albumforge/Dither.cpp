#include "albumforge/Dither.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "albumforge/Quantizer.h"

namespace albumforge {

namespace {

constexpr int DitherColors = 4;

// An 8-bit bitmap of width x height whose palette is set before it holds pixels, so that setting
// it re-maps nothing; the caller then writes every pixel.
platform::Bitmap EightBitBitmap(const platform::Palette& palette, int width, int height)
{
    platform::Bitmap result(0, 0, platform::PixelFormat::Bits8);
    result.SetPalette(palette);
    result.SetSize(width, height);
    return result;
}

// Replaces the bitmap's picture with result's, keeping what belongs to the bitmap object rather
// than to its picture. The move cannot fail, so the bitmap is either wholly old or wholly new.
void ReplacePicture(platform::Bitmap& bitmap, platform::Bitmap&& result)
{
    result.Transparent = bitmap.Transparent;
    result.GetCanvas().BrushColor = bitmap.GetCanvas().BrushColor;
    bitmap = std::move(result);
}

platform::Palette RankedGrayPalette(const std::uint8_t* palette)
{
    std::array<std::uint8_t, DitherColors> first{};
    for (int i = 0; i < DitherColors; ++i)
        first[std::size_t(i)] = palette[3 * i];
    platform::Palette greys(256);
    for (int i = 0; i < DitherColors; ++i) {
        const auto rank = std::count_if(first.begin(), first.end(), [&](std::uint8_t q) { return q < first[std::size_t(i)]; });
        const auto grey = std::uint8_t(85 * rank);
        greys[std::size_t(i)] = {grey, grey, grey};
    }
    return greys;
}

platform::Palette FixedGrayPalette()
{
    platform::Palette greys(256);
    for (int i = 0; i < DitherColors; ++i) {
        const auto grey = std::uint8_t(85 * i);
        greys[std::size_t(i)] = {grey, grey, grey};
    }
    return greys;
}

}  // namespace

void detail::MakeGrayPlain(platform::Bitmap& bitmap)
{
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int width = bitmap.Width();
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* pixel = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, pixel += 3) {
            const auto g = std::uint8_t((unsigned(pixel[0]) + pixel[1] + pixel[2]) / 3);
            pixel[0] = pixel[1] = pixel[2] = g;
        }
    }
}

void MakeGray(platform::Bitmap& bitmap) { detail::MakeGrayPlain(bitmap); }

void SetRankedGrayPalette(const std::uint8_t* palette, platform::Bitmap& bitmap)
{
    bitmap.SetPalette(RankedGrayPalette(palette));
}

void SetGrayPalette(platform::Bitmap& bitmap)
{
    const platform::Palette greys = FixedGrayPalette();
    if (bitmap.Format() != platform::PixelFormat::Bits8 || bitmap.Empty()) {
        bitmap.SetPalette(greys);
        return;
    }
    // The re-mapping of SetPalette, decided once per palette entry instead of once per pixel.
    const platform::Palette& old = bitmap.GetPalette();
    std::array<std::uint8_t, 256> toGrey{};
    for (std::size_t i = 0; i < toGrey.size(); ++i) {
        const platform::PaletteEntry e = i < old.size() ? old[i] : platform::PaletteEntry{};
        toGrey[i] = std::uint8_t(platform::NearestPaletteIndex(greys, platform::RgbColor(e.red, e.green, e.blue)));
    }
    const int width = bitmap.Width();
    platform::Bitmap result = EightBitBitmap(greys, width, bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* from = std::as_const(bitmap).ScanLine(y);
        std::uint8_t* to = result.ScanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = toGrey[from[x]];
    }
    ReplacePicture(bitmap, std::move(result));
}

void DitherBitmap(platform::Bitmap& bitmap)
{
    if (bitmap.Width() < 1 || bitmap.Height() < 1)
        return;
    MakeGray(bitmap);

    const int width = bitmap.Width(), height = bitmap.Height();
    std::vector<const std::uint8_t*> inRows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        inRows[std::size_t(y)] = std::as_const(bitmap).ScanLine(y);
    std::vector<std::uint8_t> indices(std::size_t(width) * std::size_t(height));
    std::vector<std::uint8_t*> outRows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        outRows[std::size_t(y)] = indices.data() + std::size_t(width) * std::size_t(y);
    std::array<std::uint8_t, 768> palette{};

    TQuantizeRequest request;
    request.InRows = inRows.data();
    request.OutRows = outRows.data();
    request.Width = width;
    request.Height = height;
    request.Palette = palette.data();
    request.Colors = DitherColors;
    request.Dither = 1;
    QuantizeRows(request);

    // The 8-bit picture under the ranked greys, holding the quantiser's indices: what switching the
    // bitmap to 8 bits, setting the palette and copying the rows in would give, without re-mapping
    // every pixel twice on the way.
    platform::Bitmap result = EightBitBitmap(RankedGrayPalette(palette.data()), width, height);
    for (int y = 0; y < height; ++y)
        std::copy_n(outRows[std::size_t(y)], width, result.ScanLine(y));
    ReplacePicture(bitmap, std::move(result));
}

}  // namespace albumforge
