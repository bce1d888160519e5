#pragma once
// Small picture files made by the tests themselves: PNGs written with libpng, JPEGs with libjpeg,
// and metafiles as hand-made records. Each returns the file's bytes.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

// ---- PNG -----------------------------------------------------------------------------------

struct PngImage {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> paletteAlpha;  // tRNS of a palette picture
    bool colorKey = false;                   // tRNS of a grey or RGB picture
    png_color_16 key{};
    double gamma = 0;  // a gAMA chunk when not 0
    // Rows as the file stores them (samples packed, big-endian 16-bit), height * RowBytes().
    std::vector<std::uint8_t> pixels;

    int Channels() const
    {
        switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
        }
    }
    std::size_t RowBytes() const { return (std::size_t(width) * Channels() * bitDepth + 7) / 8; }
};

inline void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
inline void PngFlush(png_structp) {}

// Writes in C style: libpng's errors jump back here, past no C++ object.
inline bool WritePngSteps(png_structp png, png_infop info, const PngImage& image, std::string* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, PngWrite, PngFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!image.palette.empty())
        png_set_PLTE(png, info, image.palette.data(), int(image.palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    if (image.colorKey)
        png_set_tRNS(png, info, nullptr, 0, &image.key);
    if (image.gamma != 0)
        png_set_gAMA(png, info, image.gamma);
    png_write_info(png, info);
    const int passes = image.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, image.pixels.data() + image.RowBytes() * std::size_t(y));
    png_write_end(png, info);
    return true;
}

inline std::string WritePng(const PngImage& image)
{
    if (image.pixels.size() != image.RowBytes() * std::size_t(image.height))
        throw std::logic_error("PngImage: pixels do not match the size");
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written = WritePngSteps(png, info, image, &out);
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw std::runtime_error("libpng could not write the fixture");
    return out;
}

// ---- JPEG ----------------------------------------------------------------------------------

struct JpegImage {
    int width = 1;
    int height = 1;
    J_COLOR_SPACE input = JCS_RGB;       // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK samples in pixels
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // the file's colour space when not libjpeg's default (JCS_YCCK)
    bool adobeMarker = true;             // for CMYK and YCCK files
    bool progressive = false;
    int quality = 90;
    std::vector<std::uint8_t> pixels;  // width * components bytes a row, no padding

    int Components() const { return input == JCS_GRAYSCALE ? 1 : input == JCS_CMYK ? 4 : 3; }
};

struct JpegWriteError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

inline void JpegWriteFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump, 1); }

inline bool WriteJpegSteps(jpeg_compress_struct* cinfo, const JpegImage* image, unsigned char** buffer,
                           unsigned long* size)
{
    if (setjmp(reinterpret_cast<JpegWriteError*>(cinfo->err)->jump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = JDIMENSION(image->width);
    cinfo->image_height = JDIMENSION(image->height);
    cinfo->input_components = image->Components();
    cinfo->in_color_space = image->input;
    jpeg_set_defaults(cinfo);
    if (image->stored != JCS_UNKNOWN)
        jpeg_set_colorspace(cinfo, image->stored);
    if (image->input == JCS_CMYK)
        cinfo->write_Adobe_marker = image->adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(cinfo, image->quality, TRUE);
    if (image->progressive)
        jpeg_simple_progression(cinfo);
    jpeg_start_compress(cinfo, TRUE);
    const std::size_t stride = std::size_t(image->width) * std::size_t(image->Components());
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image->pixels.data() + stride * cinfo->next_scanline);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

inline std::string WriteJpeg(const JpegImage& image)
{
    if (image.pixels.size() != std::size_t(image.width) * image.height * image.Components())
        throw std::logic_error("JpegImage: pixels do not match the size");
    jpeg_compress_struct cinfo{};
    JpegWriteError error{};
    cinfo.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = JpegWriteFail;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool written = WriteJpegSteps(&cinfo, &image, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    std::string out = written ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    std::free(buffer);
    if (!written)
        throw std::runtime_error("libjpeg could not write the fixture");
    return out;
}

// ---- metafiles -----------------------------------------------------------------------------

inline void Put16(std::string& s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

struct IntRect {
    int left, top, right, bottom;
};

// An EMF whose reference device has 96 pixels an inch: a solid brush of colour (0x00BBGGRR), the
// null pen, and one rectangle (device pixels). frame is in 0.01 mm, bounds in device pixels.
inline std::string WriteEmfRectangle(IntRect frame, IntRect bounds, IntRect box, std::uint32_t color)
{
    std::string records;
    Put32(records, 39), Put32(records, 24), Put32(records, 1);           // EMR_CREATEBRUSHINDIRECT, object 1
    Put32(records, 0), Put32(records, color), Put32(records, 0);         // BS_SOLID, colour, hatch
    Put32(records, 37), Put32(records, 12), Put32(records, 1);           // EMR_SELECTOBJECT 1
    Put32(records, 37), Put32(records, 12), Put32(records, 0x80000008);  // EMR_SELECTOBJECT NULL_PEN
    Put32(records, 43), Put32(records, 24);                              // EMR_RECTANGLE
    Put32(records, std::uint32_t(box.left)), Put32(records, std::uint32_t(box.top));
    Put32(records, std::uint32_t(box.right)), Put32(records, std::uint32_t(box.bottom));
    std::string eof;
    Put32(eof, 14), Put32(eof, 20), Put32(eof, 0), Put32(eof, 16), Put32(eof, 20);  // EMR_EOF

    std::string header;
    Put32(header, 1), Put32(header, 88);  // EMR_HEADER
    for (int v : {bounds.left, bounds.top, bounds.right, bounds.bottom})
        Put32(header, std::uint32_t(v));
    for (int v : {frame.left, frame.top, frame.right, frame.bottom})
        Put32(header, std::uint32_t(v));
    Put32(header, 0x464D4520), Put32(header, 0x10000);                                 // " EMF", version
    Put32(header, std::uint32_t(88 + records.size() + eof.size())), Put32(header, 6);  // bytes, records
    Put16(header, 2), Put16(header, 0), Put32(header, 0), Put32(header, 0),
        Put32(header, 0);                                                            // handles, description, palette
    Put32(header, 960), Put32(header, 960), Put32(header, 254), Put32(header, 254);  // device: 96 dpi
    return header + records + eof;
}

// An EMF of 96 x 48 pixels holding the black text "Hi" in a 32-pixel Arial at (8, 4).
inline std::string WriteEmfText()
{
    std::string records;
    Put32(records, 82), Put32(records, 104), Put32(records, 1);  // EMR_EXTCREATEFONTINDIRECTW, object 1
    Put32(records, std::uint32_t(-32)), Put32(records, 0), Put32(records, 0),
        Put32(records, 0);  // height, width, angles
    Put32(records, 400), Put32(records, 0),
        Put32(records, 0);  // weight; italic, underline, strike, charset; precisions...
    const std::string face = "Arial";
    for (int i = 0; i < 32; ++i)
        Put16(records, i < int(face.size()) ? unsigned(face[std::size_t(i)]) : 0u);
    Put32(records, 37), Put32(records, 12), Put32(records, 1);  // EMR_SELECTOBJECT 1
    Put32(records, 84), Put32(records, 88);                     // EMR_EXTTEXTOUTW
    for (int v : {8, 4, 60, 40})
        Put32(records, std::uint32_t(v));                                       // bounds
    Put32(records, 1), Put32(records, 0x3F800000), Put32(records, 0x3F800000);  // GM_COMPATIBLE, scales 1.0
    Put32(records, 8), Put32(records, 4), Put32(records, 2), Put32(records, 76),
        Put32(records, 0);  // at, chars, string, options
    for (int v : {0, 0, -1, -1})
        Put32(records, std::uint32_t(v));
    Put32(records, 80);                        // the advances
    Put16(records, 'H'), Put16(records, 'i');  // the string
    Put32(records, 24), Put32(records, 12);    // advances
    std::string eof;
    Put32(eof, 14), Put32(eof, 20), Put32(eof, 0), Put32(eof, 16), Put32(eof, 20);

    std::string header;
    Put32(header, 1), Put32(header, 88);
    for (int v : {0, 0, 95, 47, 0, 0, 2540, 1270})
        Put32(header, std::uint32_t(v));
    Put32(header, 0x464D4520), Put32(header, 0x10000);
    Put32(header, std::uint32_t(88 + records.size() + eof.size())), Put32(header, 5);
    Put16(header, 2), Put16(header, 0), Put32(header, 0), Put32(header, 0), Put32(header, 0);
    Put32(header, 960), Put32(header, 960), Put32(header, 254), Put32(header, 254);
    return header + records + eof;
}

// A placeable WMF with a box of width x height units at inch units an inch, a window extent of
// its own (0: none), a solid brush of colour, the null pen and one rectangle (logical units),
// drawn as a rectangle record or as a polygon of its four corners.
inline std::string WriteWmfRectangle(int width, int height, int inch, int extX, int extY, IntRect box,
                                     std::uint32_t color, bool asPolygon = false)
{
    std::string records;
    Put32(records, 5), Put16(records, 0x020B), Put16(records, 0), Put16(records, 0);  // SETWINDOWORG
    if (extX > 0)
        Put32(records, 5), Put16(records, 0x020C), Put16(records, unsigned(extY)), Put16(records, unsigned(extX));
    Put32(records, 7), Put16(records, 0x02FC), Put16(records, 0), Put32(records, color), Put16(records, 0);  // brush
    Put32(records, 4), Put16(records, 0x012D), Put16(records, 0);                                            // select 0
    Put32(records, 8), Put16(records, 0x02FA), Put16(records, 5), Put32(records, 0), Put32(records, 0);  // PS_NULL pen
    Put32(records, 4), Put16(records, 0x012D), Put16(records, 1);                                        // select 1
    if (asPolygon) {
        Put32(records, 12), Put16(records, 0x0324), Put16(records, 4);  // POLYGON of 4 points (x, y)
        for (int v : {box.left, box.top, box.right, box.top, box.right, box.bottom, box.left, box.bottom})
            Put16(records, unsigned(v));
    } else {
        Put32(records, 7), Put16(records, 0x041B);  // RECTANGLE
        for (int v : {box.bottom, box.right, box.top, box.left})
            Put16(records, unsigned(v));
    }
    Put32(records, 3), Put16(records, 0);  // EOF

    std::string header;
    Put16(header, 1), Put16(header, 9), Put16(header, 0x300);  // memory metafile, 9 words, version
    Put32(header, std::uint32_t((18 + records.size()) / 2));
    Put16(header, 2), Put32(header, asPolygon ? 12 : 8), Put16(header, 0);  // objects, largest record, members

    std::string placeable;
    Put32(placeable, 0x9AC6CDD7), Put16(placeable, 0);
    Put16(placeable, 0), Put16(placeable, 0), Put16(placeable, unsigned(width)), Put16(placeable, unsigned(height));
    Put16(placeable, unsigned(inch)), Put32(placeable, 0);
    unsigned checksum = 0;
    for (std::size_t i = 0; i < placeable.size(); i += 2)
        checksum ^= std::uint8_t(placeable[i]) | (std::uint8_t(placeable[i + 1]) << 8);
    Put16(placeable, checksum);
    return placeable + header + records;
}

}  // namespace fixtures
