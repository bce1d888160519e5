#include "albumforge/collection/CollectionFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "albumforge/imaging/GrayPalette.h"
#include "albumforge/common/PathNames.h"
#include "platform/ByteOrder.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace albumforge {

using namespace collection;
using platform::EFileError;

namespace {

constexpr int NameCodePage = 1251;
constexpr char Ellipsis = '\x85';  // "…" in code page 1251

void PutU16(std::uint8_t* at, std::uint32_t value) { platform::PutLe16(at, std::uint16_t(value)); }

void PutU32(std::uint8_t* at, std::uint32_t value) { platform::PutLe32(at, value); }

std::uint32_t GetU16(const std::string& data, std::uint64_t at) { return platform::GetLe16(data.data() + at); }

std::uint32_t GetU32(const std::string& data, std::uint64_t at) { return platform::GetLe32(data.data() + at); }

using platform::PathKind;
using platform::Quoted;

// Whether the open file is the one the name stands for now.
bool IsAtName(int fd, const std::string& path)
{
    struct stat opened {
    }, named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

// The run's hold on its temporary file: an exclusive lock that lives as long as the run's file
// does, so that a second run of the same collection finds the name taken. False when another
// holds it; a file system without locks lets every run through, as if there were none.
bool Hold(int fd)
{
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 || errno != EWOULDBLOCK;
}

[[noreturn]] void ReplaceFailed(const std::string& tempFileName, int error)
{
    throw EFileError("Не удалось заменить файл " + Quoted(tempFileName) + ": " + platform::ErrorReason(error));
}

[[noreturn]] void Taken(const std::string& tempFileName)
{
    throw EFileError("Не удалось создать файл " + Quoted(tempFileName) +
                     ": коллекцию с этим именем уже создаёт другое окно программы");
}

// Creates tempFileName new and holds it; returns its descriptor. A file of that name that no run
// holds is left over (a run that was killed, or anybody's file) and is replaced as a name: a link
// is not followed, a file is unlinked and never truncated, so its other names keep their bytes.
// A run deletes a file of the name only while it holds that file, and holds only the file the name
// stands for, so two runs never take the same file, whatever their order.
int CreateHeldFile(const std::string& tempFileName)
{
    // Each round either takes the name or clears a leftover; more rounds mean others keep taking
    // the name in between, which is a name in use.
    for (int round = 0; round < 16; ++round) {
        int error = 0;
        switch (platform::KindOfPath(tempFileName, error)) {
        case PathKind::Missing:
            break;
        case PathKind::Link:
            if (::unlink(tempFileName.c_str()) != 0 && errno != ENOENT)
                ReplaceFailed(tempFileName, errno);
            continue;
        case PathKind::Regular: {
            const int other = ::open(tempFileName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (other < 0) {
                if (errno == ENOENT || errno == ELOOP)
                    continue;  // gone or replaced since it was looked at
                if (errno != EACCES && errno != EPERM)
                    ReplaceFailed(tempFileName, errno);
                // A file nobody may read is no run's: replaced as before.
            } else {
                if (!Hold(other)) {
                    ::close(other);
                    Taken(tempFileName);
                }
                const bool stillThere = IsAtName(other, tempFileName);
                if (stillThere && ::unlink(tempFileName.c_str()) != 0 && errno != ENOENT) {
                    const int unlinkError = errno;
                    ::close(other);
                    ReplaceFailed(tempFileName, unlinkError);
                }
                ::close(other);
                continue;
            }
            if (::unlink(tempFileName.c_str()) != 0 && errno != ENOENT)
                ReplaceFailed(tempFileName, errno);
            continue;
        }
        case PathKind::Failed:
            throw EFileError("Не удалось создать файл " + Quoted(tempFileName) + ": " + platform::ErrorReason(error));
        default:
            throw EFileError("Не удалось создать файл " + Quoted(tempFileName) + ": это не обычный файл");
        }

        const int fd = ::open(tempFileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            throw EFileError("Не удалось создать файл " + Quoted(tempFileName) + ": " + platform::ErrorReason(errno));
        }
        // Another run may have opened the new file by its name before it was held here: it then
        // holds it, and replaces it with its own.
        if (!Hold(fd)) {
            ::close(fd);
            Taken(tempFileName);
        }
        if (IsAtName(fd, tempFileName))
            return fd;
        ::close(fd);  // replaced before it was held: not ours to delete
    }
    Taken(tempFileName);
}

// The temporary name with its extension (from the last dot of the file name) replaced by ".bi8".
std::string FinalNameOf(const std::string& tempFileName) { return WithoutExtension(tempFileName) + FinalExtension; }

// The level (0..3) of each palette index of the bitmap, and the four greys that the written
// picture is left under.
struct GrayMapping {
    std::array<std::uint8_t, 256> levels{};
    platform::Palette palette;
};

GrayMapping GrayMappingOf(const platform::Palette& palette) { return {GrayLevelsOf(palette), FourGrayPalette()}; }

std::uint8_t PackFour(const std::uint8_t* levels, int count)
{
    unsigned b = 0;
    for (int j = 0; j < 4; ++j)
        b = (b << 2) | (j < count ? levels[j] : 0u);
    return std::uint8_t(b);
}

// Maps count pixels (a multiple of 4) to their levels in place and appends their packed bytes.
void MapAndPack(std::uint8_t* pixels, int count, const std::array<std::uint8_t, 256>& levels, std::uint8_t*& out)
{
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time while they hold 0..3, as a dithered picture does: the level of each
    // is picked by comparison instead of a table look-up.
    const __m128i one = _mm_set1_epi8(1), two = _mm_set1_epi8(2), three = _mm_set1_epi8(3);
    const __m128i level0 = _mm_set1_epi8(char(levels[0])), level1 = _mm_set1_epi8(char(levels[1]));
    const __m128i level2 = _mm_set1_epi8(char(levels[2])), level3 = _mm_set1_epi8(char(levels[3]));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i lowWords = _mm_set1_epi32(0xFFFF);
    for (; x + 16 <= count; x += 16) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(p, three), three)) != 0xFFFF)
            break;
        const __m128i m = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(p, _mm_setzero_si128()), level0),
                                                    _mm_and_si128(_mm_cmpeq_epi8(p, one), level1)),
                                       _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(p, two), level2),
                                                    _mm_and_si128(_mm_cmpeq_epi8(p, three), level3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + x), m);
        // Bytes b0 b1 -> b0 << 2 | b1 in each 16-bit lane, then lanes l0 l1 -> l0 << 4 | l1 in
        // each 32-bit lane: one packed byte a lane, leftmost pixel highest.
        const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(m, lowBytes), 2), _mm_srli_epi16(m, 8));
        const __m128i quads =
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(pairs, lowWords), 4), _mm_srli_epi32(pairs, 16));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(quads, quads), _mm_setzero_si128());
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &four, 4);
        out += 4;
    }
#endif
    for (; x < count; x += 4) {
        std::uint8_t* p = pixels + x;
        for (int j = 0; j < 4; ++j)
            p[j] = levels[p[j]];
        *out++ = std::uint8_t(p[0] << 6 | p[1] << 4 | p[2] << 2 | p[3]);
    }
}

// The furthest byte a collection can use: a block that starts at the last 32-bit offset and holds
// the widest rows at full height. Anything longer is not a collection.
constexpr std::uint64_t MaxCollectionBytes =
    std::uint64_t(std::numeric_limits<std::uint32_t>::max()) + ImageHeaderSize + std::uint64_t(16384) * 65535;

}  // namespace

std::string MakeNameField(const std::string& name)
{
    // One character is one byte once converted, so the 42/43/44 rule counts characters.
    std::string field = platform::Utf8ToCodePage(name, NameCodePage, '?');
    if (field.size() < NameFieldSize) {
        field.resize(NameFieldSize, '\0');
    } else {
        field.resize(NameFieldSize - 2);
        field += Ellipsis;
        field += '\0';
    }
    return field;
}

std::string PackImage(platform::Bitmap& bitmap)
{
    if (bitmap.Format() != platform::PixelFormat::Bits8)
        bitmap.SetPixelFormat(platform::PixelFormat::Bits8);
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    if (width > 0xFFFF || height > 0xFFFF)
        throw platform::EInvalidGraphic("Изображение слишком велико для коллекции: " + std::to_string(width) + " x " +
                                        std::to_string(height));
    const GrayMapping mapping = GrayMappingOf(bitmap.GetPalette());

    const std::uint32_t rowBytes = (std::uint32_t(width) + 3) / 4;
    const std::uint32_t dataSize = rowBytes * std::uint32_t(height);  // at most 8192 * 32768
    std::string block(ImageHeaderSize + dataSize, '\0');
    auto* header = reinterpret_cast<std::uint8_t*>(block.data());
    PutU16(header + ImageWidth, std::uint32_t(width));
    PutU16(header + ImageBitsPerPixel, 2);
    PutU16(header + ImageRowBytes, rowBytes);
    PutU16(header + ImageHeight, std::uint32_t(height));
    PutU32(header + ImageDataSize, dataSize);

    // The pixels take their levels in place, then the bitmap takes the four greys under them:
    // what SetGrayPalette's re-mapping gives, without searching the palette for every pixel.
    std::uint8_t* out = header + ImageHeaderSize;
    const int whole = width / 4 * 4;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        MapAndPack(row, whole, mapping.levels, out);
        if (whole < width) {
            for (int x = whole; x < width; ++x)
                row[x] = mapping.levels[row[x]];
            *out++ = PackFour(row + whole, width - whole);  // positions past the right edge are 0
        }
    }
    bitmap.ReplacePaletteColors(mapping.palette);
    return block;
}

// ---------------------------------------------------------------------------------------------

CollectionWriter::~CollectionWriter()
{
    if (!finished_)
        Abandon();
}

void CollectionWriter::Abandon() noexcept
{
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    // Deleted while still held, and only when the name still stands for it.
    if (created_ && heldFd_ >= 0 && IsAtName(heldFd_, tempFileName_))
        ::unlink(tempFileName_.c_str());
    created_ = false;
    Release();
}

void CollectionWriter::Release() noexcept
{
    if (heldFd_ >= 0) {
        ::close(heldFd_);
        heldFd_ = -1;
    }
}

void CollectionWriter::Fail(const std::string& what)
{
    const int error = errno;
    Abandon();
    throw EFileError(what + " " + Quoted(tempFileName_) + ": " + platform::ErrorReason(error));
}

void CollectionWriter::WriteAt(std::uint64_t position, const void* data, std::size_t size)
{
    if (::fseeko(file_, off_t(position), SEEK_SET) != 0 || std::fwrite(data, 1, size, file_) != size)
        Fail("Не удалось записать файл");
}

void CollectionWriter::WriteCollectionHeader(const std::string& tempFileName, std::uint8_t formatByte,
                                             std::uint16_t count)
{
    if (file_ != nullptr || created_)
        throw platform::Exception("Коллекция уже записывается: " + Quoted(tempFileName_));
    // The system would read the name only up to a zero byte: another file.
    if (tempFileName.find('\0') != std::string::npos)
        throw EFileError("Не удалось создать файл: в его имени есть нулевой символ");
    tempFileName_ = tempFileName;
    finished_ = false;

    // Only regular files are replaced: a folder, a pipe or a device of these names stays as it is
    // (opening a pipe would wait for a reader).
    const std::string finalName = FinalNameOf(tempFileName);
    int error = 0;
    const PathKind finalKind = platform::KindOfPath(finalName, error);
    if (finalKind == PathKind::Failed)
        throw EFileError("Не удалось записать коллекцию " + Quoted(finalName) + ": " + platform::ErrorReason(error));
    if (finalKind != PathKind::Missing && !platform::ReplaceableAsName(finalKind))
        throw EFileError("Не удалось записать коллекцию " + Quoted(finalName) + ": это не обычный файл");

    const int fd = CreateHeldFile(tempFileName);
    created_ = true;
    heldFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // shares the lock, which outlives the stream's close
    file_ = heldFd_ >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (file_ == nullptr) {
        const int openError = errno;
        if (heldFd_ < 0)
            heldFd_ = fd;  // still held, so that Abandon may delete it
        else
            ::close(fd);
        errno = openError;
        Fail("Не удалось создать файл");
    }

    std::array<std::uint8_t, HeaderSize> header{};
    header[FormatByteOffset] = formatByte;
    PutU16(header.data() + ImageCountOffset, count);
    WriteAt(0, header.data(), header.size());
    const std::string directory(DirEntrySize * count, '\0');
    WriteAt(HeaderSize, directory.data(), directory.size());

    dirPos_ = HeaderSize;
    endPos_ = HeaderSize + DirEntrySize * count;
    entriesLeft_ = count;
}

void CollectionWriter::AppendImage(platform::Bitmap& bitmap, const std::string& name)
{
    if (file_ == nullptr)
        throw platform::Exception("Коллекция не записывается");
    AppendBlock(PackImage(bitmap), name);
}

void CollectionWriter::AppendBlock(const std::string& block, const std::string& name)
{
    if (file_ == nullptr)
        throw platform::Exception("Коллекция не записывается");
    if (entriesLeft_ == 0)
        throw platform::Exception("В каталоге коллекции " + Quoted(tempFileName_) + " не осталось свободных записей");
    if (block.size() < ImageHeaderSize)
        throw platform::Exception("Блок изображения не может быть короче 16 байт");
    // Every block must start at a 32-bit offset.
    if (endPos_ > std::numeric_limits<std::uint32_t>::max()) {
        Abandon();
        throw EFileError("Не удалось записать файл " + Quoted(tempFileName_) + ": коллекция слишком велика");
    }

    std::array<std::uint8_t, DirImageName + NameFieldSize> entry{};
    PutU32(entry.data() + DirImageOffset, std::uint32_t(endPos_));
    const std::string field = MakeNameField(name);
    std::memcpy(entry.data() + DirImageName, field.data(), NameFieldSize);
    WriteAt(dirPos_, entry.data(), entry.size());
    dirPos_ += DirEntrySize;
    WriteAt(endPos_, block.data(), block.size());
    endPos_ += block.size();
    --entriesLeft_;
}

std::string CollectionWriter::FinishCollection(bool stays)
{
    if (!stays) {
        finished_ = true;
        Abandon();
        return "";
    }
    if (file_ == nullptr)
        throw platform::Exception("Коллекция не записывается");

    // The data must be on the disk before the name says the collection is complete.
    FILE* file = std::exchange(file_, nullptr);
    bool flushed = std::fflush(file) == 0;
    // A file system that cannot sync (EINVAL, ENOTSUP) has nothing more to give.
    if (flushed && ::fsync(::fileno(file)) != 0 && errno != EINVAL && errno != ENOTSUP)
        flushed = false;
    const int flushError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!flushed || !closed) {
        errno = flushed ? errno : flushError;
        Fail("Не удалось записать файл");
    }

    // From here on the temporary file is complete: it is kept whatever happens. It stays held up
    // to its rename, so that no other run takes it for a leftover in between.
    finished_ = true;
    created_ = false;
    struct ReleaseAtEnd {
        CollectionWriter& writer;
        ~ReleaseAtEnd() { writer.Release(); }
    } release{*this};
    const std::string finalName = FinalNameOf(tempFileName_);
    if (!IsAtName(heldFd_, tempFileName_))
        throw EFileError("Не удалось переименовать " + Quoted(tempFileName_) + " в " + Quoted(finalName) +
                         ": под этим именем теперь другой файл, коллекция не создана");
    const std::string kept = " Готовая коллекция сохранена под именем " + Quoted(tempFileName_) + ".";
    // rename() would replace a pipe or a device as readily as a file; a folder it refuses itself.
    int error = 0;
    const PathKind finalKind = platform::KindOfPath(finalName, error);
    if (finalKind == PathKind::Other)
        throw EFileError("Не удалось переименовать " + Quoted(tempFileName_) + " в " + Quoted(finalName) +
                         ": это имя занято не обычным файлом." + kept);
    // rename() replaces an older collection in one step, so a failure leaves it as it was.
    if (std::rename(tempFileName_.c_str(), finalName.c_str()) != 0)
        throw EFileError("Не удалось переименовать " + Quoted(tempFileName_) + " в " + Quoted(finalName) + ": " +
                         platform::ErrorReason(errno) + "." + kept);
    return finalName;
}

// ---------------------------------------------------------------------------------------------

CollectionReader::CollectionReader(const std::string& path)
{
    platform::ReadWholeFile(path, data_, MaxCollectionBytes);
    if (data_.size() < HeaderSize)
        throw EFileError("Файл " + Quoted(path) + " слишком короткий для коллекции");
}

CollectionReader CollectionReader::FromBytes(std::string bytes)
{
    if (bytes.size() < HeaderSize)
        throw EFileError("Данные слишком короткие для коллекции");
    CollectionReader reader;
    reader.data_ = std::move(bytes);
    return reader;
}

std::uint8_t CollectionReader::FormatByte() const { return std::uint8_t(data_[FormatByteOffset]); }

int CollectionReader::AnnouncedCount() const { return int(GetU16(data_, ImageCountOffset)); }

int CollectionReader::EntryCount() const
{
    const std::uint64_t held = (data_.size() - HeaderSize) / DirEntrySize;
    return int(std::min<std::uint64_t>(held, std::uint64_t(AnnouncedCount())));
}

std::uint64_t CollectionReader::EntryPosition(int index) const
{
    if (index < 0 || index >= EntryCount())
        throw platform::Exception("В коллекции нет записи " + std::to_string(index));
    return HeaderSize + DirEntrySize * std::uint64_t(index);
}

std::string CollectionReader::Name(int index) const
{
    std::string field = data_.substr(EntryPosition(index) + DirImageName, NameFieldSize);
    const auto isBlank = [](char c) { return std::uint8_t(c) <= 32; };
    std::size_t end = field.size();
    while (end > 0 && isBlank(field[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(field[begin]))
        ++begin;
    return platform::CodePageToUtf8(field.substr(begin, end - begin), NameCodePage);
}

std::uint32_t CollectionReader::ImageOffset(int index) const
{
    return GetU32(data_, EntryPosition(index) + DirImageOffset);
}

CollectionReader::Block CollectionReader::FindBlock(int index) const
{
    Block block;
    const std::uint64_t offset = ImageOffset(index);
    // A block inside the header or the directory is an entry never filled (offset 0) or garbage.
    const std::uint64_t directoryEnd = HeaderSize + DirEntrySize * std::uint64_t(AnnouncedCount());
    if (offset < directoryEnd || offset + ImageHeaderSize > data_.size())
        return block;
    block.offset = offset;
    block.width = GetU16(data_, offset + ImageWidth);
    block.rowBytes = GetU16(data_, offset + ImageRowBytes);
    block.height = GetU16(data_, offset + ImageHeight);
    block.dataSize = GetU32(data_, offset + ImageDataSize);
    const bool rowsFit = block.rowBytes >= (block.width + 3) / 4;  // wider rows only carry padding
    const bool dataFits = block.dataSize >= std::uint64_t(block.rowBytes) * block.height;
    const bool inFile = offset + ImageHeaderSize + block.dataSize <= data_.size();
    block.whole = rowsFit && dataFits && inFile;
    return block;
}

CollectionPage CollectionReader::ReadPage(int index) const
{
    CollectionPage page;
    const Block block = FindBlock(index);
    if (!block.whole) {
        page.Damaged = true;
        return page;
    }
    page.Width = int(block.width);
    page.Height = int(block.height);
    page.Levels.resize(std::size_t(block.width) * block.height);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(data_.data()) + block.offset + ImageHeaderSize;
    std::uint8_t* to = page.Levels.data();
    for (std::uint32_t y = 0; y < block.height; ++y) {
        const std::uint8_t* row = rows + std::uint64_t(y) * block.rowBytes;
        for (std::uint32_t x = 0; x < block.width; ++x)
            *to++ = std::uint8_t((row[x / 4] >> (6 - 2 * (x % 4))) & 3);
    }
    return page;
}

std::string CollectionReader::RawBlock(int index) const
{
    const Block block = FindBlock(index);
    if (!block.whole)
        return "";
    return data_.substr(block.offset, ImageHeaderSize + block.dataSize);
}

}  // namespace albumforge
