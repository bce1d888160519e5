// The build run behind "Конвертировать", in a temporary program folder: collections from the list
// and from fb2 books, extraction, cancel points and errors that end the run.
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include <set>

#include "AlbumforgeTestSupport.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/ui/CurrentCollection.h"
#include "albumforge/codecs/MetafileHelper.h"
#include "support/PictureFixtures.h"
#include "platform/Bitmap.h"
#include "support/ChildProcess.h"

namespace {

using albumtest::AlbumWorld;
using albumtest::Exists;
using testsupport::ReadWholeFile;
using Texts = std::vector<std::string>;

// This fixture builds pictures, fb2 books and cancel triggers. It then presses the window's
// buttons to start real runs in the temporary program folder.
class BuildRun : public AlbumWorld {
protected:
    // The picture kind follows the extension, as WritePicture chooses it. Every picture lands in
    // the shared "pictures" folder.
    std::string Picture(const std::string& name, int w, int h, int grey = 255)
    {
        const std::string path = Folder("pictures") + "/" + name;
        albumtest::WritePicture(path, w, h, grey);
        return path;
    }
    // The run finishes before the click returns, so tests read files and messages right after Go.
    void Go() { QTest::mouseClick(Form->btnGO, Qt::LeftButton); }
    // ProgramFolder ends in a slash, so a bare name can be appended directly.
    std::string Output(const std::string& name) const { return ProgramFolder() + name; }
    // Presses Cancel while the picture of cancel point `point` (from 1) is in work: the click
    // waits in the queue and is seen at the next cancel point.
    void CancelDuring(int point)
    {
        // seen is captured by value in a mutable lambda, so each CancelDuring counts from zero.
        // The queued click is delivered the next time the run handles events, which is its next
        // cancel point.
        Form->OnCancelPoint = [this, point, seen = 0]() mutable {
            if (++seen == point)
                QMetaObject::invokeMethod(Form->btnCancel, "click", Qt::QueuedConnection);
        };
    }
    // The default line break is CRLF. Passing "" puts the base64 and the tags on one unbroken
    // line.
    std::string Fb2Book(const std::string& name, const std::vector<std::pair<std::string, std::string>>& binaries,
                        const std::string& lineBreak = "\r\n")
    {
        std::string book = "<?xml version=\"1.0\"?>" + lineBreak + "<FictionBook><body><p>text</p></body>" + lineBreak;
        for (const auto& [id, bytes] : binaries) {
            // Qt's base64 of the raw bytes is what the book stores between the binary tags.
            const std::string base64 = QByteArray::fromStdString(bytes).toBase64().toStdString();
            book += "<binary id=\"" + id + "\" content-type=\"image/png\">";
            // Base64 in lines of 76, as books hold it.
            for (std::size_t at = 0; at < base64.size(); at += 76)
                book += base64.substr(at, 76) + lineBreak;
            book += "</binary>" + lineBreak;
        }
        book += "</FictionBook>" + lineBreak;
        const std::string path = Folder("books") + "/" + name;
        testsupport::WriteWholeFile(path, book);
        return path;
    }
    void ChooseBook(const std::string& path)
    {
        QTest::mouseClick(Form->rbFB2, Qt::LeftButton);
        albumtest::ChooseInDialog(path);
        QTest::mouseClick(Form->btnSelectFile, Qt::LeftButton);
        ASSERT_EQ(Form->FB2FileName(), path);
    }
    // The kinds of run that write into the program folder: a list, an fb2 book, an extraction.
    struct RunKind {
        const char* what;
        bool fb2;
        bool extraction;
    };
    // These three kinds are looped over by the refusal tests. A refusal must behave the same
    // whichever kind of run is asked for.
    static constexpr RunKind RunKinds[] = {{"list", false, false}, {"fb2", true, false}, {"extraction", true, true}};
    // A new window set up for a run of that kind named "album" (an fb2 run takes the book's name).
    albumforge::TMainForm& OpenForRun(const RunKind& kind)
    {
        auto& form = Open();
        // OpenForRun is called once per kind inside a loop. Clearing here lets each kind's message
        // count start from zero.
        Messages.Shown.clear();
        if (kind.fb2) {
            // The book is called album.fb2, so the fb2 and extraction kinds end up with the same
            // collection name, "album", as the list kind.
            ChooseBook(Fb2Book("album.fb2", {{"a.png", albumtest::PngBytes(3, 2, 255)}}));
            if (kind.extraction)
                QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
        } else {
            form.AddFile(Picture("a.bmp", 3, 3));
            form.edColName->setText("album");
        }
        return form;
    }
    // The JPEG is produced through Qt by WritePicture, then read back and deleted. No stray file
    // is left among the pictures.
    std::string JpegBytes(int w, int h)
    {
        const std::string path = Picture("tmp.jpg", w, h);
        std::string bytes = ReadWholeFile(path);
        std::filesystem::remove(path);
        return bytes;
    }
};

TEST_F(BuildRun, AListOfPicturesOfSeveralKindsBecomesACollection)
{
    auto& form = Open();
    // With dithering off, a picture of one grey gives a page where every pixel has the same level.
    // The per-page level checks below rely on this.
    form.cbDither->setChecked(false);
    // The GIF is written from its fixed bytes, because WritePicture only hands .png and .jpg files
    // to Qt.
    const std::string gif = Folder("pictures") + "/dot.gif";
    testsupport::WriteWholeFile(gif, albumtest::OnePixelGif());
    for (const std::string& path :
         {Picture("white.bmp", 4, 1), Picture("grey.png", 5, 3, 170), Picture("photo.jpg", 8, 8, 0), gif})
        form.AddFile(path);
    form.edColName->setText("album");
    Go();

    const std::string final = Output("album.bi8");
    ASSERT_TRUE(Exists(final));
    // A successful run leaves no temporary ".bi~" file next to the collection.
    EXPECT_FALSE(Exists(Output("album.bi~")));
    // An independent look at the bytes: format byte, count, the first block right after the directory.
    const std::string bytes = ReadWholeFile(final);
    EXPECT_EQ(bytes[0], 1);
    // The entry count is read as two little-endian bytes at offset 1.
    EXPECT_EQ(testsupport::GetLe(bytes, 1, 2), 4u);
    // Directory entry 0 keeps its block offset at byte 16. With 64-byte entries and 4 pictures,
    // the first block starts at 16 + 256 = 272, right after the directory.
    EXPECT_EQ(testsupport::GetLe(bytes, 16, 4), 16u + 64 * 4);
    // The 17 bytes are the 16-byte header StoredBlock always takes plus the one data byte that
    // header announces.
    EXPECT_EQ(albumtest::StoredBlock(bytes, 0), std::string("\0\0\4\0\2\0\1\0\1\0\0\0\1\0\0\0\xFF", 17));

    albumforge::CollectionReader reader(final);
    ASSERT_EQ(reader.EntryCount(), 4);
    struct Expected {
        const char* name;
        int width;
        int height;
        std::uint8_t level;
    };
    // The levels follow the greys: white 255 gives 3, grey 170 gives 2, and the black photo and
    // the black GIF dot give 0.
    const Expected expected[] = {{"white", 4, 1, 3}, {"grey", 5, 3, 2}, {"photo", 8, 8, 0}, {"dot", 1, 1, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(reader.Name(i), expected[i].name);
        const albumforge::CollectionPage page = reader.ReadPage(i);
        EXPECT_FALSE(page.Damaged);
        EXPECT_EQ(page.Width, expected[i].width);
        EXPECT_EQ(page.Height, expected[i].height);
        EXPECT_EQ(page.Levels, std::vector<std::uint8_t>(page.Width * page.Height, expected[i].level));
    }
    // A finished run makes the new file the current collection.
    EXPECT_EQ(albumforge::ColFileName, final);
    EXPECT_EQ(form.windowTitle().toStdString(), "album.bi8  (изображений: 4)");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text, "Создана коллекция  \"album.bi8\".\rИзображений: 4");
    // The caption is the application name given in Application's argv.
    EXPECT_EQ(Messages.Shown[0].Caption, "test_albumforge_ui");
    EXPECT_EQ(Messages.Shown[0].Icon, platform::MessageIcon::Information);
    EXPECT_TRUE(form.Idle());
    // The progress bar's maximum is the number of pictures, and it ends full.
    EXPECT_EQ(form.PB->maximum(), 4);
    EXPECT_EQ(form.PB->value(), 4);
    EXPECT_TRUE(form.btnBI8->isEnabled());
    EXPECT_EQ(form.edColName->text().toStdString(), "album");  // the list stays, and with it the name
}

TEST_F(BuildRun, RenamedEntriesAreStoredUnderTheNameTheListShows)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 2, 2));
    // Only the list text is changed. The file on disk is still a.bmp.
    form.LB->item(0)->setText("Первая страница");
    form.edColName->setText("names");
    Go();
    albumforge::CollectionReader reader(Output("names.bi8"));
    EXPECT_EQ(reader.Name(0), "Первая страница");
    // The raw 44-byte name field holds different bytes from the UTF-8 text the reader returns. The
    // name is converted on the way in, and this check pins the stored bytes.
    EXPECT_EQ(albumtest::StoredName(ReadWholeFile(Output("names.bi8")), 0),
              "\xCF\xE5\xF0\xE2\xE0\xFF \xF1\xF2\xF0\xE0\xED\xE8\xF6\xE0");
}

TEST_F(BuildRun, TheOrientationButtonsChooseTheTurn)
{
    struct Case {
        const char* button;
        int width;
        int height;
    };
    // The source is 800×600. Vertical scales it to width 600, giving 600 × 0.75 = 450 rows.
    // Horizontal turns it to 600×800. Automatic turns it as well, since 800 > max(600, 600).
    for (const Case& c : {Case{"rbVert", 600, 450}, Case{"rbHoriz", 600, 800}, Case{"rbAuto", 600, 800}}) {
        auto& form = Open();
        form.cbDither->setChecked(false);
        // The radio buttons are looked up by their object names, which the cases list.
        form.findChild<QRadioButton*>(c.button)->setChecked(true);
        form.AddFile(Picture("wide.bmp", 800, 600));
        form.edColName->setText(c.button);
        Go();
        albumforge::CollectionReader reader(Output(std::string(c.button) + ".bi8"));
        const auto page = reader.ReadPage(0);
        EXPECT_EQ(page.Width, c.width) << c.button;
        EXPECT_EQ(page.Height, c.height) << c.button;
    }
}

TEST_F(BuildRun, WhileBusyOnlyCancelAndTheProgressRowAreEnabled)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 2, 2));
    form.AddFile(Picture("b.bmp", 2, 2));
    form.edColName->setText("busy");
    bool checked = false;
    // The checks run only at the first cancel point. By then the run is busy, but no picture is
    // finished yet.
    form.OnCancelPoint = [&] {
        if (checked)
            return;
        checked = true;
        EXPECT_FALSE(form.Idle());
        // The busy window is 371 pixels tall against 331 when idle. The 40 extra pixels make room
        // for the progress row.
        EXPECT_EQ(form.size(), QSize(492, 371));
        EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);
        // Every control a user could start something with must be disabled and show the wait
        // cursor. Only Cancel keeps the arrow.
        for (QWidget* control : {(QWidget*)form.LB, (QWidget*)form.btnSelectFile, (QWidget*)form.btnGO,
                                 (QWidget*)form.edColName, (QWidget*)form.rbVert, (QWidget*)form.gbType,
                                 (QWidget*)form.cbDither, (QWidget*)form.btnCOpen, (QWidget*)form.PB}) {
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
            EXPECT_EQ(control->cursor().shape(), Qt::WaitCursor) << control->objectName().toStdString();
        }
        EXPECT_TRUE(form.btnCancel->isEnabled());
        EXPECT_EQ(form.btnCancel->cursor().shape(), Qt::ArrowCursor);
        EXPECT_TRUE(form.lbAdd->isEnabled());
        EXPECT_TRUE(form.lbAddName->isEnabled());
        // The label names the picture in work without its extension, taken from a.bmp.
        EXPECT_EQ(form.lbAddName->text().toStdString(), "a");
        EXPECT_EQ(form.PB->value(), 0);
        EXPECT_EQ(form.PB->maximum(), 2);
    };
    Go();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(form.Idle());
    EXPECT_EQ(form.size(), QSize(492, 331));
    EXPECT_FALSE(form.btnCancel->isEnabled());
    EXPECT_TRUE(form.btnGO->isEnabled());
    EXPECT_TRUE(form.btnSelecDir->isEnabled());
    EXPECT_FALSE(form.cbOriginals->isEnabled());
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.LB->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.edColName->cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(form.PB->cursor().shape(), Qt::ArrowCursor);  // its hourglass was the form's initial one
}

TEST_F(BuildRun, CancelWhilePictureKIsInWorkWritesNothingAndKeepsTheOlderCollection)
{
    auto& form = Open();
    // An older collection is written byte by byte first. This shows the cancelled run leaves it
    // untouched.
    testsupport::WriteWholeFile(Output("album.bi8"), albumtest::CollectionBytes({{"old", 4, 1}}));
    const std::string older = ReadWholeFile(Output("album.bi8"));
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
        form.AddFile(Picture(name, 3, 3));
    form.edColName->setText("album");
    // The title is set to something else beforehand, so the reset to the program's own title after
    // the cancel can be seen.
    form.setWindowTitle("other");
    // The click is queued during picture 2 and taken at the next cancel point. That is why the bar
    // stops at 2 and picture 3 is never begun.
    CancelDuring(2);
    Go();
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(ReadWholeFile(Output("album.bi8")), older);
    EXPECT_FALSE(Exists(Output("album.bi~")));
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_EQ(form.PB->value(), 2);  // picture 2 was finished, picture 3 never begun
    EXPECT_EQ(form.windowTitle().toStdString(), "Коллекции изображений для REred V8");
    // After a cancel there is no current collection.
    EXPECT_TRUE(albumforge::ColFileName.empty());
    EXPECT_TRUE(form.Idle());
}

// A metafile whose drawing hangs is in flight on a worker thread when Cancel is pressed: the window
// is idle again at once, and the older collection is kept.
TEST_F(BuildRun, CancelBehindASlowMetafileIsIdleAtOnce)
{
    auto& form = Open();
    const std::string helper = Folder("helper") + "/hanging";
    // The helper only sleeps for 30 s. Any drawing it was asked for would hang until the 20 s
    // bound passed to OverrideMetafileHelper.
    testsupport::WriteWholeFile(helper, "#!/bin/sh\nexec sleep 30\n");
    // Owner rights include execute, which running the helper as a program needs.
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    albumforge::OverrideMetafileHelper(helper, std::chrono::seconds(20));
    testsupport::WriteWholeFile(Output("album.bi8"), albumtest::CollectionBytes({{"old", 4, 1}}));
    const std::string older = ReadWholeFile(Output("album.bi8"));
    const std::string emf = Folder("pictures") + "/slow.emf";
    testsupport::WriteWholeFile(emf,
                                fixtures::WriteEmfRectangle({0, 0, 1000, 800}, {0, 0, 37, 30}, {5, 5, 30, 25}, 0xFF));
    form.AddFile(Picture("a.bmp", 3, 3));
    form.AddFile(emf);
    form.AddFile(Picture("b.bmp", 3, 3));  // a cancel point follows the metafile
    form.edColName->setText("album");
    // With two decode threads the metafile is drawn on a worker thread. The run's own thread waits
    // and keeps handling the window's events.
    form.DecodeThreads = 2;
    std::chrono::steady_clock::time_point pressed{};
    // Cancel is pressed once the run waits for the drawing: past the metafile's cancel point (the
    // second), the window's events run only while the run waits.
    int points = 0;
    form.OnCancelPoint = [&] { ++points; };
    QTimer poll;
    // The poll only acts once two cancel points have passed and nothing has been pressed yet. The
    // single click therefore lands while the run waits for the metafile.
    QObject::connect(&poll, &QTimer::timeout, &form, [&] {
        if (points < 2 || pressed != std::chrono::steady_clock::time_point{})
            return;
        pressed = std::chrono::steady_clock::now();
        form.btnCancel->click();
    });
    poll.start(5);
    Go();
    poll.stop();
    const auto idle = std::chrono::steady_clock::now();
    // The override is undone before the first ASSERT, which returns early. Later tests never see
    // the hanging helper.
    albumforge::OverrideMetafileHelper("", {});
    ASSERT_NE(pressed, std::chrono::steady_clock::time_point{}) << "the run did not let Cancel be pressed";
    // Exactly two points means the run stopped before b.bmp's cancel point, which the metafile
    // drawing would otherwise have had to reach.
    EXPECT_EQ(points, 2) << "the Cancel was not seen while the run waited for the drawing";
    // The requirement is half a second; the bound leaves room for a loaded machine. Waiting for the
    // drawing would take its 20 s bound.
    EXPECT_LT(idle - pressed, std::chrono::seconds(3));
    // The time from Cancel to idle is recorded in the test report in milliseconds, next to the
    // pass/fail bound.
    RecordProperty("MillisecondsFromCancelToIdle",
                   int(std::chrono::duration_cast<std::chrono::milliseconds>(idle - pressed).count()));
    EXPECT_TRUE(form.Idle());
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(ReadWholeFile(Output("album.bi8")), older);
    EXPECT_FALSE(Exists(Output("album.bi~")));
    EXPECT_TRUE(Messages.Shown.empty());
}

TEST_F(BuildRun, CancelWithoutAnOlderCollectionCreatesNone)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    form.AddFile(Picture("b.bmp", 3, 3));
    form.edColName->setText("fresh");
    // Cancel is taken at the first cancel point, before any collection file existed. Nothing may
    // be created.
    CancelDuring(1);
    Go();
    EXPECT_FALSE(Exists(Output("fresh.bi8")));
    EXPECT_FALSE(Exists(Output("fresh.bi~")));
}

TEST_F(BuildRun, ACorruptPictureEndsTheRunIdleWithoutATemporaryFileBeforeTheErrorIsShown)
{
    auto& form = Open();
    testsupport::WriteWholeFile(Output("album.bi8"), albumtest::CollectionBytes({{"old", 4, 1}}));
    const std::string older = ReadWholeFile(Output("album.bi8"));
    form.AddFile(Picture("a.bmp", 3, 3));
    const std::string broken = Folder("pictures") + "/broken.png";
    // The file starts with the PNG signature, so it is read as a PNG, and then holds no valid
    // data.
    testsupport::WriteWholeFile(broken, "\x89PNG\r\n\x1A\n but nothing after");
    form.AddFile(broken);
    form.AddFile(Picture("c.bmp", 3, 3));
    form.edColName->setText("album");
    bool idleWhenShown = false;
    // This starts true, so the check below fails if OnShow never ran.
    bool temporaryWhenShown = true;
    // OnShow runs as the error box appears. It records the window's state and the temporary file
    // at that moment, not after the run.
    Messages.OnShow = [&](const std::string&) {
        idleWhenShown = form.Idle() && !form.btnCancel->isEnabled();
        temporaryWhenShown = Exists(Output("album.bi~"));
    };
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(Messages.Shown[0].Text.find("Создана"), std::string::npos) << Messages.Shown[0].Text;
    EXPECT_FALSE(Messages.Shown[0].Text.empty());
    EXPECT_TRUE(idleWhenShown);
    EXPECT_FALSE(temporaryWhenShown);
    EXPECT_FALSE(Exists(Output("album.bi~")));
    EXPECT_EQ(ReadWholeFile(Output("album.bi8")), older);
    EXPECT_TRUE(form.btnGO->isEnabled());
    // The window is back at its idle height when the run ends in an error.
    EXPECT_EQ(form.size(), QSize(492, 331));
}

TEST_F(BuildRun, ACollectionNameWithADotKeepsIt)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 2, 2));
    // Only ".bi8" is appended. A dot in the name is not taken as the start of an extension.
    form.edColName->setText("a.b");
    Go();
    EXPECT_TRUE(Exists(Output("a.b.bi8")));
    EXPECT_EQ(form.windowTitle().toStdString(), "a.b.bi8  (изображений: 1)");
}

TEST_F(BuildRun, AnOpenedCollectionReorderedAndRenamedKeepsItsPageBlocks)
{
    auto& form = Open();
    // Three pages with different pixels, format byte 7, in the program folder under the name rebuilt.
    const std::vector<albumtest::Page> pages = {{"first", 4, 1, std::string("\x1B", 1)},
                                                {"second", 5, 2, std::string("\x00\x40\xFF\xC0", 4)},
                                                {"third", 0, 0, ""}};
    const std::string path = Output("book.bi8");
    // The collection is written with format byte 7, not the 1 a fresh build writes, so carrying
    // the byte over can be seen.
    testsupport::WriteWholeFile(path, albumtest::CollectionBytes(pages, 7));
    const std::string original = ReadWholeFile(path);
    albumtest::ChooseInDialog(path);
    QTest::mouseClick(form.btnCOpen, Qt::LeftButton);
    ASSERT_EQ(ListTexts(), (Texts{"first", "second", "third"}));

    form.LB->setCurrentRow(0);
    // Dropping near the list's bottom edge, below the last entry, moves the current entry to the
    // end.
    form.LBDragDrop(20, form.LB->height() - 5);  // "first" below the last entry
    ASSERT_EQ(ListTexts(), (Texts{"second", "third", "first"}));
    form.LB->setCurrentRow(1);
    form.edName->setText("третья");
    // The carriage return commits the typed name to the entry.
    form.edNameKeyPress('\r');
    form.AddFile(Picture("added.bmp", 2, 3));
    ASSERT_EQ(form.edColName->text().toStdString(), "book");
    Go();

    ASSERT_EQ(Messages.Texts(), Texts{"Создана коллекция  \"book.bi8\".\rИзображений: 4"});
    const std::string rebuilt = ReadWholeFile(path);
    EXPECT_EQ(rebuilt[0], 7);  // the opened collection's format byte carries on
    EXPECT_EQ(testsupport::GetLe(rebuilt, 1, 2), 4u);
    // Opened pages are copied block for block in their new order, not decoded and encoded again.
    EXPECT_EQ(albumtest::StoredBlock(rebuilt, 0), albumtest::StoredBlock(original, 1));
    EXPECT_EQ(albumtest::StoredBlock(rebuilt, 1), albumtest::StoredBlock(original, 2));
    EXPECT_EQ(albumtest::StoredBlock(rebuilt, 2), albumtest::StoredBlock(original, 0));
    albumforge::CollectionReader reader(path);
    EXPECT_EQ(reader.Name(0), "second");
    EXPECT_EQ(reader.Name(1), "третья");
    EXPECT_EQ(reader.Name(2), "first");
    EXPECT_EQ(reader.Name(3), "added");
    EXPECT_EQ(reader.ReadPage(3).Width, 2);
    EXPECT_EQ(reader.ReadPage(3).Height, 3);

    // Built again from the same list, over the collection it replaced: the same file.
    Go();
    // A second build reads the pages from the file it is about to replace and still yields
    // identical bytes.
    EXPECT_EQ(ReadWholeFile(path), rebuilt);
}

TEST_F(BuildRun, AnOpenedCollectionWithADamagedPageIsNotRebuilt)
{
    auto& form = Open();
    std::string bytes = albumtest::CollectionBytes({{"good", 4, 1}, {"bad", 4, 4}});
    // Cutting two bytes leaves the second block shorter than its header announces.
    bytes.resize(bytes.size() - 2);  // the second block is cut short
    const std::string path = Output("cut.bi8");
    testsupport::WriteWholeFile(path, bytes);
    albumtest::ChooseInDialog(path);
    QTest::mouseClick(form.btnCOpen, Qt::LeftButton);
    ASSERT_EQ(form.LB->count(), 2);
    // Opening keeps the button as it was (disabled here); typing the name again enables it.
    EXPECT_FALSE(form.btnGO->isEnabled());
    form.edColName->clear();
    albumtest::TypeText(form.edColName, "cut");
    ASSERT_TRUE(form.btnGO->isEnabled());
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // The error names the collection whose page is damaged.
    EXPECT_NE(Messages.Shown[0].Text.find("cut.bi8"), std::string::npos) << Messages.Shown[0].Text;
    // The damaged file is not rewritten.
    EXPECT_EQ(ReadWholeFile(path), bytes);
    EXPECT_FALSE(Exists(Output("cut.bi~")));
}

TEST_F(BuildRun, AnFb2BookBecomesACollectionOfItsIllustrations)
{
    auto& form = Open();
    const std::string book = Fb2Book("tales.fb2", {{"a.png", albumtest::PngBytes(3, 2, 255)},
                                                   {"b.jpg", JpegBytes(4, 4)},
                                                   {"cover", albumtest::PngBytes(2, 2, 0)}});
    ChooseBook(book);
    // Choosing a book fills the collection name with the book's name minus ".fb2".
    ASSERT_EQ(form.edColName->text().toStdString(), "tales");
    int cancelPoints = 0;
    form.OnCancelPoint = [&] { ++cancelPoints; };
    Go();
    EXPECT_EQ(cancelPoints, 6);  // two for each illustration
    ASSERT_EQ(Messages.Texts(), Texts{"Создана коллекция  \"tales.bi8\".\rИзображений: 3"});
    albumforge::CollectionReader reader(Output("tales.bi8"));
    ASSERT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.Name(0), "a");
    EXPECT_EQ(reader.Name(1), "b");
    EXPECT_EQ(reader.Name(2), "cover");
    EXPECT_EQ(reader.ReadPage(0).Width, 3);
    EXPECT_EQ(reader.ReadPage(1).Height, 4);
    EXPECT_EQ(reader.ReadPage(2).Width, 2);  // an id without extension loads by its content-type
    EXPECT_FALSE(Exists(Output("tales.bi~")));
    // A collection run makes no extraction folder.
    EXPECT_FALSE(Exists(Output("tales")));
    // The new collection is the current one; the collection name empties in fb2 mode.
    EXPECT_EQ(albumforge::ColFileName, Output("tales.bi8"));
    EXPECT_EQ(form.windowTitle().toStdString(), "tales.bi8  (изображений: 3)");
    EXPECT_TRUE(form.edColName->text().isEmpty());
    EXPECT_FALSE(form.btnGO->isEnabled());
    EXPECT_TRUE(form.btnBI8->isEnabled());
}

TEST_F(BuildRun, TheClosingTagsCountThePagesAnnounced)
{
    auto& form = Open();
    const std::string png = QByteArray::fromStdString(albumtest::PngBytes(2, 2, 255)).toBase64().toStdString();
    struct Case {
        const char* what;
        std::string binaries;
        unsigned announced;
    };
    // Two closing tags announce two pages for one illustration. An unclosed second opening tag
    // announces just the one closed illustration.
    for (const Case& c :
         {Case{"a closing tag too many", "<binary id=\"a.png\">" + png + "</binary></binary>", 2},
          Case{"an opening tag too many", "<binary id=\"a.png\">" + png + "</binary><binary id=\"b.png\">", 1}}) {
        SCOPED_TRACE(c.what);
        Messages.Shown.clear();
        const std::string path = Folder("books") + "/n.fb2";
        testsupport::WriteWholeFile(path, "<FictionBook><body/>" + c.binaries + "</FictionBook>");
        ChooseBook(path);
        Go();
        ASSERT_EQ(Messages.Texts(),
                  Texts{"Создана коллекция  \"n.bi8\".\rИзображений: " + std::to_string(c.announced)});
        const std::string bytes = ReadWholeFile(Output("n.bi8"));
        EXPECT_EQ(testsupport::GetLe(bytes, 1, 2), c.announced);
        albumforge::CollectionReader reader(Output("n.bi8"));
        EXPECT_EQ(reader.Name(0), "a");
        if (c.announced > 1) {  // the entry no illustration filled stays zero
            // Directory entry 1 starts at 16 + 64. With no illustration to fill it, all 64 bytes
            // stay zero.
            EXPECT_EQ(bytes.substr(16 + 64, 64), std::string(64, '\0'));
        }
        // Switching back to list mode lets the next case choose its book afresh.
        QTest::mouseClick(form.rbLB, Qt::LeftButton);
    }
}

// The bar runs from 0 to the illustrations the run reaches and ends full; a book whose "<binary"
// has no "</binary>" announces no page and shows an empty bar, never a busy one.
TEST_F(BuildRun, TheBarCountsTheIllustrationsTheRunReaches)
{
    auto& form = Open();
    const std::string png = QByteArray::fromStdString(albumtest::PngBytes(2, 2, 255)).toBase64().toStdString();
    struct Case {
        const char* what;
        std::string binaries;
        int announced, maximum, position;
    };
    // With no closing tag, 0 pages are announced but the bar's maximum stays 1 at position 0. With
    // two illustrations the maximum and the position are both 2.
    for (const Case& c :
         {Case{"no closing tag", "<binary id=\"a.png\">" + png, 0, 1, 0},
          Case{"a closing tag too many", "<binary id=\"a.png\">" + png + "</binary></binary>", 2, 1, 1},
          Case{"two", "<binary id=\"a.png\">" + png + "</binary><binary id=\"b.png\">" + png + "</binary>", 2, 2, 2}}) {
        SCOPED_TRACE(c.what);
        Messages.Shown.clear();
        const std::string path = Folder("books") + "/n.fb2";
        testsupport::WriteWholeFile(path, "<FictionBook><body/>" + c.binaries + "</FictionBook>");
        ChooseBook(path);
        std::vector<int> maxima;
        form.OnCancelPoint = [&] { maxima.push_back(form.PB->maximum()); };
        Go();
        ASSERT_EQ(Messages.Texts(),
                  Texts{"Создана коллекция  \"n.bi8\".\rИзображений: " + std::to_string(c.announced)});
        EXPECT_EQ(albumforge::CollectionReader(Output("n.bi8")).EntryCount(), c.announced);
        EXPECT_EQ(form.PB->minimum(), 0);
        EXPECT_EQ(form.PB->maximum(), c.maximum);
        EXPECT_EQ(form.PB->value(), c.position);
        // Each illustration reached gives two cancel points, each seeing the final maximum. Two
        // illustrations give four entries of 2; none gives an empty list.
        EXPECT_EQ(maxima, std::vector<int>(std::size_t(2 * c.position), c.maximum));
        QTest::mouseClick(form.rbLB, Qt::LeftButton);
    }
}

TEST_F(BuildRun, ExtractionSavesTheIllustrationsAsDecodedAndCountsThem)
{
    auto& form = Open();
    const std::string png = albumtest::PngBytes(3, 2, 255);
    const std::string jpeg = JpegBytes(4, 4);
    // The "" line break stores the base64 in one run. The id's "..\" part is dropped, so b.jpg
    // lands inside the tales folder.
    const std::string book = Fb2Book("tales.fb2", {{"a.png", png}, {"..\\b.jpg", jpeg}}, "");
    ChooseBook(book);
    QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
    Go();
    ASSERT_EQ(Messages.Texts(), Texts{"В каталог  \"tales\"  извлечено файлов: 2"});
    EXPECT_EQ(ReadWholeFile(Output("tales/a.png")), png);
    EXPECT_EQ(ReadWholeFile(Output("tales/b.jpg")), jpeg);
    EXPECT_FALSE(Exists(Output("tales.bi~")));
    EXPECT_FALSE(Exists(Output("tales.bi8")));
    // In extraction the bar counts the saved files as well.
    EXPECT_EQ(form.PB->value(), 2);
}

// A windows-1251 book: its ids are 1251 bytes, its files UTF-8 names; an id met twice is counted once
// and named in the message.
TEST_F(BuildRun, ExtractionOfA1251BookNamesFilesInUtf8AndSaysWhichIdRepeats)
{
    auto& form = Open();
    const std::string png = albumtest::PngBytes(3, 2, 255);
    // The repeated id first carries bytes that are no picture at all. Only the last illustration
    // with that id ends up in the file.
    const std::string book =
        Fb2Book("tales.fb2", {{"\xF0\xE8\xF1.png", "first"}, {"b.png", png}, {"\xF0\xE8\xF1.png", png}});
    ChooseBook(book);
    QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
    Go();
    ASSERT_EQ(Messages.Texts(),
              Texts{"В каталог  \"tales\"  извлечено файлов: 2\rПовторяется идентификатор \"рис.png\": "
                    "в файле осталась последняя иллюстрация с этим именем"});
    EXPECT_EQ(ReadWholeFile(Output("tales/рис.png")), png);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Output("tales")))
        names.insert(entry.path().filename().string());
    // The repeated id leaves a single file, so the folder holds exactly two names.
    EXPECT_EQ(names, (std::set<std::string>{"b.png", "рис.png"}));
}

TEST_F(BuildRun, AnIdWithoutAFileNameIsReportedByNumberAndBook)
{
    auto& form = Open();
    // The id ends in a separator, which leaves no file name. The message numbers the illustration
    // (2) and names the book.
    const std::string book = Fb2Book("tales.fb2", {{"a.png", "a"}, {"pictures\\", "b"}});
    ChooseBook(book);
    QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_EQ(
        Messages.Shown[0].Text,
        "Не удалось сохранить иллюстрацию 2 книги \"tales.fb2\": её идентификатор \"pictures\\\" не даёт имени файла");
    EXPECT_TRUE(form.Idle());
}

TEST_F(BuildRun, CancelledExtractionKeepsTheFilesSavedAndSaysNothing)
{
    auto& form = Open();
    const std::string book =
        Fb2Book("tales.fb2", {{"a.png", albumtest::PngBytes(1, 1, 0)}, {"b.png", albumtest::PngBytes(1, 1, 0)}});
    ChooseBook(book);
    QTest::mouseClick(form.cbOriginals, Qt::LeftButton);
    // Point 2 is taken after a.png's content is decoded. Its file is written before the run stops,
    // and b.png is never reached.
    CancelDuring(2);  // after the first content is decoded: its file is saved, the next id stops
    Go();
    EXPECT_TRUE(Messages.Shown.empty());
    EXPECT_TRUE(Exists(Output("tales/a.png")));
    EXPECT_FALSE(Exists(Output("tales/b.png")));
    EXPECT_FALSE(Exists(Output("tales.bi~")));
}

TEST_F(BuildRun, ABookWithoutBinaryOnlySaysSo)
{
    auto& form = Open();
    const std::string path = Folder("books") + "/plain.fb2";
    testsupport::WriteWholeFile(path, "<FictionBook><body><p>no pictures</p></body></FictionBook>");
    ChooseBook(path);
    bool busy = false;
    form.OnCancelPoint = [&] { busy = true; };
    const int position = form.PB->value();
    Go();
    ASSERT_EQ(Messages.Texts(), Texts{"Файл  \"plain.fb2\"  не содержит изображений"});
    // A book with no binary is answered before the run starts, so no cancel point is ever reached.
    EXPECT_FALSE(busy);
    EXPECT_EQ(form.PB->value(), position);  // the window never became busy
    // The program folder stays empty: no collection, no temporary file and no extraction folder.
    EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
}

// What stands at "<name>.bi~" before a run that is refused stays as it was: the run deletes only
// a temporary file it created itself.
TEST_F(BuildRun, ARefusedRunLeavesWhatItDidNotCreate)
{
    // Each case builds something at the temporary name and then says whether it still stands after
    // the refused run.
    const struct {
        const char* what;
        std::function<void(const std::string& temp, const std::string& final)> make;
        std::function<bool(const std::string& temp)> stands;
    } cases[] = {
        {"a pipe", [](const std::string& temp, const std::string&) { ASSERT_EQ(::mkfifo(temp.c_str(), 0600), 0); },
         [](const std::string& temp) { return std::filesystem::is_fifo(temp); }},
        {"an empty folder",
         [](const std::string& temp, const std::string&) { std::filesystem::create_directory(temp); },
         [](const std::string& temp) { return std::filesystem::is_directory(temp); }},
        {"a complete collection kept by a failed rename, the final name a folder",
         [](const std::string& temp, const std::string& final) {
             testsupport::WriteWholeFile(temp, albumtest::CollectionBytes({{"kept", 4, 1}}));
             std::filesystem::create_directories(final + "/inside");
         },
         [](const std::string& temp) {
             return ReadWholeFile(temp) == albumtest::CollectionBytes({{"kept", 4, 1}});
         }},
    };
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are cleared before each case, because the previous case may have left a
        // folder at the final name.
        std::filesystem::remove_all(Output("album.bi~"));
        std::filesystem::remove_all(Output("album.bi8"));
        c.make(Output("album.bi~"), Output("album.bi8"));
        Messages.Shown.clear();
        form.edColName->setText("album");
        Go();
        // Each case ends in one error box, and the window returns to idle.
        EXPECT_EQ(Messages.Shown.size(), 1u);  // the error report
        EXPECT_TRUE(c.stands(Output("album.bi~")));
        EXPECT_TRUE(form.Idle());
    }
}

TEST_F(BuildRun, AFailedRenameKeepsTheCompleteTemporaryFileForTheNextRunToo)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    form.AddFile(Picture("b.bmp", 5, 5));
    form.edColName->setText("album");
    // At the last picture the final name becomes a folder that no rename can replace.
    Form->OnCancelPoint = [this, seen = 0]() mutable {
        if (++seen == 2)
            std::filesystem::create_directories(Output("album.bi8") + "/inside");
    };
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // The error names the kept temporary file, so the user can find the finished collection.
    EXPECT_NE(Messages.Shown[0].Text.find("album.bi~"), std::string::npos) << Messages.Shown[0].Text;
    const std::string kept = ReadWholeFile(Output("album.bi~"));
    // The kept file is complete, with both pages readable, not a partial write.
    ASSERT_EQ(albumforge::CollectionReader(Output("album.bi~")).EntryCount(), 2);
    EXPECT_TRUE(albumforge::ColFileName.empty());
    // A second run is refused by the folder and leaves the kept file as it is.
    Form->OnCancelPoint = nullptr;
    Go();
    EXPECT_EQ(Messages.Shown.size(), 2u);
    EXPECT_EQ(ReadWholeFile(Output("album.bi~")), kept);
}

TEST_F(BuildRun, ANameThatIsNoFileNameIsRefusedBeforeAnythingIsWritten)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    // These names climb out of the folder, point into a subfolder, or hold only spaces.
    for (const char* name : {"../escaped", "sub/album", "   "}) {
        SCOPED_TRACE(name);
        Messages.Shown.clear();
        form.edColName->setText(QString::fromUtf8(name));
        // The button is enabled, so the refusal comes from the run's own check of the name.
        ASSERT_TRUE(form.btnGO->isEnabled());
        Go();
        ASSERT_EQ(Messages.Shown.size(), 1u);
        EXPECT_NE(Messages.Shown[0].Text.find("Имя коллекции"), std::string::npos) << Messages.Shown[0].Text;
        EXPECT_TRUE(std::filesystem::is_empty(ProgramFolder()));
        // ProgramFolder ends in a slash, so this path names the folder above it, where
        // "../escaped" would have pointed.
        EXPECT_FALSE(Exists(ProgramFolder() + "../escaped.bi8"));
        EXPECT_FALSE(Exists(ProgramFolder() + "../escaped.bi~"));
        EXPECT_TRUE(form.Idle());
    }
}

TEST_F(BuildRun, ALoadingErrorNamesThePicture)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    const std::string cut = Folder("pictures") + "/cut.jpg";
    const std::string jpeg = JpegBytes(30, 30);
    // Half a JPEG fails while decoding, not when the file is opened.
    testsupport::WriteWholeFile(cut, jpeg.substr(0, jpeg.size() / 2));
    form.AddFile(cut);
    form.edColName->setText("album");
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // rfind at position 0 tests that the message begins with the quoted path and the JPEG error.
    EXPECT_EQ(Messages.Shown[0].Text.rfind("\"" + cut + "\": Неверный файл JPEG", 0), 0u) << Messages.Shown[0].Text;
}

// Cancel pressed while the last picture is in work finds no cancel point after it: the collection
// is made whole.
TEST_F(BuildRun, CancelDuringTheLastPictureStillMakesTheCollection)
{
    auto& form = Open();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
        form.AddFile(Picture(name, 3, 3));
    form.edColName->setText("album");
    // The click is queued during the third and last picture. No cancel point follows it, so the
    // click is never taken.
    CancelDuring(3);
    Go();
    EXPECT_EQ(albumforge::CollectionReader(Output("album.bi8")).EntryCount(), 3);
    EXPECT_EQ(Messages.Texts(), Texts{"Создана коллекция  \"album.bi8\".\rИзображений: 3"});
    EXPECT_FALSE(Exists(Output("album.bi~")));
}

TEST_F(BuildRun, CancelInAnFb2CollectionLeavesNoFileAndNoMessage)
{
    auto& form = Open();
    testsupport::WriteWholeFile(Output("tales.bi8"), albumtest::CollectionBytes({{"old", 4, 1}}));
    const std::string older = ReadWholeFile(Output("tales.bi8"));
    ChooseBook(
        Fb2Book("tales.fb2", {{"a.png", albumtest::PngBytes(3, 2, 255)}, {"b.png", albumtest::PngBytes(2, 2, 0)}}));
    for (int point : {1, 2, 3}) {  // after an id is shown, after its content is decoded
        SCOPED_TRACE(point);
        // The name is typed in again before each run, so every round builds the same collection
        // name.
        form.edColName->setText("tales");
        CancelDuring(point);
        Go();
        EXPECT_TRUE(form.Cancelled());
        EXPECT_TRUE(Messages.Shown.empty());
        EXPECT_EQ(ReadWholeFile(Output("tales.bi8")), older);
        EXPECT_FALSE(Exists(Output("tales.bi~")));
        // Two cancel points fall within each illustration. Points 1, 2 and 3 leave 0, 1 and 1
        // illustrations finished.
        EXPECT_EQ(form.PB->value(), point / 2);
    }
}

TEST_F(BuildRun, AMisnamedGifIsAnEmptyPageCountedLikeAnyOther)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    const std::string misnamed = Folder("pictures") + "/photo.gif";
    // These PNG bytes sit behind a .gif name. Together with the empty .gif below, they show that a
    // GIF that cannot be read becomes a 0×0 page rather than an error.
    testsupport::WriteWholeFile(misnamed, albumtest::PngBytes(4, 4, 0));
    form.AddFile(misnamed);
    const std::string empty = Folder("pictures") + "/empty.gif";
    testsupport::WriteWholeFile(empty, "");
    form.AddFile(empty);
    form.edColName->setText("album");
    Go();
    EXPECT_EQ(Messages.Texts(), Texts{"Создана коллекция  \"album.bi8\".\rИзображений: 3"});
    albumforge::CollectionReader reader(Output("album.bi8"));
    ASSERT_EQ(reader.EntryCount(), 3);
    EXPECT_EQ(reader.ReadPage(0).Width, 3);
    EXPECT_EQ(reader.ReadPage(1).Width, 0);
    EXPECT_EQ(reader.ReadPage(2).Width, 0);
    // The entry keeps the file's name without extension, even for an empty page.
    EXPECT_EQ(reader.Name(1), "photo");
}

}  // namespace

// ---- Nothing lost ----

// Closing the window during a run is Cancel: the run stops at its next cancel point, the older
// collection stays as it was, nothing is left, nothing is said, and the window closes.
TEST_F(BuildRun, ClosingTheWindowDuringARunIsCancel)
{
    const std::string older = albumtest::CollectionBytes({{"old", 4, 1}});
    const struct {
        const char* what;
        bool fb2;
        int pointsUntilClosed;  // the close is taken at the cancel point after the one it came in
    } cases[] = {{"list", false, 3}, {"fb2", true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& form = Open();
        Messages.Shown.clear();
        testsupport::WriteWholeFile(Output("album.bi8"), older);
        if (c.fb2) {
            std::vector<std::pair<std::string, std::string>> binaries;
            for (const char* id : {"a.png", "b.png", "c.png", "d.png"})
                binaries.push_back({id, albumtest::PngBytes(3, 2, 255)});
            ChooseBook(Fb2Book("album.fb2", binaries));
        } else {
            for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"})
                form.AddFile(Picture(name, 3, 3));
            form.edColName->setText("album");
        }
        int points = 0;
        form.OnCancelPoint = [&] {
            if (++points == 2)
                QMetaObject::invokeMethod(&form, "close", Qt::QueuedConnection);
        };
        Go();
        EXPECT_EQ(points, c.pointsUntilClosed);
        EXPECT_TRUE(form.Cancelled());
        EXPECT_EQ(ReadWholeFile(Output("album.bi8")), older);
        EXPECT_FALSE(Exists(Output("album.bi~")));
        EXPECT_TRUE(Messages.Shown.empty());
        EXPECT_TRUE(form.Idle());
        // The run is stopped and the window is actually closed, not just idle.
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(BuildRun, ClosingAnIdleWindowClosesIt)
{
    auto& form = Open();
    form.AddFile(Picture("a.bmp", 3, 3));
    form.edColName->setText("album");
    Go();
    ASSERT_EQ(Messages.Shown.size(), 1u);
    // With no run going, close is accepted at once.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
}

// Another process builds a collection of the name: a run of this window is refused at once, in
// every kind of run, and the other's file, the older collection and the folder stay as they are.
TEST_F(BuildRun, ARunOfANameAnotherProcessIsBuildingIsRefusedAtOnce)
{
    const std::string older = albumtest::CollectionBytes({{"old", 4, 1}});
    testsupport::WriteWholeFile(Output("album.bi8"), older);
    const std::string temp = Output("album.bi~");
    // The child process holds the temporary name open through its writer. It reports "held" and
    // waits until told to go on.
    testsupport::ChildProcess other([&](testsupport::ChildProcess::Side& side) {
        albumforge::CollectionWriter writer;
        writer.WriteCollectionHeader(temp, 1, 1);
        side.Tell("held");
        side.WaitForGo();
        platform::Bitmap page(4, 1);
        writer.AppendImage(page, "other");
        writer.FinishCollection(true);
        return 0;
    });
    // The test waits until the child holds the file, so every run below meets it.
    ASSERT_EQ(other.Heard(), "held");
    const std::string othersFile = ReadWholeFile(temp);

    for (const RunKind& kind : RunKinds) {
        SCOPED_TRACE(kind.what);
        auto& form = OpenForRun(kind);
        int points = 0;
        form.OnCancelPoint = [&] { ++points; };
        Go();
        // The refusal comes before any cancel point, so no picture is touched.
        EXPECT_EQ(points, 0);
        ASSERT_EQ(Messages.Shown.size(), 1u);
        EXPECT_EQ(Messages.Shown[0].Text, "Не удалось создать файл \"" + temp +
                                              "\": коллекцию с этим именем уже создаёт другое окно программы");
        EXPECT_EQ(ReadWholeFile(temp), othersFile);
        EXPECT_EQ(ReadWholeFile(Output("album.bi8")), older);
        EXPECT_FALSE(Exists(Output("album")));
        EXPECT_TRUE(form.Idle());
    }
    // Once released, the child finishes its own build. Its collection replaces the older one.
    other.Go();
    EXPECT_EQ(other.Wait(), 0);
    EXPECT_EQ(ReadWholeFile(Output("album.bi8")), albumtest::CollectionBytes({{"other", 4, 1}}));
}

// A pasted zero byte stays in the name box; a run with it would have worked on the file the name
// before it names (here the program's metafile helper). Refused in every kind of run.
TEST_F(BuildRun, ANameWithAZeroByteIsRefusedAndNothingIsTouched)
{
    testsupport::WriteWholeFile(Output("AlbumforgeMetafile"), "the helper");
    // The name contains a zero byte, followed by a "y".
    const QString name = QString("AlbumforgeMetafile") + QChar(0) + "y";
    for (const RunKind& kind : RunKinds) {
        SCOPED_TRACE(kind.what);
        auto& form = OpenForRun(kind);
        form.edColName->setFocus();
        form.edColName->clear();
        form.edColName->insert(name);  // as a paste puts it in
        ASSERT_EQ(form.edColName->text(), name);
        Go();
        ASSERT_EQ(Messages.Shown.size(), 1u);
        EXPECT_EQ(Messages.Shown[0].Text,
                  "Имя коллекции \"AlbumforgeMetafile?y\" не годится: в нём управляющий символ с кодом 0");
        EXPECT_EQ(ReadWholeFile(Output("AlbumforgeMetafile")), "the helper");
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(ProgramFolder()))
            left.push_back(entry.path().filename().string());
        // Only the helper file remains in the program folder. The run created nothing, not even a
        // temporary file.
        EXPECT_EQ(left, std::vector<std::string>{"AlbumforgeMetafile"});
        EXPECT_TRUE(form.Idle());
    }
}
