// The JPEG file reader on arbitrary bytes, through the file as the build run and the picture
// dialog's preview read it: a clear error or a picture of the size it claims, never a read or
// write out of bounds.
#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "PictureClaims.h"
#include "albumforge/codecs/JpegPicture.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (fuzz::ClaimedJpegPixels(data, size) > fuzz::MaxPicturePixels)
        return 0;
    static fuzz::MemoryFile file;
    file.Fill(data, size);
    platform::Bitmap bitmap;
    try {
        albumforge::LoadJpegFile(bitmap, file.Path());
    } catch (const platform::Exception&) {
        return 0;
    }
    // Every row of the picture is there to be read.
    fuzz::ReadEveryRow(bitmap);
    return 0;
}
