#pragma once
// The binding of userdata.dll: its entry points as process-wide variables, nullptr unless the library
// loaded and exports the name.
#include <string>
#include <vector>

#include "palm/kwoLibraryBinding.h"

namespace palm {

PALMDESKTOP_USERDATA_ENTRY_POINTS(KWO_DECLARE_UNTYPED, KWO_DECLARE_CALLED)

// The folder of the program's own file, ending in "/".
std::string GetProgramPath();
// Tests put a Palm Desktop "beside the program" without touching the real program folder: a
// non-empty folder (ending in "/") is answered by GetProgramPath instead; empty restores it.
void SetProgramPathOverride(const std::string& folder);

// The Palm Desktop folder, ending in "/", or empty when none is found. Looked for, in this order,
// through a userdata.dll beside the program (its UmGetRootDirectory answer), then through the folder
// of the registry's "HotSyncPath" under HKEY_CURRENT_USER\Software\U.S. Robotics\Pilot Desktop\Core.
// Only a found folder is kept: while nothing is found, every call looks again.
std::string GetPalmDesktopDir();
extern std::string PalmDesktopDirCache;

// Loads userdata.dll from the Palm Desktop folder unless it is loaded, and binds its entry points.
void LoadUserDataLibrary();
// Start-up: clears the loaded flag, loads, and copies the flag into PalmDesktopPresent.
void InitUserDataLibrary();
// Shutdown: frees the library when it is loaded and clears its entry points.
void DoneUserDataLibrary();

bool UserDataLibraryLoaded();
// Every entry-point variable of userdata.dll, in binding order.
std::vector<TEntryPoint> UserDataEntryPoints();

}  // namespace palm
