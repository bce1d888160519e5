#pragma once
// Windows metafiles drawn by their libraries in the calling process, into a 24-bit bitmap on white
// at the metafile's own size in pixels at 96 dots per inch: an enhanced metafile (EMF) its picture
// frame, a placeable WMF its bounding box in its own units per inch, onto which the box (or the
// metafile's own window) is mapped. EMF is rendered through libemf2svg and Qt SVG, WMF through
// libwmf. The record structure is checked before a library sees the data; a file that is cut,
// malformed or cannot be drawn raises platform::EInvalidGraphic.
//
// The libraries fault on some files, so the program draws through the helper process
// (MetafilePicture.h); the helper and the fuzz targets call these directly.
//
// Text in an EMF is drawn with Qt's fonts, which need a QGuiApplication: when the process has no
// application object at all, one on the offscreen platform is created for the rest of its life.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace albumforge {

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

}  // namespace albumforge
