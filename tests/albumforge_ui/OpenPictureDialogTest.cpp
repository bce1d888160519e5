// The open-picture dialog: the preview's colours for each picture format, and Qt's own texts of the
// dialog in Russian once Qt's catalogue is installed as the program's entry does.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "AlbumforgeTestSupport.h"
#include "albumforge/BDialog.h"
#include "platform/QtCatalogue.h"

namespace {

using albumtest::AlbumWorld;

class OpenPictureDialog : public AlbumWorld {};

// A picture whose left half is pure red and right half pure blue, so that a swap of the two shows.
void WriteRedBluePicture(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".bmp") {
        platform::Bitmap picture(16, 8, platform::PixelFormat::Bits24);
        picture.GetCanvas().BrushColor = platform::RgbColor(255, 0, 0);
        picture.GetCanvas().FillRect({0, 0, 8, 8});
        picture.GetCanvas().BrushColor = platform::RgbColor(0, 0, 255);
        picture.GetCanvas().FillRect({8, 0, 16, 8});
        picture.SaveToFile(path);
        return;
    }
    if (extension == ".gif") {
        // 2 x 1 pixels: index 0 red, index 1 blue; LZW codes clear, 0, 1, end at 3 bits.
        const unsigned char bytes[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
                                       0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B};
        testsupport::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        return;
    }
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(path), nullptr, 100)) << path;
}

TEST_F(OpenPictureDialog, ThePreviewShowsRedAsRedAndBlueAsBlueInEveryFormat)
{
    auto& form = Open();
    for (const char* name : {"rb.png", "rb.jpg", "rb.bmp", "rb.gif"}) {
        SCOPED_TRACE(name);
        const std::string path = Folder("p") + "/" + name;
        WriteRedBluePicture(path);
        form.OD->ShowPreview(QString::fromStdString(path));
        const QImage shown = form.OD->PreviewImage->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        const QColor left = shown.pixelColor(0, shown.height() / 2);
        const QColor right = shown.pixelColor(shown.width() - 1, shown.height() / 2);
        // JPEG keeps the colours only nearly.
        EXPECT_GT(left.red(), 200);
        EXPECT_LT(left.blue(), 60);
        EXPECT_LT(right.red(), 60);
        EXPECT_GT(right.blue(), 200);
    }
}

TEST_F(OpenPictureDialog, WithoutAPictureThePreviewSaysSoInRussian)
{
    auto& form = Open();
    testsupport::WriteWholeFile(Folder("p") + "/notes.txt", "text");
    for (const std::string& path : {std::string(), Folder("p"), Folder("p") + "/notes.txt"}) {
        form.OD->ShowPreview(QString::fromStdString(path));
        EXPECT_EQ(form.OD->PreviewImage->text().toStdString(), "(нет)") << path;
        EXPECT_TRUE(form.OD->PreviewImage->pixmap().isNull()) << path;
    }
}

TEST_F(OpenPictureDialog, QtsOwnTextsOfTheDialogAreRussian)
{
    const auto catalogue = platform::InstallQtCatalogue("ru");
    ASSERT_NE(catalogue, nullptr) << "Qt's catalogue qtbase_ru.qm is not installed";
    auto& form = Open();
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"lookInLabel", "Перейти к:"}, Case{"fileNameLabel", "Имя файла:"},
                          Case{"fileTypeLabel", "Типы файлов:"}}) {
        auto* label = form.OD->findChild<QLabel*>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        EXPECT_EQ(label->text().remove('&').toStdString(), c.text) << c.name;
    }
    auto* buttons = form.OD->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove('&').toStdString(), "Открыть");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "Отмена");
}

TEST(QtCatalogue, ALanguageWithoutACatalogueGivesNoneAndLeavesQtsTextsAlone)
{
    albumtest::Application();
    EXPECT_EQ(platform::InstallQtCatalogue("xx-no-such-language"), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open").toStdString(), "&Open");
}

}  // namespace
