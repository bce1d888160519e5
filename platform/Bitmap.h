#pragma once
// Bitmap: a device-independent picture in the manner of Windows bitmaps, shared by both programs.
//
// Vocabulary: a row (scan line) is Width pixels stored left to right and padded with zero bytes to a
// multiple of 4 bytes (RowBytes). Row 0 is the top row. Pixel formats: 1, 4 and 8 bits index a
// palette (1 and 4 bits pack the leftmost pixel into the most significant bits of a byte); 24 bits
// are blue, green, red; 32 bits are blue, green, red and an unused byte.
// Colours are Windows colour values: 0x00BBGGRR.
//
// Default palettes, used when a bitmap turns into a palette format without a palette of its own:
// 1 bit black and white; 4 bits the 16 colours of the standard VGA palette; 8 bits a ramp of the
// 256 greys (entry i is grey i), so a grey picture survives the trip to 8 bits exactly.
// A bitmap that leaves a palette format remembers its palette and takes it back when it returns
// (an 8-bit picture turned to 24 bits and back keeps its colours).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/PixelMemory.h"

namespace platform {

enum class PixelFormat { Bits1, Bits4, Bits8, Bits24, Bits32 };

using Color = std::uint32_t;  // 0x00BBGGRR
constexpr Color ColorWhite = 0xFFFFFF;
constexpr Color ColorBlack = 0x000000;
constexpr Color ColorInvalid = 0xFFFFFFFF;  // Pixel of a point outside the bitmap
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
bool IsPaletteFormat(PixelFormat format);
// 2, 16 or 256 for the palette formats, 0 otherwise.
int PaletteSize(PixelFormat format);
Palette DefaultPalette(PixelFormat format);

// Largest width and height a bitmap may have (a panorama or a one-row strip may be long), and the
// largest pixel buffer: memory is bounded by the bytes of a picture, not by the length of a side.
constexpr int MaxBitmapSide = 65535;
constexpr std::size_t MaxImageBytes = std::size_t(1) << 30;

class Bitmap;

// The drawing surface of a bitmap: brush colour, filling and drawing other bitmaps.
class Canvas {
public:
    explicit Canvas(Bitmap& bitmap)
        : bitmap_(bitmap)
    {}
    Color BrushColor = ColorWhite;
    // Paints the rectangle (clipped to the bitmap) with the brush colour.
    void FillRect(const Rect& rect);
    // Draws source with its top-left at (x, y), clipped, converting pixels to this bitmap's format.
    // A Transparent source leaves the pixels of its TransparentColor() undrawn.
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
    // Moves leave the other bitmap empty (0 x 0, 24 bits); each keeps its own canvas.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    int Width() const { return width_; }
    int Height() const { return height_; }
    PixelFormat Format() const { return format_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }

    // Resizing keeps the pixels that still fit; the new area is white (for palette formats the
    // palette entry nearest to white).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetSize(int width, int height);
    // For a caller that writes every pixel next: the new size without painting it. The pixels are
    // unset, the row padding is zero and nothing of the old picture is kept.
    void SetSizeForOverwrite(int width, int height);

    // Converts every pixel: to a palette format each pixel takes its nearest palette entry (the
    // current palette, or a default one of the format when there is none); from one, its entry's colour.
    void SetPixelFormat(PixelFormat format);

    // Only the palette formats have a palette (2, 16 or 256 entries); empty for 24 and 32 bits.
    const Palette& GetPalette() const;
    // Sets the palette (cut or padded with black to the format's size) and re-maps every pixel to
    // the entry nearest its old colour. On 24 and 32 bits it is kept for a later change to a
    // palette format; the pixels stay.
    void SetPalette(const Palette& palette);
    // Gives the palette formats new colours under the same indices: the palette is cut or padded
    // with black like SetPalette's, but no pixel is re-mapped. For a caller that has already put
    // the right index into every pixel. On 24 and 32 bits it does what SetPalette does.
    void ReplacePaletteColors(const Palette& palette);

    int RowBytes() const { return rowBytes_; }
    // The row's first byte; throws EInvalidGraphic for a row outside 0 .. Height - 1.
    std::uint8_t* ScanLine(int row);
    const std::uint8_t* ScanLine(int row) const;

    // ColorInvalid outside the bitmap; SetPixel outside it does nothing.
    Color Pixel(int x, int y) const;
    void SetPixel(int x, int y, Color color);  // palette formats take the nearest entry

    // Drawn onto another canvas without the pixels of its transparent colour: the colour of the
    // bottom-left pixel, as the class library's bitmaps choose it.
    bool Transparent = false;
    Color TransparentColor() const { return Pixel(0, height_ - 1); }

    // Copies size, format, palette and pixels.
    void Assign(const Bitmap& other);

    Canvas& GetCanvas() { return canvas_; }

    // BMP files (BmpFile.h): loading replaces size, format, palette and pixels; on an error the
    // bitmap stays as it was.
    void LoadFromFile(const std::string& path);
    void LoadFromBuffer(const std::uint8_t* data, std::size_t size);
    void SaveToFile(const std::string& path) const;

private:
    friend class Canvas;
    // Assign that steals the other's pixels.
    void TakeOver(Bitmap&& other) noexcept;
    // Palette kept while in a format without one.
    Palette savedPalette_;
    enum class NewArea { White, Unset };
    void Reallocate(int width, int height, PixelFormat format, NewArea area = NewArea::White);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bits24;
    int rowBytes_ = 0;
    Palette palette_;
    PixelBuffer pixels_;  // large buffers by the policy of PixelMemory.h
    Canvas canvas_{*this};
};

// Index of the palette entry nearest to colour (least squared distance, first on a tie).
int NearestPaletteIndex(const Palette& palette, Color color);

// Row size in bytes of width pixels of the format, padded to 4; throws EInvalidGraphic when the
// width or the product with the height would be absurd. Every allocation of pixels goes through it.
std::size_t CheckedRowBytes(int width, PixelFormat format);
std::size_t CheckedImageBytes(int width, int height, PixelFormat format);

}  // namespace platform
