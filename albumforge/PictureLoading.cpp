#include "albumforge/PictureLoading.h"

#include <cctype>
#include <string_view>

#include "albumforge/GIFImg.h"
#include "albumforge/JpegPicture.h"
#include "albumforge/MetafilePicture.h"
#include "albumforge/PngPicture.h"
#include "platform/PictureFormats.h"

namespace albumforge {
namespace {

// The extension from the last dot of the file name, the dot included, upper-cased; "" without one.
std::string UpperExtension(const std::string& name)
{
    const auto dot = name.find_last_of('.');
    const auto slash = name.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string extension = name.substr(dot);
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

// A graphic drawn onto the work bitmap at (0, 0) at its own size: the bitmap takes its size and
// its area is white wherever the graphic leaves it undrawn.
void DrawOnto(platform::Bitmap& bitmap, const platform::Bitmap& graphic)
{
    bitmap = platform::Bitmap(graphic.Width(), graphic.Height(), platform::PixelFormat::Bits24);
    bitmap.GetCanvas().Draw(0, 0, graphic);
}

enum class StreamFormat { None, Jpeg, Png, Gif };

// The MIME types books give their illustrations, compared without regard to letter case.
StreamFormat FormatOfContentType(std::string type)
{
    for (char& c : type)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (type == "image/jpeg" || type == "image/jpg" || type == "image/pjpeg")
        return StreamFormat::Jpeg;
    if (type == "image/png")
        return StreamFormat::Png;
    if (type == "image/gif")
        return StreamFormat::Gif;
    return StreamFormat::None;
}

StreamFormat FormatOfSignature(std::string_view bytes)
{
    if (bytes.starts_with("\xFF\xD8\xFF"))
        return StreamFormat::Jpeg;
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"))
        return StreamFormat::Png;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return StreamFormat::Gif;
    return StreamFormat::None;
}

}  // namespace

void InitPictureFormats()
{
    const platform::PictureLoader load = [](platform::Bitmap& bitmap, const std::string& path) {
        LoadPictureFile(bitmap, path);
    };
    platform::RegisterPictureFormat("bmp", "Bitmaps", load);
    platform::RegisterPictureFormat("jpg", "JPEG Image File", load);
    platform::RegisterPictureFormat("jpeg", "JPEG Image File", load);
    platform::RegisterPictureFormat("png", "Portable Network Graphics", load);
    platform::RegisterPictureFormat("emf", "Enhanced Metafiles", load);
    platform::RegisterPictureFormat("wmf", "Metafiles", load);
}

void LoadPictureFile(platform::Bitmap& bitmap, const std::string& path)
{
    const std::string extension = UpperExtension(path);
    if (extension == ".BMP") {
        bitmap.LoadFromFile(path);  // keeps the file's own pixel format
    } else if (extension == ".JPG" || extension == ".JPEG") {
        LoadJpegFile(bitmap, path);
    } else if (extension == ".GIF") {
        TGifBitmap gif;
        gif.LoadFromFile(path);
        DrawOnto(bitmap, gif);
    } else if (extension == ".PNG") {
        LoadPngFile(bitmap, path);
    } else if (extension == ".EMF" || extension == ".WMF") {
        LoadMetafileFile(bitmap, path);
    }
    // Any other extension loads nothing: the page stays 0 x 0.
}

void LoadPictureStream(platform::Bitmap& bitmap, const std::string& bytes, const std::string& id,
                       const std::string& contentType)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::string extension = UpperExtension(id);
    StreamFormat format = StreamFormat::None;
    if (extension == ".JPG" || extension == ".JPEG")
        format = StreamFormat::Jpeg;
    else if (extension == ".PNG")
        format = StreamFormat::Png;
    else if (extension.empty()) {
        format = FormatOfContentType(contentType);
        if (format == StreamFormat::None)
            format = FormatOfSignature(bytes);
    }
    // GIF, BMP and any other extension load nothing: the page stays 0 x 0.
    switch (format) {
    case StreamFormat::Jpeg:
        LoadJpeg(bitmap, data, bytes.size());
        break;
    case StreamFormat::Png:
        LoadPng(bitmap, data, bytes.size());
        break;
    case StreamFormat::Gif: {
        TGifBitmap gif;
        gif.LoadFromStream(data, bytes.size());
        DrawOnto(bitmap, gif);
        break;
    }
    case StreamFormat::None:
        break;
    }
}

}  // namespace albumforge
