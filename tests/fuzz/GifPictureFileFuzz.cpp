// A ".gif" list entry on arbitrary bytes, as the build run loads it: the GIF reader's picture drawn
// onto the 24-bit work bitmap. Either an empty page, a clear error, or the GIF's own pixels at its
// own size; never a read or write out of bounds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzFile.h"
#include "albumforge/codecs/GIF24.h"
#include "albumforge/codecs/GIFImg.h"
#include "albumforge/codecs/PictureLoading.h"
#include "platform/Exception.h"

namespace {

// Learns the size of the logical screen without a bitmap.
class ScreenProbe final : public albumforge::TGifDecoder {
public:
    long long pixels = 0;

protected:
    void BeginImage(const albumforge::TGifColorTable&, int width, int height, int) override
    {
        pixels = static_cast<long long>(width) * height;
    }
    void WriteLine(const std::uint8_t*, int, int) override {}
};

// Large pictures are legal but only slow the search down; the sizes are checked by the bitmap.
constexpr long long MaxFuzzPixels = 1 << 18;

// The loader goes by the extension: a name ending in ".gif" that leads to the in-memory input.
class GifNamedInput {
public:
    GifNamedInput()
    {
        folder_ = std::filesystem::temp_directory_path() / ("gif-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "input.gif").string();
        std::error_code error;
        std::filesystem::remove(path_, error);
        std::filesystem::create_symlink(file_.Path(), path_);
    }
    ~GifNamedInput()
    {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    const std::string& Fill(const std::uint8_t* data, std::size_t size)
    {
        file_.Fill(data, size);
        return path_;
    }

private:
    fuzz::MemoryFile file_;
    std::filesystem::path folder_;
    std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ScreenProbe probe;
    albumforge::TGifByteStream stream(data, size);
    probe.Decode(stream);
    if (probe.pixels > MaxFuzzPixels)
        return 0;

    static GifNamedInput input;
    const std::string& path = input.Fill(data, size);

    platform::Bitmap page;
    try {
        albumforge::LoadPictureFile(page, path);
    } catch (const platform::Exception&) {
        return 0;
    }
    albumforge::TGifBitmap gif;
    gif.LoadFromStream(data, size);
    if (page.Width() != gif.Width() || page.Height() != gif.Height())
        __builtin_trap();
    if (page.Empty())
        return 0;
    if (page.Format() != platform::PixelFormat::Bits24)
        __builtin_trap();
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            if (page.Pixel(x, y) != gif.Pixel(x, y))
                __builtin_trap();
    return 0;
}
