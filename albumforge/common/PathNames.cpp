/*
 * Splits "/"-separated paths by searching backwards for the last slash and the last dot; a dot
 * counts as the extension's only when it comes after that slash, and no path is checked or
 * normalised.
 */
#include "albumforge/common/PathNames.h"

#include <cctype>

namespace albumforge {
namespace {

// Where the extension's dot is, npos when the name part has none.
std::size_t ExtensionDot(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    // Example: in "a.b/c" the dot lies before the slash, so there is no extension; "a/.cfg" has
    // one, and WithoutExtension gives "a/".
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string::npos : dot;
}

}  // namespace

std::string NamePart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string WithoutExtension(const std::string& path)
{
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string UpperExtension(const std::string& path)
{
    const std::size_t dot = ExtensionDot(path);
    std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    // Each byte goes to std::toupper as unsigned char, since a negative char value is undefined
    // for it.
    for (char& c : extension)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return extension;
}

}  // namespace albumforge
