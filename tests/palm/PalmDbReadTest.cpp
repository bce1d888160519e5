/*
 * Checks how palm::TkwoPalmDbFile reads a PDB file when it is opened with mode 0. Header fields
 * and records written by the same class come back as written, and block and record sizes follow
 * from the offsets in hand-made files. Damaged files, missing paths, folders and FIFOs raise
 * EPDBError, and a file opened this way is left byte for byte as it was. MakeFile builds these
 * files with the header fields at fixed offsets, Range gives the bytes expected over a stretch of
 * them, and Content turns a block or record into a byte vector to compare. Every case gets its own
 * ScratchFolder, so no file carries over from one case to the next.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "palm/PalmTestSupport.h"
#include "palm/kwoPalmDb.h"

namespace {

using palmtest::Bytes;
using palmtest::ReadBytes;
using palmtest::WriteBytes;
using testsupport::ScratchFolder;

// Big-endian, most significant byte first: 0x01020304 written at 52 puts 1, 2, 3 and 4 in bytes 52
// to 55.
void PutLong(Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A hand-made file: header with n records, app info offset a, sort info offset s, the record list
// with the given data offsets, then zero bytes up to size; byte k of the file holds k & 0xFF behind
// the list so that every block's bytes tell where they came from.
Bytes MakeFile(std::uint16_t n, std::uint32_t a, std::uint32_t s, const std::vector<std::uint32_t>& offsets,
               size_t size, std::uint32_t nextList = 0)
{
    // At least 78 bytes, so the header fields below can always be set; the resize at the end cuts
    // the buffer back to size, which is how the truncated files are made.
    Bytes b(std::max<size_t>(size, 78), 0);
    // Only bytes from 78 on get the k & 0xFF pattern, and the record list then overwrites its own
    // part, so Range(from, to) matches any stretch behind the list.
    for (size_t k = 78; k < b.size(); ++k)
        b[k] = static_cast<std::uint8_t>(k);
    // A one-letter name in the name field at offset 0.
    b[0] = 'd';
    // The app info offset is at 52, the sort info offset at 56, the next record list at 72 and the
    // 16-bit record count at 76 and 77, all big-endian.
    PutLong(b, 52, a);
    PutLong(b, 56, s);
    PutLong(b, 72, nextList);
    b[76] = static_cast<std::uint8_t>(n >> 8);
    b[77] = static_cast<std::uint8_t>(n);
    // Each 8-byte entry holds the data offset, an attribute byte of 0x40 + i and a 3-byte unique
    // ID of i + 1, which the tests below expect to read back.
    for (size_t i = 0; i < offsets.size(); ++i) {
        PutLong(b, 78 + 8 * i, offsets[i]);
        b[78 + 8 * i + 4] = static_cast<std::uint8_t>(0x40 + i);
        b[78 + 8 * i + 5] = 0;
        b[78 + 8 * i + 6] = 0;
        b[78 + 8 * i + 7] = static_cast<std::uint8_t>(i + 1);
    }
    b.resize(size);
    return b;
}

// Yields the bytes k & 0xFF for k from from up to but not including to, the same pattern MakeFile
// leaves behind the list.
Bytes Range(size_t from, size_t to)
{
    Bytes b;
    for (size_t k = from; k < to; ++k)
        b.push_back(static_cast<std::uint8_t>(k));
    return b;
}

Bytes Content(const palm::TkwoModifiedMemoryStream& s) { return Bytes(s.Memory(), s.Memory() + s.Size()); }
// A record with no data gives an empty vector, so a missing record and an empty expectation
// compare equal.
Bytes Content(const palm::TkwoPdbRecord& r) { return r.Data ? Bytes(r.Data.get(), r.Data.get() + r.Size) : Bytes(); }

TEST(PalmDbRead, ReadsBackWhatTheWriterWrote)
{
    ScratchFolder folder{"palmtest"};
    const std::string path = folder / "round.pdb";
    // The 750 milliseconds are expected to come back cut to the whole second.
    const double created = palmtest::EncodeDateTime(2004, 5, 6, 7, 8, 9, 750);
    {
        // Mode 2 writes; the braces destroy this object before the file is opened again with mode
        // 0.
        palm::TkwoPalmDbFile db(path, 2);
        // 35 characters, of which only the first 31 come back.
        db.Name = std::string(35, 'n');
        db.Attributes = 0x8001;
        db.Version = 3;
        db.CreationDate = created;
        // 2^32 − 1 seconds after the start of 1970, the largest value a 32-bit unsigned field
        // holds, so the top of the range survives the round trip.
        db.ModificationDate = palmtest::EncodeDateTime(2106, 2, 7, 6, 28, 15);
        // A zero date is stored and read back as zero.
        db.BackupDate = 0;
        db.ModificationNumber = 77;
        db.DbType = 0x4C426674;
        db.Creator = 0x4C54424B;
        db.UniqueIDSeed = 0x00ABCDEF;
        db.AppInfo.Write("appinfo", 7);
        db.SortInfo.Write("sort", 4);
        // Record 1 is never set, so it comes back with no data and size 0.
        db.SetRecordCount(3);
        // The unique ID loses its top byte, so 0x01234567 reads back as 0x00234567, and attributes
        // 0x40 with category 1 read back as 0x41.
        db.SetRecord(0, 0x40, 0x01234567, 1, "first", 5);
        // Attributes 0x08 with category 0 come back as the byte 0x80.
        db.SetRecord(2, 0x08, 5, 0, "third!", 6);
        db.Commit();
    }
    const palm::TkwoPalmDbFile db(path, 0);
    EXPECT_EQ(db.Name, std::string(31, 'n'));
    EXPECT_EQ(db.Attributes, 0x8001);
    EXPECT_EQ(db.Version, 3);
    EXPECT_EQ(db.CreationDate, palmtest::EncodeDateTime(2004, 5, 6, 7, 8, 9));  // whole seconds
    EXPECT_EQ(db.ModificationDate, palmtest::EncodeDateTime(2106, 2, 7, 6, 28, 15));
    EXPECT_EQ(db.BackupDate, 0);
    EXPECT_EQ(db.ModificationNumber, 77u);
    EXPECT_EQ(db.DbType, 0x4C426674u);
    EXPECT_EQ(db.Creator, 0x4C54424Bu);
    EXPECT_EQ(db.UniqueIDSeed, 0x00ABCDEFu);
    EXPECT_EQ(Content(db.AppInfo), Bytes({'a', 'p', 'p', 'i', 'n', 'f', 'o'}));
    EXPECT_EQ(Content(db.SortInfo), Bytes({'s', 'o', 'r', 't'}));
    ASSERT_EQ(db.RecordCount(), 3);
    EXPECT_EQ(Content(db.Records[0]), Bytes({'f', 'i', 'r', 's', 't'}));
    EXPECT_EQ(db.Records[0].UniqueID, 0x00234567u);
    EXPECT_EQ(db.Records[0].Attributes, 0x41);
    EXPECT_EQ(db.Records[1].Data, nullptr);
    EXPECT_EQ(db.Records[1].Size, 0);
    EXPECT_EQ(Content(db.Records[2]), Bytes({'t', 'h', 'i', 'r', 'd', '!'}));
    EXPECT_EQ(db.Records[2].Attributes, 0x80);
}

TEST(PalmDbRead, TakesBlockAndRecordSizesFromTheOffsets)
{
    struct Case {
        const char* name;
        Bytes file;
        Bytes appInfo, sortInfo;
        std::vector<Bytes> records;
    };
    // Example, "first record bounds both blocks": the app info runs from 96 to the sort info at
    // 98, the sort info runs to the first record at 100, record 0 runs from 100 to record 1 at
    // 104, and record 1 runs to the end of the file at 110. When the first offset is 0 the app
    // info runs to the end instead, and a record at offset 88 in an 88-byte file is empty rather
    // than out of range.
    const Case cases[] = {
        {"no records: blocks up to the sort info and the end",
         MakeFile(0, 80, 90, {}, 100),
         Range(80, 90),
         Range(90, 100),
         {}},
        {"no records, app info only", MakeFile(0, 80, 0, {}, 95), Range(80, 95), {}, {}},
        {"no records, no gap bytes, nothing else", MakeFile(0, 0, 0, {}, 78), {}, {}, {}},
        {"first record empty: app info runs to the end",
         MakeFile(2, 96, 0, {0, 100}, 110),
         Range(96, 110),
         {},
         {{}, Range(100, 110)}},
        {"first record bounds both blocks",
         MakeFile(2, 96, 98, {100, 104}, 110),
         Range(96, 98),
         Range(98, 100),
         {Range(100, 104), Range(104, 110)}},
        {"a record without data in between",
         MakeFile(3, 0, 0, {104, 0, 108}, 112),
         {},
         {},
         {Range(104, 108), {}, Range(108, 112)}},
        {"two records at one offset", MakeFile(2, 0, 0, {96, 96}, 99), {}, {}, {{}, Range(96, 99)}},
        {"last record at the very end", MakeFile(1, 0, 0, {88}, 88), {}, {}, {{}}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        WriteBytes(folder / "in.pdb", c.file);
        // Mode 0 reads only, so every field checked below comes from the bytes just written.
        const palm::TkwoPalmDbFile db(folder / "in.pdb", 0);
        EXPECT_EQ(Content(db.AppInfo), c.appInfo) << c.name;
        EXPECT_EQ(Content(db.SortInfo), c.sortInfo) << c.name;
        ASSERT_EQ(db.RecordCount(), static_cast<std::int32_t>(c.records.size())) << c.name;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(Content(db.Records[i]), c.records[i]) << c.name << " record " << i;
            // Compared with the attribute byte 0x40 + i and the unique ID i + 1 that MakeFile put
            // into each entry.
            EXPECT_EQ(db.Records[i].Attributes, 0x40 + i) << c.name;
            EXPECT_EQ(db.Records[i].UniqueID, i + 1) << c.name;
        }
    }
}

TEST(PalmDbRead, RefusesDamagedFiles)
{
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    // Each reason is matched as a part of the error text. Two records need a list up to 78 + 16 =
    // 94 bytes, which a 90-byte file lacks; offset 10 lies inside the header; an app info at 90
    // followed by a sort info at 85 would give the app info a negative size.
    const Case cases[] = {
        {"empty file", {}, "shorter than the PDB header"},
        {"truncated header", Bytes(77, 0), "shorter than the PDB header"},
        {"truncated record list", MakeFile(2, 0, 0, {}, 90), "record list runs past the end"},
        {"many records claimed", MakeFile(65535, 0, 0, {}, 100), "record list runs past the end"},
        {"next record list set", MakeFile(0, 0, 0, {}, 80, 1234), "multiple linked record lists"},
        {"offsets backwards", MakeFile(2, 0, 0, {100, 95}, 120), "run backwards"},
        {"offset past the end", MakeFile(1, 0, 0, {500}, 100), "outside the file's data"},
        {"offset inside the header", MakeFile(1, 0, 0, {10}, 100), "outside the file's data"},
        {"huge offset", MakeFile(1, 0, 0, {0xFFFFFFF0u}, 100), "outside the file's data"},
        {"app info past the end", MakeFile(0, 0x7FFFFFFF, 0, {}, 100), "app info offset"},
        {"sort info past the end", MakeFile(0, 0, 101, {}, 100), "sort info offset"},
        {"sort info before app info", MakeFile(0, 90, 85, {}, 100), "app info block ends before"},
        {"first record before the sort info", MakeFile(1, 0, 95, {90}, 100), "sort info block ends before"},
        {"first record before the app info", MakeFile(1, 95, 0, {90}, 100), "app info block ends before"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder{"palmtest"};
        WriteBytes(folder / "bad.pdb", c.file);
        // Only EPDBError is caught, so any other exception fails the test too, and an open without
        // any error is reported by ADD_FAILURE.
        try {
            palm::TkwoPalmDbFile db(folder / "bad.pdb", 0);
            ADD_FAILURE() << c.name << ": read without error";
        } catch (const palm::EPDBError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
        }
        // Checked after the object is gone, so neither the failed open nor a destructor wrote the
        // file.
        EXPECT_EQ(ReadBytes(folder / "bad.pdb"), c.file) << c.name << ": the file is never written";
    }
}

TEST(PalmDbRead, RefusesWhatIsNotAFile)
{
    ScratchFolder folder{"palmtest"};
    EXPECT_THROW(palm::TkwoPalmDbFile(folder / "missing.pdb", 0), palm::EPDBError);
    EXPECT_THROW(palm::TkwoPalmDbFile(folder.Dir(), 0), palm::EPDBError);
    // The failed attempt does not create the missing path.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing.pdb"));
}

TEST(PalmDbRead, RefusesAFifoWithoutWaitingForAWriter)
{
    ScratchFolder folder{"palmtest"};
    const std::string fifo = folder / "fifo.pdb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that opens before it looks at the type blocks until the alarm ends the child.
    EXPECT_EXIT(
        {
            alarm(10);
            try {
                palm::TkwoPalmDbFile db(fifo, 0);
            } catch (const palm::EPDBError& e) {
                // Exits with 0 only for an EPDBError naming "not a regular file", with 2 for any
                // other EPDBError and with 1 if the open succeeds; a child stopped by the alarm
                // does not exit with 0 either.
                std::exit(std::string(e.what()).find("not a regular file") != std::string::npos ? 0 : 2);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PalmDbRead, ADatabaseOpenedForReadingIsNeverWritten)
{
    ScratchFolder folder{"palmtest"};
    // One record, from offset 86 to the end of the file at 90.
    const Bytes original = MakeFile(1, 0, 0, {86}, 90);
    WriteBytes(folder / "keep.pdb", original);
    {
        palm::TkwoPalmDbFile db(folder / "keep.pdb", 0);
        // The new name, the dropped record and the explicit Commit all leave the disk unchanged,
        // and so does the destructor at the closing brace.
        db.Name = "changed";
        db.SetRecordCount(0);
        db.Commit();
    }
    EXPECT_EQ(ReadBytes(folder / "keep.pdb"), original);
}

}  // namespace
