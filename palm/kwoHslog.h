#pragma once
// The binding of hslog20.dll: its entry points as process-wide variables, nullptr unless the library
// loaded and exports the name.
#include <string>
#include <vector>

#include "palm/kwoLibraryBinding.h"

namespace palm {

PALMDESKTOP_HSLOG20_ENTRY_POINTS(KWO_DECLARE_UNTYPED, KWO_DECLARE_CALLED)

// Loads hslog20.dll from the Palm Desktop folder unless it is loaded, and binds its entry points.
void LoadHotSyncLogLibrary();
// Start-up: clears the loaded flag, loads, and copies the flag into PalmDesktopPresent.
void InitHotSyncLogLibrary();
// Shutdown: frees the library when it is loaded and clears its entry points.
void DoneHotSyncLogLibrary();

bool HotSyncLogLibraryLoaded();
// Every entry-point variable of hslog20.dll, in binding order.
std::vector<TEntryPoint> HotSyncLogEntryPoints();

}  // namespace palm
