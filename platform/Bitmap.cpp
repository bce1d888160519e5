/*
 * Keeps a bitmap as rows of pixels, each row padded to a multiple of four bytes: 1, 4 and 8 bits
 * index a palette, while 24 and 32 bits hold the colour as blue, green, red bytes. The helpers in
 * the anonymous namespace read and write single stored values. Size changes go through Reallocate,
 * and a format change of an existing bitmap goes through SetPixelFormat; both check sizes through
 * CheckedImageBytes. A palette given while the format has none is kept in savedPalette_ and taken
 * up by the next change to a palette format it fits. Canvas fills rectangles and draws other
 * bitmaps onto its bitmap, clipping to it and matching colours to its palette.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Exception.h"
#include "platform/Translation.h"

namespace platform {

namespace {

// Remembers the nearest palette entry of recent colours: a photograph turned to 8 bits would
// otherwise search the 256 entries once for every pixel. Entries that repeat an earlier one are
// never nearest (the first wins a tie) and are not searched; on the ramp of 256 greys the nearest
// grey is the mean of the three channels, rounded (a third never ties).
class NearestIndexCache {
public:
    // indices_[k] is the palette position of distinct_[k]: a palette {black, white, black} gives
    // distinct_ {black, white} and indices_ {0, 1}.
    explicit NearestIndexCache(const Palette& palette)
    {
        greyRamp_ = palette.size() == 256;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const PaletteEntry& e = palette[i];
            // Any entry off the diagonal, or a size other than 256, turns the shortcut off;
            // DefaultPalette(Bits8) passes.
            greyRamp_ = greyRamp_ && e.red == i && e.green == i && e.blue == i;
            if (std::find(distinct_.begin(), distinct_.end(), e) == distinct_.end()) {
                distinct_.push_back(e);
                indices_.push_back(int(i));
            }
        }
    }

    int IndexOf(Color color)
    {
        if (greyRamp_)
            return int((unsigned(RedOf(color)) + GreenOf(color) + BlueOf(color) + 1) / 3);
        // A slot holds one colour; a different colour landing on it is searched afresh and
        // replaces it, so a collision costs time, never a wrong index.
        Slot& slot = slots_[((color & 0xFFFFFF) * 2654435761u) >> (32 - CacheBits)];
        if (slot.used && slot.color == color)
            return slot.index;
        // An empty palette answers 0.
        const int nearest = distinct_.empty() ? 0 : indices_[std::size_t(NearestPaletteIndex(distinct_, color))];
        slot = {color, nearest, true};
        return slot.index;
    }

private:
    static constexpr int CacheBits = 12;
    struct Slot {
        Color color = 0;
        int index = 0;
        bool used = false;
    };
    bool greyRamp_ = false;
    Palette distinct_;
    std::vector<int> indices_;
    std::array<Slot, 1 << CacheBits> slots_{};
};

// An index past the palette, such as 5 under a 2-entry palette, reads as black.
Color EntryColor(const Palette& palette, unsigned index)
{
    if (index >= palette.size())
        return ColorBlack;
    const PaletteEntry& e = palette[index];
    return RgbColor(e.red, e.green, e.blue);
}

// The stored value of pixel x in a row: a palette index, or the colour (0x00BBGGRR) of 24 and 32 bits.
unsigned RawPixel(const std::uint8_t* row, int x, PixelFormat format)
{
    switch (format) {
    case PixelFormat::Bits1:
        // 1-bit pixels start at the byte's highest bit: pixel 9 is bit 6 of byte 1.
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case PixelFormat::Bits4:
        // Even pixels take the high nibble, odd ones the low one.
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case PixelFormat::Bits8:
        return row[x];
    case PixelFormat::Bits24: {
        // The stored bytes lie as blue, green, red.
        const std::uint8_t* p = row + 3 * std::size_t(x);
        return RgbColor(p[2], p[1], p[0]);
    }
    case PixelFormat::Bits32: {
        const std::uint8_t* p = row + 4 * std::size_t(x);
        // The fourth byte is not read.
        return RgbColor(p[2], p[1], p[0]);
    }
    }
    // A format outside the switch reads as 0.
    return 0;
}

void PutRawPixel(std::uint8_t* row, int x, PixelFormat format, unsigned value)
{
    switch (format) {
    case PixelFormat::Bits1: {
        // Only this pixel's bit changes; the byte's other bits are kept.
        const std::uint8_t mask = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = std::uint8_t(value & 1 ? row[x >> 3] | mask : row[x >> 3] & ~mask);
        break;
    }
    case PixelFormat::Bits4:
        if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (value & 0x0F));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
        break;
    case PixelFormat::Bits8:
        row[x] = std::uint8_t(value);
        break;
    case PixelFormat::Bits24: {
        std::uint8_t* p = row + 3 * std::size_t(x);
        p[0] = BlueOf(value);
        p[1] = GreenOf(value);
        p[2] = RedOf(value);
        break;
    }
    case PixelFormat::Bits32: {
        std::uint8_t* p = row + 4 * std::size_t(x);
        p[0] = BlueOf(value);
        p[1] = GreenOf(value);
        p[2] = RedOf(value);
        // The fourth byte is written as 0.
        p[3] = 0;
        break;
    }
    }
}

// Writes the same stored value into pixels [from, to) of a row.
void FillRow(std::uint8_t* row, int from, int to, PixelFormat format, unsigned value)
{
    if (from >= to)
        return;
    switch (format) {
    case PixelFormat::Bits8:
        // One byte per pixel, so a single memset fills the span.
        std::memset(row + from, int(value), std::size_t(to - from));
        return;
    case PixelFormat::Bits24:
        // A grey has three equal bytes, so the whole span is one repeated byte; other colours go
        // pixel by pixel.
        if (BlueOf(value) == GreenOf(value) && GreenOf(value) == RedOf(value)) {
            std::memset(row + 3 * std::size_t(from), RedOf(value), 3 * std::size_t(to - from));
            return;
        }
        break;
    default:
        break;
    }
    for (int x = from; x < to; ++x)
        PutRawPixel(row, x, format, value);
}

Palette FittedPalette(const Palette& palette, PixelFormat format)
{
    // A longer palette is cut to the format's size and a shorter one padded: a 2-entry palette
    // fitted to 4 bits gains 14 entries.
    Palette fitted = palette;
    fitted.resize(std::size_t(PaletteSize(format)));  // new entries are black
    return fitted;
}

}  // namespace

int BitsPerPixel(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Bits1:
        return 1;
    case PixelFormat::Bits4:
        return 4;
    case PixelFormat::Bits8:
        return 8;
    case PixelFormat::Bits24:
        return 24;
    case PixelFormat::Bits32:
        return 32;
    }
    // A format outside the switch counts as 24 bits.
    return 24;
}

bool IsPaletteFormat(PixelFormat format) { return PaletteSize(format) != 0; }

// 0 marks the formats that store colours directly.
int PaletteSize(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Bits1:
        return 2;
    case PixelFormat::Bits4:
        return 16;
    case PixelFormat::Bits8:
        return 256;
    default:
        return 0;
    }
}

Palette DefaultPalette(PixelFormat format)
{
    switch (format) {
    case PixelFormat::Bits1:
        return {{0, 0, 0}, {255, 255, 255}};
    case PixelFormat::Bits4:
        // The standard VGA order: the dark colours, then the light ones.
        return {{0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
                {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
                {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    case PixelFormat::Bits8: {
        // Index i is the grey (i, i, i), the ramp NearestIndexCache answers without searching.
        Palette greys(256);
        for (int i = 0; i < 256; ++i)
            greys[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)};
        return greys;
    }
    default:
        return {};
    }
}

int NearestPaletteIndex(const Palette& palette, Color color)
{
    int best = 0;
    // -1 means nothing seen yet, so an empty palette returns 0.
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = long(palette[i].red) - RedOf(color);
        const long dg = long(palette[i].green) - GreenOf(color);
        const long db = long(palette[i].blue) - BlueOf(color);
        const long distance = dr * dr + dg * dg + db * db;
        // Strict < keeps the first of equally near entries, and an exact match ends the search:
        // white against {black, white} gives 195075, then 0, so index 1.
        if (bestDistance < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return best;
}

std::size_t CheckedRowBytes(int width, PixelFormat format)
{
    // Negative widths are refused before the unsigned arithmetic below.
    if (width < 0 || width > MaxBitmapSide)
        throw EInvalidGraphic(TranslateFilled("Invalid bitmap width %s", {std::to_string(width)}));
    const std::size_t bits = std::size_t(width) * std::size_t(BitsPerPixel(format));
    // Rows are padded to whole 32-bit words: width 10 at 24 bits is 240 bits, and (240 + 31) / 32
    // * 4 = 32 bytes, two of them padding.
    return (bits + 31) / 32 * 4;
}

std::size_t CheckedImageBytes(int width, int height, PixelFormat format)
{
    // The width is checked first, so a bad width together with a bad height reports the width.
    const std::size_t rowBytes = CheckedRowBytes(width, format);
    if (height < 0 || height > MaxBitmapSide)
        throw EInvalidGraphic(TranslateFilled("Invalid bitmap height %s", {std::to_string(height)}));
    const std::size_t bytes = rowBytes * std::size_t(height);  // at most 2^18 * 2^16: no overflow
    if (bytes > MaxImageBytes)
        throw EInvalidGraphic(
            TranslateFilled("Bitmap too large: %s x %s", {std::to_string(width), std::to_string(height)}));
    return bytes;
}

// ---------------------------------------------------------------------------------------------

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int width, int height, PixelFormat format)
{
    // format_ and palette_ are set before Reallocate, which takes its white from palette_ and
    // keeps old pixels only in the same format.
    format_ = format;
    palette_ = DefaultPalette(format);
    Reallocate(width, height, format);
}

namespace {

// One memcpy: a vector with its own allocator would copy the bytes one by one.
PixelBuffer CopyOfPixels(const PixelBuffer& pixels)
{
    PixelBuffer copy(pixels.size());
    std::memcpy(copy.data(), pixels.data(), pixels.size());
    return copy;
}

}  // namespace

// The pixels are copied with one memcpy; of the canvas, only BrushColor is carried over.
Bitmap::Bitmap(const Bitmap& other)
    : savedPalette_(other.savedPalette_),
      width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      rowBytes_(other.rowBytes_),
      palette_(other.palette_),
      pixels_(CopyOfPixels(other.pixels_))
{
    Transparent = other.Transparent;
    canvas_.BrushColor = other.canvas_.BrushColor;
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        // Assign copies the picture but not Transparent or the brush colour, which are copied
        // here.
        Assign(other);
        Transparent = other.Transparent;
        canvas_.BrushColor = other.canvas_.BrushColor;
    }
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
{
    // TakeOver leaves other an empty 24-bit bitmap but does not touch Transparent or the canvas,
    // so they are still read from other.
    TakeOver(std::move(other));
    Transparent = other.Transparent;
    canvas_.BrushColor = other.canvas_.BrushColor;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    if (this != &other) {
        TakeOver(std::move(other));
        Transparent = other.Transparent;
        canvas_.BrushColor = other.canvas_.BrushColor;
    }
    return *this;
}

void Bitmap::TakeOver(Bitmap&& other) noexcept
{
    if (this == &other)
        return;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    format_ = std::exchange(other.format_, PixelFormat::Bits24);
    rowBytes_ = std::exchange(other.rowBytes_, 0);
    palette_ = std::exchange(other.palette_, {});
    savedPalette_ = std::exchange(other.savedPalette_, {});
    pixels_ = std::exchange(other.pixels_, {});
}

void Bitmap::Assign(const Bitmap& other)
{
    if (this == &other)
        return;
    width_ = other.width_;
    height_ = other.height_;
    format_ = other.format_;
    rowBytes_ = other.rowBytes_;
    palette_ = other.palette_;
    savedPalette_ = other.savedPalette_;
    pixels_ = CopyOfPixels(other.pixels_);
}

const Palette& Bitmap::GetPalette() const
{
    static const Palette none;
    // A non-palette format answers an empty palette even while a palette is remembered for later.
    return IsPaletteFormat(format_) ? palette_ : none;
}

// Makes the bitmap width x height in the current format: kept pixels where the old and new areas
// overlap, white elsewhere; or, for NewArea::Unset, a buffer of whole-byte pixels whose owner writes
// them all. The sizes are checked before anything changes.
void Bitmap::Reallocate(int width, int height, PixelFormat format, NewArea area)
{
    const std::size_t bytes = CheckedImageBytes(width, height, format);
    const std::size_t rowBytes = CheckedRowBytes(width, format);
    // White is the stored value of the entry nearest white, index 1 of the default 1-bit palette,
    // or the colour itself for 24 and 32 bits.
    const unsigned white = IsPaletteFormat(format) ? unsigned(NearestPaletteIndex(palette_, ColorWhite)) : ColorWhite;
    // Whole-byte pixels are written once, white and then zero padding; packed ones need zeros under them.
    const std::size_t pixelBytes = std::size_t(width) * std::size_t(BitsPerPixel(format)) / 8;
    const bool wholeBytes = BitsPerPixel(format) >= 8;
    // Unset applies only to whole-byte pixels; for 1 and 4 bits the new area is still made white
    // and old pixels are kept.
    const bool unset = area == NewArea::Unset && wholeBytes;
    PixelBuffer pixels = wholeBytes ? PixelBuffer(bytes) : PixelBuffer(bytes, 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = pixels.data() + rowBytes * std::size_t(y);
        if (!unset)
            FillRow(row, 0, width, format, white);
        // Example: width 10 at 24 bits has 30 pixel bytes and 2 zeroed padding bytes a row.
        if (wholeBytes && rowBytes > pixelBytes)
            std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
    }

    // Old pixels survive only in the same format, and never for Unset.
    if (format == format_ && !unset) {
        const int keepWidth = std::min(width, width_);
        const int keepHeight = std::min(height, height_);
        for (int y = 0; y < keepHeight; ++y) {
            const std::uint8_t* from = pixels_.data() + std::size_t(rowBytes_) * std::size_t(y);
            std::uint8_t* to = pixels.data() + rowBytes * std::size_t(y);
            // With no width to keep, nothing is copied from any row.
            if (keepWidth <= 0)
                break;
            // Whole-byte rows copy their kept prefix at once (shrinking a 24-bit width of 10 to 4
            // copies 12 bytes a row); packed pixels go one by one, since a row may end inside a
            // byte.
            if (BitsPerPixel(format) >= 8)
                std::memcpy(to, from, std::size_t(keepWidth) * std::size_t(BitsPerPixel(format) / 8));
            else
                for (int x = 0; x < keepWidth; ++x)
                    PutRawPixel(to, x, format, RawPixel(from, x, format));
        }
    }
    // The new buffer replaces pixels_ only after the old rows have been read from it.
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
    format_ = format;
    rowBytes_ = int(rowBytes);
}

void Bitmap::SetWidth(int width) { SetSize(width, height_); }
void Bitmap::SetHeight(int height) { SetSize(width_, height); }

void Bitmap::SetSize(int width, int height)
{
    // The same size returns without touching the pixels; SetSizeForOverwrite has no such shortcut
    // and always rebuilds.
    if (width == width_ && height == height_)
        return;
    Reallocate(width, height, format_);
}

// For 1 and 4 bits this acts like SetSize, since Reallocate honours Unset only for whole-byte
// pixels.
void Bitmap::SetSizeForOverwrite(int width, int height) { Reallocate(width, height, format_, NewArea::Unset); }

void Bitmap::SetPixelFormat(PixelFormat format)
{
    if (format == format_)
        return;
    // Both checks come before anything changes, so a refused size leaves the bitmap as it was.
    const std::size_t rowBytes = CheckedRowBytes(width_, format);
    const std::size_t bytes = CheckedImageBytes(width_, height_, format);

    // The palette the pixels will take: for a palette format the one the bitmap has or
    // remembers when it fits, else the format's default.
    const Palette& current = IsPaletteFormat(format_) ? palette_ : savedPalette_;
    Palette newPalette;
    // Example: a 16-entry palette going to 1 bit does not fit, so the pixels get the default black
    // and white.
    if (IsPaletteFormat(format))
        newPalette = !current.empty() && current.size() <= std::size_t(PaletteSize(format))
                         ? FittedPalette(current, format)
                         : DefaultPalette(format);

    PixelBuffer pixels(bytes, 0);
    NearestIndexCache nearest(newPalette);
    // Each pixel passes through its colour: index to old palette colour, then the nearest index of
    // the new palette. With the default 1-bit palette, grey 128 lies nearer white (48387) than
    // black (49152).
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* from = pixels_.data() + std::size_t(rowBytes_) * std::size_t(y);
        std::uint8_t* to = pixels.data() + rowBytes * std::size_t(y);
        for (int x = 0; x < width_; ++x) {
            unsigned value = RawPixel(from, x, format_);
            if (IsPaletteFormat(format_))
                value = EntryColor(palette_, value);
            if (IsPaletteFormat(format))
                value = unsigned(nearest.IndexOf(value));
            PutRawPixel(to, x, format, value);
        }
    }

    // The old palette is saved before palette_ is replaced and forgotten on entering a palette
    // format, so 8 bits to 24 and back to 8 finds the original 256 entries again.
    if (IsPaletteFormat(format_))
        savedPalette_ = palette_;
    palette_ = std::move(newPalette);
    if (IsPaletteFormat(format))
        savedPalette_.clear();
    pixels_ = std::move(pixels);
    format_ = format;
    rowBytes_ = int(rowBytes);
}

void Bitmap::SetPalette(const Palette& palette)
{
    // Without a palette format the palette is only remembered for a later SetPixelFormat.
    if (!IsPaletteFormat(format_)) {
        savedPalette_ = palette;
        return;
    }
    // Pixels keep their colours as closely as the new palette allows: each is looked up in the old
    // palette_, replaced only after the loop, and mapped to its nearest new entry.
    Palette fitted = FittedPalette(palette, format_);
    NearestIndexCache nearest(fitted);
    for (int y = 0; y < height_; ++y) {
        std::uint8_t* row = ScanLine(y);
        for (int x = 0; x < width_; ++x)
            PutRawPixel(row, x, format_, unsigned(nearest.IndexOf(EntryColor(palette_, RawPixel(row, x, format_)))));
    }
    palette_ = std::move(fitted);
}

void Bitmap::ReplacePaletteColors(const Palette& palette)
{
    if (!IsPaletteFormat(format_)) {
        savedPalette_ = palette;
        return;
    }
    // Unlike SetPalette, the indices stay, so pixels take on their entries' new colours.
    palette_ = FittedPalette(palette, format_);
}

std::uint8_t* Bitmap::ScanLine(int row)
{
    // Goes through the const overload, so both share the row check.
    return const_cast<std::uint8_t*>(static_cast<const Bitmap*>(this)->ScanLine(row));
}

const std::uint8_t* Bitmap::ScanLine(int row) const
{
    // Unlike Pixel and SetPixel, a bad row here throws.
    if (row < 0 || row >= height_)
        throw EInvalidGraphic("Scan line index out of range");
    return pixels_.data() + std::size_t(rowBytes_) * std::size_t(row);
}

Color Bitmap::Pixel(int x, int y) const
{
    // A point outside the bitmap answers ColorInvalid instead of throwing.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return ColorInvalid;
    const unsigned value = RawPixel(ScanLine(y), x, format_);
    return IsPaletteFormat(format_) ? EntryColor(palette_, value) : value;
}

void Bitmap::SetPixel(int x, int y, Color color)
{
    // Points outside the bitmap are ignored.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return;
    // The top byte is dropped, so only the 0x00BBGGRR colour is stored or matched.
    color &= 0xFFFFFF;
    const unsigned value = IsPaletteFormat(format_) ? unsigned(NearestPaletteIndex(palette_, color)) : color;
    PutRawPixel(ScanLine(y), x, format_, value);
}

// ---------------------------------------------------------------------------------------------

void Canvas::FillRect(const Rect& rect)
{
    Bitmap& b = bitmap_;
    // The rectangle is clipped to the bitmap, with right and bottom exclusive: {0, 0, 5, 5} fills
    // 25 pixels.
    const int left = std::max(rect.left, 0);
    const int top = std::max(rect.top, 0);
    const int right = std::min(rect.right, b.width_);
    const int bottom = std::min(rect.bottom, b.height_);
    if (left >= right || top >= bottom)
        return;
    const Color color = BrushColor & 0xFFFFFF;
    // The colour becomes a stored value once, not once per pixel.
    const unsigned value = IsPaletteFormat(b.format_) ? unsigned(NearestPaletteIndex(b.palette_, color)) : color;
    for (int y = top; y < bottom; ++y)
        FillRow(b.ScanLine(y), left, right, b.format_, value);
}

void Canvas::Draw(int x, int y, const Bitmap& source)
{
    Bitmap& b = bitmap_;
    if (&source == &b) {  // drawing onto itself reads the picture as it was
        // The copy is another object, so the recursive call takes the normal path.
        const Bitmap copy(source);
        Draw(x, y, copy);
        return;
    }
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    // long keeps x + width from overflowing. Example: x = -3, source width 10 and target width 5
    // fill columns 0 to 4 from source columns 3 to 7.
    const long right = std::min<long>(long(x) + source.Width(), b.width_);
    const long bottom = std::min<long>(long(y) + source.Height(), b.height_);
    if (left >= right || top >= bottom)
        return;

    const bool transparent = source.Transparent;
    const Color skipped = source.TransparentColor();
    // The same non-palette format without transparency copies each clipped row span at once;
    // everything else goes pixel by pixel through its colour.
    const bool sameLayout = source.Format() == b.format_ && !IsPaletteFormat(b.format_) && !transparent;
    // Built from the target's palette; a non-palette target never consults it.
    NearestIndexCache nearest(b.palette_);
    for (int ty = top; ty < bottom; ++ty) {
        // ty - y stays inside the source, since top is at least y and bottom at most y + Height.
        const std::uint8_t* from = source.ScanLine(ty - y);
        std::uint8_t* to = b.ScanLine(ty);
        if (sameLayout) {
            const std::size_t bytesPerPixel = std::size_t(BitsPerPixel(b.format_) / 8);
            std::memcpy(to + bytesPerPixel * std::size_t(left), from + bytesPerPixel * std::size_t(left - x),
                        bytesPerPixel * std::size_t(right - left));
            continue;
        }
        for (int tx = left; tx < right; ++tx) {
            unsigned value = RawPixel(from, tx - x, source.Format());
            if (IsPaletteFormat(source.Format()))
                value = EntryColor(source.palette_, value);
            // The source's colour, after its palette lookup, is compared with TransparentColor; a
            // matching pixel leaves the target as it was.
            if (transparent && value == skipped)
                continue;
            if (IsPaletteFormat(b.format_))
                value = unsigned(nearest.IndexOf(value));
            PutRawPixel(to, tx, b.format_, value);
        }
    }
}

}  // namespace platform
