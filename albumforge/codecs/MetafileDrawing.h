#pragma once
// Windows metafiles drawn by their libraries in the calling process, into a 24-bit bitmap on white
// at the metafile's own size in pixels at 96 dots per inch: an enhanced metafile (EMF) its picture
// frame, a placeable WMF its bounding box in its own units per inch, onto which the box (or the
// metafile's own window) is mapped. A metafile far larger than the page is drawn smaller (see
// MetafileDrawingSize). EMF is converted to SVG by libemf2svg from its plain records and drawn
// by librsvg; WMF is drawn by libwmf. The record structure is checked before a library sees the
// data; a file that is cut, malformed or cannot be drawn raises platform::EInvalidGraphic, and so
// does an EMF whose picture lies only in EMF+ records, which the converter cannot draw.
//
// The libraries fault on some files, so the program draws through the helper process
// (MetafilePicture.h); the helper and the fuzz targets call these directly.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace albumforge {

struct MetafileSize {
    std::int64_t width, height;
    bool operator==(const MetafileSize&) const = default;
};

// The size a metafile of natural size is drawn at. The page never shows more of it than its fit
// into twice the page, upright (1200 x 1600) or turned (1600 x 1200): a picture larger than both
// is drawn at the larger of those two fits, in its own shape, and the page's fit does the rest.
MetafileSize MetafileDrawingSize(MetafileSize natural);

// maxPixels: a picture that would be larger is refused before it is drawn.
constexpr std::uint64_t AnyMetafileSize = ~std::uint64_t(0);

// By the data's own signature: an EMF header, or else a WMF (placeable or not).
void DrawMetafile(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size,
                  std::uint64_t maxPixels = AnyMetafileSize);
void DrawEmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size,
             std::uint64_t maxPixels = AnyMetafileSize);
void DrawWmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size,
             std::uint64_t maxPixels = AnyMetafileSize);
bool IsEmf(const std::uint8_t* data, std::size_t size);
// Opens like a WMF: the placeable key, or a metafile header's type and size.
bool IsWmf(const std::uint8_t* data, std::size_t size);

}  // namespace albumforge
