// The GIF reader on arbitrary bytes: a clear error or a picture, never a read or write out of bounds.
#include <cstddef>
#include <cstdint>

#include "albumforge/codecs/GIF24.h"
#include "albumforge/codecs/GIFImg.h"
#include "platform/Exception.h"

namespace {

// Decodes without a bitmap, to learn the size the bitmap would take and to check what the decoder
// hands over.
class ProbeDecoder final : public albumforge::TGifDecoder {
public:
    long long pixels = 0;

protected:
    void BeginImage(const albumforge::TGifColorTable&, int width, int height, int colors) override
    {
        if (width < 0 || height < 0 || colors < 0 || colors > 256)
            __builtin_trap();
        pixels = static_cast<long long>(width) * height;
    }
    void WriteLine(const std::uint8_t* line, int count, int row) override
    {
        if (count != ImageWidth || row < ImageTop || row > ImageBottom)
            __builtin_trap();
        volatile std::uint8_t sink = 0;
        for (int i = 0; i < count; ++i)
            sink = sink ^ line[i];
    }
};

// Large pictures are legal but only slow the search down; the sizes are checked by the bitmap.
constexpr long long MaxFuzzPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ProbeDecoder probe;
    albumforge::TGifByteStream stream(data, size);
    probe.Decode(stream);
    if (probe.pixels > MaxFuzzPixels)
        return 0;

    albumforge::TGifBitmap bitmap;
    try {
        bitmap.LoadFromStream(data, size);
    } catch (const platform::Exception&) {
    }
    return 0;
}
