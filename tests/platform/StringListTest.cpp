/*
 * Exercises platform::StringList in its sorted, sorted case-insensitive and unsorted forms, and
 * SaveToFile. A sorted list drops a string already present and orders by text comparison; an
 * unsorted one keeps duplicates in insertion order and supports Delete. SaveToFile ends each line
 * with CRLF, empties an existing file when the list is empty, and raises EFileError for a missing
 * folder or a FIFO.
 */
#include "platform/StringList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "support/WholeFile.h"

using platform::StringList;

TEST(StringList, SortedIgnoresDuplicatesAndKeepsOrder)
{
    // The padding makes text order match numeric order, since a space sorts before a digit: "  0"
    // < " 17" < "255".
    StringList levels(true);
    for (const char* key : {"255", " 17", "255", "  0", " 17"})
        levels.Add(key);
    EXPECT_EQ(levels.Strings(), (std::vector<std::string>{"  0", " 17", "255"}));
    EXPECT_EQ(levels.IndexOf(" 17"), 1);
    EXPECT_EQ(levels.IndexOf(" 18"), -1);
}

TEST(StringList, CaseInsensitiveLookupKeepsFirstObject)
{
    // With false as second argument names compare without case, so PT_br is a duplicate and its
    // object 9999 is dropped with it.
    StringList lookup(true, false);
    lookup.Add("pt_BR", 1046);
    lookup.Add("PT_br", 9999);
    lookup.Add("en", 1033);
    ASSERT_EQ(lookup.Count(), 2);
    EXPECT_EQ(lookup.Object(lookup.IndexOf("pt_br")), 1046);
    EXPECT_EQ(lookup.Object(lookup.IndexOf("EN")), 1033);
}

TEST(StringList, UnsortedKeepsInsertionOrderAndDuplicates)
{
    StringList list;
    list.Add("b");
    list.Add("a");
    list.Add("b");
    EXPECT_EQ(list.Strings(), (std::vector<std::string>{"b", "a", "b"}));
    list.Delete(0);
    EXPECT_EQ(list.Strings(), (std::vector<std::string>{"a", "b"}));
}

TEST(StringList, SaveToFileEndsEveryLineWithCrLf)
{
    const std::string path = testing::TempDir() + "stringlist.txt";
    StringList list;
    list.Add("A(65) V(86) -2");
    list.Add("");
    list.SaveToFile(path);
    EXPECT_EQ(testsupport::ReadWholeFile(path), "A(65) V(86) -2\r\n\r\n");

    // An empty list still creates the file, replacing the earlier contents with nothing.
    StringList().SaveToFile(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(testsupport::ReadWholeFile(path), "");
    EXPECT_THROW(list.SaveToFile("/nonexistent-folder/x.txt"), platform::EFileError);
}

TEST(StringList, SaveToFileRefusesAFifoWithoutWaitingOnIt)
{
    // The process id in the name keeps parallel runs apart.
    const std::string path = testing::TempDir() + "stringlist-fifo-" + std::to_string(getpid());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    StringList list;
    list.Add("x");
    EXPECT_EXIT(
        {
            alarm(10);  // ends a writer that waits for a reader
            try {
                // Exit 0 needs EFileError without waiting; an open for writing on a FIFO blocks
                // until a reader comes, and the alarm would then end the child with a failing
                // status.
                list.SaveToFile(path);
            } catch (const platform::EFileError&) {
                std::exit(0);
            }
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    unlink(path.c_str());
}
