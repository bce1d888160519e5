// Two runs of one collection name, in two processes: the writer holds its ".bi~" file from its
// creation to its rename, a second writer of the name is refused at once and touches nothing, a
// leftover that no run holds is replaced, and a writer never renames or deletes a file it did not
// create.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "albumforge/collection/CollectionFile.h"
#include "platform/Exception.h"
#include "support/ChildProcess.h"
#include "support/CollectionBytes.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using albumforge::CollectionWriter;
using testsupport::ChildProcess;
using testsupport::CollectionBytes;

// The collection of white 4 x 1 pages under these names, as the writer makes it.
std::string WhitePages(const std::vector<std::string>& names)
{
    std::vector<testsupport::Page> pages;
    for (const std::string& name : names)
        pages.emplace_back(name, 4, 1);
    return CollectionBytes(pages);
}

void AppendWhite(CollectionWriter& writer, const std::string& name)
{
    platform::Bitmap page(4, 1);
    writer.AppendImage(page, name);
}

std::string RefusalOf(CollectionWriter& writer, const std::string& temp, std::uint16_t count)
{
    try {
        writer.WriteCollectionHeader(temp, 1, count);
    } catch (const platform::EFileError& e) {
        return e.what();
    }
    return "";
}

ino_t InodeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class CollectionHold : public testing::Test {
protected:
    testsupport::ScratchFolder folder{"collection-hold"};
    std::string temp = folder / "album.bi~";
    std::string final = folder / "album.bi8";
};

TEST_F(CollectionHold, ASecondRunOfANameBeingWrittenIsRefusedAtOnceAndTouchesNothing)
{
    testsupport::WriteWholeFile(final, "an older collection");
    // The first run: one page written, the second waits for the word.
    ChildProcess first([&](ChildProcess::Side& side) {
        CollectionWriter writer;
        writer.WriteCollectionHeader(temp, 1, 2);
        AppendWhite(writer, "one");
        side.Tell("held");
        side.WaitForGo();
        AppendWhite(writer, "two");
        writer.FinishCollection(true);
        return 0;
    });
    ASSERT_EQ(first.Heard(), "held");
    const std::string halfWritten = testsupport::ReadWholeFile(temp);
    const ino_t heldFile = InodeOf(temp);

    {
        CollectionWriter second;
        const std::string message = RefusalOf(second, temp, 1);
        EXPECT_NE(message.find("\"" + temp + "\""), std::string::npos) << message;
        EXPECT_NE(message.find("уже создаёт другое окно программы"), std::string::npos) << message;
        EXPECT_THROW(second.FinishCollection(true), platform::Exception);
    }  // the refused writer ends here: it deletes nothing
    EXPECT_EQ(InodeOf(temp), heldFile);
    EXPECT_EQ(testsupport::ReadWholeFile(temp), halfWritten);
    EXPECT_EQ(testsupport::ReadWholeFile(final), "an older collection");

    first.Go();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(testsupport::ReadWholeFile(final), WhitePages({"one", "two"}));
    EXPECT_FALSE(fs::exists(temp));
}

// Runs started together, again and again: whatever their order, exactly one takes the name and
// builds, every other is refused, and the collection is that one run's, whole.
TEST_F(CollectionHold, OfRunsStartedTogetherExactlyOneBuilds)
{
    constexpr int Runs = 5;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<ChildProcess>> runs;
        for (int i = 0; i < Runs; ++i)
            runs.push_back(std::make_unique<ChildProcess>([&, i](ChildProcess::Side& side) {
                side.WaitForGo();
                CollectionWriter writer;
                try {
                    writer.WriteCollectionHeader(temp, 1, 2);
                } catch (const platform::EFileError& e) {
                    side.Tell(std::string(e.what()).find("уже создаёт") != std::string::npos ? "refused" : e.what());
                    return 1;
                }
                AppendWhite(writer, "run " + std::to_string(i));
                side.Tell("held");
                side.WaitForGo();
                AppendWhite(writer, "end");
                writer.FinishCollection(true);
                return 0;
            }));
        for (auto& run : runs)
            run->Go();
        std::vector<int> holders;
        for (int i = 0; i < Runs; ++i) {
            const std::string heard = runs[std::size_t(i)]->Heard();
            if (heard == "held")
                holders.push_back(i);
            else
                EXPECT_EQ(heard, "refused");
        }
        ASSERT_EQ(holders.size(), 1u) << "more than one run or none holds the name";
        const int holder = holders[0];
        runs[std::size_t(holder)]->Go();
        for (int i = 0; i < Runs; ++i)
            EXPECT_EQ(runs[std::size_t(i)]->Wait(), i == holder ? 0 : 1);
        EXPECT_EQ(testsupport::ReadWholeFile(final), WhitePages({"run " + std::to_string(holder), "end"}));
        EXPECT_FALSE(fs::exists(temp));
    }
}

// A ".bi~" that no run holds is what a run left that could not clean up; it is replaced as a
// name: unlinked, never truncated, so a second name of the same file keeps its bytes.
TEST_F(CollectionHold, ALeftoverThatNoRunHoldsIsReplaced)
{
    const struct {
        const char* what;
        std::function<void(const std::string& temp, const std::string& other)> leave;
    } cases[] = {
        {"left by a run that was killed",
         [](const std::string& t, const std::string&) {
             ChildProcess killed([&](ChildProcess::Side& side) {
                 CollectionWriter writer;
                 writer.WriteCollectionHeader(t, 1, 3);
                 AppendWhite(writer, "lost");
                 side.Tell("held");
                 side.WaitForGo();
                 return 0;
             });
             ASSERT_EQ(killed.Heard(), "held");
             killed.Kill();
             killed.Wait();
             ASSERT_TRUE(fs::exists(t));
         }},
        {"a file with a second name",
         [](const std::string& t, const std::string& other) {
             testsupport::WriteWholeFile(other, "somebody's bytes");
             fs::create_hard_link(other, t);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(final);
        const std::string other = folder / "other";
        c.leave(temp, other);
        CollectionWriter writer;
        writer.WriteCollectionHeader(temp, 1, 1);
        AppendWhite(writer, "new");
        EXPECT_EQ(writer.FinishCollection(true), final);
        EXPECT_EQ(testsupport::ReadWholeFile(final), WhitePages({"new"}));
        if (fs::exists(other)) {
            EXPECT_EQ(testsupport::ReadWholeFile(other), "somebody's bytes");
            fs::remove(other);
        }
    }
}

// Somebody puts another file under the ".bi~" name while a run writes: the run neither renames it
// to the collection nor deletes it.
TEST_F(CollectionHold, AFileThatTookTheTemporaryNameIsNeitherRenamedNorDeleted)
{
    testsupport::WriteWholeFile(final, "an older collection");
    for (const bool stays : {true, false}) {
        SCOPED_TRACE(stays ? "finished" : "cancelled");
        CollectionWriter writer;
        writer.WriteCollectionHeader(temp, 1, 1);
        AppendWhite(writer, "page");
        fs::rename(temp, folder / "moved away");
        testsupport::WriteWholeFile(temp, "a stranger");
        if (stays) {
            try {
                writer.FinishCollection(true);
                ADD_FAILURE() << "renamed a file it did not create";
            } catch (const platform::EFileError& e) {
                EXPECT_NE(std::string(e.what()).find(temp), std::string::npos) << e.what();
            }
        } else {
            EXPECT_EQ(writer.FinishCollection(false), "");
        }
        EXPECT_EQ(testsupport::ReadWholeFile(temp), "a stranger");
        EXPECT_EQ(testsupport::ReadWholeFile(final), "an older collection");
        fs::remove(temp);
    }
}

}  // namespace
