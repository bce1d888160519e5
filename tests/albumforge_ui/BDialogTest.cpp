// The folder and file dialogs: results, cancels, the last file offered again, the filters, centring.
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

#include "AlbumforgeTestSupport.h"
#include "albumforge/ui/BDialog.h"
#include "platform/QtCatalogue.h"

namespace {

using albumforge::BrowseForFolder;
using albumforge::MakeDialogFilter;
using albumforge::OpenFileDialog;
using albumtest::AlbumWorld;

// Each test here gets a clean program folder, a work folder as the current directory and a message
// recorder from AlbumWorld. On top of that it gets one ready-made fb2 filter.
class Dialogs : public AlbumWorld {
protected:
    // MakeDialogFilter gives a zero-separated string ending in two zeros ("d\0p\0\0" for "d",
    // "p"). Every dialog call here takes the filter in that form.
    const std::string Filter = MakeDialogFilter("FictionBook File (*.fb2)", "*.fb2");
};

TEST_F(Dialogs, CancellingEitherDialogReturnsFalseAndEmptiesTheResult)
{
    std::string file = "held before";
    // The answer has to be armed before the call. OpenFileDialog blocks in its own modal loop, and
    // the timer rejects the dialog from inside that loop once it is visible.
    albumtest::CancelDialog();
    EXPECT_FALSE(OpenFileDialog("t", "", Filter, file));
    // A cancel clears the out parameter even though it held text beforehand. Callers cannot tell a
    // cancel from an empty choice by the string alone.
    EXPECT_TRUE(file.empty());

    std::string folder = WorkFolder();
    albumtest::CancelDialog();
    // The folder browser follows the same rule. It is handed a real folder and still comes back
    // empty after a cancel.
    EXPECT_FALSE(BrowseForFolder("t", albumforge::BIF_RETURNONLYFSDIRS, albumforge::CSIDL_DESKTOP, folder));
    EXPECT_TRUE(folder.empty());
}

TEST_F(Dialogs, TheChosenFileIsReturnedAndOfferedAgainByTheNextDialog)
{
    const std::string book = Folder("books") + "/a.fb2";
    testsupport::WriteWholeFile(book, "x");
    std::string file;
    albumtest::ChooseInDialog(book);
    // The path is typed into the name box, so the dialog returns exactly that path.
    ASSERT_TRUE(OpenFileDialog("Выберите fb2-файл...", "", Filter, file));
    EXPECT_EQ(file, book);

    QString offered;
    QString title;
    QStringList filters;
    // This answer only reads the second dialog's state and then rejects it. The test can therefore
    // check what the dialog offered without choosing anything.
    albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
        offered = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // The initial name passed is empty. Any name shown in the box must come from the file chosen
    // by the previous dialog.
    EXPECT_FALSE(OpenFileDialog("second", "", MakeDialogFilter("Коллеция (*.bi8)", "*.bi8"), file));
    EXPECT_TRUE(offered.endsWith("a.fb2")) << offered.toStdString();
    EXPECT_EQ(title.toStdString(), "second");
    // The description already contains a pattern, and the pattern is appended once more. The
    // description is passed through unchanged.
    EXPECT_EQ(filters, QStringList{"Коллеция (*.bi8) (*.bi8)"});
    EXPECT_EQ(albumforge::LastOpenedFile(), book);  // a cancel keeps the last file chosen
}

TEST_F(Dialogs, TheFolderBrowserPreselectsTheFolderAndReturnsTheChosenOne)
{
    const std::string start = Folder("start");
    const std::string other = Folder("other");
    QString preselected;
    albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
        // selectedFiles at the moment the dialog is up shows what the browser preselected from the
        // folder it was given.
        preselected = dialog->selectedFiles().value(0);
        dialog->selectFile(QString::fromStdString(other));
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit"))
            name->setText(QString::fromStdString(other));
        static_cast<QDialog*>(dialog)->accept();
    });
    std::string folder = start;
    EXPECT_TRUE(BrowseForFolder("t", albumforge::BIF_RETURNONLYFSDIRS, albumforge::CSIDL_DESKTOP, folder));
    EXPECT_EQ(preselected.toStdString(), start);
    EXPECT_EQ(folder, other);
}

TEST_F(Dialogs, BothDialogsStandInTheMiddleOfTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A fresh answer is armed on each pass. Each timer stops and deletes itself after answering
    // one dialog.
    for (bool folderBrowser : {false, true}) {
        QRect shown;
        albumtest::AnswerFileDialog([&](QFileDialog* dialog) {
            shown = dialog->frameGeometry();
            dialog->reject();
        });
        std::string result = WorkFolder();
        if (folderBrowser)
            BrowseForFolder("t", albumforge::BIF_RETURNONLYFSDIRS, albumforge::CSIDL_DESKTOP, result);
        else
            OpenFileDialog("t", "", Filter, result);
        // Centring uses integer division. A 1920-pixel screen and an 801-pixel frame give a left
        // edge of (1920 − 801) / 2 = 559.
        EXPECT_EQ(shown.left(), (screen.width() - shown.width()) / 2) << folderBrowser;
        EXPECT_EQ(shown.top(), (screen.height() - shown.height()) / 2) << folderBrowser;
    }
}

TEST(DialogFilters, PairsBecomeQtFiltersShowingTheDescriptionAsItStands)
{
    struct Case {
        std::string filter;
        QStringList expected;
    };
    for (const Case& c :
         {Case{MakeDialogFilter("FictionBook File (*.fb2)", "*.fb2"), {"FictionBook File (*.fb2) (*.fb2)"}},
          Case{MakeDialogFilter("A|*.a;*.b|B (x)|*.c; *.d"), {"A (*.a *.b)", "B (x) (*.c *.d)"}},
          Case{std::string("A\0*.a\0\0B\0*.b\0\0", 14), {"A (*.a)"}},  // an empty part ends the list
          Case{std::string("A\0", 2), {}}}) {
        EXPECT_EQ(albumforge::QtNameFilters(c.filter), c.expected);
    }
    EXPECT_EQ(MakeDialogFilter("d", "p"), std::string("d\0p\0\0", 5));
}

// Albumforge keeps no settings: Qt's file dialogs, which keep their history in the user's
// QtProject.conf, write nothing once the program has said so at its start. Run in a fresh process,
// so that the configuration folder is the test's own before Qt first looks for it.
TEST(QtSettings, TheDialogsLeaveNoSettingsFile)
{
    // The threadsafe style runs the test in a newly started copy of the program. HOME and
    // XDG_CONFIG_HOME are therefore set before Qt first reads them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports its result only through its exit code. The empty pattern matches any
    // stderr output.
    EXPECT_EXIT(
        {
            const testsupport::ScratchFolder scratch("qt-settings");
            const std::string home = scratch.Dir();
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            albumtest::Application();
            platform::KeepNoQtSettings();
            std::string chosen;
            albumtest::CancelDialog();
            OpenFileDialog("t", home, MakeDialogFilter("All", "*"), chosen);
            std::string folder = home;
            albumtest::CancelDialog();
            BrowseForFolder("t", albumforge::BIF_RETURNONLYFSDIRS, albumforge::CSIDL_DESKTOP, folder);
            {
                albumforge::TOpenPictureDialog pictures(nullptr);
                albumtest::CancelDialog();
                pictures.Execute(chosen);
            }
            int written = 0;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
                // Each path found is printed, so a failure shows which settings file was written.
                std::fprintf(stderr, "written: %s\n", entry.path().c_str());
                ++written;
            }
            std::filesystem::remove_all(home);  // _Exit skips the folder's destructor
            std::fflush(stderr);
            std::_Exit(written == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
