#pragma once
// What the five Palm Desktop bindings share: the entry-point variables are generated from the
// libraries' name lists, so that a name is looked up exactly as its variable is called.
#include <vector>

#include "platform/DynamicLibrary.h"
#include "platform/palmdesktop/PalmDesktopEntryPoints.h"

namespace palm {

// One entry-point variable as it stands: its name and the address it holds (nullptr: not bound).
struct TEntryPoint {
    const char* Name;
    const void* Address;
};

using TUmGetRootDirectory = palmdesktop::UmGetRootDirectoryFn*;
using TUmGetUserCount = palmdesktop::UmGetUserCountFn*;
using TUmGetUserID = palmdesktop::UmGetUserIDFn*;
using TUmGetUserName = palmdesktop::UmGetUserNameFn*;
using TPltInstallFile = palmdesktop::PltInstallFileFn*;

}  // namespace palm

// Entry points that are bound and never called are held as untyped addresses.
#define KWO_DECLARE_UNTYPED(name) extern void* name;
#define KWO_DECLARE_CALLED(name) extern T##name name;
#define KWO_DEFINE_UNTYPED(name) void* name = nullptr;
#define KWO_DEFINE_CALLED(name) T##name name = nullptr;
#define KWO_BIND(name) name = reinterpret_cast<decltype(name)>(platform::GetProcAddress(handle, #name));
#define KWO_CLEAR(name) name = nullptr;
#define KWO_LIST(name) entries.push_back({#name, reinterpret_cast<const void*>(name)});
