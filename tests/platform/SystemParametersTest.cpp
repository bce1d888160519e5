/*
 * Tests the font-smoothing part of SystemParametersInfoA. The smoothing flag and type are process
 * values that ReloadFontSmoothingSettings loads from a settings file; SPI_ actions read and set
 * them, and they are written back only with SPIF_UPDATEINIFILE. The fixture points
 * KWOX_SMOOTHING_FILE at a path two levels into a fresh scratch folder and reloads, so each test
 * starts from a missing file's defaults: smoothing on, ClearType. A reload shows what the next
 * start would read. Other tests cover range checks, the file's default place under the XDG rule,
 * and unwritable or FIFO paths being left alone.
 */
#include "platform/SystemParameters.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

using namespace platform;

namespace {

// Each test has a settings path of its own in a fresh folder; the file is not there until written.
class SystemParameters : public testing::Test {
protected:
    void SetUp() override
    {
        // Tests below change HOME and XDG_CONFIG_HOME; TearDown unsets XDG_CONFIG_HOME and then
        // restores whichever of the two existed here.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
        scratch_ = std::make_unique<testsupport::ScratchFolder>("smoothing");
        folder_ = scratch_->Dir();
        file_ = folder_ / "settings" / "fontsmoothing";
        setenv("KWOX_SMOOTHING_FILE", file_.c_str(), 1);
        // Reloading after pointing at the new path keeps one test's file from carrying its values
        // into the next.
        ReloadFontSmoothingSettings();
    }
    void TearDown() override
    {
        scratch_.reset();
        unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : saved_)
            setenv(name.c_str(), value.c_str(), 1);
    }

    void WriteFile(const std::string& content)
    {
        std::filesystem::create_directories(file_.parent_path());
        testsupport::WriteWholeFile(file_.string(), content);
    }
    std::string ReadFile() const { return testsupport::ReadWholeFile(file_.string()); }

    // The getters start from values a successful get must overwrite (-7, 77), so a get that writes
    // nothing shows up as a mismatch.
    static std::int32_t Smoothing()
    {
        std::int32_t value = -7;
        EXPECT_NE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 1, &value, 0), 0);
        return value;
    }
    static std::uint32_t Type()
    {
        std::uint32_t value = 77;
        EXPECT_NE(SystemParametersInfoA(SPI_GETFONTSMOOTHINGTYPE, 0, &value, 0), 0);
        return value;
    }
    // The type travels in the pointer argument itself, not in memory it points at, hence the cast
    // from an integer.
    static int SetType(std::uintptr_t type, unsigned flags)
    {
        return SystemParametersInfoA(SPI_SETFONTSMOOTHINGTYPE, 0, reinterpret_cast<void*>(type), flags);
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::filesystem::path folder_, file_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace

TEST_F(SystemParameters, WithoutFileSmoothingIsOnWithClearType)
{
    EXPECT_EQ(Smoothing(), 1);
    EXPECT_EQ(Type(), FE_FONTSMOOTHINGCLEARTYPE);
    EXPECT_TRUE(FontSmoothingEnabled());
    EXPECT_EQ(FontSmoothingType(), FE_FONTSMOOTHINGCLEARTYPE);
    // Reading the defaults does not create the file.
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(SystemParameters, StartValuesComeFromTheFile)
{
    // Each content is written and reloaded in turn. FontSmoothing takes 0 or 1 and
    // FontSmoothingType 1 or 2, in either order and with CRLF line ends. A value out of range,
    // signed, with trailing text or too large leaves that setting at its default (1 and 2), while
    // a valid neighbour still applies.
    struct Case {
        const char* content;
        std::int32_t smoothing;
        std::uint32_t type;
    } cases[] = {
        {"FontSmoothing=0\nFontSmoothingType=1\n", 0, 1},
        {"FontSmoothingType=1\r\nFontSmoothing=1\r\n", 1, 1},
        {"FontSmoothing=0\n", 0, 2},
        {"", 1, 2},
        {"garbage\n=\nFontSmoothing\n", 1, 2},
        {"FontSmoothing=7\nFontSmoothingType=3\n", 1, 2},     // out of range: the defaults
        {"FontSmoothing=-1\nFontSmoothingType=01x\n", 1, 2},  // not numbers
        {"FontSmoothing=0\nFontSmoothingType=99999999999999999999\n", 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        WriteFile(c.content);
        ReloadFontSmoothingSettings();
        EXPECT_EQ(Smoothing(), c.smoothing);
        EXPECT_EQ(Type(), c.type);
    }
    // An oversized file is not taken at all.
    WriteFile("FontSmoothing=0\n" + std::string(10000, '#'));
    // One valid line followed by 10000 '#' is too big, so even its FontSmoothing=0 is ignored.
    ReloadFontSmoothingSettings();
    EXPECT_EQ(Smoothing(), 1);
}

TEST_F(SystemParameters, SetWithoutUpdateChangesTheProcessValueOnly)
{
    // SPI_SETFONTSMOOTHING takes the new state in uiParam, here 0; SPIF_SENDCHANGE without
    // SPIF_UPDATEINIFILE writes no file.
    EXPECT_NE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, SPIF_SENDCHANGE), 0);
    EXPECT_NE(SetType(FE_FONTSMOOTHINGSTANDARD, 0), 0);
    EXPECT_EQ(Smoothing(), 0);
    EXPECT_EQ(Type(), FE_FONTSMOOTHINGSTANDARD);
    EXPECT_FALSE(FontSmoothingEnabled());
    EXPECT_FALSE(std::filesystem::exists(file_));
    ReloadFontSmoothingSettings();  // a new process starts from the (missing) file again
    EXPECT_EQ(Smoothing(), 1);
    EXPECT_EQ(Type(), FE_FONTSMOOTHINGCLEARTYPE);
}

TEST_F(SystemParameters, UpdateIniFileKeepsTheValuesForTheNextStart)
{
    // Each step sets a value, reloads and checks what the next start reads. Step two's restart
    // still finds smoothing off, so writing one setting keeps the other already in the file. Step
    // three changes only the process, and the reload brings smoothing back to the file's 0.
    struct Step {
        unsigned action;
        unsigned uiParam;
        std::uintptr_t pvParam;
        unsigned flags;
        std::int32_t smoothingAfterRestart;
        std::uint32_t typeAfterRestart;
    } steps[] = {
        {SPI_SETFONTSMOOTHING, 0, 0, SPIF_UPDATEINIFILE, 0, 2},
        {SPI_SETFONTSMOOTHINGTYPE, 0, 1, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE, 0, 1},
        {SPI_SETFONTSMOOTHING, 1, 0, 0, 0, 1},  // not written: the restart still finds it off
        {SPI_SETFONTSMOOTHING, 1, 0, SPIF_UPDATEINIFILE, 1, 1},
        {SPI_SETFONTSMOOTHINGTYPE, 0, 2, SPIF_UPDATEINIFILE, 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.action << " " << s.uiParam << " " << s.pvParam);
        EXPECT_NE(SystemParametersInfoA(s.action, s.uiParam, reinterpret_cast<void*>(s.pvParam), s.flags), 0);
        ReloadFontSmoothingSettings();
        EXPECT_EQ(Smoothing(), s.smoothingAfterRestart);
        EXPECT_EQ(Type(), s.typeAfterRestart);
    }
    EXPECT_TRUE(std::filesystem::exists(file_));
    // No .new file is left behind once the writes finish.
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".new"));
}

TEST_F(SystemParameters, RefusesUnknownActionsBadTypesAndMissingBuffers)
{
    // An action the function does not handle returns 0 and writes nothing, even with
    // SPIF_UPDATEINIFILE.
    EXPECT_EQ(SystemParametersInfoA(0x1234, 0, nullptr, SPIF_UPDATEINIFILE), 0);
    // Gets with a null buffer fail with 0.
    EXPECT_EQ(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, nullptr, 0), 0);
    EXPECT_EQ(SystemParametersInfoA(SPI_GETFONTSMOOTHINGTYPE, 0, nullptr, 0), 0);
    // 0 and 3 are out of range, and 0x100000001 would read as 1 if cut to 32 bits, so the whole
    // pointer-sized value has to be checked.
    for (std::uintptr_t bad : {std::uintptr_t(0), std::uintptr_t(3), std::uintptr_t(0x100000001)})
        EXPECT_EQ(SetType(bad, SPIF_UPDATEINIFILE), 0) << bad;
    EXPECT_EQ(Type(), FE_FONTSMOOTHINGCLEARTYPE);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(SystemParameters, UnwritableFileIsReportedAndTheProcessValueStays)
{
    // The settings path names a folder: nothing can be written there.
    std::filesystem::create_directories(file_);
    // The set reports 0 because the file cannot be written, yet the process value has already
    // become 0; the folder stays as it was.
    EXPECT_EQ(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, SPIF_UPDATEINIFILE), 0);
    EXPECT_EQ(Smoothing(), 0);
    EXPECT_TRUE(std::filesystem::is_directory(file_));
}

TEST_F(SystemParameters, DefaultFileLivesInTheConfigurationFolder)
{
    // With the override unset, the file goes under XDG_CONFIG_HOME/ebook-tools, and the missing
    // folders are created by the write.
    unsetenv("KWOX_SMOOTHING_FILE");
    setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
    ReloadFontSmoothingSettings();
    EXPECT_NE(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, SPIF_UPDATEINIFILE), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "config" / "ebook-tools" / "fontsmoothing"));

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", (folder_ / "home").c_str(), 1);
    // Reloading with the new HOME finds no file there, so the defaults return before the type is
    // written.
    ReloadFontSmoothingSettings();
    EXPECT_EQ(Smoothing(), 1);  // nothing there yet
    EXPECT_NE(SetType(FE_FONTSMOOTHINGSTANDARD, SPIF_UPDATEINIFILE), 0);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "home" / ".config" / "ebook-tools" / "fontsmoothing"));
}

// FontSmoothingFilePath takes an absolute XDG_CONFIG_HOME, else an absolute HOME's .config, else
// the password database's home folder; empty or relative values are passed over.
TEST_F(SystemParameters, TheFileFollowsTheXdgRuleAndNeverTheCurrentDirectory)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string fromPasswd = std::string(user->pw_dir) + "/.config/ebook-tools/fontsmoothing";
    unsetenv("KWOX_SMOOTHING_FILE");
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/x", "/h", "/x/ebook-tools/fontsmoothing"},
        {"relative", "/h", "/h/.config/ebook-tools/fontsmoothing"},
        {nullptr, nullptr, fromPasswd},
        {"", "relative", fromPasswd},
    };
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(FontSmoothingFilePath(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
    unsetenv("HOME");
}

TEST_F(SystemParameters, AFifoInPlaceOfTheFileIsNeitherReadNorReplaced)
{
    std::filesystem::create_directories(file_.parent_path());
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    // In a child, reading the FIFO must leave the default smoothing (else exit 2) and writing must
    // fail with 0 (else exit 1), neither blocking until the alarm.
    EXPECT_EXIT(
        {
            alarm(10);  // ends a reader or writer that waits on the FIFO
            ReloadFontSmoothingSettings();
            if (Smoothing() != 1)
                std::exit(2);
            std::exit(SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, SPIF_UPDATEINIFILE) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    // The path is still a FIFO, so the failed write did not replace it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}
