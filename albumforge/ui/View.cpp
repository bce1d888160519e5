/*
 * Shows one collection page at a time in a scroll box under a row of four glyph buttons and a name
 * label. ShowPage reads the page from ColStream, checks that it is whole, and writes its levels as
 * 8-bit indices under the four-grey palette. BitmapToImage turns that into the picture in BIM,
 * which sits inside the margin widget PIM; CenterImage then places PIM in the scroll box's client
 * area. Buttons and mapped keys move the 1-based CurrentImage and call ShowPage, and viewport
 * resizes call CenterImage again. Every handler runs through platform::Guard.
 */
#include "albumforge/ui/View.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "albumforge/ui/BDialog.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/ui/CurrentCollection.h"
#include "albumforge/imaging/GrayPalette.h"
#include "albumforge/ui/QtPicture.h"
#include "albumforge/ui/WindowFont.h"
#include "platform/QtMessageSink.h"

namespace albumforge {

// A QPointer, so it reads null once the viewer has been destroyed.
QPointer<TViewForm> ViewForm;

namespace {

constexpr int RestoredWidth = 700;
constexpr int RestoredHeight = 500;
constexpr int PanelHeight = 33;
constexpr int PictureMargin = 8;
const QColor AppWorkSpace(128, 128, 128);  // clAppWorkSpace of the classic scheme
const QColor ButtonShadow(128, 128, 128);  // clBtnShadow, the disabled glyph's figure

// Virtual-key codes of the navigation keys.
constexpr int VkEscape = 27;
constexpr int VkPrior = 33;
constexpr int VkNext = 34;
constexpr int VkEnd = 35;
constexpr int VkHome = 36;
constexpr int VkLeft = 37;
constexpr int VkUp = 38;
constexpr int VkRight = 39;
constexpr int VkDown = 40;

// Gives FormKeyDown the key codes it switches on; any other key maps to 0, which keyPressEvent
// passes on to QDialog.
int VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
        return VkEscape;
    case Qt::Key_PageUp:
        return VkPrior;
    case Qt::Key_PageDown:
        return VkNext;
    case Qt::Key_End:
        return VkEnd;
    case Qt::Key_Home:
        return VkHome;
    case Qt::Key_Left:
        return VkLeft;
    case Qt::Key_Up:
        return VkUp;
    case Qt::Key_Right:
        return VkRight;
    case Qt::Key_Down:
        return VkDown;
    default:
        return 0;
    }
}

// The four glyphs: figures drawn on a 14 x 14 cell.
enum Glyph { GlyphFirst, GlyphPrev, GlyphNext, GlyphEnd };
constexpr int GlyphSize = 14;

// Figures are filled with no outline. left(x) is a triangle with its tip at (x, 7) and its base
// from (x + 5, 2) to (x + 5, 12); right(x) is its mirror. GlyphFirst, for example, is a bar over
// columns 3..4 and a triangle from 6 to 11. The offset moves the whole figure, so the disabled
// copy shifted by (1, 1) still fits the 14-pixel cell.
void DrawFigure(QPainter& painter, int glyph, QPoint offset, const QColor& colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const QPoint o = offset;
    auto left = [&](int x) {
        painter.drawPolygon(QPolygon({o + QPoint(x, 7), o + QPoint(x + 5, 2), o + QPoint(x + 5, 12)}));
    };
    auto right = [&](int x) {
        painter.drawPolygon(QPolygon({o + QPoint(x + 5, 7), o + QPoint(x, 2), o + QPoint(x, 12)}));
    };
    switch (glyph) {
    case GlyphFirst:
        painter.drawRect(QRect(o + QPoint(3, 2), QSize(2, 11)));
        left(6);
        break;
    case GlyphPrev:
        left(4);
        break;
    case GlyphNext:
        right(5);
        break;
    case GlyphEnd:
        right(3);
        painter.drawRect(QRect(o + QPoint(9, 2), QSize(2, 11)));
        break;
    }
}

// Normal look: a black figure; disabled look: the figure in the shadow colour over a white copy
// one pixel down and right, as the class library draws disabled glyphs.
QIcon GlyphIcon(int glyph)
{
    QPixmap normal(GlyphSize, GlyphSize);
    // A transparent fill leaves only the figure visible over the button.
    normal.fill(Qt::transparent);
    {
        QPainter painter(&normal);
        DrawFigure(painter, glyph, QPoint(0, 0), Qt::black);
    }
    QPixmap disabled(GlyphSize, GlyphSize);
    disabled.fill(Qt::transparent);
    {
        QPainter painter(&disabled);
        // The white copy is drawn first so that the shadow figure covers it, leaving white only
        // along the lower right edges.
        DrawFigure(painter, glyph, QPoint(1, 1), Qt::white);
        DrawFigure(painter, glyph, QPoint(0, 0), ButtonShadow);
    }
    QIcon icon;
    icon.addPixmap(normal, QIcon::Normal);
    icon.addPixmap(disabled, QIcon::Disabled);
    return icon;
}

// Strips bytes up to 32 (space and control characters) from both ends. The unsigned cast keeps
// bytes of 128 and above, so UTF-8 letters stay. An all-blank name becomes empty.
std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

TViewForm::TViewForm(QWidget* parent)
    : QDialog(parent)
{
    CreateControls();
}

void TViewForm::CreateControls()
{
    setObjectName("ViewForm");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());
    setModal(true);
    resize(RestoredWidth, RestoredHeight);
    CenterWhenShown(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(PanelHeight);

    // The 24-pixel buttons stand side by side at 4, 28, 52 and 76, and the name label starts at
    // 132.
    sbFirst = AddButton("sbFirst", 4, "Начало коллекции", GlyphFirst);
    cbPrev = AddButton("cbPrev", 28, "Предыдущее изображение", GlyphPrev);
    sbNext = AddButton("sbNext", 52, "Следующее изображение", GlyphNext);
    sbEnd = AddButton("sbEnd", 76, "Конец коллекции", GlyphEnd);
    connect(sbFirst, &QToolButton::clicked, this, [this] { platform::Guard([this] { sbFirstClick(); }); });
    connect(cbPrev, &QToolButton::clicked, this, [this] { platform::Guard([this] { cbPrevClick(); }); });
    connect(sbNext, &QToolButton::clicked, this, [this] { platform::Guard([this] { sbNextClick(); }); });
    connect(sbEnd, &QToolButton::clicked, this, [this] { platform::Guard([this] { sbEndClick(); }); });

    lbPicName = new QLabel("N", Panel1);
    lbPicName->setObjectName("lbPicName");
    lbPicName->setTextFormat(Qt::PlainText);  // page names are shown as they are stored
    QFont nameFont;
    nameFont.setFamilies({"Arial", "Liberation Sans", "Nimbus Sans", "Helvetica"});
    nameFont.setStyleHint(QFont::SansSerif);
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    lbPicName->setFont(nameFont);
    QPalette namePalette = lbPicName->palette();
    namePalette.setColor(QPalette::WindowText, QColor(0, 0, 128));  // clNavy
    lbPicName->setPalette(namePalette);
    lbPicName->move(132, 7);
    lbPicName->adjustSize();

    SB = new QScrollArea(this);
    SB->setObjectName("SB");
    // With no focus on the scroll box or the buttons, arrow and page keys reach the dialog's
    // keyPressEvent and page through the collection instead of scrolling.
    SB->setFocusPolicy(Qt::NoFocus);
    // Not resizable, so the client area keeps the size CenterImage gives it rather than following
    // the viewport.
    SB->setWidgetResizable(false);
    SB->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette boxPalette = SB->palette();
    boxPalette.setColor(QPalette::Window, AppWorkSpace);
    SB->setPalette(boxPalette);
    SB->viewport()->setAutoFillBackground(true);
    SB->viewport()->setPalette(boxPalette);
    SB->viewport()->setBackgroundRole(QPalette::Window);
    // The scroll box's client area takes its new size after the box's own resize event: the page is
    // placed when the client area has it.
    SB->viewport()->installEventFilter(this);

    // Three levels: SBContents is the scrolled area, PIM is the page with an 8-pixel margin, and
    // BIM is the picture at (8, 8). With no picture yet, PIM is 16 x 16.
    SBContents = new QWidget;
    SBContents->setObjectName("SBContents");
    SBContents->setAutoFillBackground(false);
    PIM = new QWidget(SBContents);
    PIM->setObjectName("PIM");
    PIM->setAutoFillBackground(false);
    BIM = new QLabel(PIM);
    BIM->setObjectName("BIM");
    BIM->setAlignment(Qt::AlignCenter);
    BIM->setGeometry(PictureMargin, PictureMargin, 0, 0);
    PIM->resize(2 * PictureMargin, 2 * PictureMargin);
    SBContents->resize(PIM->size());
    SB->setWidget(SBContents);

    // The panel along the top, the scroll box filling the rest.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(SB, 1);
}

QToolButton* TViewForm::AddButton(const char* name, int left, const char* hint, int glyph)
{
    auto* button = new QToolButton(Panel1);
    button->setObjectName(name);
    button->setAutoRaise(true);  // flat
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(left, 5, 24, 24);
    button->setIconSize(QSize(GlyphSize, GlyphSize));
    button->setIcon(GlyphIcon(glyph));
    button->setToolTip(QString::fromUtf8(hint));
    return button;
}

void TViewForm::ShowModal()
{
    // Keeps every other state flag and swaps minimised for maximised. exec blocks until the viewer
    // closes.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    exec();
}

void TViewForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows caused by show or exec refresh the title and the page. A window-system show, such
    // as restoring from minimised, does not re-read the page.
    if (!event->spontaneous())
        platform::Guard([this] { FormShow(); });
}

bool TViewForm::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not swallowed; the viewport still gets its resize.
    if (watched == SB->viewport() && event->type() == QEvent::Resize)
        platform::Guard([this] { SBResize(); });
    return QDialog::eventFilter(watched, event);
}

void TViewForm::keyPressEvent(QKeyEvent* event)
{
    const int key = VirtualKey(event->key());
    if (key == 0) {
        QDialog::keyPressEvent(event);
        return;
    }
    platform::Guard([this, key] { FormKeyDown(key); });
}

void TViewForm::FormShow()
{
    // completeBaseName drops only the last suffix, so "a.b.col" shows as "a.b".
    setWindowTitle(QFileInfo(QString::fromStdString(ColFileName)).completeBaseName() +
                   "  (изображений: " + QString::number(ImageCount) + ")");
    ShowPage(CurrentImage);
}

void TViewForm::ShowPage(std::uint16_t n)
{
    // n is 1-based. Zero, anything past ImageCount, or a missing reader leaves the buttons,
    // caption and picture as they were.
    if (n == 0 || n > ImageCount || !ColStream)
        return;
    // On page 1, first and previous are disabled. On the last page, next and end are disabled. A
    // one-page collection disables all four.
    sbFirst->setEnabled(n > 1);
    cbPrev->setEnabled(n > 1);
    sbNext->setEnabled(n < ImageCount);
    sbEnd->setEnabled(n < ImageCount);

    const int index = n - 1;
    // An entry beyond the directory the file holds is a damaged page without a name.
    CollectionPage page;
    std::string name;
    if (index < ColStream->EntryCount()) {
        name = Trimmed(ColStream->Name(index));
        page = ColStream->ReadPage(index);
    } else {
        page.Damaged = true;
    }
    // A page is whole only if it has exactly width × height levels; a 3 x 2 page, for example,
    // needs 6. The product is taken in size_t, so large sizes do not overflow int. A 0 x 0 page
    // with no levels counts as whole.
    const bool whole = !page.Damaged && page.Width >= 0 && page.Height >= 0 &&
                       page.Levels.size() == std::size_t(page.Width) * std::size_t(page.Height);
    // The header sizes are kept even for a damaged page, so ShownHeader reports what the page
    // gave.
    ImageHeader = {page.Width, page.Height};
    ShownDamaged = !whole;

    // For example "3 ( 640 x 480 ):  name".
    QString caption = QString::number(n) + " ( " + QString::number(page.Width) + " x " + QString::number(page.Height) +
                      " ):  " + QString::fromStdString(name);
    if (!whole)
        caption += "  (изображение повреждено)";
    lbPicName->setText(caption);
    lbPicName->adjustSize();

    // The work bitmap: 8 bits under the four greys, each index the page's level.
    platform::Bitmap work(0, 0, platform::PixelFormat::Bits8);
    work.SetPalette(FourGrayPalette());
    if (whole) {
        work.SetSize(page.Width, page.Height);
        for (int y = 0; y < page.Height; ++y) {
            std::uint8_t* row = work.ScanLine(y);
            const std::uint8_t* levels = page.Levels.data() + std::size_t(y) * std::size_t(page.Width);
            for (int x = 0; x < page.Width; ++x)
                row[x] = levels[x] & 3;
        }
    }
    // A damaged page leaves the bitmap empty, so BIM gets no pixmap and a 0 x 0 size, and PIM
    // shrinks to its 16 x 16 margin.
    const QImage image = BitmapToImage(work);
    BIM->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    BIM->resize(image.isNull() ? QSize(0, 0) : image.size());
    CenterImage();
}

void TViewForm::CenterImage()
{
    // Worked case: with an 800 x 600 client area and a 300 x 200 picture, PIM is 316 x 216, top =
    // 300 − 108 = 192 and left = 400 − 158 = 242.
    PIM->resize(BIM->width() + 2 * PictureMargin, BIM->height() + 2 * PictureMargin);
    const QSize client = SB->viewport()->size();
    // A page larger than the box stands at 0 and is scrolled; otherwise it is centred (halves rounded
    // toward zero). A page that fits the box but not its client area stands at 0 too, so that no part
    // of it lies out of reach of the scroll bars.
    int top = PIM->height() > SB->height() ? 0 : client.height() / 2 - PIM->height() / 2;
    int left = PIM->width() > SB->width() ? 0 : client.width() / 2 - PIM->width() / 2;
    // A page between the client size and the box size gives a negative offset; clamping puts it at
    // 0.
    top = std::max(top, 0);
    left = std::max(left, 0);
    PIM->move(left, top);
    BIM->move(PictureMargin, PictureMargin);
    // The contents take the offset plus the page. The scroll bars then appear only when that
    // exceeds the client area, and every part of the page can be reached.
    SBContents->resize(left + PIM->width(), top + PIM->height());
}

void TViewForm::SBResize() { CenterImage(); }

void TViewForm::sbFirstClick()
{
    // With an empty collection this sets 1, which ShowPage then ignores.
    CurrentImage = 1;
    ShowPage(1);
}

void TViewForm::cbPrevClick()
{
    // Previous and next keep CurrentImage within 1..ImageCount and do nothing at the ends.
    if (CurrentImage > 1) {
        --CurrentImage;
        ShowPage(CurrentImage);
    }
}

void TViewForm::sbNextClick()
{
    if (CurrentImage < ImageCount) {
        ++CurrentImage;
        ShowPage(CurrentImage);
    }
}

void TViewForm::sbEndClick()
{
    // With an empty collection this sets 0, which ShowPage ignores.
    CurrentImage = ImageCount;
    ShowPage(CurrentImage);
}

void TViewForm::FormKeyDown(int key)
{
    switch (key) {
    case VkHome:
        sbFirstClick();
        break;
    case VkPrior:
    case VkLeft:
    case VkUp:
        cbPrevClick();
        break;
    case VkNext:
    case VkRight:
    case VkDown:
        sbNextClick();
        break;
    case VkEnd:
        sbEndClick();
        break;
    // Closing the dialog ends the exec in ShowModal, and the main window then reads CurrentImage.
    case VkEscape:
        close();
        break;
    default:
        break;
    }
}

}  // namespace albumforge
