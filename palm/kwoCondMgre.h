#pragma once
// The binding of CONDMGR.DLL: its entry points as process-wide variables, nullptr unless the library
// loaded and exports the name.
#include <string>
#include <vector>

#include "palm/kwoLibraryBinding.h"

namespace palm {

PALMDESKTOP_CONDMGR_ENTRY_POINTS(KWO_DECLARE_UNTYPED, KWO_DECLARE_CALLED)

// Loads CONDMGR.DLL from the Palm Desktop folder unless it is loaded, and binds its entry points.
void LoadConduitManagerLibrary();
// Start-up: clears the loaded flag, loads, and copies the flag into PalmDesktopPresent.
void InitConduitManagerLibrary();
// Shutdown: frees the library when it is loaded and clears its entry points.
void DoneConduitManagerLibrary();

bool ConduitManagerLibraryLoaded();
// Every entry-point variable of CONDMGR.DLL, in binding order.
std::vector<TEntryPoint> ConduitManagerEntryPoints();

}  // namespace palm
