#include "albumforge/codecs/GIFImg.h"

#include <memory>
#include <vector>

#include "albumforge/codecs/GIF24.h"
#include "platform/Files.h"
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
}

void TGifBitmap::LoadFromFile(const std::string& path)
{
    std::vector<std::uint8_t> data;
    platform::ReadWholeFile(path, data, MaxGifFileBytes);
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
