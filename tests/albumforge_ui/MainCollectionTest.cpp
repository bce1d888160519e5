// Opening a collection's page list, and viewing the current collection from the main window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/CurrentCollection.h"
#include "platform/CodePage.h"

namespace {

using albumtest::AlbumWorld;
using albumtest::Page;
using Texts = std::vector<std::string>;

// Fixture helpers that create collection files on disk and drive the main form's open and view
// buttons, so each test can check the list, caption and shared collection state.
class MainCollection : public AlbumWorld {
protected:
    // The file goes under the fixture's "collections" folder. The returned path is what tests
    // compare with ColFileName. formatByte defaults to 1 unless a test needs a distinct value to
    // trace.
    std::string WriteCollection(const std::string& name, const std::vector<Page>& pages, std::uint8_t formatByte = 1)
    {
        const std::string path = Folder("collections") + "/" + name;
        testsupport::WriteWholeFile(path, albumtest::CollectionBytes(pages, formatByte));
        return path;
    }
    void OpenCollection(const std::string& path)
    {
        // The path is queued before the click because the click is what opens the file dialog that
        // consumes it.
        albumtest::ChooseInDialog(path);
        QTest::mouseClick(Form->btnCOpen, Qt::LeftButton);
    }
    // Runs while the viewer is shown modally, then closes it.
    void WhileViewing(std::function<void(albumforge::TViewForm&)> action)
    {
        // The zero-delay timer is queued before the click because the click blocks inside the
        // viewer's modal loop. The timer fires inside that loop, and closing the viewer ends it so
        // the click returns.
        QTimer::singleShot(0, [this, action] {
            action(*View);
            View->close();
        });
        QTest::mouseClick(Form->btnBI8, Qt::LeftButton);
    }
};

TEST_F(MainCollection, OpeningListsTheTrimmedNamesSelectsTheFirstAndCaptionsTheWindow)
{
    auto& form = Open();
    const std::string path = WriteCollection(
        "summer.bi8", {{"  one ", 4, 1}, {platform::Utf8ToCodePage("Лес", 1251), 4, 1}, {"three\x85", 4, 1}}, 7);
    OpenCollection(path);
    EXPECT_EQ(ListTexts(), (Texts{"one", "Лес", "three…"}));
    EXPECT_EQ(form.Files().size(), 3u);
    EXPECT_EQ(form.LB->currentRow(), 0);
    EXPECT_EQ(form.edName->text().toStdString(), "one");
    EXPECT_EQ(form.focusWidget(), form.LB);
    // The caption is the file name, two spaces, then the page count from the collection.
    EXPECT_EQ(form.windowTitle().toStdString(), "summer.bi8  (изображений: 3)");
    EXPECT_EQ(form.edColName->text().toStdString(), "summer");
    EXPECT_EQ(albumforge::ColFileName, path);
    EXPECT_EQ(albumforge::ColFormatByte, 7);
    EXPECT_EQ(View->ImageCount, 3);
    EXPECT_TRUE(form.btnBI8->isEnabled());
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(MainCollection, OpeningReplacesTheListAndKeepsTheButtonsAsTheyWere)
{
    auto& form = Open();
    const std::string picture = Folder("p") + "/x.jpg";
    albumtest::WritePicture(picture, 2, 2);
    form.AddFile(picture);
    ASSERT_TRUE(form.btnDelete->isEnabled());
    OpenCollection(WriteCollection("c.bi8", {{"a", 1, 1}, {"b", 1, 1}}));
    EXPECT_EQ(ListTexts(), (Texts{"a", "b"}));
    // The delete button was enabled by the earlier AddFile, and replacing the list does not
    // disable it.
    EXPECT_TRUE(form.btnDelete->isEnabled());
    EXPECT_TRUE(form.btnGO->isEnabled());  // the name was set while the old list was there
}

TEST_F(MainCollection, DuplicateNamesAreListedAsStored)
{
    Open();
    OpenCollection(WriteCollection("d.bi8", {{"same", 1, 1}, {"SAME", 1, 1}, {"same", 1, 1}}));
    EXPECT_EQ(ListTexts(), (Texts{"same", "SAME", "same"}));
}

TEST_F(MainCollection, ACollectionWithoutPagesGivesAnEmptyListAndNoSelection)
{
    auto& form = Open();
    OpenCollection(WriteCollection("empty.bi8", {}));
    EXPECT_EQ(form.LB->count(), 0);
    EXPECT_EQ(form.LB->currentRow(), -1);
    EXPECT_TRUE(form.edName->text().isEmpty());
    EXPECT_EQ(form.windowTitle().toStdString(), "empty.bi8  (изображений: 0)");
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(MainCollection, ADirectoryShorterThanTheCountListsWhatCanBeReadAndSaysHowManyCannot)
{
    auto& form = Open();
    // The header announces 5 pages; the file ends inside the third directory entry.
    std::string bytes = albumtest::CollectionBytes({{"a", 1, 1}, {"b", 1, 1}, {"c", 1, 1}});
    // Overwrites the page count in the header with 5, while only three entries were written.
    testsupport::PutLe(bytes, 1, 5, 2);
    // The file is cut to 16 + 64 * 2 + 30 = 174 bytes: the header, two whole 64-byte entries, and
    // part of the third.
    bytes.resize(16 + 64 * 2 + 30);
    const std::string path = Folder("collections") + "/cut.bi8";
    testsupport::WriteWholeFile(path, bytes);
    OpenCollection(path);
    EXPECT_EQ(ListTexts(), (Texts{"a", "b"}));
    // The caption keeps the announced count of 5, not the 2 names that could be listed.
    EXPECT_EQ(form.windowTitle().toStdString(), "cut.bi8  (изображений: 5)");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // The message mentions 3, the 5 announced entries minus the 2 that were read.
    EXPECT_NE(Messages.Shown[0].Text.find("3"), std::string::npos) << Messages.Shown[0].Text;
}

TEST_F(MainCollection, AFileThatCannotBeReadIsReportedAndLeavesTheListEmpty)
{
    auto& form = Open();
    form.AddFile([this] {
        const std::string p = Folder("p") + "/x.jpg";
        albumtest::WritePicture(p, 2, 2);
        return p;
    }());
    const std::string path = Folder("collections") + "/short.bi8";
    testsupport::WriteWholeFile(path, "abc");  // shorter than the header
    OpenCollection(path);
    ASSERT_EQ(Messages.Shown.size(), 1u);  // the application's error report
    EXPECT_EQ(form.LB->count(), 0);
    // The collection's path and name are recorded even though reading failed, and the view button
    // stays enabled.
    EXPECT_EQ(albumforge::ColFileName, path);
    EXPECT_EQ(form.edColName->text().toStdString(), "short");
    EXPECT_TRUE(form.btnBI8->isEnabled());
}

TEST_F(MainCollection, ViewingOpensAtTheSelectedEntryAndSelectsThePageShownLast)
{
    auto& form = Open();
    OpenCollection(
        WriteCollection("five.bi8", {{"p1", 4, 2}, {"p2", 4, 2}, {"p3", 4, 2}, {"p4", 4, 2}, {"p5", 4, 2}}, 9));
    // Resetting to 1 lets the final check for 9 show that viewing sets the format byte again from
    // the file.
    albumforge::ColFormatByte = 1;
    // Row 1 is the second entry, and the viewer numbers pages from 1, so it is expected to start
    // at page 2.
    form.LB->setCurrentRow(1);
    int shownFirst = 0;
    std::string label;
    std::string caption;
    bool modal = false;
    bool maximised = false;
    WhileViewing([&](albumforge::TViewForm& view) {
        shownFirst = view.CurrentImage;
        label = view.lbPicName->text().toStdString();
        caption = view.windowTitle().toStdString();
        modal = QApplication::activeModalWidget() == &view;
        maximised = view.isMaximized();
        // End moves to the last page, which the list then selects as row 4.
        QTest::keyClick(&view, Qt::Key_End);
    });
    EXPECT_EQ(shownFirst, 2);
    EXPECT_EQ(label, "2 ( 4 x 2 ):  p2");
    EXPECT_EQ(caption, "five  (изображений: 5)");
    EXPECT_TRUE(modal);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(form.LB->currentRow(), 4);
    EXPECT_EQ(form.focusWidget(), form.LB);
    EXPECT_EQ(form.edName->text().toStdString(), "p1");  // not updated by the viewer
    EXPECT_EQ(albumforge::ColFormatByte, 9);
    // The viewer holds no collection stream after it closes.
    EXPECT_EQ(View->ColStream, nullptr);
}

TEST_F(MainCollection, ViewingWithNothingSelectedShowsNoPage)
{
    auto& form = Open();
    OpenCollection(WriteCollection("two.bi8", {{"p1", 4, 2}, {"p2", 4, 2}}));
    // With no row selected, the viewer's label shows "N" and the list selection stays at -1.
    form.LB->setCurrentRow(-1);
    std::string label;
    WhileViewing([&](albumforge::TViewForm& view) { label = view.lbPicName->text().toStdString(); });
    EXPECT_EQ(label, "N");
    EXPECT_EQ(form.LB->currentRow(), -1);
}

TEST_F(MainCollection, ViewingWithoutACurrentCollectionReportsTheFileError)
{
    auto& form = Open();
    // No collection was opened, so the button is enabled by hand to reach the error path.
    form.btnBI8->setEnabled(true);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = View->isVisible();
        View->close();
    });
    QTest::mouseClick(form.btnBI8, Qt::LeftButton);
    // If the viewer never ran its modal loop, the queued timer has not fired yet, so events are
    // processed here to run it and record that the viewer was not visible.
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(Messages.Shown.size(), 1u);
}

}  // namespace
