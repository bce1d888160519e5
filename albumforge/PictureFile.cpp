/*
 * Reads a whole picture file into memory for the decoders, refusing paths that are not regular
 * files and files longer than platform::MaxImageBytes before any byte is read.
 */
#include "albumforge/PictureFile.h"

#include <filesystem>
#include <fstream>

#include "platform/Bitmap.h"
#include "platform/Exception.h"

namespace albumforge {

std::vector<std::uint8_t> ReadPictureFile(const std::string& path)
{
    std::error_code error;
    std::ifstream in;
    // A missing path, a directory or a failed status check leaves the stream closed, which is
    // reported as a file that cannot be opened.
    if (std::filesystem::is_regular_file(path, error))
        in.open(path, std::ios::binary);
    if (!in.is_open())
        throw platform::EFileError("Cannot open file " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A compressed picture is smaller than the largest bitmap; anything longer is refused unread.
    if (length < 0 || std::uint64_t(length) > platform::MaxImageBytes)
        throw platform::EInvalidGraphic("Picture file too large: " + path);
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    // An empty file returns an empty vector without a read.
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), length))
        throw platform::EFileError("Cannot read file " + path);
    return data;
}

}  // namespace albumforge
