/*
 * Runs the five library bindings' start-up and shutdown steps; shutdown goes in the reverse order
 * of start-up, so each library is freed only after every one loaded after it.
 */
#include "palm/kwoPalmDesktop.h"

#include "palm/kwoCondMgre.h"
#include "palm/kwoHslog.h"
#include "palm/kwoPalmInstall.h"
#include "palm/kwoSyncMgr.h"
#include "palm/kwoUserData.h"

namespace palm {

void InitPalmDesktopLibraries()
{
    InitUserDataLibrary();
    InitSyncManagerLibrary();
    InitConduitManagerLibrary();
    InitHotSyncLogLibrary();
    InitInstallAideLibrary();
}

void DonePalmDesktopLibraries()
{
    DoneInstallAideLibrary();
    DoneHotSyncLogLibrary();
    DoneConduitManagerLibrary();
    DoneSyncManagerLibrary();
    DoneUserDataLibrary();
}

}  // namespace palm
