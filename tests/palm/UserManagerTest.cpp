/*
 * Tests the user manager and the file installer in two ways. First, the library's entry-point
 * pointers are bound to in-process fakes that log each call. Second, the desktop libraries are
 * copied into a scratch folder by PalmDesktopTest. The fake suite binds the four pointers in SetUp
 * and clears them in TearDown, so a test that clears a pointer affects only itself. The desktop
 * tests write users.txt and the registry's HotSyncPath, count file opens with inotify, and run the
 * blocking FIFO case in a death-test child ended by an alarm.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "palm/PalmDesktopFixture.h"
#include "palm/kwoPalmInstall.h"
#include "palm/kwoUserData.h"
#include "palm/kwoUserManager.h"
#include "palm/kwoWTypes.h"
#include "platform/TStrings.h"

namespace {

using palmtest::PalmDesktopTest;

// A userdata.dll played by the test: it logs every call and answers from the table below.
struct FakeDesktop {
    // Returned as-is by FakeUserCount, so negative and -1 counts can be tested.
    std::int16_t count = 0;
    std::vector<std::string> names;
    std::vector<std::int16_t> sizeLeft;  // what UmGetUserName leaves in Size; -1: the name's length
    // One entry per call, such as "count", "id 0" or "name 500", compared in order by the tests.
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> installs;
};
// Shared by the free functions below; each test and each table row resets it so a log never
// carries over.
FakeDesktop fake;

std::int16_t FakeUserCount()
{
    fake.calls.push_back("count");
    return fake.count;
}
std::int32_t FakeUserID(std::int32_t index, std::uint32_t* id)
{
    fake.calls.push_back("id " + std::to_string(index));
    *id = 500 + static_cast<std::uint32_t>(index);
    return 0;
}
std::int32_t FakeUserName(std::uint32_t id, char* buffer, std::int16_t* size)
{
    fake.calls.push_back("name " + std::to_string(id));
    const size_t i = id - 500;
    const std::string& name = fake.names.at(i);
    // At most *size bytes are copied, so the buffer size the manager passes in bounds the write.
    // Size is then replaced by the table's value, which may differ from what was copied.
    std::memcpy(buffer, name.data(), std::min<size_t>(name.size(), static_cast<size_t>(*size)));
    *size = fake.sizeLeft.at(i) == -1 ? static_cast<std::int16_t>(name.size()) : fake.sizeLeft.at(i);
    return 0;
}
std::int32_t FakeInstall(const char* user, const char* file)
{
    fake.installs.emplace_back(user, file);
    // A distinct value, so the tests see that Install hands the library's result back unchanged.
    return 42;
}

class UserManagerFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = FakeDesktop();
        palm::UmGetUserCount = FakeUserCount;
        palm::UmGetUserID = FakeUserID;
        palm::UmGetUserName = FakeUserName;
        palm::PltInstallFile = FakeInstall;
    }
    void TearDown() override
    {
        palm::UmGetUserCount = nullptr;
        palm::UmGetUserID = nullptr;
        palm::UmGetUserName = nullptr;
        palm::PltInstallFile = nullptr;
    }
};

TEST_F(UserManagerFake, ListsTheUsersInTheLibrarysOrder)
{
    struct Case {
        const char* name;
        std::int16_t count;
        std::vector<std::string> names;
        std::vector<std::int16_t> sizeLeft;
        std::vector<std::string> listed;
        std::vector<std::string> calls;
    };
    const std::string hundred(100, 'h');
    // Worked rows: size 5 over "Alice and more" lists "Alice". Size 300 is read as the 100-byte
    // buffer. Sizes 0 and -5 give empty names. A size of 4 over "Ann" plus its closing zero lists
    // "Ann". A negative count asks for no ids.
    const Case cases[] = {
        {"no user", 0, {}, {}, {}, {"count"}},
        {"two users", 2, {"Ann", "Bob"}, {-1, -1}, {"Ann", "Bob"}, {"count", "id 0", "name 500", "id 1", "name 501"}},
        {"size 5 of a longer buffer", 1, {"Alice and more"}, {5}, {"Alice"}, {"count", "id 0", "name 500"}},
        {"size 100: the whole buffer", 1, {hundred}, {100}, {hundred}, {"count", "id 0", "name 500"}},
        {"size above 100 is taken as 100", 1, {hundred}, {300}, {hundred}, {"count", "id 0", "name 500"}},
        {"size 0 and below give empty names",
         2,
         {"Zed", "Yan"},
         {0, -5},
         {"", ""},
         {"count", "id 0", "name 500", "id 1", "name 501"}},
        {"a size that counts the closing zero",
         1,
         {std::string("Ann\0", 4)},
         {4},
         {"Ann"},
         {"count", "id 0", "name 500"}},
        {"a negative count", -3, {}, {}, {}, {"count"}},
    };
    for (const Case& c : cases) {
        fake = FakeDesktop();
        fake.count = c.count;
        fake.names = c.names;
        fake.sizeLeft = c.sizeLeft;
        palm::TkwoUserManager users;
        platform::TStringVector list;
        // Pre-filled so each row also checks that the listing clears what was there.
        list.Items = {"left over"};
        EXPECT_EQ(users.GetUserList(list), c.count) << c.name;
        EXPECT_EQ(list.Items, c.listed) << c.name;
        EXPECT_EQ(list.UpdateDepth, 0) << c.name << ": the update bracket is closed";
        EXPECT_EQ(fake.calls, c.calls) << c.name << ": the count is asked once, the result read from the cache";
    }
}

TEST_F(UserManagerFake, AsksForTheCountOnceUnlessItIsMinusOne)
{
    palm::TkwoUserManager users;
    // -1 means no count has been asked for yet.
    EXPECT_EQ(users.CachedUserCount, -1);
    fake.count = 3;
    EXPECT_EQ(users.UserCount(), 3);
    fake.count = 7;  // users added later are not seen
    EXPECT_EQ(users.UserCount(), 3);
    EXPECT_EQ(fake.calls, std::vector<std::string>({"count"}));

    palm::TkwoUserManager unknown;
    fake = FakeDesktop();
    // With -1 the count is never kept: the listing and the later UserCount ask three times between
    // them.
    fake.count = -1;
    platform::TStringVector list;
    list.Items = {"x"};
    EXPECT_EQ(unknown.GetUserList(list), -1);
    EXPECT_TRUE(list.Items.empty());
    EXPECT_EQ(unknown.UserCount(), -1);
    EXPECT_EQ(fake.calls, std::vector<std::string>({"count", "count", "count"}));
}

TEST_F(UserManagerFake, EntryPointsThatAreNotBoundAreNotCalled)
{
    fake.count = 2;
    fake.names = {"a", "b"};
    fake.sizeLeft = {-1, -1};
    // With the name entry unbound, the count is still returned, but not even the ids are asked for
    // and nothing is listed.
    palm::UmGetUserName = nullptr;
    palm::TkwoUserManager users;
    platform::TStringVector list;
    EXPECT_EQ(users.GetUserList(list), 2);
    EXPECT_TRUE(list.Items.empty());
    EXPECT_EQ(fake.calls, std::vector<std::string>({"count"}));

    palm::UmGetUserCount = nullptr;
    palm::TkwoUserManager none;
    // With no count entry, the count is 0 and is kept as 0, not as -1.
    EXPECT_EQ(none.UserCount(), 0);
    EXPECT_EQ(none.CachedUserCount, 0);
}

TEST_F(UserManagerFake, InstallPassesUserThenFile)
{
    palm::TkwoPalmInstall install;
    // An install with no user and no file still reaches the library with two empty strings.
    EXPECT_EQ(install.Install(), 42);  // both empty
    install.SetUserName("Ann");
    install.SetFileName("Font.PDB");
    EXPECT_EQ(install.Install(), 42);
    EXPECT_EQ(fake.installs, (std::vector<std::pair<std::string, std::string>>{{"", ""}, {"Ann", "Font.PDB"}}));
    palm::PltInstallFile = nullptr;
    // When the entry point is unbound, the fixed constant comes back and the fake's log stays at
    // two calls.
    EXPECT_EQ(install.Install(), palm::TkwoPalmInstall::InstallNotAvailable);
    EXPECT_EQ(fake.installs.size(), 2u);
}

// The same through the stand-in Palm Desktop.
TEST_F(PalmDesktopTest, ListsAndInstallsThroughTheDesktop)
{
    const std::string palmFolder = Folder("Palm");
    InstallAll(palmFolder);
    const std::string hundred(100, 'c');
    // CRLF ends and the empty line are expected to be skipped, and the 100-character name kept
    // whole, giving three users.
    palmtest::WriteText(palmFolder + "/users.txt", "Alice\r\nBob Smith\n\n" + hundred + "\n");
    SetHotSyncPath(palmFolder + "/HotSync.exe");
    palm::InitPalmDesktopLibraries();
    // Stops here, since without the libraries every later step would only fail again.
    ASSERT_TRUE(palm::PalmDesktopPresent);

    palm::TkwoUserManager users;
    platform::TStringVector list;
    EXPECT_EQ(users.GetUserList(list), 3);
    EXPECT_EQ(list.Items, (std::vector<std::string>{"Alice", "Bob Smith", hundred}));

    palmtest::WriteText(Folder("Font.PDB"), "font bytes");
    palmtest::WriteText(Folder("Empty.PDB"), "");
    std::filesystem::create_directories(palmFolder + "/Alice/Install");
    palmtest::WriteText(palmFolder + "/Alice/Install/Queued.PDB", "queued bytes");
    struct Case {
        const char* name;
        std::string user, file;
        bool queued;
    };
    // ".." must not reach a folder outside the desktop root. An empty source file is still queued.
    // A file already in the install folder must come through with its bytes intact.
    const Case cases[] = {
        {"known user", "Bob Smith", Folder("Font.PDB"), true},
        {"unknown user", "Carol", Folder("Font.PDB"), false},
        {"user name leading out of the root", "..", Folder("Font.PDB"), false},
        {"missing file", "Alice", Folder("Missing.PDB"), false},
        {"empty file", "Alice", Folder("Empty.PDB"), true},
        {"the file already in the install folder", "Alice", palmFolder + "/Alice/Install/Queued.PDB", true},
    };
    for (const Case& c : cases) {
        // Read before Install, because in the last row the source and the destination are the same
        // file.
        const palmtest::Bytes content = palmtest::ReadBytes(c.file);
        palm::TkwoPalmInstall install;
        install.SetUserName(c.user);
        install.SetFileName(c.file);
        const std::int32_t result = install.Install();
        const std::string queued =
            palmFolder + "/" + c.user + "/Install/" + std::filesystem::path(c.file).filename().string();
        if (c.queued) {
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_TRUE(std::filesystem::is_regular_file(queued)) << c.name;
            EXPECT_EQ(palmtest::ReadBytes(queued), content) << c.name;
        } else {
            EXPECT_LT(result, 0) << c.name;
            EXPECT_FALSE(std::filesystem::exists(queued)) << c.name;
        }
    }
}

// How often a file was opened while a watch on it lived. The closes are watched too: the system folds
// an event into an identical one still unread, and an open then a close are never identical.
class OpenCount {
public:
    explicit OpenCount(const std::string& path)
        : fd_(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCount() { close(fd_); }
    int Take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        // The outer loop reads until read returns 0 or -1 with nothing left. The inner loop steps
        // over records of variable length: the header plus len bytes of name.
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;
                 at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
                opens += (reinterpret_cast<inotify_event*>(at)->mask & IN_OPEN) != 0 ? 1 : 0;
        return opens;
    }

private:
    int fd_;
};

// A listing reads users.txt once, whatever the number of users: reading it for every id and every
// name made a start with 10000 users take minutes.
TEST_F(PalmDesktopTest, AListingReadsTheUserListOnce)
{
    const std::string palmFolder = Folder("Palm");
    InstallAll(palmFolder);
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        expected.push_back("User " + std::to_string(i));
        text += expected.back() + "\n";
    }
    palmtest::WriteText(palmFolder + "/users.txt", text);
    SetHotSyncPath(palmFolder + "/HotSync.exe");
    palm::InitPalmDesktopLibraries();
    OpenCount opens(palmFolder + "/users.txt");

    platform::TStringVector list;
    palm::TkwoUserManager users;
    // 500 users are listed, yet the file is expected to be opened just once.
    EXPECT_EQ(users.GetUserList(list), 500);
    EXPECT_EQ(list.Items, expected);
    EXPECT_EQ(opens.Take(), 1);

    // The next listing (a new component asks for the count again) sees the file as it is now, and its
    // ids and names stay those of the count it asked for.
    palmtest::WriteText(palmFolder + "/users.txt", "Alice\nBob\n");
    palm::TkwoUserManager later;
    // Discards the events caused by WriteText itself, so the next Take counts only the listing's
    // own open.
    opens.Take();
    EXPECT_EQ(later.GetUserList(list), 2);
    EXPECT_EQ(opens.Take(), 1);
    // Rewritten after the listing: id 1 must still name "Bob", so names come from the read made
    // with the count, not from the file as it is now.
    palmtest::WriteText(palmFolder + "/users.txt", "Carol\n");
    std::uint32_t id = 0;
    char name[100] = {};
    // In, the buffer size; out, the name's length, which bounds the string built below.
    std::int16_t size = sizeof name;
    ASSERT_EQ(palm::UmGetUserID(1, &id), 0);
    ASSERT_EQ(palm::UmGetUserName(id, name, &size), 0);
    EXPECT_EQ(std::string(name, size), "Bob");
    EXPECT_EQ(list.Items, (std::vector<std::string>{"Alice", "Bob"}));
}

TEST_F(PalmDesktopTest, NoUsersWithoutAUserList)
{
    InstallAll(Folder("Palm"));
    SetHotSyncPath(Folder("Palm") + "/HotSync.exe");
    palm::InitPalmDesktopLibraries();
    palm::TkwoUserManager users;
    platform::TStringVector list;
    list.Items = {"stale"};
    // No users.txt means zero users, and the stale entry is cleared.
    EXPECT_EQ(users.GetUserList(list), 0);
    EXPECT_TRUE(list.Items.empty());
}

TEST_F(PalmDesktopTest, AFifoInPlaceOfAFileIsNeitherReadNorReplaced)
{
    const std::string palmFolder = Folder("Palm");
    InstallAll(palmFolder);
    SetHotSyncPath(palmFolder + "/HotSync.exe");
    // A FIFO as users.txt: opening it to read would wait for a writer that never comes.
    ASSERT_EQ(mkfifo((palmFolder + "/users.txt").c_str(), 0600), 0);
    const std::string queued = palmFolder + "/Alice/Install/Font.PDB";
    palmtest::WriteText(Folder("Font.PDB"), "font bytes");
    std::filesystem::create_directories(palmFolder + "/Alice/Install");
    ASSERT_EQ(mkfifo(queued.c_str(), 0600), 0);
    // Run in a child process, so a read that waits is ended by the alarm's signal and fails the
    // exit-code check rather than hanging the suite.
    EXPECT_EXIT(
        {
            alarm(10);  // ends a reader that waits for the FIFO's writer
            palm::InitPalmDesktopLibraries();
            palm::TkwoUserManager users;
            platform::TStringVector list;
            std::exit(users.GetUserList(list) == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Replaced with a plain file and read again, so the install below reaches the FIFO
    // destination.
    std::filesystem::remove(palmFolder + "/users.txt");
    palmtest::WriteText(palmFolder + "/users.txt", "Alice\n");
    palm::InitPalmDesktopLibraries();
    palm::TkwoPalmInstall install;
    install.SetUserName("Alice");
    install.SetFileName(Folder("Font.PDB"));
    EXPECT_LT(install.Install(), 0);
    // The install must fail and leave the FIFO in place, not write through it or replace it.
    EXPECT_EQ(std::filesystem::status(queued).type(), std::filesystem::file_type::fifo);
}

}  // namespace
