#pragma once
// Loading a picture into the build run's work bitmap, by the extension of its file or fb2 id.
#include <string>

#include "platform/Bitmap.h"

namespace albumforge {

// The kind of picture a list file is by its extension (any letter case): ".BMP", ".JPG"/".JPEG",
// ".GIF", ".PNG", ".EMF"/".WMF"; None for any other.
enum class PictureKind { None, Bmp, Jpeg, Gif, Png, Metafile };
PictureKind PictureKindOf(const std::string& path);

// Registers BMP, JPEG ("jpg", "jpeg"), PNG, EMF and WMF in the picture registry; once at start-up.
void InitPictureFormats();

// List mode: ".BMP", ".JPG"/".JPEG", ".GIF", ".PNG", ".EMF", ".WMF" (any letter case) load; any other
// extension leaves the bitmap 0 x 0, and so does a ".GIF" that is no GIF. A file the decoder cannot
// read raises platform::EInvalidGraphic or platform::EFileError.
void LoadPictureFile(platform::Bitmap& bitmap, const std::string& path);

// fb2 mode: the decoded bytes of an illustration. An id with an extension decides alone: only
// ".JPG"/".JPEG" and ".PNG" load, any other extension leaves the bitmap 0 x 0. An id without one
// (as pandoc and calibre name them: "img_1") loads by the binary's content-type ("image/jpeg",
// "image/png", "image/gif", any letter case), else by the signature its bytes start with; bytes of
// neither leave the bitmap 0 x 0.
void LoadPictureStream(platform::Bitmap& bitmap, const std::string& bytes, const std::string& id,
                       const std::string& contentType);

}  // namespace albumforge
