// The main window as it starts: every control at its place with its texts and state, the command
// line, IsPictureFile.
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/BDialog.h"
#include "albumforge/ui/CurrentCollection.h"

namespace {

using albumforge::TMainForm;
using albumtest::AlbumWorld;

// The fixture adds nothing to AlbumWorld; each test opens the form itself.
class MainStartup : public AlbumWorld {};

// One row of the layout table. name is the widget's object name, place is its geometry, hint is
// its tooltip and text is whatever the widget type shows.
struct Control {
    const char* name;
    QRect place;  // in the client area of its parent (the group boxes for their buttons)
    const char* text;
    const char* hint;
    bool enabled;
};

TEST_F(MainStartup, EveryControlStandsAtItsPlaceWithItsTextHintAndState)
{
    auto& form = Open();
    const Control controls[] = {
        {"LB", {8, 36, 349, 197}, "", "Список файлов для создания коллекции", true},
        {"btnSelectFile", {367, 8, 118, 25}, "Добавить файл", "Добавить файл в список или выбрать fb2-файл", true},
        {"btnSelecDir",
         {367, 40, 118, 25},
         "Добавить каталог",
         "Добавить в список графические файлы из каталога",
         true},
        {"btnDelete", {367, 72, 118, 25}, "Удалить файл", "Удалить указанный файл из списка", false},
        {"btnClearLB", {367, 104, 118, 25}, "Очистить список", "Удалить все файлы из списка", false},
        {"gbLimit", {164, 240, 193, 82}, " Ограничение размеров картинок ", "", true},
        {"rbVert", {8, 20, 177, 17}, "Портретная ориентация REred", "Размеры изображения не более 600*800", true},
        {"rbHoriz", {8, 39, 177, 17}, "Альбомная ориентация REred", "Размеры изображения не более 800*600", true},
        {"rbAuto", {8, 57, 169, 17}, "Автоматическая ориентация", "В зависимости от соотношения ширины и высоты", true},
        {"btnGO", {367, 266, 118, 25}, "Конвертировать", "Начать конвертацию", false},
        {"edColName", {367, 212, 118, 21}, "", "Наименование для файла-коллекции", true},
        {"lbColName", {367, 197, 114, 13}, "Имя файла коллекции", "", true},
        {"btnCancel", {367, 297, 118, 25}, "Cancel", "Прервать конвертацию", false},
        {"gbType", {8, 240, 149, 82}, " Создать коллекцию ", "", true},
        {"rbLB", {8, 20, 117, 17}, "Из списка файлов", "Коллекция создается из списка файлов", true},
        {"rbFB2", {8, 39, 93, 17}, "Из fb2-файла", "Коллекция создается из иллюстраций fb2-файла", true},
        {"cbOriginals", {9, 57, 137, 17}, "Извлечь иллюстрации", "Только извлечение иллюстраций из fb2-файла", false},
        {"PB", {8, 348, 477, 13}, "", "", true},
        {"lbAdd", {8, 332, 58, 13}, "Обработка:", "", true},
        {"lbAddName", {72, 332, 67, 13}, "подготовка...", "", true},
        {"cbDither", {394, 242, 65, 17}, "Dithering", "Использовать имитацию полутонов", true},
        {"edName", {8, 8, 349, 21}, "", "", true},
        {"btnBI8", {367, 168, 118, 25}, "Просмотр коллекции", "Отображение окна просмотра коллекции", false},
        {"btnCOpen",
         {367, 136, 118, 25},
         "Выбрать коллекцию",
         "Выбрать файл коллекции для просмотра/редактирования",
         true},
    };
    // Each control is found by object name, and the trace names the failing control.
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* widget = form.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), c.place);
        EXPECT_EQ(widget->toolTip().toStdString(), c.hint);
        EXPECT_EQ(widget->isEnabled(), c.enabled);
        QString text;
        // QAbstractButton covers push, radio and check buttons alike. The list and the progress
        // bar match no cast, so their expected text stays empty.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            text = box->title();
        EXPECT_EQ(text.toStdString(), c.text);
        // Every listed control must use an 11-pixel font, not a point size.
        EXPECT_EQ(widget->font().pixelSize(), 11);
    }
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
    EXPECT_EQ(form.size(), QSize(492, 331));  // the progress row lies below the client area
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.rbVert->isChecked());
    EXPECT_FALSE(form.rbHoriz->isChecked() || form.rbAuto->isChecked());
    EXPECT_TRUE(form.rbLB->isChecked());
    EXPECT_TRUE(form.cbDither->isChecked());
    EXPECT_FALSE(form.cbOriginals->isChecked());
    EXPECT_EQ(form.PB->minimum(), 0);
    EXPECT_EQ(form.PB->maximum(), 100);
    // The bar already stands at 45 of 0 to 100 on start, with a wait cursor, although no build has
    // run.
    EXPECT_EQ(form.PB->value(), 45);
    EXPECT_EQ(form.PB->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(form.edName->maxLength(), 43);
    EXPECT_EQ(form.OD->windowTitle().toStdString(), "Выберите графическими файл...");
    EXPECT_EQ(form.OD->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(form.LB->count(), 0);
    EXPECT_TRUE(form.Files().empty());
    EXPECT_TRUE(form.FB2FileName().empty());
    EXPECT_TRUE(albumforge::ColFileName.empty());
    // These two globals must hold their starting values before any collection is opened.
    EXPECT_EQ(albumforge::ColFormatByte, 1);
    EXPECT_TRUE(form.Idle());
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(MainStartup, TheNameInWorkIsShownAsPlainText)
{
    auto& form = Open();
    // The build run puts file names and ids here; markup in them is shown as it stands.
    form.lbAddName->setText("a<br>b.jpg");
    // adjustSize fits the label to its text. If "<br>" were taken as markup, the label would grow
    // to two lines and reach the limit below.
    form.lbAddName->adjustSize();
    EXPECT_LT(form.lbAddName->height(), 2 * QFontMetrics(form.lbAddName->font()).lineSpacing());
}

TEST_F(MainStartup, TheWindowStandsInTheMiddleOfTheScreen)
{
    auto& form = Open();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = form.frameGeometry();
    // Integer division centres the frame, including its title bar, on the primary screen; an odd
    // leftover pixel falls to the right or bottom.
    EXPECT_EQ(frame.left(), (screen.width() - frame.width()) / 2);
    EXPECT_EQ(frame.top(), (screen.height() - frame.height()) / 2);
}

TEST_F(MainStartup, TheListShowsLinesThirteenPixelsHigh)
{
    const std::string picture = Folder("pictures") + "/one.bmp";
    albumtest::WritePicture(picture, 2, 2);
    // The form is opened with a picture so that the list has an entry whose row height can be
    // measured.
    auto& form = Open(picture);
    EXPECT_EQ(form.LB->visualItemRect(form.LB->item(0)).height(), 13);
}

TEST_F(MainStartup, TabOrderFollowsTheForm)
{
    auto& form = Open();
    const std::vector<QWidget*> order = {
        form.btnSelectFile, form.btnSelecDir, form.btnDelete, form.btnClearLB, form.btnCOpen,    form.btnBI8,
        form.edColName,     form.cbDither,    form.rbLB,      form.rbFB2,      form.cbOriginals, form.rbVert,
        form.rbHoriz,       form.rbAuto,      form.btnGO,     form.btnCancel,  form.edName,      form.LB};
    // Each step checks only the pair order[i] to order[i+1]. Widgets not in the table are skipped,
    // and the walk stops if it comes back to its start.
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        // The next widget in the focus chain that can take focus from the keyboard.
        QWidget* next = order[i]->nextInFocusChain();
        while (next != order[i] && std::find(order.begin(), order.end(), next) == order.end())
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << order[i]->objectName().toStdString();
    }
}

TEST_F(MainStartup, APicturePathAsFirstArgumentIsListed)
{
    const std::string picture = Folder("pictures") + "/forest.jpg";
    albumtest::WritePicture(picture, 4, 4);
    auto& form = Open(picture);
    // The list shows the name without its extension, while the file list keeps the full path.
    EXPECT_EQ(ListTexts(), std::vector<std::string>{"forest"});
    EXPECT_EQ(ListFiles(), std::vector<std::string>{picture});
    EXPECT_EQ(form.LB->currentRow(), 0);
    EXPECT_EQ(form.edName->text().toStdString(), "forest");
    EXPECT_TRUE(form.btnDelete->isEnabled());
    EXPECT_TRUE(form.btnClearLB->isEnabled());
    EXPECT_FALSE(form.btnGO->isEnabled());  // no collection name yet
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
}

TEST_F(MainStartup, ARelativePictureArgumentIsListedWithItsFullPath)
{
    // The expected path is under WorkFolder, so the relative argument must be resolved against it.
    albumtest::WritePicture(WorkFolder() + "/here.png", 2, 2);
    Open("here.png");
    EXPECT_EQ(ListFiles(), std::vector<std::string>{WorkFolder() + "/here.png"});
}

TEST_F(MainStartup, ANonPictureFirstArgumentIsIgnored)
{
    // Each argument opens a fresh form. A name with no extension or with .bak after .jpg must
    // leave the list empty and Delete disabled.
    for (const char* argument : {"notes.txt", "package", "a.jpg.bak"}) {
        auto& form = Open(argument);
        EXPECT_EQ(form.LB->count(), 0) << argument;
        EXPECT_FALSE(form.btnDelete->isEnabled());
    }
}

TEST(IsPictureFile, TheExtensionAloneDecidesInAnyLetterCase)
{
    struct Case {
        const char* name;
        bool picture;
    };
    // Only the text after the last dot of the last path part counts, in any case. ".png" passes
    // because the extension is the whole name. "folder.jpg/name", "a. jpg" with its space and the
    // empty string do not pass.
    for (const Case& c :
         {Case{"x.JPEG", true}, Case{"y.Emf", true}, Case{"a.bmp", true}, Case{"b.jpg", true}, Case{"c.gif", true},
          Case{"d.PnG", true}, Case{"e.wmf", true}, Case{"/a.b/c.jpeg", true}, Case{".png", true}, Case{"z.tif", false},
          Case{"a.jpg.bak", false}, Case{"noperiod", false}, Case{"folder.jpg/name", false}, Case{"a.jp", false},
          Case{"a.jpgx", false}, Case{"a. jpg", false}, Case{"", false}}) {
        EXPECT_EQ(TMainForm::IsPictureFile(c.name), c.picture) << c.name;
    }
}

}  // namespace
