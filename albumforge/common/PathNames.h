#pragma once
// The parts of a file's path as both windows, the build and the benchmarks take them: the folder
// separator is "/", and the extension runs from the last dot of the name part (a dot in a folder's
// name is no extension). The id of an fb2 illustration is no path and keeps its own rule.
#include <string>

namespace albumforge {

// The name after the last "/", the whole path without one.
std::string NamePart(const std::string& path);
// The folder of the path with its "/" at the end; "" for a bare name.
std::string FolderPart(const std::string& path);
// The path without the extension of its name part (the dot included).
std::string WithoutExtension(const std::string& path);
// The extension of the name part with its dot, upper-cased (".JPG"); "" without one.
std::string UpperExtension(const std::string& path);

}  // namespace albumforge
