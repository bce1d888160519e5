// Albumforge speaks Russian: a picture that cannot be loaded is reported in Russian, whether the
// loader's own reader or the platform library (files, bitmaps) finds the fault.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>
#include <string>

#include "albumforge/collection/BuildCollection.h"
#include "platform/Exception.h"
#include "platform/Translation.h"
#include "support/FileSizeLimit.h"
#include "support/Fb2Books.h"
#include "support/PictureFixtures.h"
#include "support/WholeFile.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;

// The program's choice at start; the language the test process had comes back afterwards.
class LoaderErrorLanguage : public ::testing::Test {
protected:
    // The language in effect is saved before switching to Russian. TearDown can then put it back,
    // so later tests in the same process keep the language they had.
    void SetUp() override
    {
        previous_ = platform::CurrentLanguage();
        platform::UseLanguage("ru");
    }
    void TearDown() override { platform::UseLanguage(previous_); }

private:
    std::string previous_;
};

std::string SmallJpeg()
{
    fixtures::JpegImage image;
    image.width = 16;
    image.height = 16;
    image.pixels.assign(16 * 16 * 3, 0x80);
    return fixtures::WriteJpeg(image);
}

}  // namespace

// Each case builds a one-entry list collection from a bad file. The error that reaches the caller
// must hold the Russian fragment and none of the English fragments below.
TEST_F(LoaderErrorLanguage, LoaderErrorsReachTheUserInRussian)
{
    ScratchFolder folder("loader-language");
    const std::string jpeg = SmallJpeg();
    testsupport::WriteWholeFile(folder / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    testsupport::WriteWholeFile(folder / "text.png", "this is not a picture at all");
    testsupport::WriteWholeFile(folder / "noise.wmf", std::string(40, 'x'));
    testsupport::WriteWholeFile(folder / "noise.emf", std::string(40, 'x'));
    // These three bytes have the BMP signature, but the file ends inside its file header.
    testsupport::WriteWholeFile(folder / "cut.bmp", "BM\x10");
    // A FIFO named as a picture must fail as something that is not a regular file, and must not
    // wait for a writer.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);

    struct Case {
        const char* name;
        const char* file;
        std::string russian;  // a part of the message that only the Russian text holds
    };
    const Case cases[] = {
        {"cut JPEG", "cut.jpg", ": Неверный файл JPEG: "},
        {"text named .png", "text.png", ": Неверный файл PNG: это не файл PNG"},
        {"noise named .wmf", "noise.wmf", ": Неверный метафайл WMF: нет заголовка метафайла"},
        {"noise named .emf", "noise.emf", ": Неверный метафайл EMF: нет заголовка расширенного метафайла"},
        {"FIFO named .png", "pipe.png",
         "Не удалось прочитать файл \"" + folder / "pipe.png" + "\": это не обычный файл"},
        {"BMP cut in its file header", "cut.bmp", ": Неверный файл BMP: заголовок файла обрезан"},
        {"missing BMP", "missing.bmp", "Не удалось открыть файл " + folder / "missing.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        albumforge::BuildObserver observer;
        std::string message;
        try {
            // The build is expected to throw platform::Exception. If nothing is thrown, message
            // stays empty and the HasSubstr check below fails the case.
            albumforge::BuildListCollection(folder.Path(), "album", {{folder / c.file, -1, c.file}}, "", {}, observer);
        } catch (const platform::Exception& e) {
            message = e.what();
        }
        EXPECT_THAT(message, testing::HasSubstr(c.russian));
        for (const char* english : {"Invalid", "Cannot", "Unable", "not a ", "truncated", "too large"})
            EXPECT_THAT(message, testing::Not(testing::HasSubstr(english)));
    }
}

// A disk that fills up (here a file-size limit, EFBIG), a read-only folder or a name taken: the
// reason is the program's own Russian, in the collection writer and the extraction alike.
TEST_F(LoaderErrorLanguage, WriteErrorsReadRussianThroughout)
{
    ScratchFolder folder("writer-language");
    // The bitmap is big enough that writing it into the collection passes the 2000-byte limit set
    // in the first case.
    platform::Bitmap(600, 800).SaveToFile(folder / "big.bmp");
    // The book carries a 5000-byte binary, so extracting it passes the same 2000-byte limit.
    const std::string book = testsupport::BookOf({{"big.jpg", std::string(5000, 'x')}});
    std::filesystem::create_directories(folder / "locked");
    std::filesystem::create_directories(folder / "readonly");
    ::chmod((folder / "readonly").c_str(), 0555);
    // Root writes despite the permission bits. In that case the read-only case gets an empty
    // reason, and the loop skips it.
    const bool root = ::geteuid() == 0;  // rights do not stop root

    struct Case {
        const char* name;
        std::function<void()> run;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"collection past the size limit",
         [&] {
             // The limit lives only inside the lambda. It ends when the build returns or throws,
             // so the other cases run without it.
             const testsupport::FileSizeLimit limit(2000);
             albumforge::BuildObserver observer;
             albumforge::BuildListCollection(folder.Path(), "album", {{folder / "big.bmp", -1, "big"}}, "", {},
                                             observer);
         },
         ": файл больше, чем допускает система"},
        {"extraction past the size limit",
         [&] {
             const testsupport::FileSizeLimit limit(2000);
             albumforge::BuildObserver observer;
             albumforge::BuildFb2Collection(folder.Path(), "book", book, true, {}, observer);
         },
         ": файл больше, чем допускает система"},
        {"collection in a read-only folder",
         [&] {
             albumforge::BuildObserver observer;
             albumforge::BuildListCollection(folder / "readonly/", "album", {{folder / "big.bmp", -1, "big"}}, "", {},
                                             observer);
         },
         root ? "" : ": доступ запрещён"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty reason marks a case that cannot fail here, so it is skipped rather than made to
        // expect an empty message.
        if (c.reason.empty())
            continue;
        std::string message;
        try {
            c.run();
        } catch (const platform::Exception& e) {
            message = e.what();
        }
        EXPECT_THAT(message, testing::HasSubstr(c.reason));
        // Whatever the cause, every write error must open with the program's own Russian lead. The
        // system's English text must not show through.
        EXPECT_THAT(message, testing::StartsWith("Не удалось "));
        for (const char* english : {"File too large", "Permission denied", "No space", "Read-only", ". "})
            EXPECT_THAT(message, testing::Not(testing::HasSubstr(english)));
    }
    ::chmod((folder / "readonly").c_str(), 0755);
}
