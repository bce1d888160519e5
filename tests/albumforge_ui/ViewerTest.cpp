// The collection viewer over collection files written byte by byte: pages, navigation by buttons and
// keys, unpacking of the 2-bit pixels, damaged pages and the placing of the page.
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "AlbumforgeTestSupport.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/ui/CurrentCollection.h"

namespace {

using albumtest::AlbumWorld;
using albumtest::Page;

// Each test writes a collection file into the fixture's folder and hands its reader to the view.
class Viewer : public AlbumWorld {
protected:
    // The view's stream pointer is cleared first, so the view no longer points at this fixture's
    // reader while the base tear-down runs.
    void TearDown() override
    {
        if (View)
            View->ColStream = nullptr;
        AlbumWorld::TearDown();
    }
    // Shows the viewer (not modally) over a collection of these bytes at page current.
    albumforge::TViewForm& ShowBytes(const std::string& bytes, int count, int current)
    {
        // The file's name matters: the first test expects the window title to begin with "pages".
        const std::string path = Folder("c") + "/pages.bi8";
        testsupport::WriteWholeFile(path, bytes);
        // The reader is made before Open() and set on the view after it. The count and current
        // page are then set straight on the view before show(), which is not modal.
        Reader = std::make_unique<albumforge::CollectionReader>(path);
        Open();
        albumforge::ColFileName = path;
        View->ColStream = Reader.get();
        // Both values go through std::uint16_t, so a count or page above 65535 would wrap.
        View->ImageCount = static_cast<std::uint16_t>(count);
        View->CurrentImage = static_cast<std::uint16_t>(current);
        View->show();
        return *View;
    }
    albumforge::TViewForm& Show(const std::vector<Page>& pages, int current = 1)
    {
        // The count here is the number of pages given. ShowBytes lets other tests pass a count
        // that differs from the bytes.
        return ShowBytes(albumtest::CollectionBytes(pages), int(pages.size()), current);
    }
    // In the order first, previous, next, end, the order every expected vector uses.
    std::vector<bool> Buttons() const
    {
        return {View->sbFirst->isEnabled(), View->cbPrev->isEnabled(), View->sbNext->isEnabled(),
                View->sbEnd->isEnabled()};
    }
    std::string Label() const { return View->lbPicName->text().toStdString(); }
    // The picture label's pixmap, as an image for pixel reads.
    QImage Picture() const { return View->BIM->pixmap().toImage(); }

    // Owned here and outliving the shown view, which reads its pages from it.
    std::unique_ptr<albumforge::CollectionReader> Reader;
};

// Page i is 4 wide, i high and named "p" followed by i, so a label such as "3 ( 4 x 3 ):  p3"
// identifies the page.
std::vector<Page> FivePages()
{
    std::vector<Page> pages;
    for (int i = 1; i <= 5; ++i)
        pages.push_back({"p" + std::to_string(i), 4, i});
    return pages;
}

TEST_F(Viewer, FormShowCaptionsTheWindowAndShowsTheCurrentPage)
{
    // The first name has two leading blanks and a NUL-padded tail. The label shows just "forest"
    // after the colon and its two spaces.
    auto& view = Show({{std::string("  forest\0\0 ", 11), 4, 2}, {"second", 8, 1}, {"third", 4, 1}}, 1);
    // The title is the file's name without its extension, two spaces, then the page count.
    EXPECT_EQ(view.windowTitle().toStdString(), "pages  (изображений: 3)");
    EXPECT_EQ(Label(), "1 ( 4 x 2 ):  forest");
    EXPECT_EQ(view.BIM->size(), QSize(4, 2));
    EXPECT_EQ(view.lbPicName->font().pixelSize(), 16);
    EXPECT_TRUE(view.lbPicName->font().bold());
    EXPECT_EQ(view.lbPicName->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(view.lbPicName->pos(), QPoint(132, 7));
    EXPECT_EQ(view.sbFirst->geometry(), QRect(4, 5, 24, 24));
    EXPECT_EQ(view.sbEnd->geometry(), QRect(76, 5, 24, 24));
    EXPECT_EQ(view.sbNext->toolTip().toStdString(), "Следующее изображение");
    EXPECT_EQ(view.Panel1->height(), 33);
}

TEST_F(Viewer, OnePageDisablesEveryButtonAndNoKeyLeavesIt)
{
    auto& view = Show({{"only", 4, 1}});
    // With one page every button is off, and none of the eight keys below moves away from page 1.
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, false, false}));
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Left, Qt::Key_Right,
                        Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(&view, key);
        EXPECT_EQ(view.CurrentImage, 1);
        EXPECT_EQ(Label(), "1 ( 4 x 1 ):  only");
    }
}

TEST_F(Viewer, KeysAndButtonsMoveThroughFivePagesWhateverTheShiftState)
{
    auto& view = Show(FivePages());
    EXPECT_EQ(Buttons(), (std::vector<bool>{false, false, true, true}));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
        std::vector<bool> buttons;
    };
    const std::vector<bool> all = {true, true, true, true};
    // Traced from page 1: PageDown 2, End 5, Right stays at 5, Up 4, Left 3, Down 4, PageUp 3,
    // Home 1, Up stays at 1. Left, Up and PageUp go back; Right, Down and PageDown go forward;
    // Shift, Alt and Control change nothing.
    for (const Step& s :
         {Step{Qt::Key_PageDown, {}, 2, all}, Step{Qt::Key_End, {}, 5, {true, true, false, false}},
          Step{Qt::Key_Right, {}, 5, {true, true, false, false}}, Step{Qt::Key_Up, {}, 4, all},
          Step{Qt::Key_Left, Qt::ShiftModifier, 3, all}, Step{Qt::Key_Down, Qt::AltModifier, 4, all},
          Step{Qt::Key_PageUp, {}, 3, all}, Step{Qt::Key_Home, Qt::ControlModifier, 1, {false, false, true, true}},
          Step{Qt::Key_Up, {}, 1, {false, false, true, true}}}) {
        QTest::keyClick(&view, s.key, s.modifiers);
        EXPECT_EQ(view.CurrentImage, s.page) << QKeySequence(s.key).toString().toStdString();
        EXPECT_EQ(Label(),
                  std::to_string(s.page) + " ( 4 x " + std::to_string(s.page) + " ):  p" + std::to_string(s.page));
        EXPECT_EQ(Buttons(), s.buttons);
    }
    QTest::mouseClick(view.sbEnd, Qt::LeftButton);
    EXPECT_EQ(view.CurrentImage, 5);
    QTest::mouseClick(view.cbPrev, Qt::LeftButton);
    EXPECT_EQ(view.CurrentImage, 4);
    QTest::mouseClick(view.sbFirst, Qt::LeftButton);
    EXPECT_EQ(view.CurrentImage, 1);
    QTest::mouseClick(view.sbNext, Qt::LeftButton);
    EXPECT_EQ(view.CurrentImage, 2);
}

TEST_F(Viewer, TheByte1BShowsBlackDarkGreyLightGreyWhite)
{
    // Each 2-bit value v, highest bits first, shows as the grey 85 v. The byte 0x1B holds 0, 1, 2,
    // 3 and gives 0, 85, 170, 255.
    Show({{"levels", 4, 1, std::string("\x1B", 1)}});
    const QImage picture = Picture();
    ASSERT_EQ(picture.size(), QSize(4, 1));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 0));
    EXPECT_EQ(picture.pixelColor(1, 0), QColor(85, 85, 85));
    EXPECT_EQ(picture.pixelColor(2, 0), QColor(170, 170, 170));
    EXPECT_EQ(picture.pixelColor(3, 0), QColor(255, 255, 255));
}

TEST_F(Viewer, APageFivePixelsWideShowsFiveColumns)
{
    // RowBytes 2: pixel 4 in bits 7-6 of the second byte, the rest of that byte beyond the width.
    Show({{"narrow", 5, 2, std::string("\xE4\x3F\x1B\xC0", 4)}});
    const QImage picture = Picture();
    ASSERT_EQ(picture.size(), QSize(5, 2));
    // Traced with 85 v: 0xE4 gives 3, 2, 1, 0 and the top pair of 0x3F gives 0. 0x1B gives 0, 1,
    // 2, 3 and the top pair of 0xC0 gives 3.
    const int row0[] = {255, 170, 85, 0, 0};
    const int row1[] = {0, 85, 170, 255, 255};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(picture.pixelColor(x, 0), QColor(row0[x], row0[x], row0[x])) << x;
        EXPECT_EQ(picture.pixelColor(x, 1), QColor(row1[x], row1[x], row1[x])) << x;
    }
}

TEST_F(Viewer, APageNameIsShownAsPlainTextNotAsMarkup)
{
    auto& view = Show({{"a<br>b", 4, 1}, {"<b>x</b>", 4, 1}});
    for (const char* label : {"1 ( 4 x 1 ):  a<br>b", "2 ( 4 x 1 ):  <b>x</b>"}) {
        EXPECT_EQ(Label(), label);
        // Read as markup, "<br>" would break the line; the label must stay under two lines high.
        EXPECT_LT(view.lbPicName->height(), 2 * QFontMetrics(view.lbPicName->font()).lineSpacing());
        // As markup "<b>x</b>" would show as a bold x, narrower than its own text.
        EXPECT_GE(view.lbPicName->width(), QFontMetrics(view.lbPicName->font()).horizontalAdvance(label));
        // Moves to page 2 for the second name.
        view.sbNextClick();
    }
}

TEST_F(Viewer, AnEmptyPageShowsAnEmptyPictureWithItsLabel)
{
    // The empty page keeps its label and shows an empty picture. Its panel is only the 8-pixel
    // margin on each side, 16 x 16.
    auto& view = Show({{"before", 4, 4}, {"empty", 0, 0}}, 1);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(Label(), "2 ( 0 x 0 ):  empty");
    EXPECT_EQ(view.BIM->size(), QSize(0, 0));
    EXPECT_EQ(view.PIM->size(), QSize(16, 16));
    EXPECT_FALSE(view.ShownPageDamaged());
}

TEST_F(Viewer, DamagedPagesAreLabelledSoAndShowNoPicture)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
    };
    // Each case breaks the second page of a two-page collection in a different way. The first page
    // stays readable, as the Home key checks.
    const std::vector<Case> cases = {
        {"block cut short", [](std::string& f) { f.resize(f.size() - 3); }},
        {"offset past the end", [](std::string& f) { testsupport::PutLe(f, 16 + 64, 1u << 30, 4); }},
        {"data size below the rows",
         [](std::string& f) { testsupport::PutLe(f, testsupport::GetLe(f, 16 + 64, 4) + 12, 1, 4); }},
        {"row bytes wider than the width",
         [](std::string& f) { testsupport::PutLe(f, testsupport::GetLe(f, 16 + 64, 4) + 6, 9, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = albumtest::CollectionBytes({{"good", 4, 1}, {"bad", 8, 4}});
        c.damage(bytes);
        // Shows page 2 of 2 straight away, which is the damaged one.
        auto& view = ShowBytes(bytes, 2, 2);
        EXPECT_TRUE(view.ShownPageDamaged());
        EXPECT_NE(Label().find("повреждено"), std::string::npos) << Label();
        // The damaged page's label still starts with its page number.
        EXPECT_EQ(Label().rfind("2 (", 0), 0u) << Label();
        EXPECT_EQ(view.BIM->size(), QSize(0, 0));
        QTest::keyClick(&view, Qt::Key_Home);  // the next page still shows
        EXPECT_EQ(Label(), "1 ( 4 x 1 ):  good");
        EXPECT_EQ(view.BIM->size(), QSize(4, 1));
    }
}

TEST_F(Viewer, ACountLargerThanTheDirectoryGivesDamagedPagesBeyondIt)
{
    std::string bytes = albumtest::CollectionBytes({{"one", 4, 1}});
    testsupport::PutLe(bytes, 1, 3, 2);
    auto& view = ShowBytes(bytes, 3, 1);
    // ImageCount 3 lets End reach page 3, which the one-page directory does not describe, so that
    // page shows as damaged.
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.CurrentImage, 3);
    EXPECT_TRUE(view.ShownPageDamaged());
    EXPECT_NE(Label().find("повреждено"), std::string::npos) << Label();
}

TEST_F(Viewer, APageOutOfRangeChangesNothing)
{
    auto& view = Show(FivePages(), 3);
    const std::string label = Label();
    // 0, one past the last page, and the largest std::uint16_t value each leave the label and
    // buttons as page 3 set them.
    for (int n : {0, 6, 65535}) {
        view.ShowPage(static_cast<std::uint16_t>(n));
        EXPECT_EQ(Label(), label);
        EXPECT_EQ(Buttons(), (std::vector<bool>{true, true, true, true}));
    }
}

TEST_F(Viewer, ThePageIsCentredAfterAResizeAndPlacedAtZeroWhereItIsLarger)
{
    // The small page fits every window below. The wide one, 916 pixels with its margins, is wider
    // than each.
    auto& view = Show({{"small", 10, 6}, {"wide", 900, 20}});
    struct Case {
        int page;
        QSize window;
    };
    for (const Case& c : {Case{1, {700, 500}}, Case{1, {401, 301}}, Case{2, {400, 300}}}) {
        SCOPED_TRACE(c.page);
        // The normal state lets the resize take effect. processEvents passes the new size to the
        // scroll area before ShowPage places the page.
        view.setWindowState(Qt::WindowNoState);
        view.resize(c.window);
        QApplication::processEvents();
        view.ShowPage(c.page);
        const QSize client = view.SB->viewport()->size();
        const QSize panel = view.PIM->size();
        // The panel is the picture plus 8 pixels on every side, with the picture at (8, 8) inside
        // it: 10 x 6 gives 26 x 22.
        EXPECT_EQ(panel, view.BIM->size() + QSize(16, 16));
        EXPECT_EQ(view.BIM->pos(), QPoint(8, 8));
        // The panel goes to 0 on an axis where it is larger than the scroll area; otherwise it is
        // centred in the viewport. A 26-wide panel in a viewport w wide goes to w / 2 - 13.
        const int left = panel.width() > view.SB->width() ? 0 : client.width() / 2 - panel.width() / 2;
        const int top = panel.height() > view.SB->height() ? 0 : client.height() / 2 - panel.height() / 2;
        EXPECT_EQ(view.PIM->pos(), QPoint(left, top));
    }
    // The wide page can be scrolled across.
    EXPECT_GT(view.SB->horizontalScrollBar()->maximum(), 0);
    // The wide panel, 916 pixels in a 400-pixel window, starts at x 0.
    EXPECT_EQ(view.PIM->x(), 0);
    // Resizing alone re-centres the page shown.
    view.ShowPage(1);
    // No ShowPage follows this resize. The view re-centres the panel on its own, at half the
    // client size less 13 and 11, which are half of 26 x 22.
    view.resize(600, 420);
    QApplication::processEvents();
    const QSize client = view.SB->viewport()->size();
    EXPECT_EQ(view.PIM->pos(), QPoint(client.width() / 2 - 13, client.height() / 2 - 11));
}

TEST_F(Viewer, EscapeEndsTheModalShow)
{
    const std::string bytes = albumtest::CollectionBytes({{"a", 4, 1}, {"b", 4, 1}});
    const std::string path = Folder("c") + "/e.bi8";
    testsupport::WriteWholeFile(path, bytes);
    Reader = std::make_unique<albumforge::CollectionReader>(path);
    Open();
    View->ColStream = Reader.get();
    View->ImageCount = 2;
    View->CurrentImage = 2;
    bool wasModal = false;
    // A zero-delay timer fires only once ShowModal's loop is running. It records whether the view
    // is the active modal widget, then presses Escape.
    QTimer::singleShot(0, [&] {
        wasModal = View->isVisible() && QApplication::activeModalWidget() == View.get();
        QTest::keyClick(View.get(), Qt::Key_Escape);
    });
    // Returns after Escape closes the view; the current page stays 2.
    View->ShowModal();
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(View->isVisible());
    EXPECT_EQ(View->CurrentImage, 2);
}

TEST_F(Viewer, GlyphsHaveABlackNormalLookAndADifferentDisabledLook)
{
    Open();
    // Each glyph is drawn at 14 pixels. The normal icon needs more than 10 pure black pixels; the
    // disabled one needs none, but some white.
    for (QToolButton* button : {View->sbFirst, View->cbPrev, View->sbNext, View->sbEnd}) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_TRUE(button->autoRaise());
        const QImage normal = button->icon().pixmap(14, QIcon::Normal).toImage();
        const QImage disabled = button->icon().pixmap(14, QIcon::Disabled).toImage();
        auto count = [](const QImage& image, QColor colour) {
            // Counts only pixels exactly equal to the colour.
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == colour;
            return n;
        };
        EXPECT_GT(count(normal, Qt::black), 10);
        EXPECT_EQ(count(disabled, Qt::black), 0);
        EXPECT_GT(count(disabled, Qt::white), 0);
    }
}

}  // namespace
