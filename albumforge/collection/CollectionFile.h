#pragma once
// The reader's image collection file (".bi8", ".bi~" while written): layout, writer and reader.
// Every integer is little-endian; offsets are absolute.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

namespace albumforge {

// File layout, written once.
namespace collection {
constexpr std::size_t HeaderSize = 16;  // FormatByte, ImageCount (u16), 13 zero bytes
constexpr std::size_t FormatByteOffset = 0;
constexpr std::size_t ImageCountOffset = 1;
constexpr std::size_t DirEntrySize = 64;  // ImageOffset (u32), ImageName (44), 16 zero bytes
constexpr std::size_t DirImageOffset = 0;
constexpr std::size_t DirImageName = 4;
constexpr std::size_t NameFieldSize = 44;
constexpr std::size_t ImageHeaderSize =
    16;  // Reserved1, Width, BitsPerPixel, RowBytes, Height, Reserved2 (u16), DataSize (u32)
constexpr std::size_t ImageWidth = 2;
constexpr std::size_t ImageBitsPerPixel = 4;
constexpr std::size_t ImageRowBytes = 6;
constexpr std::size_t ImageHeight = 8;
constexpr std::size_t ImageDataSize = 12;
constexpr const char* TempExtension = ".bi~";
constexpr const char* FinalExtension = ".bi8";
}  // namespace collection

// The 44-byte name field in code page 1251 of a UTF-8 name (a character 1251 lacks becomes "?").
std::string MakeNameField(const std::string& name);

// The complete image block of the picture; turns the bitmap into 8 bits with the four-grey palette,
// every pixel holding its level 0..3 as SetGrayPalette's re-mapping gives it.
std::string PackImage(platform::Bitmap& bitmap);

// Writes one collection: WriteCollectionHeader, AppendImage (at most count times), FinishCollection.
// Errors raise platform::EFileError. A write error deletes the temporary file; a writer destroyed
// without FinishCollection deletes it too. Only regular files (and symbolic links, as names: never
// written through) are ever replaced or deleted: a folder, pipe or device named like the temporary
// or the final file is an error and stays as it is. An existing final file is replaced in one step
// by the rename, never deleted before it. A collection whose next block would start beyond a
// 32-bit offset is a write error.
//
// The writer holds its temporary file (an exclusive flock) from its creation to its rename or
// deletion, and writes, renames or deletes only that file: a second writer of the same name, in
// this process or another, is refused at once while the first holds it. A temporary file that no
// writer holds is a leftover and is replaced.
class CollectionWriter {
public:
    CollectionWriter() = default;
    CollectionWriter(const CollectionWriter&) = delete;
    CollectionWriter& operator=(const CollectionWriter&) = delete;
    ~CollectionWriter();

    // Creates tempFileName (replacing a regular file of that name that no writer holds) with the
    // header and count empty entries. The final name is checked too, so that a collection that
    // could never take it is refused before any work is done.
    void WriteCollectionHeader(const std::string& tempFileName, std::uint8_t formatByte, std::uint16_t count);
    // Packs the picture and appends it under the (UTF-8) name. More than count pages, or a call
    // without an open collection, raise platform::Exception and leave the file as it was.
    void AppendImage(platform::Bitmap& bitmap, const std::string& name);
    // Appends an image block as it stands (a page copied from another collection).
    void AppendBlock(const std::string& block, const std::string& name);
    // Closes the file. stays: renames it to the final name (replacing an older one) and returns that
    // path (never ""); otherwise deletes the temporary file and returns "". A rename that fails
    // raises platform::EFileError naming the temporary file, which is kept complete; so does a
    // temporary name that no longer stands for the writer's file, which is then not renamed.
    std::string FinishCollection(bool stays);

    const std::string& TempFileName() const { return tempFileName_; }

private:
    void Abandon() noexcept;                          // closes and deletes the temporary file, if still ours
    void Release() noexcept;                          // lets go of the hold
    [[noreturn]] void Fail(const std::string& what);  // Abandon, then "what "<file>": <reason>"
    void WriteAt(std::uint64_t position, const void* data, std::size_t size);

    std::string tempFileName_;
    std::FILE* file_ = nullptr;
    int heldFd_ = -1;  // the temporary file, locked; open to its rename or deletion
    std::uint64_t dirPos_ = 0;
    unsigned entriesLeft_ = 0;
    std::uint64_t endPos_ = 0;  // where the next image block goes
    bool created_ = false;      // the temporary file is ours to delete
    bool finished_ = false;
};

// One page as read back: levels 0..3, Width x Height of them, row by row. Levels always holds
// exactly Width x Height values; a damaged page is 0 x 0.
struct CollectionPage {
    int Width = 0;
    int Height = 0;
    bool Damaged = false;  // the block is cut or its sizes disagree: nothing was guessed
    std::vector<std::uint8_t> Levels;
};

// Reads a collection file; the file is hostile: nothing is read beyond it and a page whose sizes
// disagree with the file is reported damaged. A page is damaged when its ImageOffset lies inside the
// header or the announced directory (an entry never filled holds 0) or leaves no room for the
// 16-byte block header, when RowBytes < (Width + 3) / 4 (a row does not fit), when DataSize <
// RowBytes x Height, or when the file ends before the DataSize bytes do. Wider rows (RowBytes above
// what Width needs) are read with their extra bytes skipped, and data past RowBytes x Height is
// ignored, as the device reads them. BitsPerPixel and the reserved fields are not looked at.
class CollectionReader {
public:
    // Reads the whole file; raises platform::EFileError when it cannot be read or is shorter than
    // its header.
    explicit CollectionReader(const std::string& path);
    // The same over bytes held in memory; raises platform::EFileError when they are shorter than a
    // header.
    static CollectionReader FromBytes(std::string bytes);

    std::uint8_t FormatByte() const;
    // The count the header announces, and how many of those entries the file holds whole.
    int AnnouncedCount() const;
    int EntryCount() const;
    // Entry i (from 0, below EntryCount; any other index raises platform::Exception): its name in
    // UTF-8 (trimmed of bytes <= 32 at both ends, then read as code page 1251) and its block offset.
    std::string Name(int index) const;
    std::uint32_t ImageOffset(int index) const;
    CollectionPage ReadPage(int index) const;
    // The image block as stored (header and DataSize bytes); empty when it is damaged.
    std::string RawBlock(int index) const;

private:
    CollectionReader() = default;
    struct Block {
        bool whole = false;  // header and DataSize bytes in the file, sizes consistent
        std::uint64_t offset = 0;
        std::uint32_t width = 0, rowBytes = 0, height = 0, dataSize = 0;
    };
    std::uint64_t EntryPosition(int index) const;
    Block FindBlock(int index) const;

    std::string data_;
};

}  // namespace albumforge
