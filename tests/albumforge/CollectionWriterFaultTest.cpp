// The writer when the file system says no: nothing is lost, nothing is left half written, and an
// existing collection, folder or pipe of the same name is never touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "albumforge/collection/CollectionFile.h"
#include "platform/Exception.h"
#include "support/FileSizeLimit.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using albumforge::CollectionReader;
using albumforge::CollectionWriter;
using platform::Bitmap;
using platform::PixelFormat;

// Drives CollectionWriter through file system failures and checks what is left on disk.
// WriteCollectionHeader opens a temporary ".bi~" path and AppendImage adds pages.
// FinishCollection(true) moves the file to the ".bi8" name beside it, and FinishCollection(false)
// deletes it; calls out of this order throw. The fixture puts OlderCollection at the final name
// before each test, so any case that must not touch it can compare the bytes afterwards. MessageOf
// turns an EFileError into its text, which each failure must use to name the path involved.
const std::string OlderCollection = "an older collection that must survive";

class CollectionWriterFaults : public testing::Test {
protected:
    // SetUp runs after the member initialisers, so folder, temp and final are ready.
    void SetUp() override { testsupport::WriteWholeFile(final, OlderCollection); }

    void ExpectOlderCollectionUntouched() const { EXPECT_EQ(testsupport::ReadWholeFile(final), OlderCollection); }

    // The scratch folder is declared first because temp and final are built from it, and members
    // initialise in declaration order.
    testsupport::ScratchFolder folder{"collection-faults"};
    std::string temp = folder / "album.bi~";
    std::string final = folder / "album.bi8";
};

std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::EFileError& e) {
        return e.what();
    }
    return "";
}

TEST_F(CollectionWriterFaults, AFailedRenameNamesTheTemporaryFileAndKeepsItComplete)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 1);
    // A 4 × 1 bitmap makes a 17-byte block: 16 bytes of block header and one byte for four pixels
    // at two bits.
    Bitmap page(4, 1);
    writer.AppendImage(page, "page");
    // A folder takes the final name while the collection is written: rename() refuses it.
    fs::remove(final);
    fs::create_directory(final);
    testsupport::WriteWholeFile(final + "/inside", "kept");

    // The rename fails, but the pages already written must not be lost, and the message must say
    // where they are.
    const std::string message = MessageOf([&] { writer.FinishCollection(true); });
    EXPECT_NE(message.find(temp), std::string::npos) << message;
    ASSERT_TRUE(fs::is_regular_file(temp));
    const CollectionReader kept(temp);
    ASSERT_EQ(kept.EntryCount(), 1);
    EXPECT_EQ(kept.Name(0), "page");
    EXPECT_FALSE(kept.ReadPage(0).Damaged);
    // The folder and what it holds are left as they were.
    EXPECT_EQ(testsupport::ReadWholeFile(final + "/inside"), "kept");
}

TEST_F(CollectionWriterFaults, APipeThatTakesTheFinalNameIsNotReplaced)
{
    CollectionWriter writer;
    // Zero pages, so the file is the 16-byte header alone, and that size is checked under the
    // temporary name at the end.
    writer.WriteCollectionHeader(temp, 1, 0);
    fs::remove(final);
    // The pipe appears after the header is written; finishing must leave it in place rather than
    // replace it.
    ASSERT_EQ(mkfifo(final.c_str(), 0600), 0);

    const std::string message = MessageOf([&] { writer.FinishCollection(true); });
    EXPECT_NE(message.find(temp), std::string::npos) << message;
    EXPECT_TRUE(fs::is_fifo(final));
    EXPECT_EQ(fs::file_size(temp), 16u);
}

// A write error at each step: the error reaches the caller, no ".bi~" remains, the older ".bi8"
// stays as it was.
struct WriteFailure {
    const char* name;
    rlim_t limit;
    std::function<void(CollectionWriter&, const std::string& temp)> steps;
};
void PrintTo(const WriteFailure& c, std::ostream* out) { *out << c.name; }

class WriteErrorCase : public CollectionWriterFaults, public testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteErrorCase, LeavesNoTemporaryFileAndTheOlderCollection)
{
    {
        CollectionWriter writer;
        std::string message;
        {
            // The limit lives only in this inner scope, so the checks and the writer's destructor
            // run without it.
            const testsupport::FileSizeLimit limit(GetParam().limit);
            message = MessageOf([&] { GetParam().steps(writer, temp); });
        }
        EXPECT_NE(message.find(temp), std::string::npos) << message;
        // The failing call itself removes the temporary file, while the writer still exists.
        EXPECT_FALSE(fs::exists(temp));
    }
    // Destroying the writer does not bring the file back.
    EXPECT_FALSE(fs::exists(temp));
    ExpectOlderCollectionUntouched();
}

// Each limit sits below the first write that must fail: 4096 < 16 + 64 × 1000 = 64016 for the
// header, 4096 < 120016 for the page, and 90 < 80 + 17 = 97 for the close.
INSTANTIATE_TEST_SUITE_P(
    Steps, WriteErrorCase,
    testing::Values(
        // 16 + 64 x 1000 bytes of directory do not fit.
        WriteFailure{"Header", 4096,
                     [](CollectionWriter& w, const std::string& t) { w.WriteCollectionHeader(t, 1, 1000); }},
        // A whole page of 120016 bytes does not fit.
        WriteFailure{"Page", 4096,
                     [](CollectionWriter& w, const std::string& t) {
                         w.WriteCollectionHeader(t, 1, 1);
                         Bitmap page(600, 800, PixelFormat::Bits8);
                         w.AppendImage(page, "page");
                     }},
        // Header and directory (80 bytes) fit; the block of 17 is still buffered when the file closes.
        WriteFailure{"Close", 90,
                     [](CollectionWriter& w, const std::string& t) {
                         w.WriteCollectionHeader(t, 1, 1);
                         Bitmap page(4, 1);
                         w.AppendImage(page, "page");
                         w.FinishCollection(true);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectionWriterFaults, ACancelledCollectionIsDeletedAndTheOlderOneStays)
{
    {
        CollectionWriter writer;
        writer.WriteCollectionHeader(temp, 1, 1);
        // A cancelled finish returns an empty string and removes the temporary file at once.
        EXPECT_EQ(writer.FinishCollection(false), "");
        EXPECT_FALSE(fs::exists(temp));
    }
    {
        // A writer destroyed without a finish also removes its temporary file.
        CollectionWriter abandoned;
        abandoned.WriteCollectionHeader(temp, 1, 1);
    }
    EXPECT_FALSE(fs::exists(temp));
    ExpectOlderCollectionUntouched();
}

// Something that is not a regular file under either name: refused at once, before a ".bi~" is
// made, and left as it was. Opening a pipe for writing would wait for a reader forever.
struct Obstacle {
    const char* name;
    bool atFinalName;
    bool pipe;
};
void PrintTo(const Obstacle& c, std::ostream* out) { *out << c.name; }

class ObstacleCase : public CollectionWriterFaults, public testing::WithParamInterface<Obstacle> {};

TEST_P(ObstacleCase, IsRefusedAndLeftAlone)
{
    // At the final name the older collection is removed to make room for the obstacle.
    const std::string path = GetParam().atFinalName ? final : temp;
    fs::remove(path);
    if (GetParam().pipe) {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else {
        fs::create_directory(path);
        testsupport::WriteWholeFile(path + "/inside", "kept");
    }

    CollectionWriter writer;
    // With zero pages the header call is the only write, and it must fail before creating
    // anything.
    const std::string message = MessageOf([&] { writer.WriteCollectionHeader(temp, 1, 0); });
    // The message names the obstacle's path, which for a final-name obstacle is not the path
    // passed in.
    EXPECT_NE(message.find(path), std::string::npos) << message;
    if (GetParam().pipe) {
        EXPECT_TRUE(fs::is_fifo(path));
    } else {
        EXPECT_EQ(testsupport::ReadWholeFile(path + "/inside"), "kept");
    }
    // With the obstacle at the final name the older collection is gone, so the check is that no
    // temporary file was made; otherwise the older collection must be unchanged.
    if (GetParam().atFinalName)
        EXPECT_FALSE(fs::exists(temp));
    else
        ExpectOlderCollectionUntouched();
    // The refused header leaves the writer unstarted, so finishing is out of order.
    EXPECT_THROW(writer.FinishCollection(true), platform::Exception);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObstacleCase,
                         testing::Values(Obstacle{"FolderAtTemporaryName", false, false},
                                         Obstacle{"PipeAtTemporaryName", false, true},
                                         Obstacle{"FolderAtFinalName", true, false},
                                         Obstacle{"PipeAtFinalName", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CollectionWriterFaults, ALinkAtTheTemporaryNameIsReplacedNotWrittenThrough)
{
    const std::string elsewhere = folder / "elsewhere";
    testsupport::WriteWholeFile(elsewhere, "not a collection");
    // The temporary name is a symbolic link to an ordinary file before the writer starts.
    fs::create_symlink(elsewhere, temp);
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 0);
    writer.FinishCollection(true);
    // The link is replaced by a new file rather than followed, so its target keeps its bytes, and
    // the final name holds the 16-byte header alone.
    EXPECT_EQ(testsupport::ReadWholeFile(elsewhere), "not a collection");
    EXPECT_EQ(fs::file_size(final), 16u);
}

TEST_F(CollectionWriterFaults, AFolderThatCannotBeWrittenIsAClearError)
{
    CollectionWriter writer;
    // A path under a folder that does not exist; the message must name the full path.
    const std::string missing = folder / "no such folder/album.bi~";
    const std::string message = MessageOf([&] { writer.WriteCollectionHeader(missing, 1, 0); });
    EXPECT_NE(message.find(missing), std::string::npos) << message;
}

// The directory has exactly the count's entries: one more page would overwrite a block.
TEST_F(CollectionWriterFaults, APageBeyondTheCountIsRefusedAndTheFileStaysWhole)
{
    CollectionWriter writer;
    writer.WriteCollectionHeader(temp, 1, 1);
    Bitmap page(4, 1);
    writer.AppendImage(page, "one");
    Bitmap extra(4, 1);
    // A count of 1 leaves room for one directory entry, so a second page is refused and the writer
    // can still finish.
    EXPECT_THROW(writer.AppendImage(extra, "two"), platform::Exception);
    writer.FinishCollection(true);
    const CollectionReader reader(final);
    EXPECT_EQ(reader.EntryCount(), 1);
    // 16 header bytes, one 64-byte entry and the first page's 17-byte block: the refused page
    // wrote nothing.
    EXPECT_EQ(fs::file_size(final), 16u + 64 + 17);
}

TEST_F(CollectionWriterFaults, StepsOutOfOrderAreRefused)
{
    CollectionWriter writer;
    Bitmap page(4, 1);
    // Before any header, both appending and finishing throw.
    EXPECT_THROW(writer.AppendImage(page, "page"), platform::Exception);
    EXPECT_THROW(writer.FinishCollection(true), platform::Exception);
    writer.WriteCollectionHeader(temp, 1, 1);
    // A second header while one collection is open throws and creates nothing at the other path.
    EXPECT_THROW(writer.WriteCollectionHeader(folder / "other.bi~", 1, 1), platform::Exception);
    EXPECT_FALSE(fs::exists(folder / "other.bi~"));
}

}  // namespace
