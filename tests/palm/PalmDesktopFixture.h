#pragma once
// A Palm Desktop of the test's own: copies of the stand-in libraries in temporary folders, a
// registry file of its own and a program folder that holds only what the test puts there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "palm/PalmTestSupport.h"
#include "palm/kwoPalmDesktop.h"
#include "palm/kwoUserData.h"

namespace palmtest {

inline const char* const kAllLibraries[] = {"userdata.dll", "sync20.dll", "CONDMGR.DLL", "hslog20.dll", "instaide.dll"};

class PalmDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("KWOX_REGISTRY_FILE", (temp_ / "registry").c_str(), 1);
        std::filesystem::create_directory(ProgramFolder());
        palm::SetProgramPathOverride(ProgramFolder() + "/");
    }
    void TearDown() override
    {
        palm::DonePalmDesktopLibraries();
        palm::SetProgramPathOverride("");
        unsetenv("KWOX_REGISTRY_FILE");
    }

    std::string Folder(const std::string& name) const { return temp_ / name; }
    std::string ProgramFolder() const { return temp_ / "program"; }

    // Copies libraries of the stand-in (or of another build of it) into folder, creating it.
    void Install(const std::string& folder, std::initializer_list<const char*> libraries,
                 const std::string& from = PALMDESKTOP_DIR) const
    {
        std::filesystem::create_directories(folder);
        for (const char* library : libraries)
            std::filesystem::copy_file(from + "/" + library, folder + "/" + library,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    void InstallAll(const std::string& folder) const
    {
        Install(folder, {"userdata.dll", "sync20.dll", "CONDMGR.DLL", "hslog20.dll", "instaide.dll"});
    }

    void SetRegistry(const std::string& valueLine) const
    {
        WriteText(temp_ / "registry",
                  "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n" + valueLine + "\n");
    }
    void SetHotSyncPath(const std::string& path) const { SetRegistry("\"HotSyncPath\"=\"" + path + "\""); }

    testsupport::ScratchFolder temp_{"palmtest"};
};

}  // namespace palmtest
