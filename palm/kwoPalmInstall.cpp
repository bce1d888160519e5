/*
 * Binds instaide.dll through its entry-point list, with a module handle and a loaded flag shared
 * by the load, start-up and shutdown steps, and lets TkwoPalmInstall hand a file to the bound
 * PltInstallFile.
 */
#include "palm/kwoPalmInstall.h"

#include "palm/kwoUserData.h"
#include "palm/kwoWTypes.h"

namespace palm {

PALMDESKTOP_INSTAIDE_ENTRY_POINTS(KWO_DEFINE_UNTYPED, KWO_DEFINE_CALLED)

namespace {

platform::ModuleHandle InstallAideHandle = nullptr;
bool InstallAideLoaded = false;

}  // namespace

void LoadInstallAideLibrary()
{
    // A second load while bound does nothing, so there is only one handle to free.
    if (InstallAideLoaded)
        return;
    // An empty folder leaves the bare name, which the library search path resolves.
    InstallAideHandle = platform::LoadLibrary(GetPalmDesktopDir() + "instaide.dll");
    InstallAideLoaded = InstallAideHandle != nullptr;
    if (InstallAideLoaded) {
        platform::ModuleHandle handle = InstallAideHandle;
        PALMDESKTOP_INSTAIDE_ENTRY_POINTS(KWO_BIND, KWO_BIND)
    }
}

void InitInstallAideLibrary()
{
    InstallAideLoaded = false;
    LoadInstallAideLibrary();
    PalmDesktopPresent = InstallAideLoaded;
}

void DoneInstallAideLibrary()
{
    if (InstallAideLoaded)
        platform::FreeLibrary(InstallAideHandle);
    InstallAideHandle = nullptr;
    InstallAideLoaded = false;
    // Clearing after freeing leaves PltInstallFile nullptr, so Install answers InstallNotAvailable
    // instead of calling into a freed library.
    PALMDESKTOP_INSTAIDE_ENTRY_POINTS(KWO_CLEAR, KWO_CLEAR)
}

bool InstallAideLibraryLoaded() { return InstallAideLoaded; }

std::vector<TEntryPoint> InstallAideEntryPoints()
{
    std::vector<TEntryPoint> entries;
    PALMDESKTOP_INSTAIDE_ENTRY_POINTS(KWO_LIST, KWO_LIST)
    return entries;
}

std::int32_t TkwoPalmInstall::Install()
{
    if (PltInstallFile == nullptr)
        return InstallNotAvailable;
    // Both names go over as zero-terminated texts, empty ones included.
    return PltInstallFile(UserName_.c_str(), FileName_.c_str());
}

}  // namespace palm
