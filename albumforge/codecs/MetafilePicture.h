#pragma once
// Windows metafiles (EMF and WMF) loaded into a 24-bit bitmap on white at the metafile's own size
// in pixels at 96 dpi, as MetafileDrawing.h draws them, but drawn in a helper process: the
// libraries fault, loop or allocate without bound on some files, and such a file must end as the
// loading error of that one picture (platform::EInvalidGraphic), not as the end of the program.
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
