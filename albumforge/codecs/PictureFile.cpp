#include "albumforge/codecs/PictureFile.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace albumforge {

std::vector<std::uint8_t> ReadPictureFile(const std::string& path)
{
    // A compressed picture is smaller than the largest bitmap; anything longer is refused unread.
    std::vector<std::uint8_t> data;
    platform::ReadWholeFile(path, data, platform::MaxImageBytes);
    return data;
}

}  // namespace albumforge
