// JPEG loading: the same pixels as djpeg for baseline and progressive, grey and colour files;
// CMYK and YCCK turned into RGB; what the decoder cannot read is a clear error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include <jpeglib.h>
#include <jerror.h>

#include "albumforge/codecs/JpegPicture.h"
#include "platform/Exception.h"
#include "support/PictureFixtures.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::LoadJpeg;
using albumforge::LoadJpegFile;
using platform::Bitmap;
using platform::EInvalidGraphic;
using platform::PixelFormat;

// A busy pattern, so that every block has detail and the chroma subsampling matters.
fixtures::JpegImage Pattern(int width, int height, J_COLOR_SPACE input, bool progressive)
{
    fixtures::JpegImage image;
    image.width = width;
    image.height = height;
    image.input = input;
    image.progressive = progressive;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.pixels.push_back(std::uint8_t(x * 37 + y * 11));
            if (input == JCS_RGB) {
                image.pixels.push_back(std::uint8_t(x * x + y * 7));
                image.pixels.push_back(std::uint8_t((x ^ y) * 9));
            }
        }
    return image;
}

Bitmap Load(const std::string& bytes)
{
    Bitmap bitmap;
    LoadJpeg(bitmap, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return bitmap;
}

// djpeg's decode as a netpbm file (P6 colour, P5 grey), read back as blue-green-red triples.
std::vector<std::uint8_t> DecodeWithDjpeg(const testsupport::ScratchFolder& folder, const std::string& jpeg, int& width,
                                          int& height)
{
    const std::string in = folder / "djpeg-in.jpg", out = folder / "djpeg-out.pnm";
    testsupport::WriteWholeFile(in, jpeg);
    const std::string command = "djpeg -outfile '" + out + "' '" + in + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("djpeg failed (package libjpeg-turbo-progs)");
    const std::string pnm = testsupport::ReadWholeFile(out);
    char magic[3] = {};
    int maxValue = 0, consumed = 0;
    if (std::sscanf(pnm.c_str(), "%2s %d %d %d%n", magic, &width, &height, &maxValue, &consumed) != 4)
        throw std::runtime_error("djpeg wrote no netpbm file");
    const bool colour = std::string(magic) == "P6";
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(pnm.data()) + consumed + 1;
    std::vector<std::uint8_t> bgr;
    for (int i = 0; i < width * height; ++i, p += colour ? 3 : 1) {
        bgr.push_back(colour ? p[2] : p[0]);
        bgr.push_back(colour ? p[1] : p[0]);
        bgr.push_back(p[0]);
    }
    return bgr;
}

std::vector<std::uint8_t> PixelsOf(const Bitmap& bitmap)
{
    std::vector<std::uint8_t> bgr;
    for (int y = 0; y < bitmap.Height(); ++y)
        bgr.insert(bgr.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + 3 * bitmap.Width());
    return bgr;
}

TEST(JpegPicture, DecodesAsDjpegDoes)
{
    struct Case {
        const char* name;
        J_COLOR_SPACE input;
        bool progressive;
    } cases[] = {
        {"baseline colour", JCS_RGB, false},
        {"progressive colour", JCS_RGB, true},
        {"baseline grey", JCS_GRAYSCALE, false},
        {"progressive grey", JCS_GRAYSCALE, true},
    };
    testsupport::ScratchFolder folder{"pictures"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd sizes: partial blocks at the right and bottom edges.
        const std::string jpeg = fixtures::WriteJpeg(Pattern(37, 23, c.input, c.progressive));
        int width = 0, height = 0;
        const std::vector<std::uint8_t> expected = DecodeWithDjpeg(folder, jpeg, width, height);
        const Bitmap bitmap = Load(jpeg);
        EXPECT_EQ(bitmap.Format(), PixelFormat::Bits24);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), height);
        EXPECT_EQ(PixelsOf(bitmap), expected);
    }
}

TEST(JpegPicture, FileLoadsLikeTheSameBytesInMemory)
{
    testsupport::ScratchFolder folder{"pictures"};
    // Larger than the file buffer, so the file is read in several pieces.
    fixtures::JpegImage image = Pattern(400, 300, JCS_RGB, false);
    image.quality = 100;
    const std::string jpeg = fixtures::WriteJpeg(image);
    ASSERT_GT(jpeg.size(), 64u * 1024u);
    testsupport::WriteWholeFile(folder / "a.jpg", jpeg);
    Bitmap fromFile;
    LoadJpegFile(fromFile, folder / "a.jpg");
    EXPECT_EQ(PixelsOf(fromFile), PixelsOf(Load(jpeg)));
}

TEST(JpegPicture, CmykAndYcckBecomeRgb)
{
    // Flat colours at quality 100 survive the compression within a step or two.
    struct Case {
        const char* name;
        J_COLOR_SPACE stored;
        bool adobe;
        std::uint8_t c, m, y, k;
        std::uint8_t red, green, blue;
    } cases[] = {
        // Adobe's files store the inks inverted: 255 is no ink.
        {"Adobe CMYK", JCS_CMYK, true, 200, 100, 50, 128, 100, 50, 25},
        {"Adobe YCCK", JCS_YCCK, true, 200, 100, 50, 128, 100, 50, 25},
        {"Adobe CMYK white", JCS_CMYK, true, 255, 255, 255, 255, 255, 255, 255},
        {"plain CMYK", JCS_CMYK, false, 55, 155, 205, 127, 100, 50, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::JpegImage image;
        image.width = 16;
        image.height = 16;
        image.input = JCS_CMYK;
        image.stored = c.stored;
        image.adobeMarker = c.adobe;
        image.quality = 100;
        for (int i = 0; i < 16 * 16; ++i)
            image.pixels.insert(image.pixels.end(), {c.c, c.m, c.y, c.k});
        const Bitmap bitmap = Load(fixtures::WriteJpeg(image));
        ASSERT_EQ(bitmap.Width(), 16);
        const platform::Color pixel = bitmap.Pixel(7, 9);
        EXPECT_NEAR(platform::RedOf(pixel), c.red, 2);
        EXPECT_NEAR(platform::GreenOf(pixel), c.green, 2);
        EXPECT_NEAR(platform::BlueOf(pixel), c.blue, 2);
    }
}

TEST(JpegPicture, UnreadableDataIsAClearError)
{
    const std::string good = fixtures::WriteJpeg(Pattern(37, 23, JCS_RGB, false));
    const std::string goodProgressive = fixtures::WriteJpeg(Pattern(37, 23, JCS_RGB, true));
    // The precision byte follows the SOF0 marker and its length.
    std::string twelveBit = good;
    const auto sof = twelveBit.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    twelveBit[sof + 4] = 12;
    std::string zeroHeight = good;
    zeroHeight[sof + 5] = 0;
    zeroHeight[sof + 6] = 0;

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "файл обрывается раньше конца изображения"},
        {"no JPEG", std::string("GIF89a and more bytes"), "это не файл JPEG: он начинается с 0x47 0x49"},
        {"cut in the header", good.substr(0, 100), "файл обрывается раньше конца изображения"},
        {"cut in the pixels", good.substr(0, good.size() / 2), "файл обрывается раньше конца изображения"},
        {"cut before the end marker", good.substr(0, good.size() - 2), "файл обрывается раньше конца изображения"},
        {"progressive cut", goodProgressive.substr(0, goodProgressive.size() * 2 / 3),
         "файл обрывается раньше конца изображения"},
        // An end marker right after the cut: the decoder would invent the rest of the picture.
        {"cut and closed", good.substr(0, good.size() / 2) + "\xFF\xD9", "сегмент данных обрывается раньше времени"},
        {"progressive cut and closed", goodProgressive.substr(0, goodProgressive.size() * 2 / 3) + "\xFF\xD9",
         "сегмент данных обрывается раньше времени"},
        {"12-bit", twelveBit, "точность данных JPEG 12 не поддерживается"},
        {"height 0", zeroHeight, "пустое изображение JPEG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap bitmap;
        try {
            LoadJpeg(bitmap, reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("Неверный файл JPEG: "));
            EXPECT_THAT(e.what(), testing::HasSubstr(c.message));
        }
    }
}

// The decoder's messages are filled in by libjpeg with printf: a text of the program's own must take
// the same conversions in the same order as libjpeg's, or a parameter would be read as the wrong type.
TEST(JpegPicture, TheRussianMessagesTakeLibjpegsParametersAndCoverTheReadersErrors)
{
    const auto conversions = [](const char* text) {
        std::string found;
        for (const char* c = text; *c != '\0'; ++c)
            if (*c == '%') {
                ++c;
                while (*c != '\0' && std::strchr("0123456789.-+ #l", *c) != nullptr)
                    found += *c++;
                if (*c == '\0')
                    break;
                found += *c;
                found += ';';
            }
        return found;
    };
    jpeg_error_mgr standard{};
    jpeg_std_error(&standard);
    ASSERT_EQ(albumforge::JpegMessageCount(), standard.last_jpeg_message + 1);
    const char* const* table = albumforge::JpegMessageTable();
    int russian = 0;
    for (int code = 0; code < albumforge::JpegMessageCount(); ++code) {
        SCOPED_TRACE(standard.jpeg_message_table[code]);
        ASSERT_NE(table[code], nullptr);
        EXPECT_EQ(conversions(table[code]), conversions(standard.jpeg_message_table[code]));
        if (std::strcmp(table[code], standard.jpeg_message_table[code]) != 0)
            ++russian;
    }
    EXPECT_GE(russian, 40);
    // What a damaged or unusual file makes the decoder say.
    for (const int code : {JERR_INPUT_EOF, JERR_NO_SOI, JERR_BAD_PRECISION, JERR_EMPTY_IMAGE, JERR_SOF_UNSUPPORTED,
                           JERR_BAD_HUFF_TABLE, JERR_NO_HUFF_TABLE, JERR_NO_QUANT_TABLE, JERR_BAD_LENGTH,
                           JERR_SOS_NO_SOF, JERR_IMAGE_TOO_BIG, JERR_NO_BACKING_STORE, JERR_OUT_OF_MEMORY,
                           JWRN_HIT_MARKER, JERR_COMPONENT_COUNT, JERR_BAD_COMPONENT_ID, JERR_UNKNOWN_MARKER})
        EXPECT_STRNE(table[code], standard.jpeg_message_table[code]) << "code " << code;
}

TEST(JpegPicture, FileThatCannotBeOpenedIsAFileError)
{
    testsupport::ScratchFolder folder{"pictures"};
    Bitmap bitmap;
    EXPECT_THROW(LoadJpegFile(bitmap, folder / "missing.jpg"), platform::EFileError);
    const std::string jpeg = fixtures::WriteJpeg(Pattern(37, 23, JCS_RGB, false));
    testsupport::WriteWholeFile(folder / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    EXPECT_THROW(LoadJpegFile(bitmap, folder / "cut.jpg"), EInvalidGraphic);
}

// The picture dialog's preview and the build run open whatever the user picked: a FIFO must be
// refused at once, never waited on for a writer.
TEST(JpegPicture, AFifoIsAFileErrorAtOnce)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string fifo = folder / "x.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    auto load = std::async(std::launch::async, [&fifo] {
        Bitmap bitmap;
        LoadJpegFile(bitmap, fifo);
    });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // A writer lets a waiting open go on, so the test ends instead of hanging.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        load.wait();
        FAIL() << "LoadJpegFile waited on a FIFO";
    }
    try {
        load.get();
        ADD_FAILURE() << "a FIFO loaded";
    } catch (const platform::EFileError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(fifo));
    }
}

}  // namespace
