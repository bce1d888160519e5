#include "albumforge/imaging/Dither.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <tmmintrin.h>
#endif

#include "albumforge/imaging/GrayPalette.h"
#include "albumforge/imaging/Quantizer.h"
#include "platform/CpuFeatures.h"

namespace albumforge {

namespace {

constexpr int DitherColors = GrayLevels;

// An 8-bit bitmap of width x height whose palette is set before it holds pixels, so that setting
// it re-maps nothing; the caller then writes every pixel.
platform::Bitmap EightBitBitmap(const platform::Palette& palette, int width, int height)
{
    platform::Bitmap result(0, 0, platform::PixelFormat::Bits8);
    result.SetPalette(palette);
    result.SetSizeForOverwrite(width, height);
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
        const std::uint8_t own = first[std::size_t(i)];
        const auto rank = std::count_if(first.begin(), first.end(), [own](std::uint8_t q) { return q < own; });
        const std::uint8_t grey = GrayOfLevel(int(rank));
        greys[std::size_t(i)] = {grey, grey, grey};
    }
    return greys;
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ALBUMFORGE_GREY_SSSE3 1
// Sixteen pixels (48 bytes) a step: byte shuffles gather the blues, greens and reds, the sums
// are divided by 3 in 16-bit lanes, and three more shuffles put each grey back into its three
// bytes.
constexpr int BlockPixels = 16;

struct ShuffleMasks {
    alignas(16) std::uint8_t gather[3][3][16];  // [component][register]: 0x80 clears the byte
    alignas(16) std::uint8_t scatter[3][16];    // [register]
};

constexpr ShuffleMasks MakeShuffleMasks()
{
    ShuffleMasks m{};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            for (int i = 0; i < 16; ++i) {
                const int at = 3 * i + c;
                m.gather[c][r][i] = std::uint8_t(at / 16 == r ? at % 16 : 0x80);
            }
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 16; ++j)
            m.scatter[r][j] = std::uint8_t((16 * r + j) / 3);
    return m;
}

constexpr ShuffleMasks Shuffles = MakeShuffleMasks();

__attribute__((target("ssse3"))) void GreyRowBlocks(std::uint8_t* p, int blocks)
{
    const auto mask = [](const std::uint8_t* bytes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes)); };
    const __m128i zero = _mm_setzero_si128();
    // x / 3 = (x * 0xAAAB) >> 17 for every x below 65536.
    const __m128i third = _mm_set1_epi16(static_cast<short>(0xAAAB));
    for (int b = 0; b < blocks; ++b, p += 3 * BlockPixels) {
        const __m128i r[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
        __m128i lo = zero, hi = zero;
        for (int c = 0; c < 3; ++c) {
            const __m128i component = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r[0], mask(Shuffles.gather[c][0])),
                                                                _mm_shuffle_epi8(r[1], mask(Shuffles.gather[c][1]))),
                                                   _mm_shuffle_epi8(r[2], mask(Shuffles.gather[c][2])));
            lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(component, zero));
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(component, zero));
        }
        const __m128i greys = _mm_packus_epi16(_mm_srli_epi16(_mm_mulhi_epu16(lo, third), 1),
                                               _mm_srli_epi16(_mm_mulhi_epu16(hi, third), 1));
        for (int k = 0; k < 3; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k),
                             _mm_shuffle_epi8(greys, mask(Shuffles.scatter[k])));
    }
}
#endif

void GreyPixels(std::uint8_t* pixel, int count)
{
    for (int x = 0; x < count; ++x, pixel += 3) {
        const auto g = std::uint8_t((unsigned(pixel[0]) + pixel[1] + pixel[2]) / 3);
        pixel[0] = pixel[1] = pixel[2] = g;
    }
}

}  // namespace

void detail::MakeGrayPlain(platform::Bitmap& bitmap)
{
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    for (int y = 0; y < bitmap.Height(); ++y)
        GreyPixels(bitmap.ScanLine(y), bitmap.Width());
}

void MakeGray(platform::Bitmap& bitmap)
{
    bitmap.SetPixelFormat(platform::PixelFormat::Bits24);
    const int width = bitmap.Width();
#if ALBUMFORGE_GREY_SSSE3
    if (platform::HasSsse3()) {
        const int blocks = width / BlockPixels;
        for (int y = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* pixel = bitmap.ScanLine(y);
            GreyRowBlocks(pixel, blocks);
            GreyPixels(pixel + 3 * BlockPixels * blocks, width - BlockPixels * blocks);
        }
        return;
    }
#endif
    for (int y = 0; y < bitmap.Height(); ++y)
        GreyPixels(bitmap.ScanLine(y), width);
}

void SetRankedGrayPalette(const std::uint8_t* palette, platform::Bitmap& bitmap)
{
    bitmap.SetPalette(RankedGrayPalette(palette));
}

void SetGrayPalette(platform::Bitmap& bitmap)
{
    const platform::Palette greys = FourGrayPalette();
    if (bitmap.Format() != platform::PixelFormat::Bits8 || bitmap.Empty()) {
        bitmap.SetPalette(greys);
        return;
    }
    // The re-mapping of SetPalette, decided once per palette entry instead of once per pixel.
    const std::array<std::uint8_t, 256> toGrey = GrayLevelsOf(bitmap.GetPalette());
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
    // The quantiser writes its indices straight into the 8-bit picture, every one of them; the
    // ranked greys then go under the indices as they stand.
    platform::Bitmap result(0, 0, platform::PixelFormat::Bits8);
    result.SetSizeForOverwrite(width, height);
    std::vector<std::uint8_t*> outRows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        outRows[std::size_t(y)] = result.ScanLine(y);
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

    result.ReplacePaletteColors(RankedGrayPalette(palette.data()));
    ReplacePicture(bitmap, std::move(result));
}

}  // namespace albumforge
