// The BMP reader on arbitrary bytes: a picture or EInvalidGraphic; a picture read writes and reads
// back as the same picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/BmpFile.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::Bitmap bitmap;
    try {
        bitmap = platform::ReadBmp(data, size);
    } catch (const platform::EInvalidGraphic&) {
        return 0;
    }
    const std::vector<std::uint8_t> written = platform::WriteBmp(bitmap);
    const platform::Bitmap again = platform::ReadBmp(written);
    if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() || again.Format() != bitmap.Format())
        __builtin_trap();
    const std::size_t rowBytes = static_cast<std::size_t>(bitmap.RowBytes());
    for (int y = 0; y < bitmap.Height() && rowBytes > 0; ++y)
        if (std::memcmp(bitmap.ScanLine(y), again.ScanLine(y), rowBytes) != 0)
            __builtin_trap();
    return 0;
}
