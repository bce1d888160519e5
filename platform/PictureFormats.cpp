/*
 * Keeps a single function-local vector of formats, keyed by lower-cased extension. Registering
 * replaces a matching entry in place or appends one. Every lookup lower-cases its key and scans
 * the vector in order. PictureFormats returns a copy of the list.
 */
#include "platform/PictureFormats.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

// Built on first use, so registering from another file's static initializer finds the vector
// ready.
std::vector<PictureFormat>& Registry()
{
    static std::vector<PictureFormat> formats;
    return formats;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<PictureFormat>::iterator FindExtension(const std::string& extension)
{
    const std::string key = Lower(extension);
    return std::find_if(Registry().begin(), Registry().end(),
                        [&](const PictureFormat& format) { return format.Extension == key; });
}

}  // namespace

void RegisterPictureFormat(const std::string& extension, const std::string& description, PictureLoader load)
{
    PictureFormat format{Lower(extension), description, std::move(load)};
    // Replacing in place keeps the position at which the extension was first registered.
    auto found = FindExtension(extension);
    if (found != Registry().end())
        *found = std::move(format);
    else
        Registry().push_back(std::move(format));
}

void UnregisterPictureFormat(const std::string& extension)
{
    auto found = FindExtension(extension);
    if (found != Registry().end())
        Registry().erase(found);
}

const PictureFormat* FindPictureFormat(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // The extension is the text after the last dot, and only when that dot lies after the last
    // slash: "/a.b/c" gives nullptr, and "x.tar.GIF" looks up "gif".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    auto found = FindExtension(path.substr(dot + 1));
    // The pointer points into the vector, so a later register that appends or any unregister can
    // invalidate it.
    return found == Registry().end() ? nullptr : &*found;
}

std::vector<PictureFormat> PictureFormats() { return Registry(); }

}  // namespace platform
