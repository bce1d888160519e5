// The "package" run of the whole program: 120 databases in eight charset folders, then the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <ostream>

#include <filesystem>
#include <set>
#include <string>

#include "fontconv/FontConverterProgram.h"
#include "fontconv/KWOX2_u.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoUserData.h"
#include "platform/IniFile.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/SystemParameters.h"
#include "support/MessageRecorder.h"
#include "KWOX2TestSupport.h"
#include "support/WholeFile.h"

namespace {

using MessageRecorder = testsupport::MessageRecorder;

TEST(KWOX2Package, ConvertsTheFixedSetIntoCharsetFoldersAndEndsTheProgram)
{
    const kwoxtest::PackageRunFolders runFolders("kwox2package");
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, 0, nullptr, platform::SPIF_UPDATEINIFILE);
    const std::string previous = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(runFolders.Work()));
    testsupport::MessageRecorder messages;
    platform::SetMessageSink(&messages);

    char program[] = "KWOX2";
    char word[] = "package";
    char* argv[] = {program, word, nullptr};
    // Returns only when the program ended by itself: nothing here closes the window.
    const int result = fontconv::RunFontConverter(2, argv);

    platform::SetMessageSink(nullptr);
    platform::SetCurrentDir(previous);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();

    // The folders, suffixes and reader's codes of the eight named charsets, as the handheld's users
    // know them.
    struct Charset {
        const char* folder;
        const char* suffix;
        int code;
    };
    const Charset charsets[] = {
        {"CentralEurope-fonts", "-Central", 17}, {"Cyrillic-fonts", "-Cyrillic", 18},
        {"WestEurope-fonts", "-Western", 19},    {"Greek-fonts", "-Greek", 20},
        {"Turkish-fonts", "-Turkish", 21},       {"Hebrew-fonts", "-Hebrew", 22},
        {"Baltic-fonts", "-Baltic", 23},         {"Vietnamese-fonts", "-Vietnamese", 24},
    };
    std::set<std::string> folders, expectedFolders;
    for (const auto& entry : std::filesystem::directory_iterator(runFolders.Work()))
        folders.insert(entry.path().filename().string());
    for (const Charset& charset : charsets)
        expectedFolders.insert(charset.folder);
    EXPECT_EQ(folders, expectedFolders);

    for (const Charset& charset : charsets) {
        const std::string folder = runFolders.Work() + "/" + charset.folder;
        std::set<std::string> files, expected;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.insert(entry.path().filename().string());
        for (const char* font : {"Arial", "Georgia", "Tahoma", "Times", "Verdana"})
            for (const char* size : {"12", "14", "16"})
                expected.insert(std::string(font) + size + charset.suffix + ".PDB");
        EXPECT_EQ(files, expected) << folder;
        for (const std::string& file : files) {
            palm::TkwoPalmDbFile database(folder + "/" + file, 0);
            EXPECT_EQ(database.Name + ".PDB", file);
            EXPECT_EQ(database.RecordCount(), 224) << file;
            EXPECT_EQ(database.Records.at(0).Data[7], charset.code) << file << ": the header's charset code";
        }
    }

    // The window closed through its close handler: settings written, smoothing given back.
    EXPECT_EQ(platform::IniFile(fontconv::SettingsFileName()).ReadString("Preferences", "Language", "<none>"), "en");
    EXPECT_FALSE(platform::FontSmoothingEnabled());
}

// A run that cannot write some databases: each failure is reported on standard error, the others are
// written, and the program ends by itself with status 1. Each case lays its obstacle into the current
// directory before the run.
struct ObstacleCase {
    const char* name;
    void (*lay)(const std::string& work);
    bool needsPermissions;  // the obstacle is a mode bit, which root writes through
    const char* reported;   // standard error holds this
    int written;            // databases on the disk afterwards
};

void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.name; }

void ReadOnlyFolder(const std::string& work) { chmod(work.c_str(), 0555); }

void FileForAFolder(const std::string& work) { std::ofstream(work + "/Cyrillic-fonts") << "kept"; }

void FifoForAFile(const std::string& work)
{
    std::filesystem::create_directory(work + "/Cyrillic-fonts");
    mkfifo((work + "/Cyrillic-fonts/Times16-Cyrillic.PDB").c_str(), 0600);
}

// The settings beside the program cannot be written at the close: a folder holds their name.
void FolderForTheSettings(const std::string& work)
{
    std::filesystem::create_directory(work + "/../program/Lanternbook.ini");
}

// Runs "KWOX2 package" in folder and exits with its status; stopped after two minutes.
[[noreturn]] void RunPackageIn(const std::string& folder)
{
    alarm(120);
    if (!platform::SetCurrentDir(folder))
        std::exit(3);
    char program[] = "KWOX2";
    char word[] = "package";
    char* argv[] = {program, word, nullptr};
    std::exit(fontconv::RunFontConverter(2, argv));
}

class KWOX2PackageFailure : public ::testing::TestWithParam<ObstacleCase> {};

TEST_P(KWOX2PackageFailure, ReportsEachFailureGoesOnAndEndsWithStatus1)
{
    const ObstacleCase& c = GetParam();
    const kwoxtest::PackageRunFolders runFolders("kwox2package");
    const std::string work = runFolders.Work();
    c.lay(work);
    if (c.needsPermissions && access(work.c_str(), W_OK) == 0) {
        chmod(work.c_str(), 0700);
        GTEST_SKIP() << "running as root, who writes into a read-only folder; the other obstacles hold for root";
    }
    const std::string previous = platform::GetCurrentDir();

    // A run that waits for the user instead of ending is stopped by the alarm, and fails.
    EXPECT_EXIT(RunPackageIn(work), ::testing::ExitedWithCode(1), c.reported);

    int written = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(work))
        written += entry.is_regular_file() && entry.path().extension() == ".PDB";
    EXPECT_EQ(written, c.written);
    struct stat info {};
    if (c.lay == FifoForAFile) {
        ASSERT_EQ(lstat((work + "/Cyrillic-fonts/Times16-Cyrillic.PDB").c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
    }
    if (c.lay == FileForAFolder) {
        EXPECT_EQ(testsupport::ReadWholeFile(work + "/Cyrillic-fonts"), "kept");
    }

    chmod(work.c_str(), 0700);
    platform::SetCurrentDir(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Obstacles, KWOX2PackageFailure,
    ::testing::Values(
        ObstacleCase{"ReadOnlyFolder", ReadOnlyFolder, true,
                     "Cannot create file \"[^\"]*/CentralEurope-fonts/Arial12-Central\\.PDB\": the file or folder does "
                     "not exist",
                     0},
        ObstacleCase{
            "FileInPlaceOfAFolder", FileForAFolder, false,
            "Cannot create file \"[^\"]*/Cyrillic-fonts/Verdana16-Cyrillic\\.PDB\": a part of the path is not a "
            "folder",
            105},
        ObstacleCase{"FifoInPlaceOfAFile", FifoForAFile, false,
                     "Cannot create file \"[^\"]*/Cyrillic-fonts/Times16-Cyrillic\\.PDB\": it is not a regular file",
                     119},
        ObstacleCase{"FolderInPlaceOfTheSettings", FolderForTheSettings, false,
                     "Unable to write to [^\n]*Lanternbook\\.ini", 120}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
