#pragma once
// The entry points of the five Palm Desktop libraries, in the order the programs bind them.
// Each list is an X-macro: UNTYPED(name) for an entry point the programs bind but never call,
// CALLED(name) for the five they call, whose signatures are fixed by the callers and the libraries.

// userdata.dll (37)
#define PALMDESKTOP_USERDATA_ENTRY_POINTS(UNTYPED, CALLED) \
    UNTYPED(UmGetLibVersion) \
    CALLED(UmGetUserCount) \
    CALLED(UmGetUserID) \
    CALLED(UmGetUserName) \
    UNTYPED(UmGetUserDirectory) \
    UNTYPED(UmGetUserPassword) \
    UNTYPED(UmIsUserInstalled) \
    UNTYPED(UmIsUserProfile) \
    UNTYPED(UmSetUserName) \
    UNTYPED(UmSetUserDirectory) \
    UNTYPED(UmSetUserInstall) \
    UNTYPED(UmSetUserPermSyncPreferences) \
    UNTYPED(UmSetUserTempSyncPreferences) \
    UNTYPED(UmGetUserPermSyncPreferences) \
    UNTYPED(UmGetUserTempSyncPreferences) \
    UNTYPED(UmRemoveUserTempSyncPreferences) \
    UNTYPED(UmDeleteUserPermSyncPreferences) \
    UNTYPED(UmDeleteUserTempSyncPreferences) \
    UNTYPED(UmAddUser) \
    UNTYPED(UmDeleteUser) \
    CALLED(UmGetRootDirectory) \
    UNTYPED(UmIsInstallMaskSet) \
    UNTYPED(UmClearInstallMask) \
    UNTYPED(UmSetInstallMask) \
    UNTYPED(UmGetString) \
    UNTYPED(UmSetString) \
    UNTYPED(UmGetInteger) \
    UNTYPED(UmSetInteger) \
    UNTYPED(UmDeleteKey) \
    UNTYPED(UmGetIDFromPath) \
    UNTYPED(UmGetIDFromName) \
    UNTYPED(UmSlotGetExpMgrVersion) \
    UNTYPED(UmSlotGetSlotCount) \
    UNTYPED(UmSlotGetInfo) \
    UNTYPED(UmSlotGetMediaType) \
    UNTYPED(UmSlotGetDisplayName) \
    UNTYPED(UmSlotGetInstallDirectory)

// sync20.dll (55)
#define PALMDESKTOP_SYNC20_ENTRY_POINTS(UNTYPED, CALLED) \
    UNTYPED(SyncAddLogEntry) \
    UNTYPED(SyncRegisterConduit) \
    UNTYPED(SyncUnRegisterConduit) \
    UNTYPED(SyncReadUserID) \
    UNTYPED(SyncOpenDB) \
    UNTYPED(SyncDeleteDB) \
    UNTYPED(SyncCreateDB) \
    UNTYPED(SyncCloseDB) \
    UNTYPED(SyncGetDBRecordCount) \
    UNTYPED(SyncPurgeDeletedRecs) \
    UNTYPED(SyncPurgeAllRecs) \
    UNTYPED(SyncResetSyncFlags) \
    UNTYPED(SyncReadDBList) \
    UNTYPED(SyncWriteRec) \
    UNTYPED(SyncDeleteRec) \
    UNTYPED(SyncDeleteResourceRec) \
    UNTYPED(SyncDeleteAllResourceRec) \
    UNTYPED(SyncReadRecordById) \
    UNTYPED(SyncReadRecordByIndex) \
    UNTYPED(SyncReadResRecordByIndex) \
    UNTYPED(SyncReadNextModifiedRec) \
    UNTYPED(SyncReadDBAppInfoBlock) \
    UNTYPED(SyncWriteDBAppInfoBlock) \
    UNTYPED(SyncWriteResourceRec) \
    UNTYPED(SyncRebootSystem) \
    UNTYPED(SyncReadSystemInfo) \
    UNTYPED(SyncReadSingleCardInfo) \
    UNTYPED(SyncReadSysDateTime) \
    UNTYPED(SyncWriteSysDateTime) \
    UNTYPED(SyncReadDBSortInfoBlock) \
    UNTYPED(SyncWriteDBSortInfoBlock) \
    UNTYPED(SyncCallApplication) \
    UNTYPED(SyncChangeCategory) \
    UNTYPED(SyncReadPositionXMap) \
    UNTYPED(SyncYieldCycles) \
    UNTYPED(SyncReadNextRecInCategory) \
    UNTYPED(SyncReadNextModifiedRecInCategory) \
    UNTYPED(SyncReadAppPreference) \
    UNTYPED(SyncWriteAppPreference) \
    UNTYPED(SyncResetRecordIndex) \
    UNTYPED(SyncPurgeAllRecsInCategory) \
    UNTYPED(SyncGetAPIVersion) \
    UNTYPED(SyncCallRemoteModule) \
    UNTYPED(SyncReadFeature) \
    UNTYPED(SyncGetHHOSVersion) \
    UNTYPED(SyncHostToHHWord) \
    UNTYPED(SyncHHToHostWord) \
    UNTYPED(SyncHostToHHDWord) \
    UNTYPED(SyncHHToHostDWord) \
    UNTYPED(SyncMaxRemoteRecSize) \
    UNTYPED(SyncFindDbByName) \
    UNTYPED(SyncFindDbByTypeCreator) \
    UNTYPED(SyncReadOpenDbInfo) \
    UNTYPED(SyncCloseDBEx) \
    UNTYPED(SyncLoopBackTest)

// CONDMGR.DLL (81)
#define PALMDESKTOP_CONDMGR_ENTRY_POINTS(UNTYPED, CALLED) \
    UNTYPED(CmGetLibVersion) \
    UNTYPED(CmConvertCreatorIDToString) \
    UNTYPED(CmConvertStringToCreatorID) \
    UNTYPED(CmGetConduitCount) \
    UNTYPED(CmGetCreatorIDList) \
    UNTYPED(CmGetConduitCreatorID) \
    UNTYPED(CmGetConduitByCreator) \
    UNTYPED(CmInstallConduit) \
    UNTYPED(CmInstallCreator) \
    UNTYPED(CmRemoveConduitByCreatorID) \
    UNTYPED(CmSetCreatorPriority) \
    UNTYPED(CmGetCreatorPriority) \
    UNTYPED(CmSetCreatorName) \
    UNTYPED(CmGetCreatorName) \
    UNTYPED(CmSetCreatorDirectory) \
    UNTYPED(CmGetCreatorDirectory) \
    UNTYPED(CmSetCreatorRemote) \
    UNTYPED(CmGetCreatorRemote) \
    UNTYPED(CmSetCreatorUser) \
    UNTYPED(CmGetCreatorUser) \
    UNTYPED(CmSetCreatorTitle) \
    UNTYPED(CmGetCreatorTitle) \
    UNTYPED(CmSetCreatorInfo) \
    UNTYPED(CmGetCreatorInfo) \
    UNTYPED(CmSetCreatorFile) \
    UNTYPED(CmGetCreatorFile) \
    UNTYPED(CmGetCreatorType) \
    UNTYPED(CmSetCreatorIntegrate) \
    UNTYPED(CmGetCreatorIntegrate) \
    UNTYPED(CmSetCreatorModule) \
    UNTYPED(CmGetCreatorModule) \
    UNTYPED(CmSetCreatorArgument) \
    UNTYPED(CmGetCreatorArgument) \
    UNTYPED(CmSetComPort) \
    UNTYPED(CmGetComPort) \
    UNTYPED(CmSetBackupConduit) \
    UNTYPED(CmGetBackupConduit) \
    UNTYPED(CmSetNotifierDll) \
    UNTYPED(CmGetNotifierDll) \
    UNTYPED(CmSetPCIdentifier) \
    UNTYPED(CmGetPCIdentifier) \
    UNTYPED(CmGetCorePath) \
    UNTYPED(CmSetCorePath) \
    UNTYPED(CmGetHotSyncExecPath) \
    UNTYPED(CmSetHotSyncExecPath) \
    UNTYPED(CmSetCreatorValueDword) \
    UNTYPED(CmGetCreatorValueDword) \
    UNTYPED(CmSetCreatorValueString) \
    UNTYPED(CmGetCreatorValueString) \
    UNTYPED(CmRestoreHotSyncSettings) \
    UNTYPED(PiSetValueDword) \
    UNTYPED(PiGetValueDword) \
    UNTYPED(PiSetValueString) \
    UNTYPED(PiGetValueString) \
    UNTYPED(PiSetHotsyncValueDword) \
    UNTYPED(PiGetHotsyncValueDword) \
    UNTYPED(PiSetHotsyncValueString) \
    UNTYPED(PiGetHotsyncValueString) \
    UNTYPED(ImRegister) \
    UNTYPED(ImRegisterID) \
    UNTYPED(ImUnregisterID) \
    UNTYPED(ImSetDirectory) \
    UNTYPED(ImSetExtension) \
    UNTYPED(ImSetMask) \
    UNTYPED(ImSetModule) \
    UNTYPED(ImSetName) \
    UNTYPED(ImSetDWord) \
    UNTYPED(ImSetString) \
    UNTYPED(ImGetDirectory) \
    UNTYPED(ImGetExtension) \
    UNTYPED(ImGetMask) \
    UNTYPED(ImGetModule) \
    UNTYPED(ImGetName) \
    UNTYPED(ImGetDWord) \
    UNTYPED(ImGetString) \
    UNTYPED(NmRegister) \
    UNTYPED(NmUnregister) \
    UNTYPED(NmGetCount) \
    UNTYPED(NmFind) \
    UNTYPED(NmGetByIndex) \
    UNTYPED(NmRenameByIndex)

// hslog20.dll (8)
#define PALMDESKTOP_HSLOG20_ENTRY_POINTS(UNTYPED, CALLED) \
    UNTYPED(LogInit) \
    UNTYPED(LogUnInit) \
    UNTYPED(LogAddEntry) \
    UNTYPED(LogSaveLog) \
    UNTYPED(LogGetWorkFileName) \
    UNTYPED(LogBuildRemoteLog) \
    UNTYPED(LogTestCounters) \
    UNTYPED(LogCloseLog)

// instaide.dll (1)
#define PALMDESKTOP_INSTAIDE_ENTRY_POINTS(UNTYPED, CALLED) CALLED(PltInstallFile)
#include <cstdint>

namespace palmdesktop {

// The five called entry points. Texts are zero-terminated 8-bit strings.
// Buffer of *size bytes (260) receives the root folder; the result is not used.
using UmGetRootDirectoryFn = std::int32_t(char* buffer, std::int16_t* size);
// The number of HotSync users.
using UmGetUserCountFn = std::int16_t();
// *id receives the id of the user at index (from 0); the result is not used.
using UmGetUserIDFn = std::int32_t(std::int32_t index, std::uint32_t* id);
// Buffer of *size bytes (100) receives the name; *size is left holding the name's length.
using UmGetUserNameFn = std::int32_t(std::uint32_t id, char* buffer, std::int16_t* size);
// Queues file for the user's next HotSync; 0 on success.
using PltInstallFileFn = std::int32_t(const char* userName, const char* fileName);
// What PltInstallFile answers: queued, or why not.
constexpr std::int32_t InstallQueued = 0;
constexpr std::int32_t InstallUnknownUser = -1;     // no HotSync user of that name
constexpr std::int32_t InstallUnreadableFile = -2;  // the file is missing, not a file, or unreadable
constexpr std::int32_t InstallCopyFailed = -3;      // the user's install folder cannot take it

}  // namespace palmdesktop
