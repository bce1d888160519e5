// Writes the seed corpora of CollectionReaderFuzz and Fb2ScanFuzz from the tests' own fixture
// builders. From the repository's top folder:
//   c++ -std=c++20 -Itests tests/fuzz/seeds/MakeSeeds.cpp -o make-seeds && ./make-seeds tests/fuzz/seeds
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/CollectionBytes.h"
#include "support/Fb2Books.h"

namespace {

using namespace testsupport;

// Creates the folder and any missing parents on every call, then writes in binary mode so no line
// ends are translated; a file of the same name is truncated and replaced.
void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies the five values into a BlockFields for ImageBlock, moving pixels in, so the seeds below
// can give a data size that disagrees with the pixel bytes.
BlockFields Fields(std::uint16_t width, std::uint16_t rowBytes, std::uint16_t height, std::uint32_t dataSize,
                   std::string pixels)
{
    BlockFields f;
    f.width = width;
    f.rowBytes = rowBytes;
    f.height = height;
    f.dataSize = dataSize;
    f.pixels = std::move(pixels);
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the root folder of the corpora, is accepted; anything else ends with
    // status 2 and writes nothing.
    if (argc != 2)
        return 2;
    const std::filesystem::path root = argv[1];

    const std::filesystem::path collections = root / "CollectionReader";
    // Shared by the first seed and two of the damaged directories below, so those differ from a
    // good file only in their directory.
    const std::string fiveByTwo = PackedBlock(5, 2, {0, 1, 2, 3, 3, 3, 2, 1, 0, 0});
    Write(collections, "two-pages.bi8",
          CollectionBytes(1, 2, {{"forest", fiveByTwo}, {"\xCB\xE5\xF1", PackedBlock(4, 1, {3, 3, 3, 3})}}));
    Write(collections, "header-only.bi8", CollectionBytes(7, 0, {}));
    // A 43-byte name, 42 letters and one high byte, paired with a block of 0 by 0.
    Write(collections, "empty-page.bi8",
          CollectionBytes(1, 1, {{std::string(42, 'n') + "\x85", PackedBlock(0, 0, {})}}));
    // The second argument, 5, is larger than the single entry supplied.
    Write(collections, "count-beyond-directory.bi8", CollectionBytes(1, 5, {{"one", fiveByTwo}}));
    Write(collections, "unfilled-entry.bi8", CollectionBytes(1, 2, {{"one", fiveByTwo}, {"", "", true, 0}}));
    Write(collections, "offset-past-end.bi8", CollectionBytes(1, 1, {{"far", "", true, 0x7FFFFFF0}}));
    // The data size says 8 bytes, but only 2 pixel bytes follow, so the block is 6 bytes short.
    Write(collections, "short-block.bi8",
          CollectionBytes(1, 1, {{"short", ImageBlock(Fields(8, 2, 4, 8, "\x55\x55"))}}));
    // Width 8 with 1 byte per row; the data size 4 is exactly rowBytes 1 times height 4, and 4
    // pixel bytes are given.
    Write(collections, "narrow-rows.bi8",
          CollectionBytes(1, 1, {{"narrow", ImageBlock(Fields(8, 1, 4, 4, "\x55\x55\x55\x55"))}}));
    // Here there are 3 bytes per row for width 5 and a data size of 6 = 3 × 2; the explicit length
    // 6 keeps the zero byte that would otherwise end the literal.
    Write(
        collections, "wide-rows.bi8",
        CollectionBytes(1, 1, {{"wide", ImageBlock(Fields(5, 3, 2, 6, std::string("\x1B\xC0\xFF\xE4\x00\xFF", 6)))}}));

    const std::filesystem::path books = root / "Fb2Scan";
    // The explicit length 7 keeps the trailing zero byte in the second picture's data.
    Write(books, "two-crlf.fb2", BookOf({{"one.jpg", "first picture"}, {"рис 2.png", std::string("second\0", 7)}}));
    // The empty second argument replaces the line separator that the first seed takes by default.
    Write(books, "no-line-breaks.fb2", BookOf({{"a.jpg", "bytes"}, {"b.png", "more bytes"}}, ""));
    Write(books, "tab-inside.fb2", "<FictionBook><binary id=\"t.png\">QUJD\tREVG</binary></FictionBook>");
    // The first tag has no id, the second id's quote stays open into the next tag, and the third
    // tag has neither '>' nor an end tag.
    Write(books, "malformed-tags.fb2", "<binary>QUJD</binary><binary id=\"abc>QUJD</binary><binary id=\"a\"QUJDQUJDQ");
    Write(books, "more-closing.fb2", "<binary id=\"a\">QUJD</binary></binary></binary>");
    // Tag b is still open when tag c opens, so three openings face two closings.
    Write(books, "more-opening.fb2",
          "<binary id=\"a\">QUJD</binary><binary id=\"b\">QUI=<binary id=\"c\">QQ==</binary>");
    Write(books, "cp1251-id.fb2", BookOf({{"\xF0\xE8\xF1.jpg", "\xFF\xD8\xFF"}}, "\n", 4));
    return 0;
}
