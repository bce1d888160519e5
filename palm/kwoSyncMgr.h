#pragma once
// The binding of sync20.dll: its entry points as process-wide variables, nullptr unless the library
// loaded and exports the name.
#include <string>
#include <vector>

#include "palm/kwoLibraryBinding.h"

namespace palm {

PALMDESKTOP_SYNC20_ENTRY_POINTS(KWO_DECLARE_UNTYPED, KWO_DECLARE_CALLED)

// Loads sync20.dll unless it is loaded, and binds its entry points: by its bare name, with the
// current directory moved into the Palm Desktop folder for the load and put back afterwards.
void LoadSyncManagerLibrary();
// Start-up: clears the loaded flag, loads, and copies the flag into PalmDesktopPresent.
void InitSyncManagerLibrary();
// Shutdown: frees the library when it is loaded and clears its entry points.
void DoneSyncManagerLibrary();

bool SyncManagerLibraryLoaded();
// Every entry-point variable of sync20.dll, in binding order.
std::vector<TEntryPoint> SyncManagerEntryPoints();

}  // namespace palm
