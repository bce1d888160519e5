// Metafiles: a filled rectangle drawn on white at the metafile's own size at 96 dpi, and clear
// errors for files that are cut or malformed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "albumforge/codecs/MetafileHelper.h"
#include "albumforge/codecs/MetafilePicture.h"
#include "platform/Exception.h"
#include "support/PictureFixtures.h"
#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace {

using albumforge::LoadMetafile;
using platform::Bitmap;
using platform::Color;
using platform::ColorWhite;
using platform::EInvalidGraphic;
using platform::RgbColor;

constexpr std::uint32_t Red = 0x0000FF;  // COLORREF 0x00BBGGRR

Bitmap Load(const std::string& bytes)
{
    Bitmap bitmap;
    LoadMetafile(bitmap, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return bitmap;
}

struct Expected {
    int width, height;
    fixtures::IntRect red;  // pixels surely inside the shape (edges may be blended)
};

void ExpectRectangle(const Bitmap& bitmap, const Expected& e)
{
    ASSERT_EQ(bitmap.Width(), e.width);
    ASSERT_EQ(bitmap.Height(), e.height);
    EXPECT_EQ(bitmap.Format(), platform::PixelFormat::Bits24);
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            const bool inside = x >= e.red.left && x < e.red.right && y >= e.red.top && y < e.red.bottom;
            const bool outside =
                x < e.red.left - 2 || x >= e.red.right + 2 || y < e.red.top - 2 || y >= e.red.bottom + 2;
            if (inside) {
                ASSERT_EQ(bitmap.Pixel(x, y), RgbColor(255, 0, 0)) << x << ", " << y;
            } else if (outside) {
                ASSERT_EQ(bitmap.Pixel(x, y), ColorWhite) << x << ", " << y;
            }
        }
}

TEST(MetafilePicture, EmfIsDrawnAtItsFrameSize)
{
    struct Case {
        const char* name;
        fixtures::IntRect frame, bounds, box;
        Expected expected;
    } cases[] = {
        // 1270 x 635 hundredths of a millimetre are half an inch by a quarter: 48 x 24 pixels.
        {"at the origin", {0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, {48, 24, {9, 5, 23, 11}}},
        {"drawing away from the bounds' corner",
         {0, 0, 1270, 635},
         {8, 4, 23, 11},
         {8, 4, 24, 12},
         {48, 24, {9, 5, 23, 11}}},
        // The frame maps onto the picture: one of an inch by half an inch, drawn at 96 x 48.
        {"frame of its own", {0, 0, 2540, 1270}, {0, 0, 95, 47}, {48, 0, 96, 48}, {96, 48, {49, 1, 95, 47}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRectangle(Load(fixtures::WriteEmfRectangle(c.frame, c.bounds, c.box, Red)), c.expected);
    }
}

TEST(MetafilePicture, EmfDescriptionOutsideTheHeaderIsIgnored)
{
    // nDescription (offset 60) and offDescription (64): a text that would lie past the header or
    // the data is not read.
    for (std::uint32_t length : {0u, 1u, 5000u}) {
        SCOPED_TRACE(length);
        std::string emf = fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, Red);
        std::string fields;
        fixtures::Put32(fields, length);
        fixtures::Put32(fields, 0xFFF0);
        emf.replace(60, 8, fields);
        ExpectRectangle(Load(emf), {48, 24, {9, 5, 23, 11}});
    }
}

TEST(MetafilePicture, EmfTextIsDrawnInAProcessWithoutAnApplication)
{
    const Bitmap bitmap = Load(fixtures::WriteEmfText());
    ASSERT_EQ(bitmap.Width(), 96);
    ASSERT_EQ(bitmap.Height(), 48);
    int dark = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x)
            dark += platform::RedOf(bitmap.Pixel(x, y)) < 128;
    EXPECT_GT(dark, 20);
}

TEST(MetafilePicture, WmfIsDrawnAtItsBoxSize)
{
    struct Case {
        const char* name;
        int width, height, inch, extX, extY;
        fixtures::IntRect box;
        Expected expected;
        bool asPolygon = false;
    } cases[] = {
        {"96 units an inch", 48, 24, 96, 48, 24, {8, 4, 24, 12}, {48, 24, {9, 5, 23, 11}}},
        {"without a window extent", 48, 24, 96, 0, 0, {8, 4, 24, 12}, {48, 24, {9, 5, 23, 11}}},
        // 1440 units an inch (twips): 720 x 360 is half an inch by a quarter.
        {"twips", 720, 360, 1440, 720, 360, {120, 60, 360, 180}, {48, 24, {9, 5, 23, 11}}},
        // The window's extent maps onto the picture: logical 96 x 48 onto 48 x 24 pixels.
        {"window larger than the box", 48, 24, 96, 96, 48, {16, 8, 48, 24}, {48, 24, {9, 5, 23, 11}}},
        {"polygon", 48, 24, 96, 48, 24, {8, 4, 24, 12}, {48, 24, {9, 5, 23, 11}}, true},
        // Played into the picture's rectangle, the window stays the picture: what the records draw
        // beyond it lies beyond the picture, which is not widened to take it.
        {"drawn past the window", 48, 24, 96, 48, 24, {40, 4, 80, 12}, {48, 24, {41, 5, 48, 11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRectangle(
            Load(fixtures::WriteWmfRectangle(c.width, c.height, c.inch, c.extX, c.extY, c.box, Red, c.asPolygon)),
            c.expected);
    }
}

TEST(MetafilePicture, WmfFarLargerThanThePageIsDrawnAtTwiceThePage)
{
    // 3000 x 4000 pixels at its own size; the page takes at most 1200 x 1600 of it.
    const Bitmap bitmap = Load(fixtures::WriteWmfRectangle(3000, 4000, 96, 3000, 4000, {0, 0, 1500, 2000}, Red));
    ASSERT_EQ(bitmap.Width(), 1200);
    ASSERT_EQ(bitmap.Height(), 1600);
    EXPECT_EQ(bitmap.Pixel(300, 400), RgbColor(255, 0, 0));
    EXPECT_EQ(bitmap.Pixel(590, 790), RgbColor(255, 0, 0));
    EXPECT_EQ(bitmap.Pixel(610, 810), ColorWhite);
    EXPECT_EQ(bitmap.Pixel(900, 1200), ColorWhite);
}

TEST(MetafilePicture, FileLoadsByItsContent)
{
    testsupport::ScratchFolder folder{"pictures"};
    // A TMetafile tells the two kinds apart by their bytes, not by the name.
    testsupport::WriteWholeFile(folder / "emf.wmf",
                                fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, Red));
    Bitmap bitmap;
    albumforge::LoadMetafileFile(bitmap, folder / "emf.wmf");
    ExpectRectangle(bitmap, {48, 24, {9, 5, 23, 11}});
    EXPECT_THROW(albumforge::LoadMetafileFile(bitmap, folder / "missing.emf"), platform::EFileError);
}

TEST(MetafilePicture, UnreadableDataIsAClearError)
{
    const std::string emf = fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, Red);
    const std::string wmf = fixtures::WriteWmfRectangle(48, 24, 96, 48, 24, {8, 4, 24, 12}, Red);
    std::string emfBadRecord = emf;
    emfBadRecord[88 + 4] = 3;  // the first record's size: not a multiple of 4
    std::string emfHugeRecord = emf;
    emfHugeRecord[88 + 7] = char(0x7F);
    std::string emfNoDevice = emf;
    for (std::size_t i = 72; i < 88; ++i)
        emfNoDevice[i] = 0;
    std::string wmfBadChecksum = wmf;
    wmfBadChecksum[20] = char(wmfBadChecksum[20] ^ 1);
    std::string wmfZeroInch = wmf;
    wmfZeroInch[14] = wmfZeroInch[15] = 0;
    std::string wmfLargestRecordPastTheEnd = wmf;
    wmfLargestRecordPastTheEnd[22 + 12 + 3] = char(0x40);  // 2 GB, which libwmf would allocate
    std::string wmfZeroRecord = wmf;
    for (std::size_t i = 22 + 18; i < 22 + 18 + 4; ++i)
        wmfZeroRecord[i] = 0;  // a record of 0 words would never end

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "Неверный метафайл WMF: "},
        {"EMF cut in the header", emf.substr(0, 60), "Неверный метафайл EMF: "},
        {"EMF without its end record", emf.substr(0, emf.size() - 20), "Неверный метафайл EMF: "},
        {"EMF cut in a record", emf.substr(0, emf.size() - 10), "Неверный метафайл EMF: "},
        {"EMF record size", emfBadRecord, "Неверный метафайл EMF: "},
        {"EMF record past the end", emfHugeRecord, "Неверный метафайл EMF: "},
        {"EMF without a device size", emfNoDevice, "Неверный метафайл EMF: "},
        {"WMF cut in the placeable header", wmf.substr(0, 10), "Неверный метафайл WMF: "},
        {"WMF without its end record", wmf.substr(0, wmf.size() - 6), "Неверный метафайл WMF: "},
        {"WMF cut in a record", wmf.substr(0, wmf.size() - 9), "Неверный метафайл WMF: "},
        {"WMF checksum", wmfBadChecksum, "Неверный метафайл WMF: "},
        {"WMF 0 units an inch", wmfZeroInch, "Неверный метафайл WMF: "},
        {"WMF record of 0 words", wmfZeroRecord, "Неверный метафайл WMF: "},
        {"WMF largest record past the end", wmfLargestRecordPastTheEnd,
         "Неверный метафайл WMF: заголовок указывает запись"},
        {"no metafile", std::string(40, 'x'), "Неверный метафайл WMF: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Load(c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_THAT(e.what(), testing::StartsWith(c.message));
        }
    }
}

// Whatever becomes of the helper process, the caller gets a loading error naming the kind.
TEST(MetafilePicture, HelperThatFailsIsALoadingError)
{
    testsupport::ScratchFolder folder{"pictures"};
    const std::string hanging = folder / "hanging", silent = folder / "silent";
    testsupport::WriteWholeFile(hanging, "#!/bin/sh\nexec sleep 30\n");
    testsupport::WriteWholeFile(silent, "#!/bin/sh\ncat >/dev/null\nexit 7\n");
    for (const std::string& script : {hanging, silent})
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    struct Case {
        const char* name;
        std::string helper;
        const char* message;
    } cases[] = {
        {"hangs", hanging, "Неверный метафайл EMF: рисование заняло больше 0.5 с"},
        {"ends without an answer", silent,
         "Неверный метафайл EMF: вспомогательная программа метафайлов завершилась с кодом 7"},
        {"is missing", folder / "missing",
         "Неверный метафайл EMF: не запускается вспомогательная программа метафайлов "},
    };
    const std::string emf = fixtures::WriteEmfRectangle({0, 0, 1270, 635}, {0, 0, 47, 23}, {8, 4, 24, 12}, Red);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hanging helper's message says that the time bound ended it, not its own end 30 s on.
        albumforge::OverrideMetafileHelper(c.helper, std::chrono::milliseconds(500));
        try {
            Load(emf);
            ADD_FAILURE() << "no error";
        } catch (const EInvalidGraphic& e) {
            EXPECT_THAT(e.what(), testing::StartsWith(c.message));
        }
    }
    albumforge::OverrideMetafileHelper("", {});
    ExpectRectangle(Load(emf), {48, 24, {9, 5, 23, 11}});
}

}  // namespace
