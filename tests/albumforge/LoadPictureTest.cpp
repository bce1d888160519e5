// Picture loading by extension, as the build run loads list entries and fb2 illustrations, and
// the picture registry the open-picture dialog previews through.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "albumforge/codecs/PictureLoading.h"
#include "platform/Exception.h"
#include "platform/PictureFormats.h"
#include "support/PictureFixtures.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::LoadPictureFile;
using albumforge::LoadPictureStream;
using platform::Bitmap;
using platform::Color;
using platform::PixelFormat;
using platform::RgbColor;

// A 2 x 1 GIF by hand: a global table of red and blue, pixels 0 and 1 as the LZW codes
// clear (4), 0, 1, end (5) of 3 bits each.
std::string TwoPixelGif()
{
    const unsigned char bytes[] = {
        'G',  'I', 'F',  '8',  '9', 'a',  2, 0, 1, 0, 0x80, 0, 0,  // screen 2 x 1, a table of 2
        0xFF, 0,   0,    0,    0,   0xFF,                          // red, blue
        0x2C, 0,   0,    0,    0,   2,    0, 1, 0, 0,              // image at (0, 0), 2 x 1
        2,    2,   0x44, 0x0A, 0,                                  // code size 2, one sub-block
        0x3B,
    };
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

fixtures::JpegImage FlatJpeg(int width, int height)
{
    fixtures::JpegImage image;
    image.width = width;
    image.height = height;
    image.quality = 100;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), {200, 200, 200});  // a grey JPEG keeps exactly
    return image;
}

std::string RedPng()
{
    fixtures::PngImage image;
    image.width = 3;
    image.height = 2;
    for (int i = 0; i < 6; ++i)
        image.pixels.insert(image.pixels.end(), {255, 0, 0});
    return fixtures::WritePng(image);
}

std::string EightBitBmp(const testsupport::ScratchFolder& folder)
{
    Bitmap bmp(4, 3, PixelFormat::Bits8);
    bmp.SetPixel(1, 1, RgbColor(128, 128, 128));
    bmp.SaveToFile(folder / "saved.bmp");
    return testsupport::ReadWholeFile(folder / "saved.bmp");
}

std::string Emf() { return fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, 0x0000FF); }
std::string Wmf() { return fixtures::WriteWmfRectangle(48, 24, 96, 48, 24, {8, 4, 24, 12}, 0x0000FF); }

struct Loaded {
    int width, height;
    PixelFormat format;
    int x, y;
    Color color;
};

TEST(LoadPicture, FilesLoadByTheirExtensionInAnyCase)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string jpeg = fixtures::WriteJpeg(FlatJpeg(16, 8));
    const Color grey = RgbColor(200, 200, 200);
    struct Case {
        const char* name;
        std::string bytes;
        Loaded expected;
    } cases[] = {
        {"a.bmp", EightBitBmp(folder), {4, 3, PixelFormat::Bits8, 1, 1, RgbColor(128, 128, 128)}},  // keeps 8 bits
        {"b.jpg", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, grey}},
        {"c.JPG", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, grey}},
        {"d.jpeg", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, grey}},
        {"e.JpEg", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, grey}},
        {"f.png", RedPng(), {3, 2, PixelFormat::Bits24, 2, 1, RgbColor(255, 0, 0)}},
        {"g.gif", TwoPixelGif(), {2, 1, PixelFormat::Bits24, 1, 0, RgbColor(0, 0, 255)}},
        {"h.emf", Emf(), {48, 24, PixelFormat::Bits24, 12, 8, RgbColor(255, 0, 0)}},
        {"i.WMF", Wmf(), {48, 24, PixelFormat::Bits24, 12, 8, RgbColor(255, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteWholeFile(folder / c.name, c.bytes);
        Bitmap bitmap;
        LoadPictureFile(bitmap, folder / c.name);
        EXPECT_EQ(bitmap.Width(), c.expected.width);
        EXPECT_EQ(bitmap.Height(), c.expected.height);
        EXPECT_EQ(bitmap.Format(), c.expected.format);
        EXPECT_EQ(bitmap.Pixel(c.expected.x, c.expected.y), c.expected.color);
    }
}

TEST(LoadPicture, LongPicturesLoad)
{
    // A panorama or a strip is small in bytes: only the bytes of a picture are bounded.
    testsupport::ScratchFolder folder{"pictures"};
    Bitmap strip(40000, 2, PixelFormat::Bits8);
    strip.SetPixel(39999, 1, RgbColor(0, 0, 0));
    strip.SaveToFile(folder / "strip.bmp");
    Bitmap bitmap;
    LoadPictureFile(bitmap, folder / "strip.bmp");
    ASSERT_EQ(bitmap.Width(), 40000);
    EXPECT_EQ(bitmap.Pixel(39999, 1), RgbColor(0, 0, 0));
    EXPECT_EQ(bitmap.Pixel(39998, 1), RgbColor(255, 255, 255));
}

TEST(LoadPicture, OtherExtensionsLeaveThePageEmpty)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string jpeg = fixtures::WriteJpeg(FlatJpeg(16, 8));
    std::filesystem::create_directory(folder / "folder.jpg");
    // The extension is the file name's, from its last dot: a JPEG by any other name loads nothing.
    for (const char* name : {"a.txt", "noextension", "b.jpg.bak", "c.jpe", "d.tif", "folder.jpg/picture"}) {
        SCOPED_TRACE(name);
        testsupport::WriteWholeFile(folder / name, jpeg);
        Bitmap bitmap;
        LoadPictureFile(bitmap, folder / name);
        EXPECT_EQ(bitmap.Width(), 0);
        EXPECT_EQ(bitmap.Height(), 0);
    }
}

TEST(LoadPicture, CutAndCorruptFilesRaiseClearErrors)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string jpeg = fixtures::WriteJpeg(FlatJpeg(16, 8));
    const std::string png = RedPng();
    const std::string bmp = EightBitBmp(folder);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.bmp", bmp.substr(0, bmp.size() / 2)},
        {"cut.jpg", jpeg.substr(0, jpeg.size() / 2)},
        {"cut.png", png.substr(0, png.size() - 20)},
        {"cut.emf", Emf().substr(0, 100)},
        {"cut.wmf", Wmf().substr(0, 50)},
        {"png.jpg", png},
        {"jpeg.png", jpeg},
        {"jpeg.bmp", jpeg},
        {"jpeg.emf", jpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteWholeFile(folder / c.name, c.bytes);
        Bitmap bitmap;
        EXPECT_THROW(LoadPictureFile(bitmap, folder / c.name), platform::EInvalidGraphic);
    }
    // The GIF reader reads past the end as zero bytes (no error): a GIF cut before its image loads nothing.
    testsupport::WriteWholeFile(folder / "cut.gif", TwoPixelGif().substr(0, 12));
    Bitmap cutGif;
    EXPECT_NO_THROW(LoadPictureFile(cutGif, folder / "cut.gif"));
    EXPECT_TRUE(cutGif.Empty());
    for (const char* missing : {"missing.bmp", "missing.jpg", "missing.png", "missing.gif", "missing.emf"}) {
        SCOPED_TRACE(missing);
        Bitmap bitmap;
        EXPECT_THROW(LoadPictureFile(bitmap, folder / missing), platform::Exception);
    }
}

TEST(LoadPicture, StreamsWithAnExtensionLoadOnlyJpegAndPngByIt)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string jpeg = fixtures::WriteJpeg(FlatJpeg(16, 8));
    struct Case {
        const char* id;
        std::string bytes;
        int width, height;
    } cases[] = {
        {"cover.jpg", jpeg, 16, 8},
        {"COVER.JPEG", jpeg, 16, 8},
        {"img.Png", RedPng(), 3, 2},
        // GIF and BMP illustrations and a misnamed one give empty pages, whatever the content-type.
        {"img.gif", TwoPixelGif(), 0, 0},
        {"img.bmp", EightBitBmp(folder), 0, 0},
        {"img.jpg.txt", jpeg, 0, 0},
        {"fig.1", jpeg, 0, 0},
    };
    for (const Case& c : cases) {
        for (const char* contentType : {"", "image/jpeg", "image/png", "image/gif"}) {
            SCOPED_TRACE(std::string(c.id) + " " + contentType);
            Bitmap bitmap;
            LoadPictureStream(bitmap, c.bytes, c.id, contentType);
            EXPECT_EQ(bitmap.Width(), c.width);
            EXPECT_EQ(bitmap.Height(), c.height);
        }
    }
    Bitmap bitmap;
    EXPECT_THROW(LoadPictureStream(bitmap, jpeg.substr(0, jpeg.size() / 2), "cut.jpg", ""), platform::EInvalidGraphic);
    EXPECT_THROW(LoadPictureStream(bitmap, jpeg, "jpeg.png", "image/jpeg"), platform::EInvalidGraphic);
}

// Books made by pandoc and calibre name their binaries img_1, image3...: the content-type tells
// the format, and without a known one the bytes' own signature does.
TEST(LoadPicture, StreamsWithoutAnExtensionLoadByContentTypeThenBySignature)
{
    const std::string jpeg = fixtures::WriteJpeg(FlatJpeg(16, 8));
    const std::string png = RedPng();
    const std::string gif = TwoPixelGif();
    struct Case {
        const char* id;
        const char* contentType;
        std::string bytes;
        Loaded expected;
    } cases[] = {
        {"img_1", "image/jpeg", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, RgbColor(200, 200, 200)}},
        {"image3", "image/png", png, {3, 2, PixelFormat::Bits24, 2, 1, RgbColor(255, 0, 0)}},
        {"cover", "image/gif", gif, {2, 1, PixelFormat::Bits24, 1, 0, RgbColor(0, 0, 255)}},
        {"a", "IMAGE/JPEG", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, RgbColor(200, 200, 200)}},
        {"b", "image/jpg", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, RgbColor(200, 200, 200)}},
        // No content-type, or one that names no picture format: the signature decides.
        {"c", "", jpeg, {16, 8, PixelFormat::Bits24, 5, 5, RgbColor(200, 200, 200)}},
        {"d", "application/octet-stream", png, {3, 2, PixelFormat::Bits24, 2, 1, RgbColor(255, 0, 0)}},
        {"e", "", gif, {2, 1, PixelFormat::Bits24, 1, 0, RgbColor(0, 0, 255)}},
        {"f", "image/svg+xml", png, {3, 2, PixelFormat::Bits24, 2, 1, RgbColor(255, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.contentType);
        Bitmap bitmap;
        LoadPictureStream(bitmap, c.bytes, c.id, c.contentType);
        EXPECT_EQ(bitmap.Width(), c.expected.width);
        EXPECT_EQ(bitmap.Height(), c.expected.height);
        EXPECT_EQ(bitmap.Format(), c.expected.format);
        EXPECT_EQ(bitmap.Pixel(c.expected.x, c.expected.y), c.expected.color);
    }
    // Bytes of no known format under no known type stay an empty page.
    for (const std::string& bytes :
         {std::string(), std::string("BM not decoded"), std::string("\xFF\xD8", 2), std::string("GIF90a")}) {
        Bitmap bitmap;
        LoadPictureStream(bitmap, bytes, "x", "");
        EXPECT_TRUE(bitmap.Empty()) << testing::PrintToString(bytes);
    }
    // The content-type is believed: data of another format is that loader's error, or for GIF what
    // the GIF reader makes of a file that is no GIF, an empty page.
    Bitmap bitmap;
    EXPECT_THROW(LoadPictureStream(bitmap, png, "x", "image/jpeg"), platform::EInvalidGraphic);
    LoadPictureStream(bitmap, jpeg, "x", "image/gif");
    EXPECT_TRUE(bitmap.Empty());
}

TEST(LoadPicture, StandardFormatsJoinThePictureRegistry)
{
    albumforge::InitPictureFormats();
    const std::pair<const char*, const char*> formats[] = {
        {"bmp", "Bitmaps"},
        {"jpg", "JPEG Image File"},
        {"jpeg", "JPEG Image File"},
        {"png", "Portable Network Graphics"},
        {"emf", "Enhanced Metafiles"},
        {"wmf", "Metafiles"},
    };
    for (const auto& [extension, description] : formats) {
        SCOPED_TRACE(extension);
        const platform::PictureFormat* format = platform::FindPictureFormat(std::string("x.") + extension);
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->Description, description);
    }
    // The dialog's preview loads through the registered loader.
    testsupport::ScratchFolder folder{"pictures"};
    testsupport::WriteWholeFile(folder / "p.JPEG", fixtures::WriteJpeg(FlatJpeg(16, 8)));
    Bitmap bitmap;
    platform::FindPictureFormat(folder / "p.JPEG")->Load(bitmap, folder / "p.JPEG");
    EXPECT_EQ(bitmap.Width(), 16);
    EXPECT_EQ(bitmap.Pixel(3, 3), RgbColor(200, 200, 200));
}

}  // namespace
