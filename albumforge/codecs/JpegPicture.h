#pragma once
// JPEG pictures through libjpeg with its default settings (the same pixels as djpeg), decoded
// straight into the rows of a 24-bit bitmap. Grey files come out as equal blue, green and red;
// CMYK and YCCK files are turned into RGB as common viewers do (inverted when Adobe wrote them).
// What the decoder cannot read (a 12-bit file, data that ends early, a broken header) raises
// platform::EInvalidGraphic; on an error the bitmap's content is undefined.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

void LoadJpeg(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size);
// Reads a regular file through one fixed buffer; EFileError when it is none (a FIFO is refused
// without waiting) or cannot be opened or read.
void LoadJpegFile(platform::Bitmap& bitmap, const std::string& path);

// The messages the decoder words its errors with, indexed by libjpeg's message code: the program's
// own Russian text where it has one (the same printf conversions in the same order), libjpeg's
// English where it has none (codes that never reach a reader). JpegMessageCount() entries.
const char* const* JpegMessageTable();
int JpegMessageCount();

}  // namespace albumforge
