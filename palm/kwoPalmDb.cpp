/*
 * Reads and writes Palm database files: a big-endian header, a list of record entries, then app
 * info, sort info and record data in that order. TkwoPalmDbFile reads the whole file in its
 * constructor when opened with mode 0; in any other mode it writes on Commit, or on destruction
 * unless a digest shows the content matches the last write. Head builds the header and record list
 * with computed offsets and checks every limit before the file is touched. The reader checks each
 * offset against the file's size and takes each block's length from the next offset. Dates convert
 * between day counts since 1899-12-30 and seconds since 1970.
 */
#include "palm/kwoPalmDb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/ByteOrder.h"
#include "platform/Files.h"
#include "platform/Translation.h"

namespace palm {

namespace {

constexpr double kUnixDateDelta = 25569;  // 1970-01-01 as a date-time
constexpr double kMaxDateTime = 2958466;  // 10000-01-01: the class library decodes no later date
constexpr std::int64_t kMsecsPerDay = 86400000;
// Head reports a larger layout instead of letting offsets wrap.
constexpr std::uint64_t kMaxFileSize = 0xFFFFFFFFu;  // offsets are 32 bits

std::string Resource(const char* text) { return platform::Translate(text, "default"); }

// The file's integers are big-endian; these wrappers keep all byte order in one place.
void PutWord(std::uint8_t* at, std::uint16_t value) { platform::PutBe16(at, value); }

void PutLong(std::uint8_t* at, std::uint32_t value) { platform::PutBe32(at, value); }

std::uint16_t GetWord(const std::uint8_t* at) { return platform::GetBe16(at); }

std::uint32_t GetLong(const std::uint8_t* at) { return platform::GetBe32(at); }

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t z, std::int64_t& year, int& month, int& day)
{
    // Moves the epoch from 1970-01-01 to 0000-03-01, so each counted year starts in March and a
    // leap day falls at its end.
    z += 719468;
    // Floor division into 400-year eras of 146097 days, correct for days before the shifted epoch
    // too.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Year of the era, 0 to 399, after taking out the leap days of the 4-, 100- and 400-year
    // cycles.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month index with March as 0; five months span 153 days.
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the next civil year, since the counted year began in March.
    // Example: z = 0 gives era 4, doe 135080, yoe 369, doy 306, mp 10, so day 1, month 1, year
    // 1970.
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// A date-time split the way the class library decodes it: the time rounded to whole milliseconds,
// the fraction of a negative value counted forward from its whole day.
struct DecodedDateTime {
    std::int64_t days;  // since 1899-12-30
    std::int64_t msOfDay;
};

DecodedDateTime Decode(TDateTime x)
{
    // The absolute value is rounded, so a negative value splits symmetrically: -1.25 gives days -1
    // and 6 hours. Rounding can carry into the next day: 0.9999999999 gives day 1 and 0 ms.
    const std::int64_t ms = std::llround(std::fabs(x) * static_cast<double>(kMsecsPerDay));
    const std::int64_t days = ms / kMsecsPerDay;
    return {x < 0 ? -days : days, ms % kMsecsPerDay};
}

[[noreturn]] void RaiseDateOutOfRange(TDateTime x)
{
    throw EPDBError(
        platform::TranslateFilled("The specified date \"%s\" is outside the valid date range", {DateTimeToText(x)}));
}

[[noreturn]] void RaiseUnreadable(const std::string& path, const char* reason)
{
    throw EPDBError(platform::TranslateFilled("Cannot read the PDB file \"%s\": %s", {path, Resource(reason)}));
}

// Closes the file on every way out.
struct FileCloser {
    std::FILE* file;
    ~FileCloser()
    {
        if (file != nullptr)
            std::fclose(file);
    }
};

}  // namespace

std::uint16_t SwapWord(std::uint16_t x) { return static_cast<std::uint16_t>(SwapBytes(2, x)); }
std::uint32_t SwapLong(std::uint32_t x) { return static_cast<std::uint32_t>(SwapBytes(4, x)); }

std::string DateTimeToText(TDateTime x)
{
    // Values this large, and NaN or infinities, are printed as plain numbers, keeping the day
    // count within what the civil-date arithmetic is given.
    if (!std::isfinite(x) || std::fabs(x) >= 1e9) {
        char number[64];
        std::snprintf(number, sizeof number, "%g", x);
        return number;
    }
    const DecodedDateTime parts = Decode(x);
    std::int64_t year = 0;
    int month = 0, day = 0;
    // Shifts the day count to days since 1970. Example: 25569.5 gives day 25569, z 0, and the text
    // "1970-01-01 12:00:00".
    CivilFromDays(parts.days - static_cast<std::int64_t>(kUnixDateDelta), year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(year), month, day);
    std::string result = text;
    const std::int64_t seconds = parts.msOfDay / 1000;
    // Midnight prints the date alone; the milliseconds below a whole second are dropped.
    if (parts.msOfDay != 0) {
        std::snprintf(text, sizeof text, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        result += text;
    }
    return result;
}

std::uint32_t DateTimeToPdbTime(TDateTime x)
{
    // Zero maps to zero here and in PdbTimeToDateTime, so an unset date round-trips.
    if (x == 0)
        return 0;
    if (!std::isfinite(x) || x < 0 || x >= kMaxDateTime)
        RaiseDateOutOfRange(x);
    const DecodedDateTime parts = Decode(x);
    // Dates before 1970-01-01 have no unsigned count of seconds; a value like 25568.9999999999
    // still passes because rounding carries it to day 25569.
    if (parts.days < static_cast<std::int64_t>(kUnixDateDelta))
        RaiseDateOutOfRange(x);
    // Example: 25570.25 gives day 1 and 6 hours, so 86400 + 21600 = 108000 seconds.
    const std::uint64_t seconds =
        static_cast<std::uint64_t>(parts.days - static_cast<std::int64_t>(kUnixDateDelta)) * 86400 +
        static_cast<std::uint64_t>(parts.msOfDay / 1000);
    return static_cast<std::uint32_t>(seconds);  // wraps from 2106-02-07 06:28:16 on
}

TDateTime PdbTimeToDateTime(std::uint32_t s)
{
    if (s == 0)
        return 0;
    // Example: 108000 gives 1 day and 21600 seconds, returned as 25569 + 1 + 0.25 = 25570.25.
    const std::uint32_t days = s / 86400;
    const std::uint32_t rest = s % 86400;
    return kUnixDateDelta + days + rest / 86400.0;
}

void TPdbHeader::WriteTo(std::uint8_t* bytes) const
{
    // Zeroing first pads the name with NULs and leaves every unset byte 0.
    std::memset(bytes, 0, PdbHeaderSize);
    // At most NameSize - 1 bytes are copied, so the stored name always ends in a NUL; longer names
    // are cut.
    std::memcpy(bytes + PdbHeaderOffsets::Name, Name.data(),
                std::min<size_t>(Name.size(), PdbHeaderOffsets::NameSize - 1));
    PutWord(bytes + PdbHeaderOffsets::Attributes, Attributes);
    PutWord(bytes + PdbHeaderOffsets::Version, Version);
    PutLong(bytes + PdbHeaderOffsets::CreationDate, CreationDate);
    PutLong(bytes + PdbHeaderOffsets::ModificationDate, ModificationDate);
    PutLong(bytes + PdbHeaderOffsets::BackupDate, BackupDate);
    PutLong(bytes + PdbHeaderOffsets::ModificationNumber, ModificationNumber);
    PutLong(bytes + PdbHeaderOffsets::AppInfoOffset, AppInfoOffset);
    PutLong(bytes + PdbHeaderOffsets::SortInfoOffset, SortInfoOffset);
    PutLong(bytes + PdbHeaderOffsets::Type, Type);
    PutLong(bytes + PdbHeaderOffsets::Creator, Creator);
    PutLong(bytes + PdbHeaderOffsets::UniqueIDSeed, UniqueIDSeed);
    PutLong(bytes + PdbHeaderOffsets::NextRecordList, NextRecordList);
    PutWord(bytes + PdbHeaderOffsets::NumRecords, NumRecords);
}

TPdbHeader TPdbHeader::ReadFrom(const std::uint8_t* bytes)
{
    TPdbHeader header;
    const auto* name = reinterpret_cast<const char*>(bytes + PdbHeaderOffsets::Name);
    // strnlen stops at NameSize, so a name field with no terminator is taken whole.
    header.Name.assign(name, strnlen(name, PdbHeaderOffsets::NameSize));
    header.Attributes = GetWord(bytes + PdbHeaderOffsets::Attributes);
    header.Version = GetWord(bytes + PdbHeaderOffsets::Version);
    header.CreationDate = GetLong(bytes + PdbHeaderOffsets::CreationDate);
    header.ModificationDate = GetLong(bytes + PdbHeaderOffsets::ModificationDate);
    header.BackupDate = GetLong(bytes + PdbHeaderOffsets::BackupDate);
    header.ModificationNumber = GetLong(bytes + PdbHeaderOffsets::ModificationNumber);
    header.AppInfoOffset = GetLong(bytes + PdbHeaderOffsets::AppInfoOffset);
    header.SortInfoOffset = GetLong(bytes + PdbHeaderOffsets::SortInfoOffset);
    header.Type = GetLong(bytes + PdbHeaderOffsets::Type);
    header.Creator = GetLong(bytes + PdbHeaderOffsets::Creator);
    header.UniqueIDSeed = GetLong(bytes + PdbHeaderOffsets::UniqueIDSeed);
    header.NextRecordList = GetLong(bytes + PdbHeaderOffsets::NextRecordList);
    header.NumRecords = GetWord(bytes + PdbHeaderOffsets::NumRecords);
    return header;
}

void TPdbRecordListEntry::WriteTo(std::uint8_t* bytes) const
{
    PutLong(bytes + PdbRecordEntryOffsets::DataOffset, DataOffset);
    bytes[PdbRecordEntryOffsets::Attributes] = Attributes;
    // The unique ID is stored as three big-endian bytes; the top byte of the 32-bit value is
    // dropped.
    bytes[PdbRecordEntryOffsets::UniqueID] = static_cast<std::uint8_t>(UniqueID >> 16);
    bytes[PdbRecordEntryOffsets::UniqueID + 1] = static_cast<std::uint8_t>(UniqueID >> 8);
    bytes[PdbRecordEntryOffsets::UniqueID + 2] = static_cast<std::uint8_t>(UniqueID);
}

TPdbRecordListEntry TPdbRecordListEntry::ReadFrom(const std::uint8_t* bytes)
{
    TPdbRecordListEntry entry;
    entry.DataOffset = GetLong(bytes + PdbRecordEntryOffsets::DataOffset);
    entry.Attributes = bytes[PdbRecordEntryOffsets::Attributes];
    entry.UniqueID = static_cast<std::uint32_t>(bytes[PdbRecordEntryOffsets::UniqueID]) << 16 |
                     static_cast<std::uint32_t>(bytes[PdbRecordEntryOffsets::UniqueID + 1]) << 8 |
                     bytes[PdbRecordEntryOffsets::UniqueID + 2];
    return entry;
}

TkwoPalmDbFile::TkwoPalmDbFile(std::string fileName, std::uint8_t openMode)
    : FileName(std::move(fileName)),
      OpenMode(openMode)
{
    // Mode 0 reads the file at once and makes the object read-only: Commit and the destructor
    // write only in the other modes.
    if (OpenMode == 0)
        ReadFromFile();
}

TkwoPalmDbFile::~TkwoPalmDbFile()
{
    // A set written_ with a matching digest means header, blocks, records and file name are what
    // the last WriteToFile put out.
    try {
        // Writing an unchanged database again could only lose the file that was just saved.
        if (OpenMode != 0 && !(written_ && Digest(Head()) == writtenDigest_))
            WriteToFile();
    } catch (...) {
        // Destructors never throw; an explicit Commit reports the same failure.
    }
}

void TkwoPalmDbFile::SetRecordCount(std::int32_t count)
{
    if (count < 0)
        throw platform::Exception(platform::TranslateFilled("List count out of bounds (%s)", {std::to_string(count)}));
    Records.resize(static_cast<size_t>(count));  // new entries: no data, attributes 0, id 0
}

void TkwoPalmDbFile::SetRecord(std::int32_t index, std::uint8_t attributes, std::uint32_t uniqueID,
                               std::int8_t category, const void* data, std::int32_t size)
{
    if (index < 0 || index >= RecordCount())
        throw platform::Exception(platform::TranslateFilled("List index out of bounds (%s)", {std::to_string(index)}));
    // A size of 0 is taken with or without data and leaves the record empty.
    if (size < 0 || (size > 0 && data == nullptr))
        throw platform::Exception(platform::TranslateFilled("Invalid record size (%s)", {std::to_string(size)}));
    // The copy is made before the record is touched, so a failed allocation leaves the record as
    // it was.
    std::unique_ptr<std::uint8_t[]> copy;
    if (size > 0) {
        copy = std::make_unique<std::uint8_t[]>(static_cast<size_t>(size));
        std::memcpy(copy.get(), data, static_cast<size_t>(size));
    }
    TkwoPdbRecord& record = Records[static_cast<size_t>(index)];
    record.Data = std::move(copy);
    record.Size = size;
    record.UniqueID = uniqueID;
    // The category's remainder keeps its sign, so a negative category subtracts, in 8-bit arithmetic.
    std::uint8_t attributeByte = static_cast<std::uint8_t>((attributes & 0xF0) + category % 16);
    // Bit 0x08 of the given attributes is moved to 0x80, since the low four bits now hold the
    // category. Example: attributes 0x48 and category 3 give 0x40 + 3 = 0x43, then 0xC3.
    if (attributes & 0x08)
        attributeByte |= 0x80;
    record.Attributes = attributeByte;
}

void TkwoPalmDbFile::Commit()
{
    // Failures surface here as exceptions, where the destructor would swallow them.
    if (OpenMode != 0)
        WriteToFile();
}

std::vector<std::uint8_t> TkwoPalmDbFile::Head() const
{
    const std::int32_t n = RecordCount();
    // The header's record count is 16 bits wide, so the count is checked before it is narrowed.
    if (n > PdbMaxRecords)
        throw EPDBError(
            platform::TranslateFilled("A PDB file holds at most 65535 records, not %s", {std::to_string(n)}));

    TPdbHeader header;
    header.Name = Name;
    header.Attributes = Attributes;
    header.Version = Version;
    header.CreationDate = DateTimeToPdbTime(CreationDate);
    header.ModificationDate = DateTimeToPdbTime(ModificationDate);
    header.BackupDate = DateTimeToPdbTime(BackupDate);
    header.ModificationNumber = ModificationNumber;
    header.Type = DbType;
    header.Creator = Creator;
    header.UniqueIDSeed = UniqueIDSeed;
    // Only one record list is written, and the reader rejects any other.
    header.NextRecordList = 0;
    header.NumRecords = static_cast<std::uint16_t>(n);

    // Data starts behind the header, the n list entries and the gap; app info, sort info and then
    // the records follow in that order, each offset running on from the last.
    std::uint64_t offset = PdbHeaderSize + static_cast<std::uint64_t>(n) * PdbRecordEntrySize + PdbListGapSize;
    // An empty block keeps offset 0, which the reader takes as no block.
    if (AppInfo.Size() > 0) {
        header.AppInfoOffset = static_cast<std::uint32_t>(offset);
        offset += static_cast<std::uint64_t>(AppInfo.Size());
    }
    if (SortInfo.Size() > 0) {
        header.SortInfoOffset = static_cast<std::uint32_t>(offset);
        offset += static_cast<std::uint64_t>(SortInfo.Size());
    }
    std::vector<std::uint8_t> head(PdbHeaderSize + static_cast<size_t>(n) * PdbRecordEntrySize + PdbListGapSize, 0);
    header.WriteTo(head.data());
    for (std::int32_t i = 0; i < n; ++i) {
        const TkwoPdbRecord& record = Records[static_cast<size_t>(i)];
        TPdbRecordListEntry entry;
        entry.Attributes = record.Attributes;
        entry.UniqueID = record.UniqueID & 0xFFFFFF;
        // Records without data move the offset on by nothing and take no bytes in the data area,
        // matching what WriteToFile puts out.
        if (record.Data != nullptr && record.Size > 0) {
            // Casting a larger offset would wrap, so the loop stops here and the throw after it
            // reports the size.
            if (offset > kMaxFileSize)
                break;  // reported below
            entry.DataOffset = static_cast<std::uint32_t>(offset);
            offset += static_cast<std::uint64_t>(record.Size);
        }
        entry.WriteTo(head.data() + PdbHeaderSize + static_cast<size_t>(i) * PdbRecordEntrySize);
    }
    // Also catches a total pushed past the limit by the blocks or by the last record's size.
    if (offset > kMaxFileSize)
        throw EPDBError(Resource("A PDB file must stay below 4 GiB"));
    return head;
}

std::uint64_t TkwoPalmDbFile::Digest(const std::vector<std::uint8_t>& head) const
{
    // Each part's hash is folded into a running value and its length is folded in on its own, so
    // moving bytes between neighbouring parts changes the result. std::hash may differ between
    // runs, so a digest is only compared with one taken in the same process.
    std::uint64_t digest = 0xcbf29ce484222325u;
    auto mix = [&](const void* bytes, size_t size) {
        const std::uint64_t part =
            std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), size));
        digest ^= part + 0x9e3779b97f4a7c15u + (digest << 6) + (digest >> 2);
        digest ^= size * 0xff51afd7ed558ccdu;
    };
    // With the file name included, content saved under one name does not count as saved under
    // another.
    mix(FileName.data(), FileName.size());
    mix(head.data(), head.size());
    mix(AppInfo.Memory(), static_cast<size_t>(AppInfo.Size()));
    mix(SortInfo.Memory(), static_cast<size_t>(SortInfo.Size()));
    // Records with no data or size 0 add nothing, as in Head and WriteToFile.
    for (const TkwoPdbRecord& record : Records)
        if (record.Data != nullptr && record.Size > 0)
            mix(record.Data.get(), static_cast<size_t>(record.Size));
    return digest;
}

void TkwoPalmDbFile::WriteToFile()
{
    // Cleared first, so a write that fails leaves the destructor to try again.
    written_ = false;
    // Everything that can fail on the content is settled before the file is touched.
    const std::vector<std::uint8_t> head = Head();

    platform::FileReplacement file(FileName);
    if (const int error = file.Open(); error != 0)
        throw platform::EFileError(
            platform::TranslateFilled("Cannot create file \"%s\": %s", {FileName, platform::ErrorReason(error)}));
    // The write order must match the offsets Head computed: head, app info, sort info, then
    // records in list order.
    file.Write(head.data(), head.size());
    auto put = [&](const std::uint8_t* bytes, std::int32_t size) {
        if (size > 0)
            file.Write(bytes, static_cast<size_t>(size));
    };
    put(AppInfo.Memory(), AppInfo.Size());
    put(SortInfo.Memory(), SortInfo.Size());
    for (const TkwoPdbRecord& record : Records)
        if (record.Data != nullptr)
            put(record.Data.get(), record.Size);
    // A write that fails leaves the file that was there before, whole.
    if (const int error = file.Commit(); error != 0)
        throw platform::EFileError(
            platform::TranslateFilled("Cannot write file \"%s\": %s", {FileName, platform::ErrorReason(error)}));
    // The digest is taken only after Commit succeeds, from the head that was written.
    writtenDigest_ = Digest(head);
    written_ = true;
}

namespace {

// A database file opened for reading: its size when it was opened, and reads that land whole.
class PdbFileReader {
public:
    explicit PdbFileReader(const std::string& fileName)
        : fileName_(fileName)
    {
        // The type is checked before anything waits on the file: a FIFO would block the reader.
        int openError = 0;
        const int fd = platform::OpenRegularFile(fileName, openError);
        if (fd < 0)
            Fail(platform::FileErrorText(openError).c_str());
        // The FILE now owns the descriptor; only when fdopen fails is it closed by hand.
        closer_.file = fdopen(fd, "rb");
        if (closer_.file == nullptr) {
            close(fd);
            Fail(std::strerror(errno));
        }
        struct stat info {};
        if (fstat(fileno(closer_.file), &info) != 0)
            Fail(std::strerror(errno));
        // The size is fixed at open; every ReadAt is checked against it.
        size_ = static_cast<std::uint64_t>(info.st_size);
    }

    std::uint64_t Size() const { return size_; }

    // Reads exactly size bytes at offset; a file that changed under the reader counts as truncated.
    void ReadAt(std::uint64_t offset, std::uint8_t* into, std::uint64_t size) const
    {
        if (size == 0)
            return;
        // A read that lies within the size taken at open but comes back short means the file
        // shrank since.
        if (offset + size > size_ || fseeko(closer_.file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
            std::fread(into, 1, static_cast<size_t>(size), closer_.file) != size)
            Fail("the file ends early");
    }

    [[noreturn]] void Fail(const char* reason) const { RaiseUnreadable(fileName_, reason); }

private:
    // Holds a reference to the caller's name, so the reader must not outlive it; ReadFromFile
    // passes its own FileName.
    const std::string& fileName_;
    // As a member, closer_ is destroyed when the constructor throws after fdopen, so a failing
    // fstat still closes the file.
    FileCloser closer_{nullptr};
    std::uint64_t size_ = 0;
};

TPdbHeader ReadHeader(const PdbFileReader& file)
{
    // Checked before reading, so a short file gets this message instead of a generic early end.
    if (file.Size() < PdbHeaderSize)
        file.Fail("the file is shorter than the PDB header");
    std::uint8_t headBytes[PdbHeaderSize];
    file.ReadAt(0, headBytes, PdbHeaderSize);
    return TPdbHeader::ReadFrom(headBytes);
}

std::uint64_t RecordListEnd(std::int32_t count)
{
    // The end of the entries alone, without the gap bytes Head writes behind them.
    return PdbHeaderSize + static_cast<std::uint64_t>(count) * PdbRecordEntrySize;
}

std::vector<TPdbRecordListEntry> ReadRecordList(const PdbFileReader& file, std::int32_t n)
{
    // The two bytes behind the list are not used, so a file that lacks them is still taken.
    if (RecordListEnd(n) > file.Size())
        file.Fail("the record list runs past the end of the file");
    // n comes from the header's 16-bit field, which bounds this buffer.
    std::vector<std::uint8_t> list(static_cast<size_t>(n) * PdbRecordEntrySize);
    file.ReadAt(PdbHeaderSize, list.data(), list.size());
    std::vector<TPdbRecordListEntry> entries;
    entries.reserve(static_cast<size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        entries.push_back(TPdbRecordListEntry::ReadFrom(list.data() + static_cast<size_t>(i) * PdbRecordEntrySize));
    return entries;
}

// Where the app info and sort info blocks lie; an offset of 0 is no block.
struct PdbBlocks {
    std::uint64_t AppInfoOffset = 0, AppInfoSize = 0;
    std::uint64_t SortInfoOffset = 0, SortInfoSize = 0;
};

PdbBlocks LocateBlocks(const PdbFileReader& file, const TPdbHeader& header,
                       const std::vector<TPdbRecordListEntry>& entries)
{
    const std::uint64_t fileSize = file.Size();
    const std::uint64_t listEnd = RecordListEnd(static_cast<std::int32_t>(entries.size()));
    // Every offset must point behind the record list and into the file, and they must not run back.
    auto checkOffset = [&](std::uint64_t offset, const char* what) {
        // Offset 0 means no data and skips the check; an offset equal to the file size passes and
        // leaves an empty block or record at the end.
        if (offset != 0 && (offset < listEnd || offset > fileSize))
            file.Fail(what);
    };
    const std::uint64_t a = header.AppInfoOffset;
    const std::uint64_t s = header.SortInfoOffset;
    const std::uint64_t first = !entries.empty() ? entries[0].DataOffset : 0;
    checkOffset(a, "the app info offset lies outside the file's data");
    checkOffset(s, "the sort info offset lies outside the file's data");
    for (const auto& entry : entries)
        checkOffset(entry.DataOffset, "a record's data offset lies outside the file's data");

    // Only the first record's offset bounds the blocks, as the writer lays them out.
    PdbBlocks blocks;
    blocks.AppInfoOffset = a;
    blocks.SortInfoOffset = s;
    if (a != 0) {
        // App info ends where sort info starts, else at the first record's data, else at the
        // file's end. Example: a = 100, s = 0, first = 140 gives 40 bytes.
        const std::uint64_t end = s != 0 ? s : first != 0 ? first : fileSize;
        if (end < a)
            file.Fail("the app info block ends before it starts");
        blocks.AppInfoSize = end - a;
    }
    if (s != 0) {
        const std::uint64_t end = first != 0 ? first : fileSize;
        if (end < s)
            file.Fail("the sort info block ends before it starts");
        blocks.SortInfoSize = end - s;
    }
    // Zero offsets are skipped; equal offsets pass and give the earlier record no data.
    std::uint64_t previous = 0;
    for (const auto& entry : entries) {
        if (entry.DataOffset == 0)
            continue;
        if (entry.DataOffset < previous)
            file.Fail("the records' data offsets run backwards");
        previous = entry.DataOffset;
    }
    // Block sizes must fit the stream's 32-bit size.
    if (blocks.AppInfoSize > 0x7FFFFFFF || blocks.SortInfoSize > 0x7FFFFFFF)
        file.Fail("a block is larger than 2 GiB");
    return blocks;
}

void ReadBlock(const PdbFileReader& file, std::uint64_t offset, std::uint64_t size, TkwoModifiedMemoryStream& block)
{
    // An absent block has size 0, so the stream is emptied and ReadAt returns without reading.
    block.SetSize(static_cast<std::int32_t>(size));
    file.ReadAt(offset, block.Memory(), size);
    block.SetPosition(0);
}

// Gives each record its list entry's fields and its data, which runs from its offset to the next
// record's offset, the last one's to the end of the file.
void ReadRecords(const PdbFileReader& file, const std::vector<TPdbRecordListEntry>& entries,
                 std::vector<TkwoPdbRecord>& records)
{
    // A record's size is known only when the next non-zero offset is seen, so each record is
    // filled one step late, and records with offset 0 keep no data.
    TkwoPdbRecord* pending = nullptr;
    std::uint64_t pendingOffset = 0;
    auto fill = [&](std::uint64_t end) {
        if (pending == nullptr)
            return;
        // LocateBlocks checked that offsets only grow and lie inside the file, so end is never
        // below pendingOffset. Example: offsets 200 and 260 in a 300-byte file give 60 and 40
        // bytes.
        const std::uint64_t size = end - pendingOffset;
        if (size > 0x7FFFFFFF)
            file.Fail("a record is larger than 2 GiB");
        if (size > 0) {
            pending->Data = std::make_unique<std::uint8_t[]>(static_cast<size_t>(size));
            file.ReadAt(pendingOffset, pending->Data.get(), size);
            pending->Size = static_cast<std::int32_t>(size);
        }
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        TkwoPdbRecord& record = records[i];
        record.Attributes = entries[i].Attributes;
        record.UniqueID = entries[i].UniqueID;
        if (entries[i].DataOffset == 0)
            continue;
        fill(entries[i].DataOffset);
        pending = &record;
        pendingOffset = entries[i].DataOffset;
    }
    // The last record with data runs to the end of the file.
    fill(file.Size());
}

}  // namespace

void TkwoPalmDbFile::ReadFromFile()
{
    const PdbFileReader file(FileName);
    const TPdbHeader header = ReadHeader(file);
    Name = header.Name;
    Attributes = header.Attributes;
    Version = header.Version;
    CreationDate = PdbTimeToDateTime(header.CreationDate);
    ModificationDate = PdbTimeToDateTime(header.ModificationDate);
    BackupDate = PdbTimeToDateTime(header.BackupDate);
    ModificationNumber = header.ModificationNumber;
    DbType = header.Type;
    Creator = header.Creator;
    UniqueIDSeed = header.UniqueIDSeed;
    // The writer always writes NextRecordList 0, so only a single list is read.
    if (header.NextRecordList != 0)
        throw EPDBError(
            Resource("The PDB read system cannot support PDB files that contain multiple linked record lists"));

    // The list is read and every offset checked before Records is resized, so a malformed file
    // fails before any record changes.
    const std::vector<TPdbRecordListEntry> entries = ReadRecordList(file, header.NumRecords);
    const PdbBlocks blocks = LocateBlocks(file, header, entries);
    // Sized before ReadRecords, which fills Records by list position.
    SetRecordCount(header.NumRecords);
    ReadBlock(file, blocks.AppInfoOffset, blocks.AppInfoSize, AppInfo);
    ReadBlock(file, blocks.SortInfoOffset, blocks.SortInfoSize, SortInfo);
    ReadRecords(file, entries, Records);
}

}  // namespace palm
