// The JPEG, PNG and metafile loaders on arbitrary bytes: a clear error or a picture of the size it
// claims, never a read or write out of bounds. The first byte picks the loader: 0 JPEG, 1 PNG,
// anything else a metafile.
#include <cstddef>
#include <cstdint>

#include "albumforge/JpegPicture.h"
#include "albumforge/MetafilePicture.h"
#include "albumforge/PngPicture.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    platform::Bitmap bitmap;
    try {
        switch (data[0]) {
        case 0:
            albumforge::LoadJpeg(bitmap, data + 1, size - 1);
            break;
        case 1:
            albumforge::LoadPng(bitmap, data + 1, size - 1);
            break;
        default:
            albumforge::LoadMetafile(bitmap, data + 1, size - 1);
            break;
        }
    } catch (const platform::Exception&) {
        return 0;
    }
    // Every row of the picture is there to be read.
    volatile std::uint8_t sink = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* row = bitmap.ScanLine(y);
        for (int i = 0; i < bitmap.RowBytes(); ++i)
            sink = sink ^ row[i];
    }
    return 0;
}
