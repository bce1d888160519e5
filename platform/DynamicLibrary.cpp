#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

ModuleHandle LoadLibrary(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(ModuleHandle module, const char* name) {
    if (module == nullptr || name == nullptr) return nullptr;
    return dlsym(module, name);
}

void FreeLibrary(ModuleHandle module) {
    if (module != nullptr) dlclose(module);
}

}  // namespace platform
