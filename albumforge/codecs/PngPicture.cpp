/*
 * Decodes a PNG from memory with libpng into a 24-bit bitmap. All libpng calls that can fail run
 * inside ReadInfo and ReadPixels, each of which sets its own setjmp. The Error callback records
 * libpng's message in the shared Reader and longjmps back, the function returns false, and LoadPng
 * then throws through Raise. The order is fixed: create the read and info structs under
 * ReaderGuard, run ReadInfo to set up the transforms and learn the output layout, size the buffers
 * and the bitmap, then run ReadPixels. ReadData serves libpng its input straight from the caller's
 * bytes.
 */
#include "albumforge/codecs/PngPicture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "albumforge/codecs/PictureFile.h"
#include "platform/Exception.h"

namespace albumforge {
namespace {

using platform::EInvalidGraphic;

// Everything one decode needs, reachable from libpng's callbacks. The steps that call into libpng
// (the trampolines below) hold no C++ object with a destructor, so libpng's longjmp back to them
// skips nothing that needs cleaning up.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Filled by Error before the longjmp, so the text is still available once control is back in
    // C++ code that may throw.
    char message[256] = {};

    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    // Stays at most size; ReadData keeps that true, so size - pos never wraps.
    std::size_t pos = 0;

    // After ReadInfo: the picture and the rows libpng delivers (3 bytes blue, green, red, or 4 with alpha).
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    // 1 for a plain picture, 7 for an Adam7-interlaced one, as png_set_interlace_handling reports.
    int passes = 1;

    // Output: the bitmap's rows, top row first; with alpha, the rows go through a buffer (the whole
    // picture when interlaced, since each pass adds to every row) and are blended afterwards.
    std::uint8_t* rows = nullptr;
    std::size_t stride = 0;
    std::uint8_t* alphaRows = nullptr;
    std::size_t alphaStride = 0;
    // Set only when the picture has alpha and more than one pass.
    bool alphaWholePicture = false;
};

void Error(png_structp png, png_const_charp message)
{
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", message);
    // Does not return: control resumes at whichever setjmp in ReadInfo or ReadPixels is active.
    png_longjmp(png, 1);
}

// Warnings are dropped so that a recoverable oddity does not stop the decode.
void Warning(png_structp, png_const_charp) {}

void ReadData(png_structp png, png_bytep out, png_size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // A read past the end goes through Error like any other libpng failure.
    if (length > r->size - r->pos)
        png_error(png, "данные обрываются слишком рано");
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

bool ReadInfo(Reader* r)
{
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_set_read_fn(r->png, r, ReadData);
    // Rejects oversized headers inside png_read_info, before LoadPng allocates anything.
    png_set_user_limits(r->png, platform::MaxBitmapSide, platform::MaxBitmapSide);
    png_read_info(r->png, r->info);

    const int colorType = png_get_color_type(r->png, r->info);
    const int bitDepth = png_get_bit_depth(r->png, r->info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(r->png);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r->png);
    if (bitDepth == 16)
        png_set_scale_16(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r->png);
    png_set_bgr(r->png);
    // Must be requested before png_read_update_info so that png_read_row delivers the interlaced
    // rows expanded to full width.
    r->passes = png_set_interlace_handling(r->png);
    // Applies the transforms above, so channels now counts output samples: 3 for BGR or 4 once
    // alpha is present.
    png_read_update_info(r->png, r->info);

    r->width = png_get_image_width(r->png, r->info);
    r->height = png_get_image_height(r->png, r->info);
    r->channels = png_get_channels(r->png, r->info);
    return true;
}

// Over white, rounded to nearest: white + (value - white) * alpha / 255.
void BlendRowOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, png_uint_32 width)
{
    for (png_uint_32 x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const unsigned alpha = bgra[3];
        // Value 100 with alpha 128 gives (12800 + 32512) / 255 = 177, and the exact result is
        // 177.2. Alpha 0 gives 255, and alpha 255 returns the value unchanged.
        const unsigned white = 255 * (255 - alpha) + 127;
        bgr[0] = std::uint8_t((bgra[0] * alpha + white) / 255);
        bgr[1] = std::uint8_t((bgra[1] * alpha + white) / 255);
        bgr[2] = std::uint8_t((bgra[2] * alpha + white) / 255);
    }
}

bool ReadPixels(Reader* r)
{
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    const bool alpha = r->channels == 4;
    // On an interlaced picture every pass visits every row, and png_read_row merges that pass's
    // pixels into whatever the row buffer already holds.
    for (int pass = 0; pass < r->passes; ++pass)
        for (png_uint_32 y = 0; y < r->height; ++y) {
            if (!alpha) {
                png_read_row(r->png, r->rows + r->stride * y, nullptr);
            } else if (r->alphaWholePicture) {
                png_read_row(r->png, r->alphaRows + r->alphaStride * y, nullptr);
            } else {
                // Without interlacing each row is complete after one read, so a single row buffer
                // is reused for every row.
                png_read_row(r->png, r->alphaRows, nullptr);
                BlendRowOverWhite(r->alphaRows, r->rows + r->stride * y, r->width);
            }
        }
    // Blending only after the last pass keeps partial alpha rows from being flattened too early.
    if (alpha && r->alphaWholePicture)
        for (png_uint_32 y = 0; y < r->height; ++y)
            BlendRowOverWhite(r->alphaRows + r->alphaStride * y, r->rows + r->stride * y, r->width);
    return true;
}

class ReaderGuard {
public:
    explicit ReaderGuard(Reader& r)
        : r_(r)
    {}
    // The guard is built before the info struct is created, so the read struct is freed even when
    // png_create_info_struct fails.
    ~ReaderGuard() { png_destroy_read_struct(&r_.png, r_.info ? &r_.info : nullptr, nullptr); }

private:
    Reader& r_;
};

[[noreturn]] void Raise(const Reader& r) { throw EInvalidGraphic(std::string("Неверный файл PNG: ") + r.message); }

}  // namespace

void LoadPng(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size)
{
    // The signature is checked before libpng is involved, so short or foreign data gets its own
    // message.
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        throw EInvalidGraphic("Неверный файл PNG: это не файл PNG");
    Reader r;
    r.data = data;
    r.size = size;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, Error, Warning);
    if (!r.png)
        throw EInvalidGraphic("Неверный файл PNG: недостаточно памяти");
    ReaderGuard guard(r);
    r.info = png_create_info_struct(r.png);
    if (!r.info)
        throw EInvalidGraphic("Неверный файл PNG: недостаточно памяти");
    if (!ReadInfo(&r))
        Raise(r);
    // The transforms should leave only BGR or BGRA. Any other layout would not fit the 3- and
    // 4-byte row handling below.
    if (r.channels != 3 && r.channels != 4)
        throw EInvalidGraphic("Неверный файл PNG: неожиданное расположение отсчётов");

    const int width = int(r.width);
    const int height = int(r.height);
    // This call exists only for its check: a size it refuses raises here, before the alpha buffer
    // and the bitmap are allocated.
    platform::CheckedImageBytes(width, height, platform::PixelFormat::Bits24);
    std::vector<std::uint8_t> alphaRows;
    if (r.channels == 4) {
        r.alphaWholePicture = r.passes > 1;
        r.alphaStride = platform::CheckedRowBytes(width, platform::PixelFormat::Bits32);
        alphaRows.resize(r.alphaWholePicture ? platform::CheckedImageBytes(width, height, platform::PixelFormat::Bits32)
                                             : r.alphaStride);
        r.alphaRows = alphaRows.data();
    }
    bitmap = platform::Bitmap(width, height, platform::PixelFormat::Bits24);
    // A picture with no pixels has no first scan line to point at, and the reading loops then do
    // nothing.
    r.rows = bitmap.Empty() ? nullptr : bitmap.ScanLine(0);
    r.stride = std::size_t(bitmap.RowBytes());
    if (!ReadPixels(&r))
        Raise(r);
}

void LoadPngFile(platform::Bitmap& bitmap, const std::string& path)
{
    // The file is kept whole in memory for as long as the decode runs.
    const std::vector<std::uint8_t> data = ReadPictureFile(path);
    LoadPng(bitmap, data.data(), data.size());
}

}  // namespace albumforge
