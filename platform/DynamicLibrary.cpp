#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/Process.h"

namespace platform {

namespace {

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

ModuleHandle Open(const std::string& name) { return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

ModuleHandle LoadLibrary(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    if (fileName.find('/') != std::string::npos) return Open(fileName);
    // dlopen itself never looks in the current directory, so that step is done here.
    const std::string folder = GetCurrentDir();
    if (!folder.empty()) {
        const std::string local = (folder.back() == '/' ? folder : folder + "/") + fileName;
        if (IsRegularFile(local)) return Open(local);
    }
    return Open(fileName);
}

void* GetProcAddress(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace platform
