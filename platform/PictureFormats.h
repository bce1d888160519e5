#pragma once
// The picture registry by file extension: which loader draws a file of a given extension into a
// bitmap. The program registers its formats at start-up; dialogs preview through it.
#include <functional>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace platform {

// Loads the file into the bitmap (replacing size and pixels); raises on a file it cannot read.
using PictureLoader = std::function<void(Bitmap& bitmap, const std::string& path)>;

struct PictureFormat {
    std::string Extension;    // lower case, without the dot: "gif"
    std::string Description;  // "GIF Image File"
    PictureLoader Load;
};

// Adds a format, or replaces the one registered for the same extension (any letter case).
void RegisterPictureFormat(const std::string& extension, const std::string& description, PictureLoader load);
void UnregisterPictureFormat(const std::string& extension);
// The format of a path's extension (any letter case), or nullptr.
const PictureFormat* FindPictureFormat(const std::string& path);
std::vector<PictureFormat> PictureFormats();

}  // namespace platform
