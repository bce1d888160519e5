#include "palm/kwoUserData.h"

#include <cstring>
#include <filesystem>

#include "palm/kwoWTypes.h"
#include "platform/Process.h"
#include "platform/Registry.h"

namespace palm {

PALMDESKTOP_USERDATA_ENTRY_POINTS(KWO_DEFINE_UNTYPED, KWO_DEFINE_CALLED)

namespace {

platform::ModuleHandle UserDataHandle = nullptr;
bool UserDataLoaded = false;
std::string ProgramPathOverride;

constexpr int kMaxPath = 260;
constexpr const char* kPalmDesktopKey = "Software\\U.S. Robotics\\Pilot Desktop\\Core";

// The folder a userdata.dll beside the program names as its root; empty on every failure.
std::string ProbeBesideProgram()
{
    const std::string folder = GetProgramPath();
    if (folder.empty())
        return {};  // never a bare name here: that would search elsewhere
    const std::string probe = folder + "userdata.dll";
    std::error_code error;
    if (!std::filesystem::is_regular_file(probe, error))
        return {};
    platform::ModuleHandle module = platform::LoadLibrary(probe);
    if (module == nullptr)
        return {};
    std::string root;
    // Held for this call only: the binding's own UmGetRootDirectory is not touched.
    auto getRoot = reinterpret_cast<TUmGetRootDirectory>(platform::GetProcAddress(module, "UmGetRootDirectory"));
    if (getRoot != nullptr) {
        char buffer[kMaxPath] = {};
        std::int16_t size = kMaxPath;
        getRoot(buffer, &size);
        root.assign(buffer, strnlen(buffer, kMaxPath));
    }
    platform::FreeLibrary(module);
    return root;
}

// The folder part of the registry's HotSync program path: up to the last "/" (or ":", as the
// path's drive separator was), empty when there is no key, no text value or no separator.
std::string FolderFromRegistry()
{
    platform::Registry registry(platform::RegistryRoot::CurrentUser);
    if (!registry.OpenKeyReadOnly(kPalmDesktopKey))
        return {};
    std::string path;
    // A value of another type counts as no folder rather than ending start-up.
    if (registry.GetDataType("HotSyncPath") == platform::RegistryDataType::String)
        path = registry.ReadString("HotSyncPath");
    registry.CloseKey();
    const auto cut = path.find_last_of("/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

std::string PalmDesktopDirCache;

std::string GetProgramPath()
{
    if (!ProgramPathOverride.empty())
        return ProgramPathOverride;
    return platform::ProgramFolder();
}

void SetProgramPathOverride(const std::string& folder) { ProgramPathOverride = folder; }

std::string GetPalmDesktopDir()
{
    if (!PalmDesktopDirCache.empty())
        return PalmDesktopDirCache;
    PalmDesktopDirCache = ProbeBesideProgram();
    if (PalmDesktopDirCache.empty())
        PalmDesktopDirCache = FolderFromRegistry();
    if (!PalmDesktopDirCache.empty() && PalmDesktopDirCache.back() != '/')
        PalmDesktopDirCache += '/';
    return PalmDesktopDirCache;
}

void LoadUserDataLibrary()
{
    if (UserDataLoaded)
        return;
    // An empty folder leaves the bare name, which the library search path resolves.
    UserDataHandle = platform::LoadLibrary(GetPalmDesktopDir() + "userdata.dll");
    UserDataLoaded = UserDataHandle != nullptr;
    if (UserDataLoaded) {
        platform::ModuleHandle handle = UserDataHandle;
        PALMDESKTOP_USERDATA_ENTRY_POINTS(KWO_BIND, KWO_BIND)
    }
}

void InitUserDataLibrary()
{
    UserDataLoaded = false;
    LoadUserDataLibrary();
    PalmDesktopPresent = UserDataLoaded;
}

void DoneUserDataLibrary()
{
    if (UserDataLoaded)
        platform::FreeLibrary(UserDataHandle);
    UserDataHandle = nullptr;
    UserDataLoaded = false;
    PALMDESKTOP_USERDATA_ENTRY_POINTS(KWO_CLEAR, KWO_CLEAR)
    PalmDesktopDirCache.clear();
}

bool UserDataLibraryLoaded() { return UserDataLoaded; }

std::vector<TEntryPoint> UserDataEntryPoints()
{
    std::vector<TEntryPoint> entries;
    PALMDESKTOP_USERDATA_ENTRY_POINTS(KWO_LIST, KWO_LIST)
    return entries;
}

}  // namespace palm
