// Writes the seed corpora of JpegFileFuzz (JPEG files) and Fb2IllustrationsFuzz (books whose
// binaries hold small real pictures, named with and without extensions) from the tests' own
// fixture builders. From the repository's top folder:
//   c++ -std=c++20 -Itests tests/fuzz/seeds/MakeIllustrationSeeds.cpp -ljpeg -lpng -o make-illustration-seeds &&
//   ./make-illustration-seeds tests/fuzz/seeds
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Fb2Books.h"
#include "support/PictureFixtures.h"

namespace {

using testsupport::BookOf;

// The folder is created on every call, so one helper serves both subfolders; binary mode writes
// the bytes unchanged.
void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The picture gets width * height * Components() bytes, each i * 37 cut to 8 bits: for example, i
// = 7 gives 259, stored as 3.
std::string Jpeg(J_COLOR_SPACE input, bool progressive, int width = 13, int height = 9)
{
    fixtures::JpegImage image;
    image.width = width;
    image.height = height;
    image.input = input;
    image.progressive = progressive;
    for (int i = 0; i < width * height * image.Components(); ++i)
        image.pixels.push_back(std::uint8_t(i * 37));
    return fixtures::WriteJpeg(image);
}

// Six pixels of 255, 0, 0 fill a 3 x 2 picture: 18 bytes in all.
std::string Png()
{
    fixtures::PngImage image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(), {255, 0, 0});
    return fixtures::WritePng(image);
}

// 2 x 1, red and blue.
std::string Gif()
{
    const unsigned char bytes[] = {'G',  'I',  'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                                   0xFF, 0x2C, 0,   0,   0,   0,   2, 0, 1, 0, 0,    2, 2, 0x44, 0x0A, 0, 0x3B};
    // The length comes from sizeof, so the zero bytes inside the table are kept rather than ending
    // the string.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    // The one argument is the seeds folder; any other count returns 2 without writing.
    if (argc != 2)
        return 2;
    const std::filesystem::path root = argv[1];
    const std::filesystem::path jpegs = root / "JpegFile";
    // The JpegFile seeds cover baseline, progressive, grey and CMYK input.
    Write(jpegs, "baseline.jpg", Jpeg(JCS_RGB, false));
    Write(jpegs, "progressive.jpg", Jpeg(JCS_RGB, true));
    Write(jpegs, "grey.jpg", Jpeg(JCS_GRAYSCALE, false));
    Write(jpegs, "cmyk.jpg", Jpeg(JCS_CMYK, false));

    const std::filesystem::path books = root / "Fb2Illustrations";
    // The ids carry extensions, and two of them also carry content types.
    Write(
        books, "by-extension.fb2",
        BookOf(
            {{"cover.jpg", Jpeg(JCS_RGB, false, 5, 4)}, {"b.png", Png(), "image/png"}, {"c.gif", Gif(), "image/gif"}}));
    // These ids have no extension, so each entry's content type is what tells its kind.
    Write(books, "by-content-type.fb2",
          BookOf({{"img_1", Jpeg(JCS_GRAYSCALE, false, 5, 4)},
                  {"image2", Png(), "image/png"},
                  {"img_3", Gif(), "image/gif"}},
                 "\n", 76));
    // Empty or generic content types and ids without extensions are given here.
    Write(
        books, "by-signature.fb2",
        BookOf({{"a", Png(), ""}, {"b", Gif(), "application/octet-stream"}, {"c", Jpeg(JCS_RGB, true, 5, 4), ""}}, ""));
    // These ids hold backslashes, a drive prefix and a trailing slash, to exercise how a saved
    // file is named from an id.
    Write(
        books, "folder-parts.fb2",
        BookOf({{"..\\x.jpg", Jpeg(JCS_RGB, false, 3, 3)}, {"C:\\y", Png(), "image/png"}, {"a/", Png(), "image/png"}}));
    return 0;
}
