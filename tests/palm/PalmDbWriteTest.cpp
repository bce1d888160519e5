/*
 * Checks how palm::TkwoPalmDbFile writes a PDB file. The tests cover where the header, the record
 * list, the two info blocks and the records land, the big-endian header fields, and how the name,
 * the attribute byte and the unique ID are encoded. They also cover the index and count checks,
 * when the destructor writes, and what a failed or refused write leaves on disk. WriteDatabase
 * opens a path with mode 2, lets a lambda fill the object, commits, and reads the bytes back once
 * the object is gone. FileSizeLimit lowers the file-size limit of the whole process so that writes
 * fail as they would on a full disk, and tests that want no file at all set OpenMode to 0 before
 * the object is destroyed.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "palm/PalmTestSupport.h"
#include "palm/kwoPalmDb.h"

namespace {

using palmtest::BigLong;
using palmtest::BigWord;
using palmtest::Bytes;
using palmtest::ReadBytes;
using testsupport::ScratchFolder;

// Writes a database set up by setUp and returns the file's bytes.
template <typename SetUp>
Bytes WriteDatabase(const ScratchFolder& folder, SetUp setUp)
{
    const std::string path = folder / "test.pdb";
    {
        // The braces make the destructor run before the file is read, so the bytes read back are
        // what stays on disk.
        palm::TkwoPalmDbFile db(path, 2);
        setUp(db);
        db.Commit();
    }
    return ReadBytes(path);
}

// Appends one record of size bytes, all equal to fill, with attributes, unique ID and category 0;
// its index is the count before growing.
void AddRecord(palm::TkwoPalmDbFile& db, std::int32_t size, std::uint8_t fill)
{
    const std::int32_t index = db.RecordCount();
    db.SetRecordCount(index + 1);
    const Bytes data(static_cast<size_t>(size), fill);
    db.SetRecord(index, 0, 0, 0, data.data(), size);
}

TEST(PalmDbWrite, LaysOutBlocksAndRecords)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> recordSizes;
        std::int32_t appInfoSize, sortInfoSize;
        std::uint32_t appInfoOffset, sortInfoOffset;
        std::vector<std::uint32_t> dataOffsets;
        size_t fileSize;
    };
    // Three records: the list ends at 78 + 3 × 8 = 102 and two zero bytes follow, so record 0
    // fills 104 to 204, the empty record 1 gets offset 0 and record 2 fills 204 to 254. With
    // blocks of 2 and 1 bytes and records of 3 and 4 bytes, the list ends at 94, the blocks start
    // at 96 and 98, the records start at 99 and 102, and the file ends at 106.
    const Case cases[] = {
        {"empty database", {}, 0, 0, 0, 0, {}, 80},
        {"app info only", {}, 10, 0, 80, 0, {}, 90},
        {"both blocks", {}, 10, 6, 80, 90, {}, 96},
        {"sort info only", {}, 0, 6, 0, 80, {}, 86},
        {"three records, the middle one empty", {100, 0, 50}, 0, 0, 0, 0, {104, 0, 204}, 254},
        {"records behind both blocks", {3, 4}, 2, 1, 96, 98, {99, 102}, 106},
    };
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        const Bytes file = WriteDatabase(folder, [&](palm::TkwoPalmDbFile& db) {
            for (size_t i = 0; i < c.recordSizes.size(); ++i)
                AddRecord(db, c.recordSizes[i], static_cast<std::uint8_t>(i + 1));
            // App info bytes are 0xAA and sort info bytes are 0x55, so the first byte at each
            // block offset identifies the block.
            const Bytes app(static_cast<size_t>(c.appInfoSize), 0xAA), sort(static_cast<size_t>(c.sortInfoSize), 0x55);
            db.AppInfo.Write(app.data(), c.appInfoSize);
            db.SortInfo.Write(sort.data(), c.sortInfoSize);
        });
        ASSERT_EQ(file.size(), c.fileSize) << c.name;
        const size_t n = c.recordSizes.size();
        EXPECT_EQ(BigWord(file, 76), n) << c.name;
        EXPECT_EQ(BigLong(file, 52), c.appInfoOffset) << c.name;
        EXPECT_EQ(BigLong(file, 56), c.sortInfoOffset) << c.name;
        // The next-record-list field is written as 0 in every case.
        EXPECT_EQ(BigLong(file, 72), 0u) << c.name;
        for (size_t i = 0; i < n; ++i) {
            const std::uint32_t offset = BigLong(file, 78 + 8 * i);
            EXPECT_EQ(offset, c.dataOffsets[i]) << c.name << " record " << i;
            // Offset 0 marks a record with no data, so there is no byte to check.
            if (offset != 0) {
                EXPECT_EQ(file[offset], i + 1) << c.name << " record " << i;
            }
        }
        // An empty database is 80 bytes: the 78-byte header plus these two.
        EXPECT_EQ(BigWord(file, 78 + 8 * n), 0) << c.name << ": the two zero bytes";
        if (c.appInfoOffset != 0) {
            EXPECT_EQ(file[c.appInfoOffset], 0xAA) << c.name;
        }
        if (c.sortInfoOffset != 0) {
            EXPECT_EQ(file[c.sortInfoOffset], 0x55) << c.name;
        }
    }
}

TEST(PalmDbWrite, WritesHeaderFieldsBigEndian)
{
    ScratchFolder folder{"palmtest"};
    const Bytes file = WriteDatabase(folder, [](palm::TkwoPalmDbFile& db) {
        db.Name = "Font";
        db.Attributes = 0x0102;
        db.Version = 3;
        db.CreationDate = palmtest::EncodeDateTime(1970, 1, 2, 1, 2, 3);
        db.ModificationNumber = 0x0A0B0C0D;
        db.DbType = 0x4C426674;   // 'LBft'
        db.Creator = 0x4C54424B;  // 'LTBK'
        db.UniqueIDSeed = 0xDEADBEEF;
    });
    // Only the header and the two zero bytes.
    ASSERT_EQ(file.size(), 80u);
    // Read as a C string, which relies on a zero byte after the name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "Font");
    EXPECT_EQ(BigWord(file, 32), 0x0102);
    EXPECT_EQ(BigWord(file, 34), 3);
    // One day, one hour, two minutes and three seconds after the start of 1970: 86400 + 3600 + 120
    // + 3 = 90123.
    EXPECT_EQ(BigLong(file, 36), 90123u);
    // The modification and backup dates, never set, are written as 0.
    EXPECT_EQ(BigLong(file, 40), 0u);
    EXPECT_EQ(BigLong(file, 44), 0u);
    EXPECT_EQ(BigLong(file, 48), 0x0A0B0C0Du);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 60, 8), "LBftLTBK");
    EXPECT_EQ(BigLong(file, 68), 0xDEADBEEFu);
}

TEST(PalmDbWrite, CutsTheNameTo31Characters)
{
    struct Case {
        std::string name;
        std::string stored;
    };
    const Case cases[] = {
        {std::string(40, 'x'), std::string(31, 'x')}, {"", ""}, {std::string(31, 'y'), std::string(31, 'y')}};
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        const Bytes file = WriteDatabase(folder, [&](palm::TkwoPalmDbFile& db) { db.Name = c.name; });
        // The name field is the first 32 bytes: at most 31 characters with zero bytes after them,
        // so a 40-character name keeps 31, an empty name gives 32 zeros and a 31-character name
        // stays whole.
        const Bytes field(file.begin(), file.begin() + 32);
        Bytes expected(32, 0);
        std::copy(c.stored.begin(), c.stored.end(), expected.begin());
        EXPECT_EQ(field, expected) << c.name.size() << " characters";
    }
}

TEST(PalmDbWrite, RecordAttributeByte)
{
    struct Case {
        std::uint8_t attributes;
        std::int8_t category;
        std::uint8_t expected;
    };
    // Examples from the table: 0x40 with category 5 gives 0x45, 0x08 alone gives 0x80, 0x07 alone
    // gives 0, category 17 gives 0x01 and category -1 gives 0xFF.
    const Case cases[] = {{0, 0, 0},     {0x40, 5, 0x45},  {0x08, 0, 0x80}, {0x4F, 3, 0xC3},  {0, 17, 0x01},
                          {0, -1, 0xFF}, {0x20, -3, 0x1D}, {0x07, 0, 0x00}, {0xF8, 15, 0xFF}, {0, -128, 0x00}};
    palm::TkwoPalmDbFile db("unused", 2);
    db.OpenMode = 0;  // nothing is written when the object goes
    db.SetRecordCount(1);
    for (const Case& c : cases) {
        // The same entry is set again for every case; no data is passed, because only the
        // attribute byte is checked.
        db.SetRecord(0, c.attributes, 0, c.category, nullptr, 0);
        EXPECT_EQ(db.Records[0].Attributes, c.expected) << int(c.attributes) << " / " << int(c.category);
    }
}

TEST(PalmDbWrite, StoresTheLow24BitsOfTheUniqueID)
{
    ScratchFolder folder{"palmtest"};
    const Bytes file = WriteDatabase(folder, [](palm::TkwoPalmDbFile& db) {
        db.SetRecordCount(1);
        db.SetRecord(0, 0x40, 0x01234567, 2, "ab", 2);
    });
    // Offset 88 = 78 + 8 + 2, then 0x42 for attributes 0x40 with category 2, then the three low
    // bytes of 0x01234567.
    EXPECT_EQ(Bytes(file.begin() + 78, file.begin() + 86), (Bytes{0, 0, 0, 88, 0x42, 0x23, 0x45, 0x67}));
}

TEST(PalmDbWrite, SetRecordCopiesAndChecksItsIndex)
{
    palm::TkwoPalmDbFile db("unused", 1);
    db.OpenMode = 0;
    db.SetRecordCount(2);
    std::string buffer = "data";
    db.SetRecord(1, 0, 7, 0, buffer.data(), 4);
    buffer = "XXXX";  // the caller's buffer is its own again
    // Record 1 still reads "data" after the buffer changed, so SetRecord kept its own copy.
    ASSERT_EQ(db.Records[1].Size, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.Records[1].Data.get()), 4), "data");
    // Valid indexes run from 0 to the count minus 1, so -1, 2 and 1000 all throw.
    for (std::int32_t bad : {-1, 2, 1000}) {
        EXPECT_THROW(db.SetRecord(bad, 0, 0, 0, "x", 1), platform::Exception) << bad;
    }
    // A negative size throws as well.
    EXPECT_THROW(db.SetRecord(1, 0, 0, 0, "x", -1), platform::Exception);
    EXPECT_EQ(db.Records[1].Size, 4);  // a refused call changes nothing
    EXPECT_EQ(db.Records[1].UniqueID, 7u);
    // A size of 0 leaves the record with no data even when a pointer is passed.
    db.SetRecord(1, 0, 0, 0, "ignored", 0);
    EXPECT_EQ(db.Records[1].Data, nullptr);
    EXPECT_EQ(db.Records[1].Size, 0);
}

TEST(PalmDbWrite, RecordCountGrowsAndShrinksAtTheEnd)
{
    palm::TkwoPalmDbFile db("unused", 1);
    db.OpenMode = 0;
    db.SetRecordCount(225);
    db.SetRecord(223, 0, 1, 0, "a", 1);
    db.SetRecord(224, 0, 2, 0, "b", 1);
    // Shrinking by one removes only the last entry, and growing again adds a fresh one.
    db.SetRecordCount(224);
    ASSERT_EQ(db.RecordCount(), 224);
    EXPECT_EQ(db.Records[223].UniqueID, 1u);
    db.SetRecordCount(225);
    EXPECT_EQ(db.Records[224].Data, nullptr);  // a new entry, not the removed one
    EXPECT_EQ(db.Records[224].UniqueID, 0u);
    // A negative count throws.
    EXPECT_THROW(db.SetRecordCount(-1), platform::Exception);
}

TEST(PalmDbWrite, TheDestructorWritesOnlyWhatNoCommitWrote)
{
    struct Case {
        const char* name;
        bool commit;
        bool changeAfterCommit;
        bool rewritten;
    };
    // rewritten tells whether the destructor writes the file over the text placed after any
    // commit; only a commit with no change since it keeps the destructor from doing so.
    const Case cases[] = {
        {"never committed", false, false, true},
        {"changed after the commit", true, true, true},
        {"unchanged since the commit", true, false, false},
    };
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        const std::string path = folder / "db.pdb";
        {
            palm::TkwoPalmDbFile db(path, 2);
            db.Name = "first";
            AddRecord(db, 5, 9);
            if (c.commit)
                db.Commit();
            if (c.changeAfterCommit)
                db.Name = "second";
            palmtest::WriteText(path, "placed between");  // shows whether the destructor wrote
        }
        const Bytes file = ReadBytes(path);
        if (!c.rewritten) {
            EXPECT_EQ(file, Bytes({'p', 'l', 'a', 'c', 'e', 'd', ' ', 'b', 'e', 't', 'w', 'e', 'e', 'n'})) << c.name;
            continue;
        }
        // The 78-byte header, one 8-byte entry, two zero bytes and five record bytes make 93
        // bytes.
        ASSERT_EQ(file.size(), 78u + 8 + 2 + 5) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), c.changeAfterCommit ? "second" : "first")
            << c.name;
    }
}

// Limits the size of any file this process writes while it lives, as a full disk would.
class FileSizeLimit {
public:
    // Saves the old limit and ignores SIGXFSZ, so a write past the limit fails with an error
    // instead of ending the process. Only the soft limit is lowered, and Ok reports whether that
    // worked.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Puts back both the saved limit and the old signal handler.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, handler_);
    }
    bool Ok() const { return ok_; }

private:
    rlimit old_{};
    void (*handler_)(int) = nullptr;
    bool ok_ = false;
};

TEST(PalmDbWrite, ASavedDatabaseStaysSavedWhenTheDestructorCouldNotWrite)
{
    ScratchFolder folder{"palmtest"};
    const std::string path = folder / "saved.pdb";
    // Kept on the heap so that its destructor can be made to run inside the limit's scope below.
    auto db = std::make_unique<palm::TkwoPalmDbFile>(path, 2);
    db->Name = "saved";
    AddRecord(*db, 100, 7);
    db->Commit();
    const Bytes committed = ReadBytes(path);
    {
        FileSizeLimit limit(16);  // any second write of the file fails
        ASSERT_TRUE(limit.Ok());
        // Destroys the database while the limit is in force; nothing changed since the commit, and
        // the file is expected to stay as committed.
        db.reset();
    }
    EXPECT_EQ(ReadBytes(path), committed);
    // 78 + 8 + 2 + 100 = 188 bytes: the header, one entry, the two zero bytes and the record.
    EXPECT_EQ(committed.size(), 78u + 8 + 2 + 100);
}

TEST(PalmDbWrite, AFailedWriteLeavesTheFileThatWasThere)
{
    ScratchFolder folder{"palmtest"};
    const std::string path = folder / "kept.pdb";
    Bytes committed;
    bool raised = false;
    {
        palm::TkwoPalmDbFile db(path, 2);
        db.Name = "kept";
        AddRecord(db, 10, 1);
        db.Commit();
        committed = ReadBytes(path);
        // 70000 bytes is far beyond the 4096-byte limit set next, so this Commit must fail.
        const Bytes big(70000, 2);
        db.SetRecord(0, 0, 0, 0, big.data(), static_cast<std::int32_t>(big.size()));
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        try {
            db.Commit();
        } catch (const platform::EFileError& e) {
            // The error text has to name the path.
            raised = std::string(e.what()).find(path) != std::string::npos;
        }
        EXPECT_TRUE(raised);
        // The committed file is untouched, and no other file is left in the folder.
        EXPECT_EQ(ReadBytes(path), committed);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Dir())) {
            ++files;
            EXPECT_EQ(entry.path().filename(), "kept.pdb") << "left behind";
        }
        EXPECT_EQ(files, 1u);
    }  // the limit goes first, then the destructor writes what the failed Commit could not
    // 78 + 8 + 2 + 70000 bytes: the big record reached the disk once the limit was gone.
    EXPECT_EQ(ReadBytes(path).size(), 78u + 8 + 2 + 70000);
}

TEST(PalmDbWrite, NeverWritesOverWhatIsNotARegularFile)
{
    ScratchFolder folder{"palmtest"};
    const std::string fifo = folder / "fifo.pdb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO and a link to /dev/full, neither of them a regular file.
    const std::string link = folder / "full.pdb";
    std::filesystem::create_symlink("/dev/full", link);
    for (const std::string& path : {fifo, link}) {
        // Opening a FIFO for writing would wait for a reader: the child's alarm stops that.
        EXPECT_EXIT(
            {
                alarm(10);
                palm::TkwoPalmDbFile db(path, 2);  // std::exit leaves it undestroyed
                try {
                    db.Commit();
                } catch (const platform::EFileError& e) {
                    // Exits with 0 only when Commit raises an EFileError naming "not a regular
                    // file", with 2 for any other EFileError and with 1 when it succeeds.
                    std::exit(std::string(e.what()).find("not a regular file") != std::string::npos ? 0 : 2);
                }
                std::exit(1);
            },
            ::testing::ExitedWithCode(0), "")
            << path;
    }
    struct stat info {};
    // The FIFO is still a FIFO, and the link, looked at with lstat rather than followed, is still
    // a link, so neither was replaced.
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(PalmDbWrite, ANewFileGetsTheUsualPermissionsAndAReplacedOneKeepsItsOwn)
{
    ScratchFolder folder{"palmtest"};
    // With umask 022 a new file gets 0666 & ~022 = 0644.
    const mode_t old = umask(022);
    {
        palm::TkwoPalmDbFile db(folder / "new.pdb", 2);
        db.Commit();
    }
    palmtest::WriteText(folder / "old.pdb", "x");
    // The existing file's 0640 must survive the file being written over.
    chmod((folder / "old.pdb").c_str(), 0640);
    {
        palm::TkwoPalmDbFile db(folder / "old.pdb", 2);
        db.Commit();
    }
    // Restores the umask before any expectation can stop the test.
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat((folder / "new.pdb").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(stat((folder / "old.pdb").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // 80 bytes: the empty database replaced the one-byte text.
    EXPECT_EQ(info.st_size, 80);
}

TEST(PalmDbWrite, RefusesWhatItCannotStore)
{
    struct Case {
        const char* name;
        void (*setUp)(palm::TkwoPalmDbFile&);
    };
    // A zero date is stored as zero, but the raw values -5 and 1 also count as before 1970; 65536
    // does not fit the 16-bit count at offset 76.
    const Case cases[] = {
        {"creation date before 1970",
         [](palm::TkwoPalmDbFile& db) { db.CreationDate = palmtest::EncodeDate(1969, 12, 31); }},
        {"modification date before 1970", [](palm::TkwoPalmDbFile& db) { db.ModificationDate = -5; }},
        {"backup date before 1970", [](palm::TkwoPalmDbFile& db) { db.BackupDate = 1; }},
        {"65536 records", [](palm::TkwoPalmDbFile& db) { db.SetRecordCount(65536); }},
    };
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        const std::string path = folder / "refused.pdb";
        palmtest::WriteText(path, "old content");
        {
            palm::TkwoPalmDbFile db(path, 2);
            c.setUp(db);
            EXPECT_THROW(db.Commit(), palm::EPDBError) << c.name;
        }  // the destructor's second failure is dropped
        // 11 bytes, the length of "old content".
        EXPECT_EQ(ReadBytes(path).size(), 11u) << c.name << ": the file is left as it was";
    }
}

TEST(PalmDbWrite, WritesExactly65535Records)
{
    ScratchFolder folder{"palmtest"};
    const Bytes file = WriteDatabase(folder, [](palm::TkwoPalmDbFile& db) { db.SetRecordCount(65535); });
    // 65535 is the largest 16-bit count: 78 + 8 × 65535 + 2 = 524360 bytes.
    EXPECT_EQ(file.size(), 78u + 8u * 65535 + 2);
    EXPECT_EQ(BigWord(file, 76), 65535);
}

TEST(PalmDbWrite, ReportsAFileItCannotCreate)
{
    ScratchFolder folder{"palmtest"};
    std::filesystem::create_directory(folder / "locked");
    chmod((folder / "locked").c_str(), 0500);
    // A path whose folders are missing, a path in a folder without write permission, and the
    // scratch folder itself.
    const std::string paths[] = {folder / "missing/folder/x.pdb", folder / "locked/x.pdb", folder.Dir()};
    for (const std::string& path : paths) {
        palm::TkwoPalmDbFile db(path, 2);
        // Write permission on a 0500 folder means the process has rights that ignore the mode, so
        // that path is skipped.
        if (path == folder / "locked/x.pdb" && access((folder / "locked").c_str(), W_OK) == 0)
            continue;  // root
        try {
            db.Commit();
            ADD_FAILURE() << path << ": no error";
        } catch (const platform::EFileError& e) {
            // Each error has to name the path that failed.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // Gives the folder its write permission back so that it can be cleaned up.
    chmod((folder / "locked").c_str(), 0700);
}

TEST(PalmDbWrite, LeavesNoFileWhenTheFirstWriteFails)
{
    ScratchFolder folder{"palmtest"};
    const std::string path = folder / "partial.pdb";
    bool raised = false;
    {
        palm::TkwoPalmDbFile db(path, 2);
        db.SetRecordCount(1);
        const Bytes big(70000, 1);
        db.SetRecord(0, 0, 0, 0, big.data(), static_cast<std::int32_t>(big.size()));
        // Declared after db, so the limit is lifted before db is destroyed at the closing brace.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Ok());
        try {
            db.Commit();
        } catch (const platform::EFileError& e) {
            raised = std::string(e.what()).find(path) != std::string::npos;
        }
        // Without this the destructor would write the file once the limit is lifted, and the
        // folder would not be empty.
        db.OpenMode = 0;
    }
    EXPECT_TRUE(raised);
    // Nothing is left after the failed first write, not even a partial file.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Dir()));
}

}  // namespace
