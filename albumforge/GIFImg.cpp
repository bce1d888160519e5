#include "albumforge/GIFImg.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "albumforge/GIF24.h"
#include "platform/Exception.h"
#include "platform/PictureFormats.h"

namespace albumforge {

namespace {

// LZW at 12 bits a code costs at most 1.5 bytes an index; anything far longer than the largest
// picture is not a GIF worth reading.
constexpr std::uint64_t MaxGifFileBytes = 2 * std::uint64_t(platform::MaxImageBytes);

}  // namespace

void TGifBitmap::LoadFromStream(const std::uint8_t* data, std::size_t size)
{
    // The decoder holds its LZW tables: one allocation for it, one for the line buffer.
    auto decoder = std::make_unique<TBmpGifDecoder>();
    TGifByteStream stream(data, size);
    decoder->DecodeTo(stream, this);
    // The bitmap is untouched then: the decoder stops before any image.
    if (!decoder->HasGifSignature())
        throw platform::EInvalidGraphic("Invalid GIF: the data does not start with the signature \"GIF\"");
}

void TGifBitmap::LoadFromFile(const std::string& path)
{
    std::error_code error;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, error))
        in.open(path, std::ios::binary);
    if (!in.is_open())
        throw platform::EFileError("Cannot open file " + path);
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0)
        throw platform::EFileError("Cannot read file " + path);
    if (std::uint64_t(length) > MaxGifFileBytes)
        throw platform::EInvalidGraphic("Invalid GIF: file too large");
    in.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), length))
        throw platform::EFileError("Cannot read file " + path);
    LoadFromStream(data.data(), data.size());
}

void InitGifFormat()
{
    platform::RegisterPictureFormat("gif", "GIF Image File", [](platform::Bitmap& bitmap, const std::string& path) {
        TGifBitmap gif;
        gif.LoadFromFile(path);
        bitmap = std::move(static_cast<platform::Bitmap&>(gif));
    });
}

}  // namespace albumforge
