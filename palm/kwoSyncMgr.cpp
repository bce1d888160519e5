#include "palm/kwoSyncMgr.h"

#include <filesystem>

#include "palm/kwoUserData.h"
#include "palm/kwoWTypes.h"
#include "platform/Process.h"

namespace palm {

PALMDESKTOP_SYNC20_ENTRY_POINTS(KWO_DEFINE_UNTYPED, KWO_DEFINE_CALLED)

namespace {

platform::ModuleHandle SyncManagerHandle = nullptr;
bool SyncManagerLoaded = false;

}  // namespace

void LoadSyncManagerLibrary()
{
    if (SyncManagerLoaded)
        return;
    // The library is loaded by its bare name from inside the Palm Desktop folder, so that it is
    // found there; the current directory is put back whatever happened.
    const std::string remembered = platform::GetCurrentDir();
    const std::string folder = GetPalmDesktopDir();
    // A current directory that cannot be named (one since removed) could not be entered again, so
    // it is not left. A failure to enter the folder (an empty one) changes nothing.
    const bool entered = !remembered.empty() && platform::SetCurrentDir(folder);
    // Inside the folder the bare name means the file there; anywhere else only the system's search
    // path is asked, never whatever folder the program happens to run in.
    std::error_code error;
    const bool inFolder = entered && std::filesystem::is_regular_file("sync20.dll", error);
    SyncManagerHandle = platform::LoadLibrary(inFolder ? "./sync20.dll" : "sync20.dll");
    if (entered)
        platform::SetCurrentDir(remembered);
    SyncManagerLoaded = SyncManagerHandle != nullptr;
    if (SyncManagerLoaded) {
        platform::ModuleHandle handle = SyncManagerHandle;
        PALMDESKTOP_SYNC20_ENTRY_POINTS(KWO_BIND, KWO_BIND)
    }
}

void InitSyncManagerLibrary()
{
    SyncManagerLoaded = false;
    LoadSyncManagerLibrary();
    PalmDesktopPresent = SyncManagerLoaded;
}

void DoneSyncManagerLibrary()
{
    if (SyncManagerLoaded)
        platform::FreeLibrary(SyncManagerHandle);
    SyncManagerHandle = nullptr;
    SyncManagerLoaded = false;
    PALMDESKTOP_SYNC20_ENTRY_POINTS(KWO_CLEAR, KWO_CLEAR)
}

bool SyncManagerLibraryLoaded() { return SyncManagerLoaded; }

std::vector<TEntryPoint> SyncManagerEntryPoints()
{
    std::vector<TEntryPoint> entries;
    PALMDESKTOP_SYNC20_ENTRY_POINTS(KWO_LIST, KWO_LIST)
    return entries;
}

}  // namespace palm
