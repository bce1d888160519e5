#pragma once
// Windows metafiles drawn into a 24-bit bitmap on white, at the metafile's own size in pixels at
// 96 dots per inch: an enhanced metafile (EMF) its picture frame, a placeable WMF its bounding box
// in its own units per inch. EMF is rendered through libemf2svg and Qt SVG, WMF through libwmf.
// The record structure is checked before a library sees the data; a file that is cut, malformed
// or cannot be drawn raises platform::EInvalidGraphic.
//
// Text in an EMF is drawn with Qt's fonts, which need a QGuiApplication: when the process has no
// application object at all, one on the offscreen platform is created for the rest of its life.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

// By the data's own signature: an EMF header, or else a WMF (placeable or not).
void LoadMetafile(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size);
void LoadEmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size);
void LoadWmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size);
void LoadMetafileFile(platform::Bitmap& bitmap, const std::string& path);

}  // namespace albumforge
