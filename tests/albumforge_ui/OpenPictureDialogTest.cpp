// The open-picture dialog: the preview's colours for each picture format, and Qt's own texts of the
// dialog in Russian, as the program's start makes them.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <map>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/BDialog.h"
#include "platform/QtCatalogue.h"

namespace {

using albumtest::AlbumWorld;

// Fixture with nothing of its own: Open(), Folder() and the form all come from AlbumWorld.
class OpenPictureDialog : public AlbumWorld {};

// A picture whose left half is pure red and right half pure blue, so that a swap of the two shows.
void WriteRedBluePicture(const std::string& path)
{
    // The extension picks the writer: .bmp goes through the platform's Bitmap and .gif is written
    // from literal bytes. Any other suffix (.png and .jpg here) goes through QImage, which picks
    // the format from the suffix.
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".bmp") {
        // Two fills of a 16 x 8 bitmap: columns 0 to 8 red, then 8 to 16 blue. Blue is painted
        // second, so it wins any column the two rectangles share.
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
        const unsigned char bytes[] = {'G',  'I',  'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xFF, 0,    0, 0,   0,
                                       0xFF, 0x2C, 0,   0,   0,   0,   2, 0, 1, 0, 0,    2, 2, 0x44, 0x0A, 0, 0x3B};
        // sizeof bytes is the array's exact length, because the array is built from a brace list
        // and carries no terminating zero.
        testsupport::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
        return;
    }
    // The image is filled blue first, then the left 8 of its 16 columns are painted red, giving
    // the same halves as the bitmap branch.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    // Quality 100 keeps JPEG's colour loss small enough for the caller's thresholds. A failed save
    // marks the test failed but returns only from this helper.
    ASSERT_TRUE(image.save(QString::fromStdString(path), nullptr, 100)) << path;
}

// Each format is written in turn into the same folder and shown in the same form. A preview that
// swapped the red and blue channels would fail every format.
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
        // Sampling the first and last column at mid-height lands inside each half, whatever size
        // the preview scales the picture to, from the 2 x 1 GIF to the 16 x 8 others.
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
    // An empty path, an existing folder and a file that is not a picture must each give the
    // Russian "none" text and no pixmap.
    for (const std::string& path : {std::string(), Folder("p"), Folder("p") + "/notes.txt"}) {
        form.OD->ShowPreview(QString::fromStdString(path));
        EXPECT_EQ(form.OD->PreviewImage->text().toStdString(), "(нет)") << path;
        EXPECT_TRUE(form.OD->PreviewImage->pixmap().isNull()) << path;
    }
}

// Qt's own child widgets of the dialog are found by their object names. The expected texts come
// from Qt's Russian catalogue, not from the program.
TEST_F(OpenPictureDialog, QtsOwnTextsOfTheDialogAreRussian)
{
    // Qt's catalogue qtbase_ru.qm must be installed (qt6-translations-l10n) for these.
    auto& form = Open();
    struct Case {
        const char* name;
        const char* text;
    };
    for (const Case& c : {Case{"lookInLabel", "Перейти к:"}, Case{"fileNameLabel", "Имя файла:"},
                          Case{"fileTypeLabel", "Типы файлов:"}}) {
        // ASSERT_NE ends the test when a name is not found, before the pointer is used.
        auto* label = form.OD->findChild<QLabel*>(c.name);
        ASSERT_NE(label, nullptr) << c.name;
        // remove('&') drops the mnemonic marker, so a text such as "&Open" compares as its plain
        // letters.
        EXPECT_EQ(label->text().remove('&').toStdString(), c.text) << c.name;
    }
    auto* buttons = form.OD->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().remove('&').toStdString(), "Открыть");
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "Отмена");
}

// Under LANG=C too: Qt's columns of the dialogs follow the program's language, not the system locale.
class DialogColumns : public AlbumWorld {
protected:
    // The rows the dialog's view shows for folder, by name: size, type and date columns; the folder
    // is read on a thread of Qt's, until it shows at least the rows expected.
    static std::map<std::string, std::vector<std::string>> Rows(QFileDialog& dialog, const std::string& folder,
                                                                int expected)
    {
        // Setting the directory starts the listing; the model fills in later, hence the wait
        // below.
        dialog.setDirectory(QString::fromStdString(folder));
        // Without the tree view the map stays empty, and each caller's ASSERT on an expected name
        // fails.
        auto* view = dialog.findChild<QTreeView*>("treeView");
        std::map<std::string, std::vector<std::string>> rows;
        if (view == nullptr)
            return rows;
        QAbstractItemModel* model = view->model();
        // Polls at most 500 times 10 ms, about five seconds, and stops as soon as the root has the
        // expected rows. A slower folder gives fewer rows rather than a hang.
        for (int wait = 0; wait < 500 && model->rowCount(view->rootIndex()) < expected; ++wait)
            QTest::qWait(10);
        // Columns 1 to 3 land at indices 0 (size), 1 (type) and 2 (date), keyed by column 0, the
        // name. A repeated name keeps its last row.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
            std::vector<std::string> columns;
            for (int column = 1; column < 4; ++column)
                columns.push_back(model->index(row, column, view->rootIndex()).data().toString().toStdString());
            rows[model->index(row, 0, view->rootIndex()).data().toString().toStdString()] = columns;
        }
        return rows;
    }
};

TEST_F(DialogColumns, SizesTypesAndDatesAreRussian)
{
    const std::string folder = Folder("columns");
    std::filesystem::create_directories(folder + "/photos");
    albumtest::WritePicture(folder + "/a.png", 4, 4);
    // Each file's byte count and the text its size column must show. Russian picks the noun by the
    // number: 1 and 11 give "байт", 3 and 22 give "байта". 5000 / 1024 = 4.88 KiB and 1536 KiB =
    // 1.50 MiB, both with a decimal comma.
    struct Sized {
        const char* name;
        std::size_t bytes;
        const char* shown;
    } const sized[] = {
        {"1.txt", 1, "1 байт"},
        {"3.txt", 3, "3 байта"},
        {"11.txt", 11, "11 байт"},
        {"22.txt", 22, "22 байта"},
        {"1024.txt", 1024, "1,00 КиБ"},
        {"5000.txt", 5000, "4,88 КиБ"},
        {"mib.txt", 1536 * 1024, "1,50 МиБ"},
    };
    for (const Sized& file : sized)
        testsupport::WriteWholeFile(folder + "/" + file.name, std::string(file.bytes, 'x'));
    // A known modification time, local: the short Russian form is day.month.year hours:minutes.
    const QDateTime modified(QDate(2024, 3, 5), QTime(14, 7));
    for (const char* name : {"a.png", "3.txt"}) {
        QFile file(QString::fromStdString(folder + "/" + name));
        // setFileTime works on an open file, hence the ReadWrite open of each.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // The folder takes 3.txt's time through std::filesystem, so all three rows can expect the same
    // date.
    std::filesystem::last_write_time(folder + "/photos", std::filesystem::last_write_time(folder + "/3.txt"));

    // Shared by all three dialogs. An ASSERT inside the lambda returns from the lambda only,
    // ending that dialog's checks.
    const auto expectRussian = [&](const std::map<std::string, std::vector<std::string>>& rows) {
        ASSERT_EQ(rows.count("photos"), 1u);
        EXPECT_EQ(rows.at("photos")[1], "Папка");
        EXPECT_EQ(rows.at("photos")[2], "05.03.2024 14:07");
        ASSERT_EQ(rows.count("a.png"), 1u);
        EXPECT_EQ(rows.at("a.png")[1], "Изображение PNG");
        EXPECT_EQ(rows.at("a.png")[2], "05.03.2024 14:07");
        EXPECT_EQ(rows.at("3.txt")[2], "05.03.2024 14:07");
        for (const Sized& file : sized) {
            SCOPED_TRACE(file.name);
            ASSERT_EQ(rows.count(file.name), 1u);
            EXPECT_EQ(rows.at(file.name)[0], file.shown);
        }
    };
    {
        SCOPED_TRACE("open-picture dialog");
        albumforge::TOpenPictureDialog pictures(nullptr);
        // The filter "*" lets the text files through, so the view can reach its 9 rows: the
        // folder, a.png and the seven sized files.
        pictures.setNameFilter("*");
        expectRussian(Rows(pictures, folder, 9));
    }
    {
        SCOPED_TRACE("open-file dialog");
        std::map<std::string, std::vector<std::string>> rows;
        // The answer is set before the call that opens the dialog. It reads the rows and rejects,
        // so the call returns without a choice.
        albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
            rows = Rows(*dialog, folder, 9);
            dialog->reject();
        });
        std::string ignored;
        // The chosen path is not needed, since the dialog is always rejected.
        albumforge::OpenFileDialog("Книга", folder, albumforge::MakeDialogFilter("Все|*"), ignored);
        expectRussian(rows);
    }
    {
        SCOPED_TRACE("folder browser");
        std::map<std::string, std::vector<std::string>> rows;
        albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
            // Waits for one row only, as the folder browser shows just photos.
            rows = Rows(*dialog, folder, 1);
            dialog->reject();
        });
        std::string start = folder;
        albumforge::BrowseForFolder("Каталог", albumforge::BIF_RETURNONLYFSDIRS, albumforge::CSIDL_DESKTOP, start);
        // The browser lists folders only.
        ASSERT_EQ(rows.count("photos"), 1u);
        EXPECT_EQ(rows.at("photos")[1], "Папка");
        EXPECT_EQ(rows.at("photos")[2], "05.03.2024 14:07");
    }
}

TEST(QtCatalogue, ALanguageWithoutACatalogueGivesNoneAndLeavesQtsTextsAlone)
{
    albumtest::Application();
    const QString before = QCoreApplication::translate("QFileDialog", "&Open");
    // An unknown language gives no catalogue, and the translation of a known Qt text stays what it
    // was before the call.
    EXPECT_EQ(platform::InstallQtCatalogue("xx-no-such-language"), nullptr);
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), before);
}

}  // namespace
