// What lies at a path, and the one rule of which names a new file may take.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/Files.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using platform::PathKind;

// Builds one path of each kind and checks the kind, the errno KindOfPath reports and
// ReplaceableAsName; all three links are Link whatever they point at, so the answer comes from the
// link itself, not its target.
TEST(PathKind, NamesWhatLiesThereWithoutFollowingALink)
{
    const testsupport::ScratchFolder folder("pathkind");
    testsupport::WriteWholeFile(folder / "file", "bytes");
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "file", folder / "link");
    std::filesystem::create_symlink(folder / "folder", folder / "link-to-folder");
    std::filesystem::create_symlink(folder / "nothing", folder / "dangling");

    struct Case {
        const char* name;
        PathKind kind;
        bool replaceable;
    } cases[] = {
        {"missing", PathKind::Missing, false}, {"file", PathKind::Regular, true},
        {"link", PathKind::Link, true},        {"link-to-folder", PathKind::Link, true},
        {"dangling", PathKind::Link, true},    {"folder", PathKind::Directory, false},
        {"fifo", PathKind::Other, false},
    };
    for (const Case& c : cases) {
        // Starts at -1 so the test sees KindOfPath write 0 on success as well as ENOENT on a
        // missing path.
        int error = -1;
        const PathKind kind = platform::KindOfPath(folder / c.name, error);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(error, c.kind == PathKind::Missing ? ENOENT : 0) << c.name;
        // Only a regular file or a link may be replaced by a new file; missing paths, folders,
        // FIFOs and failures may not.
        EXPECT_EQ(platform::ReplaceableAsName(kind), c.replaceable) << c.name;
    }
}

TEST(PathKind, APathThatCannotBeLookedAtIsAFailureWithItsReason)
{
    // A file in the place of a folder: the system says why whoever looks, root too.
    const testsupport::ScratchFolder folder("pathkind");
    testsupport::WriteWholeFile(folder / "file", "bytes");
    int error = 0;
    // A name under a regular file cannot be looked up, so the kind is Failed with ENOTDIR rather
    // than Missing.
    const PathKind kind = platform::KindOfPath(folder / "file/inside", error);
    EXPECT_EQ(kind, PathKind::Failed);
    EXPECT_EQ(error, ENOTDIR);
    EXPECT_FALSE(platform::ReplaceableAsName(kind));
}

TEST(Quoted, PutsThePathInDoubleQuotesAsItIs)
{
    // Quoted adds the two quotes and escapes nothing, so inner quotes stay as they are.
    EXPECT_EQ(platform::Quoted("a b/c.bi8"), "\"a b/c.bi8\"");
    EXPECT_EQ(platform::Quoted(""), "\"\"");
    EXPECT_EQ(platform::Quoted("\"x\""), "\"\"x\"\"");
}

}  // namespace
