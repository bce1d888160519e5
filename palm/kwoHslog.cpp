/*
 * Loads hslog20.dll at most once while its flag is set, binds each listed entry point by its own
 * name, and on shutdown frees the library and nulls the variables. Handle and flag are shared by
 * the functions here; Init clears the flag first, so it always attempts a load.
 */
#include "palm/kwoHslog.h"
#include "palm/kwoUserData.h"
#include "palm/kwoWTypes.h"

namespace palm {

PALMDESKTOP_HSLOG20_ENTRY_POINTS(KWO_DEFINE_UNTYPED, KWO_DEFINE_CALLED)

namespace {

platform::ModuleHandle HotSyncLogHandle = nullptr;
bool HotSyncLogLoaded = false;

}  // namespace

void LoadHotSyncLogLibrary()
{
    if (HotSyncLogLoaded)
        return;
    // An empty folder leaves the bare name, which the library search path resolves.
    HotSyncLogHandle = platform::LoadLibrary(GetPalmDesktopDir() + "hslog20.dll");
    HotSyncLogLoaded = HotSyncLogHandle != nullptr;
    if (HotSyncLogLoaded) {
        platform::ModuleHandle handle = HotSyncLogHandle;
        PALMDESKTOP_HSLOG20_ENTRY_POINTS(KWO_BIND, KWO_BIND)
    }
}

void InitHotSyncLogLibrary()
{
    HotSyncLogLoaded = false;
    LoadHotSyncLogLibrary();
    // InitConduitManagerLibrary sets the same flag, so the later of the two calls wins.
    PalmDesktopPresent = HotSyncLogLoaded;
}

void DoneHotSyncLogLibrary()
{
    if (HotSyncLogLoaded)
        platform::FreeLibrary(HotSyncLogHandle);
    HotSyncLogHandle = nullptr;
    HotSyncLogLoaded = false;
    PALMDESKTOP_HSLOG20_ENTRY_POINTS(KWO_CLEAR, KWO_CLEAR)
}

bool HotSyncLogLibraryLoaded() { return HotSyncLogLoaded; }

std::vector<TEntryPoint> HotSyncLogEntryPoints()
{
    std::vector<TEntryPoint> entries;
    PALMDESKTOP_HSLOG20_ENTRY_POINTS(KWO_LIST, KWO_LIST)
    return entries;
}

}  // namespace palm
