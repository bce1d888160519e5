// The picture list: adding (file, folder, drop, dialog), deleting, clearing, renaming, reordering
// by drag and drop; the modes and the dithering rule.
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QUrl>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/BDialog.h"

namespace {

using albumtest::AlbumWorld;
using Texts = std::vector<std::string>;

class MainList : public AlbumWorld {
protected:
    // Pictures of these names in the folder; returns their paths.
    std::vector<std::string> Pictures(const std::string& folder, const Texts& names)
    {
        std::vector<std::string> paths;
        for (const auto& name : names) {
            paths.push_back(Folder(folder) + "/" + name);
            albumtest::WritePicture(paths.back(), 2, 2);
        }
        return paths;
    }
    void AddAll(const std::vector<std::string>& paths)
    {
        for (const auto& path : paths)
            Form->AddFile(path);
    }
    void ClickEntry(int row)
    {
        const QRect rect = Form->LB->visualItemRect(Form->LB->item(row));
        QTest::mouseClick(Form->LB->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Drops the list's own selected entry at a point of the list's viewport.
    void DropEntryAt(const QPoint& viewportPoint)
    {
        QMimeData data;
        data.setData(albumforge::TFileListBox::EntryMimeType(), QByteArray::number(Form->LB->currentRow()));
        // Qt delivers drag events only inside a drag of the platform's; the list's drop is what they call.
        EXPECT_TRUE(Form->LB->Drop(data, viewportPoint));
    }
    void DragOverAt(int clientY)
    {
        QMimeData data;
        data.setData(albumforge::TFileListBox::EntryMimeType(), "0");
        const QPoint point(20, clientY - Form->LB->viewport()->y());
        EXPECT_TRUE(Form->LB->DragOver(data, point));
    }
    void DropFiles(const std::vector<std::string>& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(QString::fromStdString(path));
        data.setUrls(urls);
        EXPECT_TRUE(Form->LB->Drop(data, QPoint(10, 10)));
    }
    void Rename(const QString& text)
    {
        Form->edName->setFocus();
        Form->edName->selectAll();
        Form->edName->del();
        albumtest::TypeText(Form->edName, text);
        QTest::keyClick(Form->edName, Qt::Key_Return);
    }
};

// A second file whose name differs only in letter case counts as a duplicate, even when it comes
// from another folder with another extension. It is dropped with no message, so the list and the
// file list keep only the first path.
TEST_F(MainList, ANameListedAlreadyInOtherLetterCaseIsSkippedWithoutAMessage)
{
    auto& form = Open();
    // The two folders give the two files different full paths. The duplicate test can only match
    // on the shown name without its extension.
    const auto first = Pictures("one", {"forest.jpg"});
    const auto second = Pictures("two", {"FOREST.png"});
    form.AddFile(first[0]);
    form.AddFile(second[0]);
    EXPECT_EQ(ListTexts(), Texts{"forest"});
    EXPECT_EQ(ListFiles(), Texts{first[0]});
    EXPECT_TRUE(Messages.Shown.empty());
}

// Case-insensitive matching also covers Cyrillic letters, not only ASCII. The entry keeps the
// spelling of the first file added.
TEST_F(MainList, CyrillicNamesAreComparedWithoutRegardToCase)
{
    auto& form = Open();
    form.AddFile(Pictures("one", {"Лес.jpg"})[0]);
    form.AddFile(Pictures("two", {"лЕС.png"})[0]);
    EXPECT_EQ(ListTexts(), Texts{"Лес"});
}

// Only the last extension is cut, so "a.b.png" shows as "a.b". notes.txt is rejected by its
// extension, which leaves "c" at row 1 as the current entry, with its name copied into edName.
TEST_F(MainList, AddingSelectsTheNewEntryAndShowsItsNameAndNonPicturesAreIgnored)
{
    auto& form = Open();
    const auto paths = Pictures("p", {"a.b.png", "c.gif", "notes.txt"});
    AddAll(paths);
    EXPECT_EQ(ListTexts(), (Texts{"a.b", "c"}));
    EXPECT_EQ(form.LB->currentRow(), 1);
    EXPECT_EQ(form.edName->text().toStdString(), "c");
}

TEST_F(MainList, DeletingTheLastEntrySelectsTheNewLastAndTheOnlyOneEmptiesTheNames)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg", "b.jpg", "c.jpg"}));
    // A collection name plus at least one entry is enough to enable btnGO here. The last deletion
    // below must clear both conditions again.
    form.edColName->setText("album");
    EXPECT_TRUE(form.btnGO->isEnabled());

    // Deleting the current last row moves the selection to the new last row. edName then follows
    // that row: "b" at row 1.
    ClickEntry(2);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_EQ(ListTexts(), (Texts{"a", "b"}));
    EXPECT_EQ(ListFiles().size(), 2u);
    EXPECT_EQ(form.LB->currentRow(), 1);
    EXPECT_EQ(form.edName->text().toStdString(), "b");

    ClickEntry(0);
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_EQ(ListTexts(), Texts{"b"});
    EXPECT_EQ(form.LB->currentRow(), 0);

    // No click is needed here, because the one remaining entry is already current after the
    // previous deletion.
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    EXPECT_TRUE(ListTexts().empty());
    EXPECT_TRUE(ListFiles().empty());
    // Emptying the list also empties edColName and disables Delete, Clear and GO. Leaving
    // edColName filled would be the only way btnGO could stay enabled.
    EXPECT_TRUE(form.edName->text().isEmpty());
    EXPECT_TRUE(form.edColName->text().isEmpty());
    EXPECT_FALSE(form.btnDelete->isEnabled());
    EXPECT_FALSE(form.btnClearLB->isEnabled());
    EXPECT_FALSE(form.btnGO->isEnabled());
}

TEST_F(MainList, DeletingWithNothingSelectedChangesNothing)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg", "b.jpg"}));
    // Row -1 leaves the list with no current entry. The handler is called directly so that the
    // no-selection path is reached without relying on the button's enabled state.
    form.LB->setCurrentRow(-1);
    form.btnDeleteClick();
    EXPECT_EQ(ListTexts(), (Texts{"a", "b"}));
}

TEST_F(MainList, ClearingEmptiesBothListsAndResetsTheCaption)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg", "b.jpg"}));
    // A caption other than the default makes the reset to the default caption observable.
    form.setWindowTitle("other");
    QTest::mouseClick(form.btnClearLB, Qt::LeftButton);
    EXPECT_TRUE(ListTexts().empty());
    EXPECT_TRUE(ListFiles().empty());
    EXPECT_FALSE(form.btnClearLB->isEnabled());
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
}

TEST_F(MainList, RenameChangesTheEntryOnlyWhenNoEntryHoldsTheName)
{
    auto& form = Open();
    const auto paths = Pictures("p", {"a.jpg", "b.jpg"});
    AddAll(paths);
    ClickEntry(0);
    struct Case {
        QString typed;
        Texts list;
        const char* edName;
    };
    // The cases run one after another on the same entry 0, so each starts from the previous
    // result. A refused rename puts the entry's current text back into edName. Worked example:
    // after "Дуб" is accepted, typing "дУБ" matches the entry's own name in another case and is
    // refused, keeping "Дуб". Focus returns to LB after every Return, accepted or not.
    for (const Case& c : {Case{"B", {"a", "b"}, "a"},        // another entry's name, other case
                          Case{"A", {"a", "b"}, "a"},        // its own name in other case
                          Case{"Дуб", {"Дуб", "b"}, "Дуб"},  // a new name
                          Case{"дУБ", {"Дуб", "b"}, "Дуб"}}) {
        Rename(c.typed);
        EXPECT_EQ(ListTexts(), c.list) << c.typed.toStdString();
        EXPECT_EQ(form.edName->text().toStdString(), c.edName);
        EXPECT_EQ(form.focusWidget(), form.LB);
    }
    // Both accepted renames left every path untouched, in the original order.
    EXPECT_EQ(ListFiles(), paths);  // a rename changes the display name only
}

TEST_F(MainList, RenameTakesAtMost43CharactersAndAnEmptyNameNothing)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg"}));
    // 50 copies of one Cyrillic letter are typed, and the entry keeps the first 43. An empty name
    // that follows is refused and leaves those 43.
    Rename(QString(50, QChar(0x0416)));  // Ж
    EXPECT_EQ(form.LB->item(0)->text(), QString(43, QChar(0x0416)));
    Rename("");
    EXPECT_EQ(form.LB->item(0)->text(), QString(43, QChar(0x0416)));
}

TEST_F(MainList, EnterInTheNameBoxOnAnEmptyListAddsNothing)
{
    auto& form = Open();
    // With no entries there is nothing to rename. Return must neither create an entry nor add a
    // file.
    Rename("name");
    EXPECT_EQ(form.LB->count(), 0);
    EXPECT_TRUE(form.Files().empty());
}

TEST_F(MainList, PressAndKeysShowTheSelectedEntryAndEnterMovesToTheNameBox)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg", "b.jpg", "c.jpg"}));
    ClickEntry(0);
    EXPECT_EQ(form.edName->text().toStdString(), "a");
    // Down, End and Return go through the list's own key handling. This shows that keyboard moves
    // update edName just as a click does.
    QTest::keyClick(form.LB, Qt::Key_Down);
    EXPECT_EQ(form.edName->text().toStdString(), "b");
    QTest::keyClick(form.LB, Qt::Key_End);
    EXPECT_EQ(form.edName->text().toStdString(), "c");
    QTest::keyClick(form.LB, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.edName);
}

TEST_F(MainList, DroppingAnEntryMovesItInBothLists)
{
    auto& form = Open();
    const auto paths = Pictures("p", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    AddAll(paths);
    struct Case {
        int from;
        int onto;  // an entry's row, or -1 for below the last entry
        Texts list;
    };
    // The cases share one list, so each starts from the order the previous case left. Case 1: a at
    // row 0 dropped on row 2 gives b c a d. Case 2: d dropped on row 0 gives d b c a. Case 3: b
    // dropped below the last entry lands at row 3, giving d c a b. Case 4: dropping row 2 on
    // itself changes nothing.
    for (const Case& c : {Case{0, 2, {"b", "c", "a", "d"}}, Case{3, 0, {"d", "b", "c", "a"}},
                          Case{1, -1, {"d", "c", "a", "b"}}, Case{2, 2, {"d", "c", "a", "b"}}}) {
        ClickEntry(c.from);
        const QPoint at = c.onto >= 0 ? form.LB->visualItemRect(form.LB->item(c.onto)).center()
                                      : QPoint(20, form.LB->viewport()->height() - 3);
        const std::string edNameBefore = form.edName->text().toStdString();
        DropEntryAt(at);
        EXPECT_EQ(ListTexts(), c.list);
        // A drop below the last entry makes the last row, 3 of 4, the current one.
        const int target = c.onto >= 0 ? c.onto : 3;
        EXPECT_EQ(form.LB->currentRow(), target);
        EXPECT_EQ(form.edName->text().toStdString(), edNameBefore);  // not updated by a drop
        // Every entry keeps its file.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::filesystem::path(ListFiles()[i]).stem().string(), c.list[i]);
    }
}

TEST_F(MainList, DraggingNearTheTopOrBottomScrollsOneLine)
{
    auto& form = Open();
    // The names p100 to p139 keep numeric and text order alike. Forty entries are enough to make
    // the list scroll.
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i)
        names.push_back("p" + std::to_string(100 + i) + ".jpg");
    AddAll(Pictures("p", names));
    QScrollBar* bar = form.LB->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 3);
    // Starting at 2, with a maximum above 3, leaves room to scroll both up and down.
    bar->setValue(2);
    struct Case {
        int y;  // in the list's client coordinates; the list is 197 high
        int change;
    };
    // The cases share the scroll value and each DragOver moves at most one line. The value runs 2,
    // 1, 1, 1, 1, 2, 3. Only y below 15 scrolls up, and only y of 183 or more scrolls down.
    for (const Case& c : {Case{14, -1}, Case{15, 0}, Case{100, 0}, Case{182, 0}, Case{183, +1}, Case{190, +1}}) {
        const int before = bar->value();
        DragOverAt(c.y);
        EXPECT_EQ(bar->value() - before, c.change) << "y " << c.y;
    }
}

TEST_F(MainList, FilesDroppedFromAFileManagerAreAddedInTheDropsOrder)
{
    auto& form = Open();
    // Z.bmp has the same name as z.png in another case and is skipped. notes.txt is rejected, so
    // three entries remain and the last added, "a", ends at row 2.
    const auto paths = Pictures("p", {"z.png", "notes.txt", "a.jpg", "Z.bmp"});
    std::filesystem::create_directories(Folder("p") + "/dir.jpg");
    DropFiles({paths[0], paths[1], Folder("p") + "/dir.jpg", paths[2], paths[3]});
    // Only the name decides: a folder named like a picture is listed as one.
    EXPECT_EQ(ListTexts(), (Texts{"z", "dir", "a"}));
    EXPECT_EQ(form.LB->currentRow(), 2);
}

TEST_F(MainList, AFolderWithAJpgAndAPngListsAOnceAndNamesTheCollection)
{
    auto& form = Open();
    const std::string folder = Folder("Лето");
    // The folder's entries come out in name order regardless of case: .hidden, a, b, C. a.jpg is
    // taken before a.png, which is then skipped as a duplicate. A leading dot is kept in the name,
    // and the sub.jpg folder is not listed by the folder browse.
    Pictures("Лето", {"b.gif", "a.png", "a.jpg", "C.bmp", "readme.txt", ".hidden.png"});
    std::filesystem::create_directories(folder + "/sub.jpg");
    form.setWindowTitle("other");
    albumtest::ChooseInDialog(folder);
    QTest::mouseClick(form.btnSelecDir, Qt::LeftButton);
    EXPECT_EQ(ListTexts(), (Texts{".hidden", "a", "b", "C"}));
    EXPECT_EQ(ListFiles()[1], folder + "/a.jpg");
    EXPECT_EQ(form.edColName->text().toStdString(), "Лето");
    // Browsing a folder also makes it the process's current directory and names the collection
    // after the folder.
    EXPECT_EQ(platform::GetCurrentDir(), folder);
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
    EXPECT_TRUE(form.btnGO->isEnabled());
}

TEST_F(MainList, TheFolderBrowserStartsAtTheCurrentDirectory)
{
    auto& form = Open();
    QString shown;
    // The callback reads the directory the dialog preselects and then rejects it, so the click
    // changes nothing else.
    albumtest::AnswerFileDialog([&shown](QFileDialog* dialog) {
        shown = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    QTest::mouseClick(form.btnSelecDir, Qt::LeftButton);
    EXPECT_EQ(shown.toStdString(), WorkFolder());
}

TEST_F(MainList, AFolderWithoutPicturesAndACancelledBrowseChangeNothing)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg"}));
    form.edColName->setText("keep");
    const std::string empty = Folder("empty");
    // The folder holds only a non-picture file, so the browse finds nothing to add.
    testsupport::WriteWholeFile(empty + "/x.txt", "x");
    albumtest::ChooseInDialog(empty);
    QTest::mouseClick(form.btnSelecDir, Qt::LeftButton);
    EXPECT_EQ(ListTexts(), Texts{"a"});
    // Finding no pictures must also leave the collection name the user typed.
    EXPECT_EQ(form.edColName->text().toStdString(), "keep");

    albumtest::CancelDialog();
    QTest::mouseClick(form.btnSelecDir, Qt::LeftButton);
    EXPECT_EQ(ListTexts(), Texts{"a"});
}

// A folder browse changes the current directory. A later file from another folder must still be
// stored with its full path, and Exists proves every stored path still resolves.
TEST_F(MainList, AFileFromAnotherFolderAfterAFolderKeepsEveryPathWhole)
{
    auto& form = Open();
    const std::string folder = Folder("first");
    Pictures("first", {"a.jpg", "b.jpg"});
    albumtest::ChooseInDialog(folder);
    QTest::mouseClick(form.btnSelecDir, Qt::LeftButton);
    const auto other = Pictures("second", {"c.png"});
    albumtest::ChooseInDialog(other[0]);
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    ASSERT_EQ(ListTexts(), (Texts{"a", "b", "c"}));
    for (const auto& file : ListFiles())
        EXPECT_TRUE(albumtest::Exists(file)) << file;
}

TEST_F(MainList, ThePictureDialogAddsTheChosenFileAndResetsTheCaptionEitherWay)
{
    auto& form = Open();
    const auto paths = Pictures("p", {"photo.bmp"});
    form.setWindowTitle("other");
    albumtest::ChooseInDialog(paths[0]);
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    EXPECT_EQ(ListFiles(), Texts{paths[0]});
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");

    form.setWindowTitle("other");
    albumtest::CancelDialog();
    // Cancelling the picture dialog keeps the list but still resets the caption.
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    EXPECT_EQ(ListFiles(), Texts{paths[0]});
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
}

TEST_F(MainList, ThePictureDialogOffersThePicturesFilterFirst)
{
    auto& form = Open();
    // Each filter is a description followed by Qt's parenthesised pattern list; Qt reads the
    // patterns from the last parentheses. HideNameFilterDetails hides that trailing list, so users
    // see only the description.
    const QStringList filters = form.OD->nameFilters();
    ASSERT_EQ(filters.size(), 7);
    EXPECT_EQ(filters[0].toStdString(),
              "All (*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.emf;*.wmf) (*.jpg *.jpeg *.bmp *.gif *.png *.emf *.wmf)");
    EXPECT_EQ(filters[1].toStdString(), "JPEG Image File (*.jpg; *.jpeg) (*.jpg *.jpeg)");
    EXPECT_EQ(filters[6].toStdString(), "Metafiles (*.wmf) (*.wmf)");
    EXPECT_TRUE(form.OD->testOption(QFileDialog::HideNameFilterDetails));
}

TEST_F(MainList, ThePreviewDrawsTheSelectedPictureThroughTheRegistry)
{
    auto& form = Open();
    const auto paths = Pictures("p", {"wide.bmp", "notes.txt"});
    testsupport::WriteWholeFile(Folder("p") + "/dot.gif", albumtest::OnePixelGif());
    testsupport::WriteWholeFile(Folder("p") + "/broken.png", "not a png");
    struct Case {
        std::string path;
        bool picture;
        const char* size;
    };
    // A real picture shows its pixel size, such as "(2 x 2)". A text file or a file with a picture
    // extension but no valid content leaves the preview empty with no size.
    for (const Case& c : {Case{paths[0], true, "(2 x 2)"}, Case{Folder("p") + "/dot.gif", true, "(1 x 1)"},
                          Case{paths[1], false, ""}, Case{Folder("p") + "/broken.png", false, ""}}) {
        form.OD->ShowPreview(QString::fromStdString(c.path));
        EXPECT_EQ(!form.OD->PreviewImage->pixmap().isNull(), c.picture) << c.path;
        EXPECT_EQ(form.OD->PreviewSize->text().toStdString(), c.size) << c.path;
    }
}

TEST_F(MainList, SwitchingToFb2EmptiesTheListAndBackEmptiesTheCollectionName)
{
    auto& form = Open();
    AddAll(Pictures("p", {"a.jpg", "b.jpg"}));
    form.edColName->setText("album");
    form.setWindowTitle("other");
    // Switching to fb2 mode discards the list and collection name, enables cbOriginals and
    // disables the folder browse.
    QTest::mouseClick(form.rbFB2, Qt::LeftButton);
    EXPECT_TRUE(form.rbFB2->isChecked());
    EXPECT_TRUE(ListTexts().empty());
    EXPECT_TRUE(ListFiles().empty());
    EXPECT_TRUE(form.edColName->text().isEmpty());
    EXPECT_TRUE(form.cbOriginals->isEnabled());
    EXPECT_FALSE(form.btnSelecDir->isEnabled());
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");

    form.edColName->setText("book");
    // Switching back forgets the chosen book and the collection name, and turns the two controls
    // around again.
    QTest::mouseClick(form.rbLB, Qt::LeftButton);
    EXPECT_TRUE(form.edColName->text().isEmpty());
    EXPECT_TRUE(form.FB2FileName().empty());
    EXPECT_FALSE(form.cbOriginals->isEnabled());
    EXPECT_TRUE(form.btnSelecDir->isEnabled());
}

TEST_F(MainList, DitheringIsDisabledOnlyWhileExtractingInFb2Mode)
{
    auto& form = Open();
    QTest::mouseClick(form.rbFB2, Qt::LeftButton);
    EXPECT_TRUE(form.cbDither->isEnabled());
    // Ticking cbOriginals in fb2 mode is the one state that disables cbDither. Its own tick is
    // left as it was.
    QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
    ASSERT_TRUE(form.cbOriginals->isChecked());
    EXPECT_FALSE(form.cbDither->isEnabled());
    EXPECT_TRUE(form.cbDither->isChecked());  // its tick is never changed
    QTest::mouseClick(form.rbLB, Qt::LeftButton);
    EXPECT_TRUE(form.cbDither->isEnabled());
    EXPECT_FALSE(form.cbOriginals->isEnabled());
    EXPECT_TRUE(form.cbOriginals->isChecked());  // disabled, it keeps its tick
    // Leaving and re-entering the idle state recomputes the enabled states from the current mode
    // and ticks.
    form.SetIdle(false);
    form.SetIdle(true);
    EXPECT_TRUE(form.cbDither->isEnabled());
    // cbOriginals is still ticked from before. Putting the form back in fb2 mode is what makes the
    // recompute disable dithering.
    form.rbFB2->setChecked(true);
    form.SetIdle(false);
    form.SetIdle(true);
    EXPECT_FALSE(form.cbDither->isEnabled());
}

TEST_F(MainList, TheFb2DialogChoosesTheBookAndNamesTheCollectionAfterIt)
{
    auto& form = Open();
    const std::string book = Folder("books") + "/Сказки.fb2";
    testsupport::WriteWholeFile(book, "<FictionBook/>");
    QTest::mouseClick(form.rbFB2, Qt::LeftButton);
    albumtest::ChooseInDialog(book);
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    EXPECT_EQ(form.FB2FileName(), book);
    // The collection is named after the book's file name without .fb2, and the caption shows the
    // file name with its extension.
    EXPECT_EQ(form.edColName->text().toStdString(), "Сказки");
    EXPECT_EQ(form.windowTitle().toStdString(), "Сказки.fb2");
    EXPECT_TRUE(form.btnGO->isEnabled());

    // A cancelled dialog forgets the book; the name and the button stay.
    albumtest::CancelDialog();
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    EXPECT_TRUE(form.FB2FileName().empty());
    EXPECT_EQ(form.edColName->text().toStdString(), "Сказки");
    EXPECT_TRUE(form.windowTitle().isEmpty());
    EXPECT_TRUE(form.btnGO->isEnabled());
}

// The collection dialog preselects the last opened book, opening in its folder with its name
// filled in. fileNameEdit is the name box of Qt's own non-native file dialog.
TEST_F(MainList, TheCollectionDialogOffersTheBookChosenLast)
{
    auto& form = Open();
    const std::string book = Folder("books") + "/tale.fb2";
    testsupport::WriteWholeFile(book, "<FictionBook/>");
    QTest::mouseClick(form.rbFB2, Qt::LeftButton);
    albumtest::ChooseInDialog(book);
    QTest::mouseClick(form.btnSelectFile, Qt::LeftButton);
    ASSERT_EQ(albumforge::LastOpenedFile(), book);
    QString offered;
    QString folder;
    QString title;
    albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        folder = dialog->directory().absolutePath();
        title = dialog->windowTitle();
        dialog->reject();
    });
    QTest::mouseClick(form.btnCOpen, Qt::LeftButton);
    EXPECT_EQ(title.toStdString(), "Выберите файл - коллекцию изображений...");
    EXPECT_EQ(folder.toStdString(), Folder("books"));
    EXPECT_TRUE(offered.endsWith("tale.fb2")) << offered.toStdString();
    // btnBI8 stays disabled because a rejected dialog opens no collection.
    EXPECT_FALSE(form.btnBI8->isEnabled());  // cancelled: nothing opened
}

}  // namespace
