#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>

namespace platform {

namespace {

// Only a regular file (or a link to one) is handed to the loader: it opens what it is given without
// a timeout, so a FIFO would block the program's start until someone writes to it, and a device could
// do the same. A name that does not exist is left to the loader, which reports it missing.
bool LoadableIfPresent(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return true;
    return S_ISREG(info.st_mode);
}

// A bare name is first searched along LD_LIBRARY_PATH, whose folders anybody may have set up; the
// system's own library folders are not the user's to plant files in.
bool BareNameLoadable(const std::string& name)
{
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (searchPath == nullptr)
        return true;
    const std::string folders = searchPath;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find_first_of(":;", start);
        if (end == std::string::npos)
            end = folders.size();
        // An empty entry means the current directory, as the loader reads it.
        const std::string folder = end == start ? std::string(".") : folders.substr(start, end - start);
        if (!LoadableIfPresent(folder + "/" + name))
            return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

ModuleHandle LoadLibrary(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    const bool isPath = fileName.find('/') != std::string::npos;
    if (isPath ? !LoadableIfPresent(fileName) : !BareNameLoadable(fileName))
        return nullptr;
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(ModuleHandle module, const char* name)
{
    if (module == nullptr || name == nullptr)
        return nullptr;
    return dlsym(module, name);
}

void FreeLibrary(ModuleHandle module)
{
    if (module != nullptr)
        dlclose(module);
}

}  // namespace platform
