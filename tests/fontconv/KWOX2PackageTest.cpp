// The "package" run of the whole program: 120 databases in eight charset folders, then the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "fontconv/FontConverterProgram.h"
#include "fontconv/KWOX2_u.h"
#include "palm/kwoPalmDb.h"
#include "palm/kwoUserData.h"
#include "platform/IniFile.h"
#include "platform/MessageSink.h"
#include "support/MessageRecorder.h"
#include "platform/Process.h"
#include "platform/SystemParameters.h"

namespace {

using MessageRecorder = testsupport::MessageRecorder;

TEST(KWOX2Package, ConvertsTheFixedSetIntoCharsetFoldersAndEndsTheProgram)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kwox2package-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string root = pattern;
    std::filesystem::create_directories(root + "/program");
    std::filesystem::create_directories(root + "/work");
    setenv("KWOX_SMOOTHING_FILE", (root + "/smoothing").c_str(), 1);
    setenv("KWOX_REGISTRY_FILE", (root + "/registry").c_str(), 1);
    fontconv::SetSettingsFolder(root + "/program");
    palm::SetProgramPathOverride(root + "/program/");
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, 0, nullptr, platform::SPIF_UPDATEINIFILE);
    const std::string previous = platform::GetCurrentDir();
    ASSERT_TRUE(platform::SetCurrentDir(root + "/work"));
    MessageRecorder messages;
    platform::SetMessageSink(&messages);

    char program[] = "KWOX2";
    char word[] = "package";
    char* argv[] = {program, word, nullptr};
    // Returns only when the program ended by itself: nothing here closes the window.
    const int result = fontconv::RunFontConverter(2, argv);

    platform::SetMessageSink(nullptr);
    platform::SetCurrentDir(previous);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(messages.Texts.empty()) << messages.Texts.front();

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
    for (const auto& entry : std::filesystem::directory_iterator(root + "/work"))
        folders.insert(entry.path().filename().string());
    for (const Charset& charset : charsets)
        expectedFolders.insert(charset.folder);
    EXPECT_EQ(folders, expectedFolders);

    for (const Charset& charset : charsets) {
        const std::string folder = root + "/work/" + charset.folder;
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

    fontconv::SetSettingsFolder("");
    palm::SetProgramPathOverride("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

}  // namespace
