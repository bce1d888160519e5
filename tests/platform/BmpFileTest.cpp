/*
 * Tests the BMP reader and writer. Every pixel format round-trips through WriteBmp and ReadBmp
 * with the expected file size and bottom-up rows, and an empty bitmap survives. Bitmap's file and
 * buffer loaders agree with the writer, and file errors raise EFileError. Sample makes pictures
 * whose pixels differ by position, and ExpectSamePicture compares size, format, palette and every
 * pixel. The last tests check that a FIFO and a link to a device are neither read, written nor
 * replaced, while saving through a link to a regular file replaces its target and keeps the link.
 */
#include "platform/BmpFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

using namespace platform;

namespace {

Palette Rainbow(std::size_t count)
{
    // Channels derive from i with 8-bit wraparound; i = 7 gives red 259, stored as 3.
    Palette p(count);
    for (std::size_t i = 0; i < count; ++i)
        p[i] = {std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5 + 3)};
    return p;
}

// Every pixel distinct enough to catch swapped rows, columns or channels.
Bitmap Sample(int width, int height, PixelFormat format)
{
    // Palette formats get a full-size rainbow so pixels can take distinct palette colours;
    // true-colour formats report an empty palette and take the gradient branch.
    Bitmap b(width, height, format);
    if (IsPaletteFormat(format))
        b.SetPalette(Rainbow(std::size_t(PaletteSize(format))));
    const Palette& palette = b.GetPalette();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!palette.empty()) {
                // For example, x = 2, y = 1 at 1 bit picks entry 13 % 2 = 1.
                const PaletteEntry& e = palette[std::size_t(x * 3 + y * 7) % palette.size()];
                b.SetPixel(x, y, RgbColor(e.red, e.green, e.blue));
            } else {
                // Channels grow with x, with y and with both, so swapped rows, columns or channels
                // give different colours; values wrap past 255.
                b.SetPixel(x, y, RgbColor(std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t(x + y * 9)));
            }
        }
    return b;
}

void ExpectSamePicture(const Bitmap& a, const Bitmap& b)
{
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    ASSERT_EQ(a.Format(), b.Format());
    EXPECT_EQ(a.GetPalette(), b.GetPalette());
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.Pixel(x, y), b.Pixel(x, y)) << x << "," << y;
}

}  // namespace

TEST(BmpFile, EveryFormatRoundTripsThroughTheWriter)
{
    const PixelFormat formats[] = {PixelFormat::Bits1, PixelFormat::Bits4, PixelFormat::Bits8, PixelFormat::Bits24,
                                   PixelFormat::Bits32};
    const int sizes[][2] = {{1, 1}, {3, 2}, {9, 5}, {33, 3}};
    for (PixelFormat format : formats)
        for (auto [width, height] : sizes) {
            SCOPED_TRACE(testing::Message() << BitsPerPixel(format) << " bits " << width << " x " << height);
            const Bitmap original = Sample(width, height, format);
            const std::vector<std::uint8_t> file = WriteBmp(original);
            const std::size_t paletteBytes = 4 * std::size_t(PaletteSize(format));
            // The size is both headers, four bytes per palette entry and the padded rows. For
            // example, 3 x 2 at 8 bits is 14 + 40 + 1024 + 4 * 2 = 1086.
            EXPECT_EQ(file.size(), 14 + 40 + paletteBytes + std::size_t(original.RowBytes()) * std::size_t(height));
            ExpectSamePicture(ReadBmp(file), original);
        }
}

TEST(BmpFile, WriterStoresTheBottomRowFirst)
{
    Bitmap b(1, 2, PixelFormat::Bits24);
    b.SetPixel(0, 1, RgbColor(1, 2, 3));  // bottom row
    const std::vector<std::uint8_t> file = WriteBmp(b);
    // With no colour table at 24 bits, pixel data start right after the two headers.
    const std::size_t pixels = 14 + 40;
    EXPECT_EQ(file[pixels + 0], 3);  // blue
    EXPECT_EQ(file[pixels + 1], 2);
    EXPECT_EQ(file[pixels + 2], 1);
    // A one-pixel 24-bit row is padded to four bytes, so the top row starts at byte 4 and is still
    // white.
    EXPECT_EQ(file[pixels + 4], 255);  // the top row follows
}

TEST(BmpFile, EmptyBitmapRoundTrips)
{
    const Bitmap empty;
    const Bitmap read = ReadBmp(WriteBmp(empty));
    EXPECT_TRUE(read.Empty());
    // An empty bitmap comes back empty and in 24-bit format.
    EXPECT_EQ(read.Format(), PixelFormat::Bits24);
}

TEST(BmpFile, SaveAndLoadFiles)
{
    const testsupport::ScratchFolder folder("bmpfile");
    const std::string path = folder / "picture.bmp";
    const Bitmap original = Sample(5, 4, PixelFormat::Bits8);
    original.SaveToFile(path);
    // loaded starts at 2 x 2 so that loading must replace its size, format and palette.
    Bitmap loaded(2, 2);
    loaded.LoadFromFile(path);
    ExpectSamePicture(loaded, original);

    const std::vector<std::uint8_t> bytes = WriteBmp(original);
    Bitmap fromBuffer;
    fromBuffer.LoadFromBuffer(bytes.data(), bytes.size());
    ExpectSamePicture(fromBuffer, original);
}

TEST(BmpFile, FileErrors)
{
    const testsupport::ScratchFolder folder("bmpfile");
    // A missing file, a directory and a missing parent folder each throw EFileError.
    EXPECT_THROW(LoadBmpFile(folder / "missing.bmp"), EFileError);
    std::filesystem::create_directory(folder / "folder.bmp");
    EXPECT_THROW(LoadBmpFile(folder / "folder.bmp"), EFileError);
    EXPECT_THROW(SaveBmpFile(Bitmap(1, 1), folder / "no-folder/picture.bmp"), EFileError);

    // A bad file leaves the bitmap as it was.
    const std::string broken = folder / "broken.bmp";
    testsupport::WriteWholeFile(broken, "BM not really");
    Bitmap kept = Sample(3, 3, PixelFormat::Bits24);
    const Bitmap before = kept;
    // The broken file fails with EInvalidGraphic, and kept must still match its earlier copy.
    EXPECT_THROW(kept.LoadFromFile(broken), EInvalidGraphic);
    ExpectSamePicture(kept, before);
}

TEST(BmpFile, OnlyRegularFilesAreReadOrReplaced)
{
    const testsupport::ScratchFolder folder("bmpfile");
    const std::string fifo = folder / "fifo.bmp";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder / "full.bmp";
    // The link points to a character device that a save must neither write nor replace.
    std::filesystem::create_symlink("/dev/full", link);
    // Opening a FIFO waits for the other end; the child's alarm ends a reader or writer that does.
    EXPECT_EXIT(
        {
            alarm(10);
            try {
                // Only an EFileError exits with 0 and a normal return exits with 1. An open that
                // blocks is ended by SIGALRM, which is not exit code 0.
                LoadBmpFile(fifo);
            } catch (const EFileError&) {
                std::exit(0);
            }
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
    // Saving to the FIFO and through the device link must each fail with EFileError.
    for (const std::string& path : {fifo, link}) {
        EXPECT_EXIT(
            {
                alarm(10);
                try {
                    SaveBmpFile(Bitmap(2, 2), path);
                } catch (const EFileError&) {
                    std::exit(0);
                }
                std::exit(1);
            },
            ::testing::ExitedWithCode(0), "")
            << path;
    }
    // Afterwards the FIFO is still a FIFO, the link still a link and its target still a character
    // device, so the failed calls replaced none of them.
    struct stat info {};
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(lstat(link.c_str(), &info), 0) << "the link was removed";
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

TEST(BmpFile, SavingThroughALinkReplacesTheFileItNames)
{
    const testsupport::ScratchFolder folder("bmpfile");
    const std::string real = folder / "real.bmp";
    const std::string link = folder / "link.bmp";
    // real holds old bytes that the save must replace.
    testsupport::WriteWholeFile(real, "old");
    std::filesystem::create_symlink("real.bmp", link);
    const Bitmap picture = Sample(3, 2, PixelFormat::Bits24);
    SaveBmpFile(picture, link);
    // The link itself is kept, and the file it names now holds the picture.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ExpectSamePicture(LoadBmpFile(real), picture);
}
