#pragma once
// The bytes of a picture file, read whole for the decoders that work from memory.
#include <cstdint>
#include <string>
#include <vector>

namespace albumforge {

// EFileError when the file cannot be opened or read; EInvalidGraphic when it is longer than any
// picture worth reading.
std::vector<std::uint8_t> ReadPictureFile(const std::string& path);

}  // namespace albumforge
