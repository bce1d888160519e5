/*
 * Chooses a decoder for a picture by its file extension or fb2 id and loads the result into the
 * caller's bitmap. PictureKindOf looks the upper-cased extension up in PictureExtensions, and both
 * LoadPictureFile and DecodeBytesOfPictureFile rely on it. Stream loading first settles on a
 * StreamFormat: by extension when the id has one, otherwise by content type and then by the
 * leading bytes. GIF takes a detour in both paths: it is decoded into its own bitmap and redrawn
 * onto a fresh 24-bit one.
 */
#include "albumforge/codecs/PictureLoading.h"

#include <cctype>
#include <string_view>

#include "albumforge/codecs/GIFImg.h"
#include "albumforge/codecs/JpegPicture.h"
#include "albumforge/codecs/MetafilePicture.h"
#include "albumforge/common/PathNames.h"
#include "albumforge/codecs/PngPicture.h"
#include "platform/PictureFormats.h"

namespace albumforge {
namespace {

// The list's picture formats by the extension of their file, any letter case.
constexpr struct {
    // Upper case, dot included, because PictureKindOf compares against UpperExtension's result.
    const char* extension;
    PictureKind kind;
} PictureExtensions[] = {
    {".BMP", PictureKind::Bmp},      {".JPG", PictureKind::Jpeg}, {".JPEG", PictureKind::Jpeg},
    {".GIF", PictureKind::Gif},      {".PNG", PictureKind::Png},  {".EMF", PictureKind::Metafile},
    {".WMF", PictureKind::Metafile},
};

// A graphic drawn onto the work bitmap at (0, 0) at its own size: the bitmap takes its size and
// its area is white wherever the graphic leaves it undrawn.
void DrawOnto(platform::Bitmap& bitmap, const platform::Bitmap& graphic)
{
    // Assigning replaces whatever the bitmap held before, so its old size and format never survive
    // into the drawn page.
    bitmap = platform::Bitmap(graphic.Width(), graphic.Height(), platform::PixelFormat::Bits24);
    bitmap.GetCanvas().Draw(0, 0, graphic);
}

// None means "load nothing", not an error.
enum class StreamFormat { None, Jpeg, Png, Gif };

// The MIME types books give their illustrations, compared without regard to letter case.
StreamFormat FormatOfContentType(std::string type)
{
    // The parameter is taken by value so that this lowercasing works on a copy; "Image/PNG"
    // becomes "image/png" and matches Png.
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

// Only consulted when the content type names no known format, so a correct content type wins over
// the bytes.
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
    // A single loader serves every registered extension, because LoadPictureFile dispatches on the
    // path again.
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

PictureKind PictureKindOf(const std::string& path)
{
    const std::string extension = UpperExtension(path);
    for (const auto& picture : PictureExtensions)
        if (extension == picture.extension)
            return picture.kind;
    return PictureKind::None;
}

void LoadPictureFile(platform::Bitmap& bitmap, const std::string& path)
{
    // Dispatch is by name only, so a PNG saved as ".jpg" goes to the JPEG decoder.
    switch (PictureKindOf(path)) {
    case PictureKind::Bmp:
        bitmap.LoadFromFile(path);  // keeps the file's own pixel format
        break;
    case PictureKind::Jpeg:
        LoadJpegFile(bitmap, path);
        break;
    case PictureKind::Gif: {
        TGifBitmap gif;
        gif.LoadFromFile(path);
        // The GIF's own pixel format is not kept: the page becomes 24-bit like the other decoded
        // kinds.
        DrawOnto(bitmap, gif);
        break;
    }
    case PictureKind::Png:
        LoadPngFile(bitmap, path);
        break;
    case PictureKind::Metafile:
        LoadMetafileFile(bitmap, path);
        break;
    case PictureKind::None:
        break;  // any other extension loads nothing: the page stays 0 x 0
    }
}

void LoadPictureStream(platform::Bitmap& bitmap, const std::string& bytes, const std::string& id,
                       const std::string& contentType)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // For example, with id "cover.gif" the kind is Gif: that is neither Jpeg nor Png, and the
    // extension is not empty, so the format stays None and nothing loads. With id "img_1" and
    // content type "image/PNG" the format becomes Png.
    const PictureKind kind = PictureKindOf(id);
    StreamFormat format = StreamFormat::None;
    if (kind == PictureKind::Jpeg)
        format = StreamFormat::Jpeg;
    else if (kind == PictureKind::Png)
        format = StreamFormat::Png;
    else if (UpperExtension(id).empty()) {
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
        // Unlike the file path, a GIF reaches this point only through its content type or
        // signature.
        gif.LoadFromStream(data, bytes.size());
        DrawOnto(bitmap, gif);
        break;
    }
    case StreamFormat::None:
        break;
    }
}

}  // namespace albumforge
