#pragma once
// The binding of instaide.dll and the component that queues a file for a HotSync user's next
// HotSync through it.
#include <cstdint>
#include <string>
#include <vector>

#include "palm/kwoLibraryBinding.h"

namespace palm {

PALMDESKTOP_INSTAIDE_ENTRY_POINTS(KWO_DECLARE_UNTYPED, KWO_DECLARE_CALLED)

// Loads instaide.dll from the Palm Desktop folder unless it is loaded, and binds PltInstallFile.
void LoadInstallAideLibrary();
// Start-up: clears the loaded flag, loads, and copies the flag into PalmDesktopPresent. As the last
// of the five steps it decides the flag: true exactly when instaide.dll loaded.
void InitInstallAideLibrary();
// Shutdown: frees the library when it is loaded and clears PltInstallFile.
void DoneInstallAideLibrary();

bool InstallAideLibraryLoaded();
std::vector<TEntryPoint> InstallAideEntryPoints();

class TkwoPalmInstall {
public:
    // What Install answers when PltInstallFile is not bound.
    static constexpr std::int32_t InstallNotAvailable = -1;

    const std::string& FileName() const { return FileName_; }
    void SetFileName(const std::string& value) { FileName_ = value; }
    const std::string& UserName() const { return UserName_; }
    void SetUserName(const std::string& value) { UserName_ = value; }

    // Queues FileName for UserName and returns PltInstallFile's result unchanged.
    std::int32_t Install();

private:
    std::string FileName_;
    std::string UserName_;
};

}  // namespace palm
