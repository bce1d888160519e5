/*
 * Checks how the Palm Desktop libraries userdata.dll, sync20.dll, CONDMGR.DLL, hslog20.dll and
 * instaide.dll are found and bound. The folder comes from a userdata.dll beside the program or
 * from the HotSyncPath registry value, and it is cached only once it has been found. A library's
 * entry points are bound when it loads, and DonePalmDesktopLibraries clears them again. kBindings
 * pairs each library with its entry-point count, its loaded test and its entry table, and
 * BoundCount counts the addresses that are set. The PalmDesktopTest fixture supplies the folders,
 * installs the libraries and writes the registry value these tests read.
 */
#include <gtest/gtest.h>

#include <set>

#include "palm/PalmDesktopFixture.h"
#include "palm/kwoCondMgre.h"
#include "palm/kwoHslog.h"
#include "palm/kwoPalmInstall.h"
#include "palm/kwoSyncMgr.h"
#include "palm/kwoUserData.h"
#include "palm/kwoWTypes.h"
#include "platform/Process.h"
#include "support/FifoWatch.h"

namespace {

using palmtest::PalmDesktopTest;

// Per library: its file name, the number of entries in its table, a test of whether it is loaded,
// and the table of names and bound addresses.
struct Binding {
    const char* library;
    size_t entryPoints;
    bool (*loaded)();
    std::vector<palm::TEntryPoint> (*variables)();
};

// The counts add up to 182, the number of distinct names expected when all five libraries are
// loaded.
const Binding kBindings[] = {
    {"userdata.dll", 37, palm::UserDataLibraryLoaded, palm::UserDataEntryPoints},
    {"sync20.dll", 55, palm::SyncManagerLibraryLoaded, palm::SyncManagerEntryPoints},
    {"CONDMGR.DLL", 81, palm::ConduitManagerLibraryLoaded, palm::ConduitManagerEntryPoints},
    {"hslog20.dll", 8, palm::HotSyncLogLibraryLoaded, palm::HotSyncLogEntryPoints},
    {"instaide.dll", 1, palm::InstallAideLibraryLoaded, palm::InstallAideEntryPoints},
};

// Entries with a non-null address: 0 when nothing is bound, and entryPoints when every name was
// found.
size_t BoundCount(const Binding& b)
{
    size_t n = 0;
    for (const auto& e : b.variables())
        n += e.Address != nullptr;
    return n;
}

// Resolves links and relative parts, so paths to the same folder compare equal; the path has to
// exist.
std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// What the userdata.dll that the binding loaded names as its root folder.
std::string BoundRoot()
{
    // Empty when userdata.dll was not bound.
    if (palm::UmGetRootDirectory == nullptr)
        return {};
    // The size goes in as the buffer's capacity, and the answer is read up to its first zero byte.
    char buffer[260] = {};
    std::int16_t size = 260;
    palm::UmGetRootDirectory(buffer, &size);
    return buffer;
}

TEST_F(PalmDesktopTest, NothingFoundWithoutAPalmDesktop)
{
    // Libraries lying in the folder the program runs in are no Palm Desktop: loading them would run
    // whatever code was planted there.
    const std::string start = platform::GetCurrentDir();
    // The second round plants every library in the current directory, which must still not count
    // as a Palm Desktop.
    for (bool plantedInCurrentDirectory : {false, true}) {
        if (plantedInCurrentDirectory) {
            InstallAll(Folder("Planted"));
            ASSERT_TRUE(platform::SetCurrentDir(Folder("Planted")));
        }
        palm::InitPalmDesktopLibraries();
        EXPECT_EQ(palm::GetPalmDesktopDir(), "");
        EXPECT_FALSE(palm::PalmDesktopPresent);
        for (const Binding& b : kBindings) {
            EXPECT_FALSE(b.loaded()) << b.library << " planted: " << plantedInCurrentDirectory;
            // The table keeps its full size whether or not anything is bound.
            EXPECT_EQ(b.variables().size(), b.entryPoints) << b.library;
            EXPECT_EQ(BoundCount(b), 0u) << b.library;
        }
        palm::DonePalmDesktopLibraries();
        // Returns to the starting directory after each round.
        platform::SetCurrentDir(start);
    }
}

TEST_F(PalmDesktopTest, LoadsEverythingFromTheHotSyncFolder)
{
    InstallAll(Folder("Palm"));
    SetHotSyncPath(Folder("Palm") + "/HotSync.exe");
    palm::InitPalmDesktopLibraries();
    // The folder part of the registry value, trailing '/' included, as given; only BoundRoot is
    // compared in canonical form.
    EXPECT_EQ(palm::GetPalmDesktopDir(), Folder("Palm") + "/");
    EXPECT_TRUE(palm::PalmDesktopPresent);
    std::set<std::string> names;
    for (const Binding& b : kBindings) {
        EXPECT_TRUE(b.loaded()) << b.library;
        EXPECT_EQ(BoundCount(b), b.entryPoints) << b.library;
        for (const auto& e : b.variables())
            names.insert(e.Name);
    }
    EXPECT_EQ(names.size(), 37u + 55 + 81 + 8 + 1);  // no name bound twice
    EXPECT_EQ(BoundRoot(), Canonical(Folder("Palm")));

    palm::DonePalmDesktopLibraries();
    // Unloading also empties the folder cache.
    EXPECT_EQ(palm::PalmDesktopDirCache, "");
    for (const Binding& b : kBindings) {
        EXPECT_FALSE(b.loaded()) << b.library;
        EXPECT_EQ(BoundCount(b), 0u) << b.library << ": nothing left pointing into a freed library";
    }
}

TEST_F(PalmDesktopTest, FolderPartOfTheHotSyncPath)
{
    struct Case {
        const char* name;
        std::string valueLine;  // empty: no key at all
        std::string folder;
    };
    // The folder is the value up to and including its last separator. A drive's colon also counts
    // as one, so "C:HotSync.exe" gives "C:/", and a value that is missing or not a string gives
    // "".
    const Case cases[] = {
        {"program path", "\"HotSyncPath\"=\"/opt/Palm/HotSync.exe\"", "/opt/Palm/"},
        {"no separator", "\"HotSyncPath\"=\"HotSync.exe\"", ""},
        {"drive and name", "\"HotSyncPath\"=\"C:HotSync.exe\"", "C:/"},
        {"folder only", "\"HotSyncPath\"=\"/opt/Palm/\"", "/opt/Palm/"},
        {"missing value", "\"Other\"=\"/opt/Palm/HotSync.exe\"", ""},
        {"value of another type", "\"HotSyncPath\"=dword:00000001", ""},
        {"no key", "", ""},
    };
    for (const Case& c : cases) {
        // With no key, the file holds a HotSyncPath under another key, which must not be used.
        if (c.valueLine.empty())
            palmtest::WriteText(Folder("registry"), "[HKEY_CURRENT_USER\\Software\\Other]\n\"HotSyncPath\"=\"/x/y\"\n");
        else
            SetRegistry(c.valueLine);
        // Emptied so that every case reads the registry again.
        palm::PalmDesktopDirCache.clear();
        EXPECT_EQ(palm::GetPalmDesktopDir(), c.folder) << c.name;
        // An empty cache after a failed search is what lets the next call look again.
        EXPECT_EQ(palm::PalmDesktopDirCache, c.folder) << c.name;
    }
}

TEST_F(PalmDesktopTest, OnlyAFoundFolderIsKept)
{
    // The fixture's registry names no folder yet.
    EXPECT_EQ(palm::GetPalmDesktopDir(), "");
    SetHotSyncPath("/opt/Palm/HotSync.exe");  // found by the next call: the empty answer was not kept
    EXPECT_EQ(palm::GetPalmDesktopDir(), "/opt/Palm/");
    SetHotSyncPath("/elsewhere/HotSync.exe");  // now kept: the registry is not read again
    EXPECT_EQ(palm::GetPalmDesktopDir(), "/opt/Palm/");
}

TEST_F(PalmDesktopTest, AUserDataBesideTheProgramNamesTheFolder)
{
    InstallAll(Folder("Palm"));
    InstallAll(Folder("Registered"));
    SetHotSyncPath(Folder("Registered") + "/HotSync.exe");
    // The library beside the program answers the folder it really lies in, here the Palm folder.
    std::filesystem::create_symlink(Folder("Palm") + "/userdata.dll", ProgramFolder() + "/userdata.dll");
    palm::InitPalmDesktopLibraries();
    // The probe beside the program wins over the Registered folder in the registry, and its answer
    // is in canonical form.
    EXPECT_EQ(palm::GetPalmDesktopDir(), Canonical(Folder("Palm")) + "/");
    EXPECT_TRUE(palm::UserDataLibraryLoaded());
    EXPECT_EQ(BoundRoot(), Canonical(Folder("Palm")));
}

TEST_F(PalmDesktopTest, AFailedProbeFallsThroughToTheRegistry)
{
    struct Case {
        const char* name;
        void (*prepare)(const PalmDesktopTest&, const std::string& programFolder);
    };
    // Each case spoils the probe beside the program in a different way, and each must fall back to
    // the registry's folder.
    const Case cases[] = {
        {"no file beside the program", [](const PalmDesktopTest&, const std::string&) {}},
        {"a file that is no library",
         [](const PalmDesktopTest&, const std::string& p) { palmtest::WriteText(p + "/userdata.dll", "MZ"); }},
        {"a library without UmGetRootDirectory",
         [](const PalmDesktopTest&, const std::string& p) {
             // A real library, but one without UmGetRootDirectory.
             std::filesystem::copy_file(std::string(PALMDESKTOP_DIR) + "/sync20.dll", p + "/userdata.dll");
         }},
        {"a folder named userdata.dll",
         [](const PalmDesktopTest&, const std::string& p) { std::filesystem::create_directory(p + "/userdata.dll"); }},
        {"a root folder too long for the 260-byte buffer",
         [](const PalmDesktopTest&, const std::string& p) {
             // Three levels of 100 characters add 303 bytes to the folder's name, so the root
             // directory cannot fit into 260 bytes.
             const std::string deep =
                 p + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
             std::filesystem::create_directories(deep);
             std::filesystem::copy_file(std::string(PALMDESKTOP_DIR) + "/userdata.dll", deep + "/userdata.dll",
                                        std::filesystem::copy_options::overwrite_existing);
             std::filesystem::create_symlink(deep + "/userdata.dll", p + "/userdata.dll");
         }},
    };
    SetHotSyncPath(Folder("Registered") + "/HotSync.exe");
    for (const Case& c : cases) {
        // Removes the previous case's file, link or folder.
        std::filesystem::remove_all(ProgramFolder() + "/userdata.dll");
        c.prepare(*this, ProgramFolder());
        palm::PalmDesktopDirCache.clear();
        EXPECT_EQ(palm::GetPalmDesktopDir(), Folder("Registered") + "/") << c.name;
    }
}

TEST_F(PalmDesktopTest, ThePresentFlagFollowsTheInstallLibrary)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> libraries;
        bool present;
        bool userCountBound;
    };
    // PalmDesktopPresent and PltInstallFile follow instaide.dll, and the user functions follow
    // userdata.dll, whatever else is installed.
    const Case cases[] = {
        {"instaide without userdata", {"sync20.dll", "CONDMGR.DLL", "hslog20.dll", "instaide.dll"}, true, false},
        {"userdata without instaide", {"userdata.dll", "sync20.dll", "CONDMGR.DLL", "hslog20.dll"}, false, true},
        {"only instaide", {"instaide.dll"}, true, false},
    };
    for (const Case& c : cases) {
        const std::string folder = Folder(c.name);
        Install(folder, c.libraries);
        SetHotSyncPath(folder + "/HotSync.exe");
        palm::InitPalmDesktopLibraries();
        EXPECT_EQ(palm::PalmDesktopPresent, c.present) << c.name;
        EXPECT_EQ(palm::UmGetUserCount != nullptr, c.userCountBound) << c.name;
        EXPECT_EQ(palm::UmGetUserID != nullptr, c.userCountBound) << c.name;
        EXPECT_EQ(palm::UmGetUserName != nullptr, c.userCountBound) << c.name;
        EXPECT_EQ(palm::PltInstallFile != nullptr, c.present) << c.name;
        palm::DonePalmDesktopLibraries();
    }
}

// A FIFO under a library's name would keep the start waiting for a writer: it is not opened, and
// the start goes on as if that library were missing.
TEST_F(PalmDesktopTest, AFifoInPlaceOfALibraryCountsAsMissing)
{
    // Each library in turn is replaced by a FIFO while the other four stay in place.
    for (const Binding& fifoFor : kBindings) {
        const std::string folder = Folder(std::string("fifo ") + fifoFor.library);
        InstallAll(folder);
        std::filesystem::remove(folder + "/" + fifoFor.library);
        const testsupport::FifoWatch fifo(folder + "/" + fifoFor.library);
        SetHotSyncPath(folder + "/HotSync.exe");
        palm::InitPalmDesktopLibraries();
        EXPECT_FALSE(fifo.Opened()) << fifoFor.library;
        for (const Binding& b : kBindings)
            EXPECT_EQ(b.loaded(), &b != &fifoFor) << b.library << " beside a FIFO for " << fifoFor.library;
        // kBindings[4] is instaide.dll, the only library whose absence clears the flag.
        EXPECT_EQ(palm::PalmDesktopPresent, &fifoFor != &kBindings[4]) << fifoFor.library;
        palm::DonePalmDesktopLibraries();
    }
}

TEST_F(PalmDesktopTest, ALibraryLackingNamesLeavesExactlyThoseUnbound)
{
    // This userdata.dll exports only the three names listed below.
    Install(Folder("Palm"), {"userdata.dll"}, PALMDESKTOP_PARTIAL_DIR);
    SetHotSyncPath(Folder("Palm") + "/HotSync.exe");
    palm::InitUserDataLibrary();
    EXPECT_TRUE(palm::UserDataLibraryLoaded());
    EXPECT_TRUE(palm::PalmDesktopPresent);  // the flag of the only step that ran
    const std::set<std::string> exported = {"UmGetLibVersion", "UmGetUserCount", "UmGetRootDirectory"};
    for (const auto& e : palm::UserDataEntryPoints())
        EXPECT_EQ(e.Address != nullptr, exported.count(e.Name) == 1) << e.Name;
}

TEST_F(PalmDesktopTest, SyncManagerLoadKeepsTheCurrentDirectory)
{
    struct Case {
        const char* name;
        bool installSync;
        const char* hotSyncFolder;  // nullptr: no registry entry
        bool loaded;
        bool fromRemovedDirectory = false;  // started in a directory removed since, which has no name
    };
    const Case cases[] = {
        {"no folder", false, nullptr, false},
        {"folder with sync20.dll", true, "Palm", true},
        {"folder without it", false, "Empty", false},
        {"folder that does not exist", false, "Missing", false},
        {"current directory removed: it is not left", true, "Palm", false, true},
    };
    const std::string start = platform::GetCurrentDir();
    for (const Case& c : cases) {
        // Removed on every round, so the "no folder" case has no entry at all.
        std::filesystem::remove(Folder("registry"));
        std::filesystem::create_directories(Folder("Empty"));
        if (c.installSync)
            Install(Folder("Palm"), {"sync20.dll"});
        if (c.hotSyncFolder != nullptr)
            SetHotSyncPath(Folder(c.hotSyncFolder) + "/HotSync.exe");
        if (c.fromRemovedDirectory) {
            std::filesystem::create_directories(Folder("Gone"));
            ASSERT_TRUE(platform::SetCurrentDir(Folder("Gone")));
            // Removed while it is still current, before the load runs.
            std::filesystem::remove(Folder("Gone"));
        }
        palm::InitSyncManagerLibrary();
        EXPECT_EQ(palm::SyncManagerLibraryLoaded(), c.loaded) << c.name;
        EXPECT_EQ(palm::SyncAddLogEntry != nullptr, c.loaded) << c.name;
        // Loading leaves the current directory as it was; from the removed directory the load is
        // expected to fail, and the name stays empty.
        EXPECT_EQ(platform::GetCurrentDir(), c.fromRemovedDirectory ? "" : start) << c.name;
        platform::SetCurrentDir(start);
        palm::DonePalmDesktopLibraries();
    }
}

TEST_F(PalmDesktopTest, LoadRoutinesDoNothingOnceLoaded)
{
    InstallAll(Folder("Palm"));
    SetHotSyncPath(Folder("Palm") + "/HotSync.exe");
    palm::LoadUserDataLibrary();
    const void* bound = reinterpret_cast<const void*>(palm::UmGetUserCount);
    // The folder is gone before the second call, which must not look anything up again.
    std::filesystem::remove_all(Folder("Palm"));
    palm::LoadUserDataLibrary();  // loaded already: nothing is looked up again
    EXPECT_TRUE(palm::UserDataLibraryLoaded());
    EXPECT_EQ(reinterpret_cast<const void*>(palm::UmGetUserCount), bound);
}

TEST(ProgramPath, IsTheFolderOfTheRunningProgram)
{
    const std::string folder = palm::GetProgramPath();
    // Ends in '/', and adding the program's file name gives ProgramFileName back exactly.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder + std::filesystem::path(platform::ProgramFileName()).filename().string(),
              platform::ProgramFileName());
    EXPECT_TRUE(std::filesystem::is_regular_file(platform::ProgramFileName()));
}

}  // namespace
