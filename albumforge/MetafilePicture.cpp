/*
 * Routes metafile loading into the helper process, the kind telling it either to detect EMF or WMF
 * from the data or to take the given format. LoadMetafileFile first reads the whole file under
 * ReadPictureFile's size limit, then lets the helper detect the kind.
 */
#include "albumforge/MetafilePicture.h"

#include <vector>

#include "albumforge/MetafileHelper.h"
#include "albumforge/PictureFile.h"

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
    const std::vector<std::uint8_t> data = ReadPictureFile(path);
    LoadMetafile(bitmap, data.data(), data.size());
}

}  // namespace albumforge
