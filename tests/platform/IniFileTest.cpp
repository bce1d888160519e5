/*
 * Tests platform::IniFile against real files in a scratch folder made fresh for each test. The
 * tests cover reading values by section and key, rewriting one key while keeping every other byte
 * of the file, and how writes behave on failure, through a symlink and on a FIFO. Each test writes
 * the file's bytes with Write, builds an IniFile on the path, then checks ReadString results or
 * the file's bytes through Read. Names are expected to match without regard to case and with
 * surrounding whitespace trimmed, and a rewritten file keeps the line ending it already used.
 */
#include "platform/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace fs = std::filesystem;
using platform::IniFile;

namespace {

// Gives each test its own scratch folder and an ini path inside it. The file itself is not
// created, so tests that need content call Write first.
class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is owned through a unique_ptr so that TearDown can release it at a fixed
        // point after the test body.
        scratch_ = std::make_unique<testsupport::ScratchFolder>("ini");
        folder = scratch_->Dir();
        path = (folder / "Lanternbook.ini").string();
    }
    void TearDown() override { scratch_.reset(); }
    void Write(const std::string& bytes) const { testsupport::WriteWholeFile(path, bytes); }
    std::string Read() const { return testsupport::ReadWholeFile(path); }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path folder;
    std::string path;
};

}  // namespace

TEST_F(IniFileTest, ReadsSectionsAndKeysWithoutCase)
{
    // One file holds mixed CR LF and LF endings, a duplicate key, a commented key, an empty value,
    // a line without '=' and a value containing '='. Every case below is read against this single
    // parse, and the last line has no line end.
    Write("; settings\r\n"
          "[Other]\r\n"
          "Language=fr\r\n"
          "\r\n"
          "[ preferences ]\r\n"
          "  LANGUAGE  =  de  \r\n"
          "language=ru\r\n"
          ";Empty=commented\r\n"
          "Empty=\r\n"
          "Broken line\r\n"
          "Equation=a=b\r\n"
          "[Last]\n"
          "Key=lf only");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Preferences", "Language", "de"},  // the first of two, trimmed
        {"PREFERENCES", "language", "de"},     {"Other", "Language", "fr"},
        {"Preferences", "Empty", ""},          {"Preferences", "Equation", "a=b"},
        {"Preferences", "Missing", "default"}, {"Preferences", ";Empty", "default"},
        {"Missing", "Language", "default"},    {"Last", "Key", "lf only"},
        {"Other", "Key", "default"},  // keys belong to their section
    };
    IniFile ini(path);
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, MissingFileGivesTheDefault)
{
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Preferences", "Language", "en"), "en");
    // Reading a missing file must not create it.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniFileTest, WriteChangesOneKeyAndKeepsTheRest)
{
    struct Case {
        const char* name;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
        const char* readBack = nullptr;  // when it differs from value
    } cases[] = {
        {"new file", nullptr, "Preferences", "Language", "en", "[Preferences]\r\nLanguage=en\r\n"},
        {"change, CR LF kept", "; top\r\n[Preferences]\r\nLanguage=de\r\nOther = 1\r\n", "preferences", "LANGUAGE",
         "ru", "; top\r\n[Preferences]\r\nLanguage=ru\r\nOther = 1\r\n"},
        {"change, LF kept", "[A]\nx=1\n[Preferences]\nLanguage=de\n[B]\nx=2\n", "Preferences", "Language", "",
         "[A]\nx=1\n[Preferences]\nLanguage=\n[B]\nx=2\n"},
        {"added at the end of its section", "[Preferences]\r\nOther=1\r\n\r\n[B]\r\nx=2\r\n", "Preferences", "Language",
         "de", "[Preferences]\r\nOther=1\r\nLanguage=de\r\n\r\n[B]\r\nx=2\r\n"},
        {"new section at the end", "[A]\nx=1", "Preferences", "Language", "de",
         "[A]\nx=1\n[Preferences]\nLanguage=de\n"},
        {"last line without its end", "[Preferences]\r\nOther=1", "Preferences", "Language", "de",
         "[Preferences]\r\nOther=1\r\nLanguage=de\r\n"},
        {"only the first of two keys", "[P]\r\nk=1\r\nk=2\r\n", "P", "k", "3", "[P]\r\nk=3\r\nk=2\r\n"},
        {"line break in the value cut", "[P]\r\nk=1\r\n", "P", "k", "a\r\n[Q]", "[P]\r\nk=a\r\n", "a"},
    };
    for (const Case& c : cases) {
        // Removing the path each round lets a case whose before is nullptr start with no file at
        // all.
        fs::remove(path);
        if (c.before != nullptr)
            Write(c.before);
        IniFile ini(path);
        ini.WriteString(c.section, c.key, c.value);
        EXPECT_EQ(Read(), c.after) << c.name;
        // The same object is read back after the write. In the last case the value is cut at its
        // first line break, so "a\r\n[Q]" is stored and read back as "a", and no [Q] section
        // appears.
        EXPECT_EQ(ini.ReadString(c.section, c.key, "none"), c.readBack != nullptr ? c.readBack : c.value) << c.name;
    }
}

TEST_F(IniFileTest, WriteFailureRaisesAndLeavesNoFile)
{
    // The parent folder does not exist, so the write cannot succeed.
    const std::string unwritable = (folder / "no-such-folder" / "Lanternbook.ini").string();
    IniFile ini(unwritable);
    try {
        ini.WriteString("Preferences", "Language", "en");
        FAIL() << "no error";
    } catch (const platform::EFileError& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + unwritable);
    }
    // After the failure the scratch folder must still be empty, with neither the target nor a
    // temporary file left behind.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(IniFileTest, WriteKeepsTheFileThroughALinkAndItsPermissions)
{
    const std::string real = (folder / "real.ini").string();
    testsupport::WriteWholeFile(real, "[P]\r\nk=1\r\n");
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    // The ini path becomes a symlink to real.ini, whose mode was narrowed to owner read and write
    // only.
    fs::create_symlink(real, path);

    IniFile ini(path);
    ini.WriteString("P", "k", "2");
    // The write must go through the link to its target rather than replace the link with a regular
    // file. The target must also keep its mode, and the folder must hold only the link and
    // real.ini.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Read(), "[P]\r\nk=2\r\n");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);  // no temporary left
}

TEST_F(IniFileTest, NamesAreTakenAlikeWhenReadAndWhenWritten)
{
    IniFile ini(path);
    // Surrounding spaces and the tab are trimmed before the names are written.
    ini.WriteString(" Preferences\t", "  Language ", "de");
    EXPECT_EQ(Read(), "[Preferences]\r\nLanguage=de\r\n");
    struct Case {
        const char* section;
        const char* key;
    } cases[] = {
        {" Preferences\t", "  Language "},  // exactly as written
        {"Preferences", "Language"},
        {"preferences ", " LANGUAGE"},
        {"Preferences\r\n[Other]", "Language\nmore"},  // a name ends at its line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(c.section, c.key, "none"), "de") << "[" << c.section << "] " << c.key;
    }
    // Whitespace inside a name is kept, so "Lang uage" does not match Language.
    EXPECT_EQ(ini.ReadString("Preferences", "Lang uage", "none"), "none");
}

TEST_F(IniFileTest, AFifoInPlaceOfTheFileIsNeitherReadNorReplaced)
{
    // A FIFO stands where the file would be. Opening it could block, which is why the checks run
    // in a child process under an alarm.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // EXPECT_EXIT runs the block in a child process. It exits with 0 only when the read gives the
    // default and the write raises EFileError. Exit code 2 means the FIFO was read as a file, and
    // exit code 1 means the write went through.
    EXPECT_EXIT(
        {
            alarm(10);  // ends a reader or writer that waits on the FIFO
            IniFile ini(path);
            if (ini.ReadString("Preferences", "Language", "none") != "none")
                std::exit(2);
            try {
                ini.WriteString("Preferences", "Language", "de");
            } catch (const platform::EFileError&) {
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent then checks that the path is still a FIFO and was not replaced by a regular file.
    EXPECT_EQ(fs::status(path).type(), fs::file_type::fifo);
}
