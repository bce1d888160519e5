#pragma once
// The Palm Desktop link as a whole: the five library bindings' start-up steps, run once as the
// program starts (before any window), and their shutdown steps, run once as it ends.
namespace palm {

// userdata.dll, sync20.dll, CONDMGR.DLL, hslog20.dll, instaide.dll, in that order; afterwards
// PalmDesktopPresent tells whether instaide.dll loaded.
void InitPalmDesktopLibraries();
// The same five in reverse order; also empties PalmDesktopDirCache.
void DonePalmDesktopLibraries();

}  // namespace palm
