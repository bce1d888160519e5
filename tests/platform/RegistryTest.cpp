/*
 * Tests platform::Registry against a text file in .reg export form and RegistryFilePath's choice
 * of that file. The fixture points KWOX_REGISTRY_FILE at a path one folder down in a fresh scratch
 * folder, so each test starts without the file or its folder, and Write creates both. Reading
 * covers escaped strings, dwords, names matched without case, a key split over two sections,
 * malformed lines and a large file. Writing covers replacing one value while keeping the rest, the
 * read-only refusal and the exceptions when the file cannot be written.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <memory>

#include "platform/Registry.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("registrytest");
        folder_ = scratch_->Dir();
        file_ = folder_ + "/sub/registry";
        setenv("KWOX_REGISTRY_FILE", file_.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("KWOX_REGISTRY_FILE");
        scratch_.reset();
    }
    void Write(const std::string& text)
    {
        std::filesystem::create_directories(folder_ + "/sub");
        testsupport::WriteWholeFile(file_, text);
    }
    std::string Read() const { return testsupport::ReadWholeFile(file_); }

    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    std::string folder_, file_;
};

// The key path the tests open under the default root; backslashes separate its parts as in the
// file.
const char* const kCore = "Software\\U.S. Robotics\\Pilot Desktop\\Core";

TEST_F(RegistryTest, ReadsTypedValues)
{
    // Broken lacks its closing quote and Hex has no hex digits, so both are skipped and read as
    // Unknown. Later and later name one value and the later line wins. The lowercase heading
    // reopens the same key, adding Second and overriding Again.
    Write("; exported\n"
          "[HKEY_CURRENT_USER\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
          "\"HotSyncPath\"=\"/opt/Palm/Hot \\\"Sync\\\"\\\\x\"\n"
          "Bare = \"text\"\r\n"
          "\"Count\"=dword:0000001f\n"
          "\"Broken\"=\"no end\n"
          "\"Hex\"=dword:xyz\n"
          "\"Later\"=\"first\"\n"
          "\"later\"=\"second\"\n"
          "\"Again\"=\"first\"\n"
          "[HKEY_LOCAL_MACHINE\\Software\\U.S. Robotics\\Pilot Desktop\\Core]\n"
          "\"HotSyncPath\"=\"machine\"\n"
          "[hkey_current_user\\software\\u.s. robotics\\pilot desktop\\core]\n"
          "\"Again\"=\"second\"\n"
          "\"Second\"=\"part\"\n");
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(kCore));
    struct Case {
        const char* name;
        platform::RegistryDataType type;
        std::string text;
    };
    const Case cases[] = {
        {"HotSyncPath", platform::RegistryDataType::String, "/opt/Palm/Hot \"Sync\"\\x"},
        {"hotsyncpath", platform::RegistryDataType::String, "/opt/Palm/Hot \"Sync\"\\x"},
        {"Bare", platform::RegistryDataType::String, "text"},
        {"Again", platform::RegistryDataType::String, "second"},
        {"Second", platform::RegistryDataType::String, "part"},
        {"Later", platform::RegistryDataType::String, "second"},
        {"Broken", platform::RegistryDataType::Unknown, ""},
        {"Hex", platform::RegistryDataType::Unknown, ""},
        {"Missing", platform::RegistryDataType::Unknown, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry.GetDataType(c.name), c.type) << c.name;
        // ValueExists is true exactly for values whose type is known.
        EXPECT_EQ(registry.ValueExists(c.name), c.type != platform::RegistryDataType::Unknown) << c.name;
        // A missing or unreadable value reads as an empty string, with no exception.
        EXPECT_EQ(registry.ReadString(c.name), c.text) << c.name;
    }
    // dword text is hexadecimal: 0000001f gives 31.
    EXPECT_EQ(registry.ReadInteger("Count"), 31u);
    // Reading a value as the wrong type throws, and so does ReadInteger on a missing name, unlike
    // ReadString.
    EXPECT_THROW(registry.ReadString("Count"), platform::ERegistryException);
    EXPECT_THROW(registry.ReadInteger("Bare"), platform::ERegistryException);
    EXPECT_THROW(registry.ReadInteger("Missing"), platform::ERegistryException);

    // A second root reads the HKEY_LOCAL_MACHINE section; its key path matches without case and
    // with a trailing backslash.
    platform::Registry machine(platform::RegistryRoot::LocalMachine);
    ASSERT_TRUE(machine.OpenKeyReadOnly("software\\u.s. robotics\\pilot desktop\\core\\"));
    EXPECT_EQ(machine.ReadString("HotSyncPath"), "machine");
}

TEST_F(RegistryTest, MissingFileOrKeyOpensNothing)
{
    platform::Registry registry;
    // Without a file, opening fails, no key stays open and ReadString returns empty.
    EXPECT_FALSE(registry.OpenKeyReadOnly(kCore));  // no file
    EXPECT_FALSE(registry.HasOpenKey());
    EXPECT_EQ(registry.ReadString("HotSyncPath"), "");
    Write("[HKEY_CURRENT_USER\\Software\\U.S. Robotics]\n\"HotSyncPath\"=\"x\"\n");
    EXPECT_FALSE(registry.OpenKeyReadOnly(kCore));  // a parent key is not the key
    // OpenKey with false does not create the key, so it fails and leaves no .new file behind.
    EXPECT_FALSE(registry.OpenKey(kCore, false));
    EXPECT_FALSE(std::filesystem::exists(file_ + ".new"));
}

TEST_F(RegistryTest, WritingChangesOneValueAndKeepsTheRest)
{
    Write("[HKEY_CURRENT_USER\\Other]\n\"Keep\"=dword:00000002\n");
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("Other"));
    // A key opened read-only refuses writes with ERegistryException.
    EXPECT_THROW(registry.WriteString("Keep", "x"), platform::ERegistryException);  // read-only

    // OpenKey with true creates the key that is not yet in the file; a fresh reader then sees the
    // writes, and Other's value survives them.
    ASSERT_TRUE(registry.OpenKey(kCore, true));
    registry.WriteString("HotSyncPath", "/a \"b\"\\c");
    // 0xFFFFFFFF checks that the full unsigned 32-bit range round-trips.
    registry.WriteInteger("Count", 0xFFFFFFFF);
    // A differently cased name replaces the same value rather than adding a second one.
    registry.WriteString("hotsyncpath", "/replaced");

    platform::Registry reader;
    ASSERT_TRUE(reader.OpenKeyReadOnly(kCore));
    EXPECT_EQ(reader.ReadString("HotSyncPath"), "/replaced");
    EXPECT_EQ(reader.ReadInteger("Count"), 0xFFFFFFFFu);
    ASSERT_TRUE(reader.OpenKeyReadOnly("Other"));
    EXPECT_EQ(reader.ReadInteger("Keep"), 2u);
    // The first and last occurrence agree only when the name appears once in the file.
    EXPECT_EQ(Read().find("HotSyncPath"), Read().rfind("HotSyncPath"));  // stored once
}

TEST_F(RegistryTest, AnUnwritableFileRaises)
{
    // Opening with create still succeeds; the failure surfaces as EFileError at the write.
    std::filesystem::create_directories(file_);  // a folder where the file should be
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey(kCore, true));
    EXPECT_THROW(registry.WriteString("HotSyncPath", "/x"), platform::EFileError);
}

// RegistryFilePath takes a non-empty KWOX_REGISTRY_FILE, then an absolute XDG_CONFIG_HOME with
// ebook-tools/registry, then an absolute HOME with .config/ebook-tools/registry, then the home
// folder from the password database. Empty or relative values are passed over, so the working
// directory never matters.
TEST(RegistryPath, FollowsTheXdgRuleAndNeverTheCurrentDirectory)
{
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string fromPasswd = std::string(user->pw_dir) + "/.config/ebook-tools/registry";
    struct Case {
        const char* file;
        const char* xdg;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/r/file", "/x", "/h", "/r/file"},
        {"", "/x", "/h", "/x/ebook-tools/registry"},
        {nullptr, nullptr, "/h", "/h/.config/ebook-tools/registry"},
        {nullptr, "", "/h", "/h/.config/ebook-tools/registry"},
        {nullptr, "relative", "/h", "/h/.config/ebook-tools/registry"},  // relative folders are ignored
        {nullptr, nullptr, nullptr, fromPasswd},
        {nullptr, nullptr, "", fromPasswd},
        {nullptr, "relative", "home", fromPasswd},
    };
    const char* names[] = {"KWOX_REGISTRY_FILE", "XDG_CONFIG_HOME", "HOME"};
    // The three variables are saved and restored afterwards because the cases set or unset them
    // for the whole process.
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = getenv(names[i]);
        had[i] = v != nullptr;
        if (v)
            saved[i] = v;
    }
    for (const Case& c : cases) {
        const char* values[] = {c.file, c.xdg, c.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
        EXPECT_EQ(platform::RegistryFilePath(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// How the time grows with the file is bench_registry's (bench/RegistryBench.cpp).
TEST_F(RegistryTest, ReadsEveryKeyAndValueOfALargeFile)
{
    // 50000 keys and 50000 values of one key, names matched without case; a key named twice keeps
    // its values and takes the later line.
    const int count = 50000;
    std::string text;
    // About 6 MB is reserved for the 100000 generated lines so the text is not reallocated again
    // and again.
    text.reserve(6u << 20);
    for (int i = 0; i < count; ++i)
        text +=
            "[HKEY_CURRENT_USER\\Key" + std::to_string(i) + "]\n\"Value\"=dword:" + std::to_string(10000000 + i) + "\n";
    text += "[HKEY_CURRENT_USER\\Many]\n";
    for (int i = 0; i < count; ++i)
        text += "\"Name" + std::to_string(i) + "\"=\"" + std::to_string(i) + "\"\n";
    // The last section names key7 again in lower case: its VALUE replaces 10000007 with 7, and
    // name1 is added beside it.
    text += "[hkey_current_user\\key7]\n\"VALUE\"=dword:00000007\n\"name1\"=\"x\"\n";
    Write(text);

    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("Many"));
    EXPECT_EQ(registry.ReadString("Name0"), "0");
    EXPECT_EQ(registry.ReadString("NAME49999"), "49999");
    ASSERT_TRUE(registry.OpenKeyReadOnly("Key7"));
    EXPECT_EQ(registry.ReadInteger("Value"), 7u);  // the later line, under the key named again
    EXPECT_EQ(registry.ReadString("Name1"), "x");
    ASSERT_TRUE(registry.OpenKeyReadOnly("Key49999"));
    EXPECT_EQ(registry.ReadInteger("Value"), 0x10049999u);
}

TEST_F(RegistryTest, AFileThatIsNotRegularIsNeitherReadNorReplaced)
{
    std::filesystem::create_directories(folder_ + "/sub");
    // A FIFO at the registry path must be neither read as a key file nor replaced by the write.
    ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0);
    // A reader that opens a FIFO before it looks waits for a writer: the child's alarm ends it.
    EXPECT_EXIT(
        {
            alarm(10);
            platform::Registry registry;
            if (registry.OpenKeyReadOnly(kCore))
                std::exit(2);
            if (!registry.OpenKey(kCore, true))
                std::exit(3);
            try {
                // Exit 0 needs the write to raise EFileError; 2 means the FIFO was read as a key,
                // 3 that opening for writing failed, 1 that the write did not throw.
                registry.WriteString("HotSyncPath", "/x");
            } catch (const platform::EFileError&) {
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    struct stat info {};
    ASSERT_EQ(stat(file_.c_str(), &info), 0);
    // The path is still the FIFO afterwards, so no new file was put in its place.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

}  // namespace
