#pragma once
// Bitmap: a device-independent picture in the manner of Windows bitmaps, shared by both programs.
//
// Vocabulary: a row (scan line) is Width pixels stored left to right and padded with zero bytes to a
// multiple of 4 bytes (RowBytes). Row 0 is the top row. Pixel formats: 1, 4 and 8 bits index a
// palette (1 and 4 bits pack the leftmost pixel into the most significant bits of a byte); 24 bits
// are blue, green, red; 32 bits are blue, green, red and an unused byte.
// Colours are Windows colour values: 0x00BBGGRR.
#include <cstdint>
#include <vector>

namespace platform {

enum class PixelFormat { Bits1, Bits4, Bits8, Bits24, Bits32 };

using Color = std::uint32_t;  // 0x00BBGGRR
constexpr Color ColorWhite = 0xFFFFFF;
constexpr Color ColorBlack = 0x000000;
constexpr Color RgbColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | (green << 8) | (std::uint32_t(blue) << 16);
}
constexpr std::uint8_t RedOf(Color c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(Color c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(Color c) { return (c >> 16) & 0xFF; }

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const PaletteEntry&) const = default;
};
using Palette = std::vector<PaletteEntry>;

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
};

int BitsPerPixel(PixelFormat format);

class Bitmap;

// The drawing surface of a bitmap: brush colour, filling and drawing other bitmaps.
class Canvas {
public:
    explicit Canvas(Bitmap& bitmap) : bitmap_(bitmap) {}
    Color BrushColor = ColorWhite;
    // Paints the rectangle (clipped to the bitmap) with the brush colour.
    void FillRect(const Rect& rect);
    // Draws source with its top-left at (x, y), clipped, converting pixels to this bitmap's format.
    void Draw(int x, int y, const Bitmap& source);

private:
    Bitmap& bitmap_;
};

class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, PixelFormat format = PixelFormat::Bits24);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Resizing keeps the pixels that still fit; the new area is white (for palette formats the
    // palette entry nearest to white).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);

    // Converts every pixel: to a palette format each pixel takes its nearest palette entry (the
    // current palette, or a default one of the format when there is none); from one, its entry's colour.
    void SetPixelFormat(PixelFormat format);

    // Only the palette formats have a palette (2, 16 or 256 entries).
    const Palette& GetPalette() const { return palette_; }
    // Sets the palette and re-maps every pixel to the entry nearest its old colour.
    void SetPalette(const Palette& palette);

    int RowBytes() const { return rowBytes_; }
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;

    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);  // palette formats take the nearest entry

    // Copies size, format, palette and pixels.
    void Assign(const Bitmap& other);

    Canvas& GetCanvas() { return canvas_; }

private:
    void Reallocate(int width, int height, PixelFormat format);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bits24;
    int rowBytes_ = 0;
    Palette palette_;
    std::vector<std::uint8_t> pixels_;
    Canvas canvas_{*this};
};

// Index of the palette entry nearest to colour (least squared distance, first on a tie).
int NearestPaletteIndex(const Palette& palette, Color color);

// Row size in bytes of width pixels of the format, padded to 4; throws EInvalidGraphic when the
// width or the product with the height would be absurd. Every allocation of pixels goes through it.
std::size_t CheckedRowBytes(int width, PixelFormat format);
std::size_t CheckedImageBytes(int width, int height, PixelFormat format);

}  // namespace platform
