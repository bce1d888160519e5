#pragma once
// A bitmap that loads GIF files through our own decoder, and its place in the picture registry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

class TGifBitmap : public platform::Bitmap {
public:
    // Decodes the first image. Data that is no GIF (a PNG or JPEG named .gif, an empty file) and a
    // GIF without an image leave the bitmap as it was; a damaged GIF keeps the lines decoded before
    // the damage, the rest of the bitmap as it was sized. Raises platform::EInvalidGraphic only
    // for a logical screen too large to hold.
    void LoadFromStream(const std::uint8_t* data, std::size_t size);
    // Reads the file whole; platform::EFileError when it is no regular file or cannot be read.
    void LoadFromFile(const std::string& path);
};

// Registers "gif" / "GIF Image File" in the picture registry; called once at start-up.
void InitGifFormat();

}  // namespace albumforge
