#pragma once
// PNG pictures through libpng, into a 24-bit bitmap: every colour type and bit depth, interlaced
// or not. Transparency (an alpha channel or a tRNS chunk) is blended over white, rounded to the
// nearest value; 16-bit samples are scaled to 8 bits with rounding; the file's gamma is not applied.
// A file libpng cannot read raises platform::EInvalidGraphic.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

void LoadPng(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size);
// EFileError when the file cannot be opened or read.
void LoadPngFile(platform::Bitmap& bitmap, const std::string& path);

}  // namespace albumforge
