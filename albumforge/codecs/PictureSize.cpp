#include "albumforge/codecs/PictureSize.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "albumforge/codecs/PictureLoading.h"
#include "platform/Bitmap.h"
#include "platform/ByteOrder.h"
#include "platform/Exception.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"

namespace albumforge {
namespace {

using platform::PixelFormat;

// How far into a JPEG its frame header is looked for: past any thumbnails and metadata a camera
// writes in front of it.
constexpr std::size_t JpegHeaderScan = std::size_t(1) << 20;
// A metafile's drawing may come out a pixel larger than its frame converts to on each side.
constexpr std::int64_t MetafileSlack = 2;

int OpenedRegularFile(const std::string& path)
{
    int error = 0;
    return platform::OpenRegularFile(path, error);
}

// The file's header bytes, read only from a regular file (a pipe is left for the loader to refuse).
class Header {
public:
    explicit Header(const std::string& path)
        : fd_(OpenedRegularFile(path))
    {
        struct stat info {};
        if (fd_.Get() >= 0 && ::fstat(fd_.Get(), &info) == 0)
            size_ = std::size_t(info.st_size);
        else
            fd_.Close();
    }
    bool Ok() const { return fd_.Get() >= 0; }
    std::size_t FileSize() const { return size_; }
    // count bytes at offset, or an empty vector when the file is shorter.
    std::vector<std::uint8_t> Read(std::size_t offset, std::size_t count)
    {
        if (fd_.Get() < 0 || offset + count > size_)
            return {};
        std::vector<std::uint8_t> bytes(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = ::pread(fd_.Get(), bytes.data() + got, count - got, off_t(offset + got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {};
            got += std::size_t(n);
        }
        return bytes;
    }

private:
    platform::FileDescriptor fd_;
    std::size_t size_ = 0;
};

using platform::GetBe16;
using platform::GetBe32;
using platform::GetLe16;
std::int32_t Le32s(const std::uint8_t* p) { return std::int32_t(platform::GetLe32(p)); }

// width x height in the format, or nullopt when the loaders would refuse the size.
std::optional<std::size_t> ImageBytes(std::int64_t width, std::int64_t height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || width > platform::MaxBitmapSide || height > platform::MaxBitmapSide)
        return std::nullopt;
    try {
        return platform::CheckedImageBytes(int(width), int(height), format);
    } catch (const platform::Exception&) {
        return std::nullopt;
    }
}

std::optional<std::size_t> Plus(std::optional<std::size_t> a, std::size_t b)
{
    return a ? std::optional<std::size_t>(*a + b) : std::nullopt;
}

std::optional<std::size_t> JpegBytes(Header& file)
{
    const std::vector<std::uint8_t> start = file.Read(0, 2);
    if (start.size() != 2 || start[0] != 0xFF || start[1] != 0xD8)
        return std::nullopt;
    std::size_t pos = 2;
    while (pos < JpegHeaderScan) {
        const std::vector<std::uint8_t> marker = file.Read(pos, 4);
        if (marker.empty() || marker[0] != 0xFF)
            return std::nullopt;
        const std::uint8_t code = marker[1];
        if (code == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            const std::vector<std::uint8_t> sof = file.Read(pos + 4, 6);
            if (sof.empty())
                return std::nullopt;
            const std::uint32_t height = GetBe16(sof.data() + 1), width = GetBe16(sof.data() + 3), components = sof[5];
            const std::vector<std::uint8_t> sampling = file.Read(pos + 10, 3 * components);
            if (sampling.empty() && components > 0)
                return std::nullopt;
            // A progressive image keeps every coefficient until its last scan: 64 of 2 bytes for
            // each 8x8 block of each component, at that component's sampling.
            const bool multiScan = code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE;
            std::size_t coefficients = 0;
            if (multiScan) {
                std::uint32_t hMax = 1, vMax = 1;
                for (std::uint32_t c = 0; c < components; ++c) {
                    hMax = std::max<std::uint32_t>(hMax, sampling[3 * c + 1] >> 4);
                    vMax = std::max<std::uint32_t>(vMax, sampling[3 * c + 1] & 15);
                }
                // The blocks of a component fill whole MCUs.
                const std::size_t mcuColumns = (width + 8 * hMax - 1) / (8 * hMax),
                                  mcuRows = (height + 8 * vMax - 1) / (8 * vMax);
                for (std::uint32_t c = 0; c < components; ++c) {
                    const std::size_t h = std::max(1, sampling[3 * c + 1] >> 4),
                                      v = std::max(1, sampling[3 * c + 1] & 15);
                    coefficients += mcuColumns * h * mcuRows * v * 64 * 2;
                }
            }
            // The file is read through a small buffer, not whole.
            return Plus(ImageBytes(width, height, PixelFormat::Bits24), coefficients);
        }
        if (code == 0xD9 || code == 0xDA)  // end of image or scan data before any frame header
            return std::nullopt;
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) {
            pos += 2;
            continue;
        }
        pos += 2 + GetBe16(marker.data() + 2);
    }
    return std::nullopt;
}

std::optional<std::size_t> PngBytes(Header& file)
{
    static const std::uint8_t Signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<std::uint8_t> h = file.Read(0, 29);
    if (h.empty() || !std::equal(std::begin(Signature), std::end(Signature), h.begin()) ||
        !std::equal(h.begin() + 12, h.begin() + 16, "IHDR"))
        return std::nullopt;
    const std::uint32_t width = GetBe32(h.data() + 16), height = GetBe32(h.data() + 20);
    const bool interlaced = h[28] != 0;
    // An interlaced picture with alpha keeps its alpha whole until the last pass.
    const std::optional<std::size_t> alpha = interlaced ? ImageBytes(width, height, PixelFormat::Bits32) : 0;
    if (!alpha)
        return std::nullopt;
    return Plus(ImageBytes(width, height, PixelFormat::Bits24), *alpha + file.FileSize());
}

std::optional<std::size_t> GifBytes(Header& file)
{
    const std::vector<std::uint8_t> h = file.Read(0, 10);
    if (h.empty() ||
        !(std::equal(h.begin(), h.begin() + 6, "GIF87a") || std::equal(h.begin(), h.begin() + 6, "GIF89a")))
        return std::nullopt;
    // The GIF's own picture beside the 24-bit work bitmap it is drawn onto.
    const std::optional<std::size_t> own =
        ImageBytes(GetLe16(h.data() + 6), GetLe16(h.data() + 8), PixelFormat::Bits24);
    return own ? Plus(own, *own + file.FileSize()) : std::nullopt;
}

std::optional<std::size_t> BmpBytes(Header& file)
{
    const std::vector<std::uint8_t> h = file.Read(0, 30);
    if (h.empty() || h[0] != 'B' || h[1] != 'M')
        return std::nullopt;
    const std::uint32_t headerSize = Le32s(h.data() + 14);
    std::int64_t width, height;
    unsigned bits;
    if (headerSize == 12) {
        width = GetLe16(h.data() + 18);
        height = GetLe16(h.data() + 20);
        bits = GetLe16(h.data() + 24);
    } else {
        width = Le32s(h.data() + 18);
        height = Le32s(h.data() + 22);
        if (height < 0)  // rows stored top down
            height = -height;
        bits = GetLe16(h.data() + 28);
    }
    // The bitmap keeps the file's depth; 16-bit and bit-field pictures come out in 24 or 32 bits.
    const PixelFormat format = bits <= 1   ? PixelFormat::Bits1
                               : bits <= 4 ? PixelFormat::Bits4
                               : bits <= 8 ? PixelFormat::Bits8
                                           : PixelFormat::Bits32;
    return Plus(ImageBytes(width, height, format), file.FileSize());
}

// The picture a metafile draws to: its frame at the screen's 96 pixels an inch or at its own
// reference device, whichever is larger.
std::optional<std::size_t> MetafileBytes(Header& file)
{
    const std::vector<std::uint8_t> h = file.Read(0, 88);
    const std::vector<std::uint8_t> placeable = h.empty() ? file.Read(0, 22) : h;
    std::int64_t width = 0, height = 0;
    if (!h.empty() && Le32s(h.data()) == 1 && std::equal(h.begin() + 40, h.begin() + 44, " EMF")) {
        const std::int64_t frameW = std::int64_t(Le32s(h.data() + 32)) - Le32s(h.data() + 24);
        const std::int64_t frameH = std::int64_t(Le32s(h.data() + 36)) - Le32s(h.data() + 28);
        const std::int64_t deviceW = Le32s(h.data() + 72), deviceH = Le32s(h.data() + 76);
        const std::int64_t mmW = Le32s(h.data() + 80), mmH = Le32s(h.data() + 84);
        if (frameW < 0 || frameH < 0)
            return std::nullopt;
        width = frameW * 96 / 2540;
        height = frameH * 96 / 2540;
        if (mmW > 0 && mmH > 0 && deviceW > 0 && deviceH > 0) {
            width = std::max(width, frameW * deviceW / (mmW * 100));
            height = std::max(height, frameH * deviceH / (mmH * 100));
        }
    } else if (!placeable.empty() && Le32s(placeable.data()) == std::int32_t(0x9AC6CDD7)) {
        const std::int64_t inch = GetLe16(placeable.data() + 14);
        const auto s16 = [&](std::size_t at) { return std::int64_t(std::int16_t(GetLe16(placeable.data() + at))); };
        const std::int64_t boxW = s16(10) - s16(6), boxH = s16(12) - s16(8);
        if (inch == 0)
            return std::nullopt;
        width = (boxW < 0 ? -boxW : boxW) * 96 / inch;
        height = (boxH < 0 ? -boxH : boxH) * 96 / inch;
    } else {
        return std::nullopt;
    }
    return Plus(ImageBytes(width + MetafileSlack, height + MetafileSlack, PixelFormat::Bits24), file.FileSize());
}

}  // namespace

std::optional<std::size_t> DecodeBytesOfPictureFile(const std::string& path)
{
    const PictureKind kind = PictureKindOf(path);
    if (kind == PictureKind::None)
        return 0;
    Header file(path);
    if (!file.Ok())
        return std::nullopt;
    switch (kind) {
    case PictureKind::Jpeg:
        return JpegBytes(file);
    case PictureKind::Png:
        return PngBytes(file);
    case PictureKind::Gif:
        return GifBytes(file);
    case PictureKind::Bmp:
        return BmpBytes(file);
    case PictureKind::Metafile:
        return MetafileBytes(file);
    case PictureKind::None:
        break;
    }
    return std::nullopt;
}

}  // namespace albumforge
