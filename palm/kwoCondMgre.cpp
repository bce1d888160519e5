/*
 * Loads CONDMGR.DLL at most once while its flag is set, binds each listed entry point by its own
 * name, and on shutdown frees the library and nulls the variables. The module handle and loaded
 * flag are shared by every function here. The entry-point list macro is expanded four ways, to
 * define, bind, clear and list the variables, so all four walk the same names in the same order.
 */
#include "palm/kwoCondMgre.h"
#include "palm/kwoUserData.h"
#include "palm/kwoWTypes.h"

namespace palm {

PALMDESKTOP_CONDMGR_ENTRY_POINTS(KWO_DEFINE_UNTYPED, KWO_DEFINE_CALLED)

namespace {

platform::ModuleHandle ConduitManagerHandle = nullptr;
bool ConduitManagerLoaded = false;

}  // namespace

void LoadConduitManagerLibrary()
{
    if (ConduitManagerLoaded)
        return;
    // An empty folder leaves the bare name, which the library search path resolves.
    ConduitManagerHandle = platform::LoadLibrary(GetPalmDesktopDir() + "CONDMGR.DLL");
    ConduitManagerLoaded = ConduitManagerHandle != nullptr;
    if (ConduitManagerLoaded) {
        platform::ModuleHandle handle = ConduitManagerHandle;
        PALMDESKTOP_CONDMGR_ENTRY_POINTS(KWO_BIND, KWO_BIND)
    }
}

void InitConduitManagerLibrary()
{
    ConduitManagerLoaded = false;
    LoadConduitManagerLibrary();
    // InitHotSyncLogLibrary writes the same flag, so whichever Init runs last decides it.
    PalmDesktopPresent = ConduitManagerLoaded;
}

void DoneConduitManagerLibrary()
{
    if (ConduitManagerLoaded)
        platform::FreeLibrary(ConduitManagerHandle);
    ConduitManagerHandle = nullptr;
    ConduitManagerLoaded = false;
    PALMDESKTOP_CONDMGR_ENTRY_POINTS(KWO_CLEAR, KWO_CLEAR)
}

bool ConduitManagerLibraryLoaded() { return ConduitManagerLoaded; }

std::vector<TEntryPoint> ConduitManagerEntryPoints()
{
    std::vector<TEntryPoint> entries;
    PALMDESKTOP_CONDMGR_ENTRY_POINTS(KWO_LIST, KWO_LIST)
    return entries;
}

}  // namespace palm
