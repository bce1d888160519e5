/*
 * Thin entry points for metafile pictures. Each in-memory loader hands its bytes to
 * DrawInMetafileHelper along with the kind it will accept, and Any lets the data's own signature
 * decide. The file loader reads the whole file first and then picks between them.
 */
#include "albumforge/codecs/MetafilePicture.h"

#include <vector>

#include "albumforge/codecs/MetafileDrawing.h"
#include "albumforge/codecs/MetafileHelper.h"
#include "albumforge/common/PathNames.h"
#include "albumforge/codecs/PictureFile.h"

namespace albumforge {

void LoadMetafile(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size)
{
    DrawInMetafileHelper(bitmap, MetafileKind::Any, data, size);
}

void LoadEmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size)
{
    DrawInMetafileHelper(bitmap, MetafileKind::Emf, data, size);
}

void LoadWmf(platform::Bitmap& bitmap, const std::uint8_t* data, std::size_t size)
{
    DrawInMetafileHelper(bitmap, MetafileKind::Wmf, data, size);
}

void LoadMetafileFile(platform::Bitmap& bitmap, const std::string& path)
{
    // ReadPictureFile raises before anything is drawn when the file cannot be read or is longer
    // than platform::MaxImageBytes.
    const std::vector<std::uint8_t> data = ReadPictureFile(path);
    // The content decides how it is drawn; a file that is neither kind is judged by its name.
    if (!IsEmf(data.data(), data.size()) && !IsWmf(data.data(), data.size()) && UpperExtension(path) == ".EMF")
        LoadEmf(bitmap, data.data(), data.size());
    else
        LoadMetafile(bitmap, data.data(), data.size());
}

}  // namespace albumforge
