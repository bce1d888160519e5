#pragma once
// The Palm database (PDB) file: a 78-byte header, a list of 8-byte record entries, two zero bytes,
// the app info and sort info blocks and the records' data, every integer big-endian and every date
// a PDB time (seconds since 1970-01-01 00:00, 0 meaning no date).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "palm/kwoPalmMisc.h"
#include "platform/Exception.h"

namespace palm {

// A database the reader cannot take, or a date the writer cannot store.
class EPDBError : public platform::Exception {
public:
    using Exception::Exception;
};

std::uint16_t SwapWord(std::uint16_t x);  // to or from big-endian
std::uint32_t SwapLong(std::uint32_t x);  // to or from big-endian

// The PDB time of x: 0 for 0, whole seconds (milliseconds dropped), wrapping around modulo 2^32
// from 2106-02-07 06:28:16 on. Raises EPDBError for a date before 1970 (or beyond the year 9999).
std::uint32_t DateTimeToPdbTime(TDateTime x);
// The date-time of a PDB time; 0 gives 0 (1899-12-30), not 1970-01-01.
TDateTime PdbTimeToDateTime(std::uint32_t s);
// x as "YYYY-MM-DD HH:MM:SS", the time left out at midnight; the date of SPDBDateOutOfRange.
std::string DateTimeToText(TDateTime x);

// TPdbHeader, 78 bytes.
namespace PdbHeaderOffsets {
constexpr int Name = 0;  // 32 bytes: zero-terminated, zero-filled
constexpr int NameSize = 32;
constexpr int Attributes = 32;
constexpr int Version = 34;
constexpr int CreationDate = 36;
constexpr int ModificationDate = 40;
constexpr int BackupDate = 44;
constexpr int ModificationNumber = 48;
constexpr int AppInfoOffset = 52;   // 0: no app info block
constexpr int SortInfoOffset = 56;  // 0: no sort info block
constexpr int Type = 60;
constexpr int Creator = 64;
constexpr int UniqueIDSeed = 68;
constexpr int NextRecordList = 72;  // always 0: one record list only
constexpr int NumRecords = 76;
}  // namespace PdbHeaderOffsets
constexpr int PdbHeaderSize = 78;

// TPdbRecordListEntry, 8 bytes, one for each record after the header.
namespace PdbRecordEntryOffsets {
constexpr int DataOffset = 0;  // 0: the record has no data
constexpr int Attributes = 4;
constexpr int UniqueID = 5;  // 3 bytes: bits 23..16, 15..8, 7..0
}  // namespace PdbRecordEntryOffsets
constexpr int PdbRecordEntrySize = 8;
constexpr int PdbListGapSize = 2;              // the two zero bytes behind the record list
constexpr std::int32_t PdbMaxRecords = 65535;  // N is a 16-bit field

struct TPdbHeader {
    std::string Name;  // at most 31 characters are stored
    std::uint16_t Attributes = 0;
    std::uint16_t Version = 0;
    std::uint32_t CreationDate = 0;  // PDB times
    std::uint32_t ModificationDate = 0;
    std::uint32_t BackupDate = 0;
    std::uint32_t ModificationNumber = 0;
    std::uint32_t AppInfoOffset = 0;
    std::uint32_t SortInfoOffset = 0;
    std::uint32_t Type = 0;
    std::uint32_t Creator = 0;
    std::uint32_t UniqueIDSeed = 0;
    std::uint32_t NextRecordList = 0;
    std::uint16_t NumRecords = 0;

    void WriteTo(std::uint8_t* bytes) const;  // PdbHeaderSize bytes
    static TPdbHeader ReadFrom(const std::uint8_t* bytes);
};

struct TPdbRecordListEntry {
    std::uint32_t DataOffset = 0;
    std::uint8_t Attributes = 0;
    std::uint32_t UniqueID = 0;  // low 24 bits stored

    void WriteTo(std::uint8_t* bytes) const;  // PdbRecordEntrySize bytes
    static TPdbRecordListEntry ReadFrom(const std::uint8_t* bytes);
};

// One record: its bytes (nullptr and Size 0 when it has none), its attribute byte as stored, and its
// unique id.
struct TkwoPdbRecord {
    std::unique_ptr<std::uint8_t[]> Data;
    std::int32_t Size = 0;
    std::uint8_t Attributes = 0;
    std::uint32_t UniqueID = 0;
};

class TkwoPalmDbFile {
public:
    // OpenMode 0 reads the database from fileName at once (raising EPDBError for a file it cannot
    // take) and never writes it; any other mode starts empty and writes the file at each Commit.
    TkwoPalmDbFile(std::string fileName, std::uint8_t openMode);
    // Commits once more unless the file already holds exactly this content from an earlier Commit,
    // so a saved file is not put at risk by a second write; a failure here is dropped (an explicit
    // Commit reports it).
    virtual ~TkwoPalmDbFile();
    TkwoPalmDbFile(const TkwoPalmDbFile&) = delete;
    TkwoPalmDbFile& operator=(const TkwoPalmDbFile&) = delete;

    std::string FileName;
    std::uint8_t OpenMode;
    TkwoModifiedMemoryStream AppInfo;   // empty: no app info block
    TkwoModifiedMemoryStream SortInfo;  // empty: no sort info block
    std::vector<TkwoPdbRecord> Records;
    std::string Name;  // 8-bit characters; the first 31 are written
    std::uint16_t Attributes = 0;
    std::uint16_t Version = 0;
    TDateTime CreationDate = 0;
    TDateTime ModificationDate = 0;
    TDateTime BackupDate = 0;
    std::uint32_t ModificationNumber = 0;
    std::uint32_t DbType = 0;  // four characters, the first in the most significant byte
    std::uint32_t Creator = 0;
    std::uint32_t UniqueIDSeed = 0;

    std::int32_t GetRecordCount() const { return static_cast<std::int32_t>(Records.size()); }
    std::int32_t RecordCount() const { return GetRecordCount(); }
    // Appends empty records or removes (and frees) the last ones; raises for a negative count.
    void SetRecordCount(std::int32_t count);

    // Gives record index a copy of size bytes of data, uniqueID and the attribute byte
    // (attributes & 0xF0) + (category mod 16), plus 0x80 when attributes has 0x08. An index outside
    // the list or a negative size raises platform::Exception and changes nothing.
    void SetRecord(std::int32_t index, std::uint8_t attributes, std::uint32_t uniqueID, std::int8_t category,
                   const void* data, std::int32_t size);

    // Writes the whole database to FileName unless OpenMode is 0. The new file is written beside
    // the old one and renamed over it, so a failed write leaves the file that was there as it was.
    // Raises EPDBError for a date before 1970, more than 65535 records or a file of 4 GiB or more,
    // and platform::EFileError when FileName is not a regular file or the file cannot be written.
    void Commit();

private:
    void ReadFromFile();
    void WriteToFile();
    // The header, record list and the two zero bytes for the current content; raises EPDBError
    // for what the file cannot store.
    std::vector<std::uint8_t> Head() const;
    // A digest of the file name and of every byte the file gets from head and the content.
    std::uint64_t Digest(const std::vector<std::uint8_t>& head) const;

    bool written_ = false;  // the last write succeeded, with writtenDigest_
    std::uint64_t writtenDigest_ = 0;
};

}  // namespace palm
