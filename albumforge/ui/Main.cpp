/*
 * Builds the main window's controls, tab order and signal connections, then runs FormCreate, and
 * handles every button, edit and list event through platform::Guard. TFileListBox turns presses,
 * keys, drags and drops into calls on the form's handlers. The form keeps FileList in step with LB
 * row by row: each add, delete, reorder and clear here changes both at the same index. Opening a
 * collection refills both from a CollectionReader and sets the shared ColFileName and
 * ColFormatByte. The viewer button reads that file again and lends its reader to ViewForm while
 * the viewer is shown modally. SetIdle switches cursors, enabled states and window height between
 * the idle and busy layouts.
 */
#include "albumforge/ui/Main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "albumforge/ui/BDialog.h"
#include "albumforge/collection/CollectionFile.h"
#include "albumforge/ui/CurrentCollection.h"
#include "albumforge/common/MsgCaption.h"
#include "albumforge/common/PathNames.h"
#include "albumforge/codecs/PictureLoading.h"
#include "albumforge/ui/View.h"
#include "albumforge/ui/WindowFont.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/QtMessageSink.h"

namespace albumforge {

// A QPointer, so it reads null once the window is destroyed.
QPointer<TMainForm> MainForm;

namespace {

// The idle caption that ResetCaption restores.
const char* const MainCaption = "Коллекции изображений для REred V8";
constexpr int ItemHeight = 13;
constexpr int ScrollZone = 15;  // pixels at the list's top and bottom where a drag scrolls it
// The most characters edName accepts, so a typed page name is cut at 43.
constexpr int EditNameLength = 43;

// Empty means CollectionFolder uses platform::ProgramFolder.
std::string programFolderOverride;

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every entry of the list box shows in a line 13 pixels high.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the base width and forces the height; with uniform item sizes the list takes one
    // item's hint for all.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ItemHeight);
    }
};

// Names the control, places it in its parent's coordinates and sets a tooltip only for a non-empty
// hint; returns the control so creation and assignment stay one statement.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height, const char* hint = "")
{
    control->setObjectName(name);
    control->setGeometry(left, top, width, height);
    if (*hint)
        control->setToolTip(QString::fromUtf8(hint));
    return control;
}

}  // namespace

void SetProgramFolderOverride(const std::string& folder) { programFolderOverride = folder; }

std::string CollectionFolder()
{
    // A missing trailing slash is added, e.g. "/opt/af" gives "/opt/af/"; an empty folder stays
    // empty.
    std::string folder = programFolderOverride.empty() ? platform::ProgramFolder() : programFolderOverride;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// ---- The list box ----

TFileListBox::TFileListBox(TMainForm& form, QWidget* parent)
    : QListWidget(parent),
      form_(form)
{
    // The delegate's parent is the list, which owns and deletes it.
    setItemDelegate(new FixedHeightDelegate(this));
    setUniformItemSizes(true);
    // One selected row at most, so the current row is the only entry a drag can carry.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    // startDrag and dropEvent are overridden, so Qt never moves items itself; every reorder goes
    // through LBDragDrop, which also moves the FileList entry.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

const char* TFileListBox::EntryMimeType() { return "application/x-albumforge-list-entry"; }

// Adds the viewport's offset inside the frame; with a 1-pixel frame, viewport point (10, 20)
// becomes (11, 21).
QPoint TFileListBox::ClientPoint(const QPoint& viewportPoint) const { return viewportPoint + viewport()->pos(); }

void TFileListBox::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first, so the current row is already updated when LBMouseDown reads
    // it.
    QListWidget::mousePressEvent(event);
    platform::Guard([this] { form_.LBMouseDown(); });
}

void TFileListBox::keyPressEvent(QKeyEvent* event)
{
    QListWidget::keyPressEvent(event);
    // Return and Enter both reach the form as '\r', after the base handler has processed the key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        platform::Guard([this] { form_.LBKeyPress('\r'); });
}

void TFileListBox::keyReleaseEvent(QKeyEvent* event)
{
    QListWidget::keyReleaseEvent(event);
    // Auto-repeated releases are skipped, so a held arrow key updates edName once, at the real
    // release.
    if (!event->isAutoRepeat())
        platform::Guard([this] { form_.LBKeyUp(); });
}

void TFileListBox::startDrag(Qt::DropActions)
{
    if (currentRow() < 0)
        return;
    auto* data = new QMimeData;
    // The row travels as decimal text, but the receiving side reads LB's current row instead.
    data->setData(EntryMimeType(), QByteArray::number(currentRow()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec blocks until the drop ends and offers only a move.
    drag->exec(Qt::MoveAction);
}

void TFileListBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the list's own entries and URL lists are accepted at entry; all other data is refused.
    if (event->mimeData()->hasFormat(EntryMimeType()) || event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

bool TFileListBox::DragOver(const QMimeData& data, const QPoint& viewportPoint)
{
    if (data.hasFormat(EntryMimeType())) {
        // The form's scroll zones are measured against LB->height(), so the point is given in
        // client coordinates.
        const int y = ClientPoint(viewportPoint).y();
        platform::Guard([this, y] { form_.LBDragOver(y); });
        return true;
    }
    // File drags are accepted with no scrolling.
    return data.hasUrls();
}

bool TFileListBox::Drop(const QMimeData& data, const QPoint& viewportPoint)
{
    if (data.hasFormat(EntryMimeType())) {
        const QPoint point = ClientPoint(viewportPoint);
        platform::Guard([this, point] { form_.LBDragDrop(point.x(), point.y()); });
        return true;
    }
    if (!data.hasUrls())
        return false;
    std::vector<std::string> paths;
    // Only local files are passed on; other URLs are dropped, and the drop counts as taken even
    // when no path remains.
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    platform::Guard([this, &paths] { form_.WMDropFiles(paths); });
    return true;
}

void TFileListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (DragOver(*event->mimeData(), event->position().toPoint()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFileListBox::dropEvent(QDropEvent* event)
{
    // Read up front to decide the drop action once Drop has handled the data.
    const bool entry = event->mimeData()->hasFormat(EntryMimeType());
    if (!Drop(*event->mimeData(), event->position().toPoint())) {
        event->ignore();
        return;
    }
    // Only the list's own entries report a move, matching exec(Qt::MoveAction); file drops keep
    // the proposed action.
    if (entry)
        event->setDropAction(Qt::MoveAction);
    event->accept();
}

// ---- The window ----

TMainForm::TMainForm(const std::string& firstArgument, QWidget* parent)
    : QWidget(parent),
      FirstArgument(firstArgument)
{
    // The controls must exist before the tab order and connections name them, and FormCreate runs
    // last because AddFile uses LB and the buttons.
    CreateControls();
    SetTabOrder();
    ConnectEvents();
    platform::Guard([this] { FormCreate(); });
}

// FileList is cleared on destruction.
TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::CreateControls()
{
    setObjectName("MainForm");
    // No maximize button; together with setFixedSize the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    LB = Place(new TFileListBox(*this, this), "LB", 8, 36, 349, 197, "Список файлов для создания коллекции");
    btnSelectFile = Place(new QPushButton("Добавить файл", this), "btnSelectFile", 367, 8, 118, 25,
                          "Добавить файл в список или выбрать fb2-файл");
    btnSelecDir = Place(new QPushButton("Добавить каталог", this), "btnSelecDir", 367, 40, 118, 25,
                        "Добавить в список графические файлы из каталога");
    btnDelete =
        Place(new QPushButton("Удалить файл", this), "btnDelete", 367, 72, 118, 25, "Удалить указанный файл из списка");
    // Delete, Clear, GO and Cancel start disabled; UpdateControls enables the first three once
    // entries exist, and SetIdle enables Cancel.
    btnDelete->setEnabled(false);
    btnClearLB =
        Place(new QPushButton("Очистить список", this), "btnClearLB", 367, 104, 118, 25, "Удалить все файлы из списка");
    btnClearLB->setEnabled(false);
    gbLimit = Place(new QGroupBox(" Ограничение размеров картинок ", this), "gbLimit", 164, 240, 193, 82);
    rbVert = Place(new QRadioButton("Портретная ориентация REred", gbLimit), "rbVert", 8, 20, 177, 17,
                   "Размеры изображения не более 600*800");
    rbVert->setChecked(true);
    rbHoriz = Place(new QRadioButton("Альбомная ориентация REred", gbLimit), "rbHoriz", 8, 39, 177, 17,
                    "Размеры изображения не более 800*600");
    rbAuto = Place(new QRadioButton("Автоматическая ориентация", gbLimit), "rbAuto", 8, 57, 169, 17,
                   "В зависимости от соотношения ширины и высоты");
    btnGO = Place(new QPushButton("Конвертировать", this), "btnGO", 367, 266, 118, 25, "Начать конвертацию");
    btnGO->setEnabled(false);
    edColName = Place(new QLineEdit(this), "edColName", 367, 212, 118, 21, "Наименование для файла-коллекции");
    lbColName = Place(new QLabel("Имя файла коллекции", this), "lbColName", 367, 197, 114, 13);
    btnCancel = Place(new QPushButton("Cancel", this), "btnCancel", 367, 297, 118, 25, "Прервать конвертацию");
    btnCancel->setEnabled(false);
    gbType = Place(new QGroupBox(" Создать коллекцию ", this), "gbType", 8, 240, 149, 82);
    rbLB = Place(new QRadioButton("Из списка файлов", gbType), "rbLB", 8, 20, 117, 17,
                 "Коллекция создается из списка файлов");
    rbLB->setChecked(true);
    rbFB2 = Place(new QRadioButton("Из fb2-файла", gbType), "rbFB2", 8, 39, 93, 17,
                  "Коллекция создается из иллюстраций fb2-файла");
    cbOriginals = Place(new QCheckBox("Извлечь иллюстрации", gbType), "cbOriginals", 9, 57, 137, 17,
                        "Только извлечение иллюстраций из fb2-файла");
    cbOriginals->setEnabled(false);
    PB = Place(new QProgressBar(this), "PB", 8, 348, 477, 13);
    PB->setRange(0, 100);
    // PB sits at top 348, below the idle height 331, so it is hidden when idle; busy height 371
    // shows it, down to 361. SetIdle(false) resets the value to 0.
    PB->setValue(45);
    PB->setTextVisible(false);
    lbAdd = Place(new QLabel("Обработка:", this), "lbAdd", 8, 332, 58, 13);
    lbAddName = Place(new QLabel("подготовка...", this), "lbAddName", 72, 332, 67, 13);
    lbAddName->setTextFormat(Qt::PlainText);  // file names and ids, never markup
    // A QFileDialog is its own window, so window() differs from this for OD and its parts; SetIdle
    // relies on that.
    OD = new TOpenPictureDialog(this);
    cbDither = Place(new QCheckBox("Dithering", this), "cbDither", 394, 242, 65, 17, "Использовать имитацию полутонов");
    cbDither->setChecked(true);
    edName = Place(new QLineEdit(this), "edName", 8, 8, 349, 21);
    edName->setMaxLength(EditNameLength);
    btnBI8 = Place(new QPushButton("Просмотр коллекции", this), "btnBI8", 367, 168, 118, 25,
                   "Отображение окна просмотра коллекции");
    btnBI8->setEnabled(false);
    btnCOpen = Place(new QPushButton("Выбрать коллекцию", this), "btnCOpen", 367, 136, 118, 25,
                     "Выбрать файл коллекции для просмотра/редактирования");
    // lbAddName grows with the name in work, as an auto-sized label does.
    lbAddName->setMinimumWidth(67);
    // 492 - 72 - 8 = 412 pixels at most, so the label stops 8 pixels before the right edge.
    lbAddName->setMaximumWidth(ClientWidth - 72 - 8);

    // The default cursor of each control, which the idle state gives back (an edit's is the text
    // cursor); the progress bar's form sets the hourglass over it.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively))
        if (control->window() == this)
            DefaultCursors.push_back({control, control->testAttribute(Qt::WA_SetCursor)
                                                   ? std::optional<QCursor>(control->cursor())
                                                   : std::nullopt});
    // Set after the defaults were recorded, so an idle window gives PB back its own cursor.
    PB->setCursor(Qt::WaitCursor);

    // Starts in the idle layout, with the progress row hidden.
    SetClientHeight(IdleClientHeight);
    CenterWhenShown(this);
}

void TMainForm::SetTabOrder()
{
    const QList<QWidget*> order = {btnSelectFile, btnSelecDir, btnDelete, btnClearLB, btnCOpen,    btnBI8,
                                   edColName,     cbDither,    rbLB,      rbFB2,      cbOriginals, rbVert,
                                   rbHoriz,       rbAuto,      btnGO,     btnCancel,  edName,      LB};
    // Chains neighbours: 18 widgets give 17 links, ending with LB.
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TMainForm::ConnectEvents()
{
    auto click = [this](QPushButton* button, void (TMainForm::*handler)()) {
        // Each button's clicked signal calls its member handler through Guard; using this as
        // context removes the connection with the window.
        connect(button, &QPushButton::clicked, this, [this, handler] { platform::Guard([&] { (this->*handler)(); }); });
    };
    click(btnSelectFile, &TMainForm::btnSelectFileClick);
    click(btnSelecDir, &TMainForm::btnSelecDirClick);
    click(btnDelete, &TMainForm::btnDeleteClick);
    click(btnClearLB, &TMainForm::btnClearLBClick);
    click(btnGO, &TMainForm::btnGOClick);
    click(btnCancel, &TMainForm::btnCancelClick);
    click(btnBI8, &TMainForm::btnBI8Click);
    click(btnCOpen, &TMainForm::btnCOpenClick);
    // A radio button's click event fires when it becomes selected, by the user or by the program.
    for (QRadioButton* button : {rbLB, rbFB2})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            // Switching modes checks one button and unchecks the other, so rbLBClick runs once per
            // switch, for the newly checked button.
            if (checked)
                platform::Guard([this] { rbLBClick(); });
        });
    // toggled also fires when the code calls setChecked.
    connect(cbOriginals, &QCheckBox::toggled, this, [this] { platform::Guard([this] { cbOriginalsClick(); }); });
    // textChanged also fires on setText from code, so UpdateControls clearing the name re-runs
    // edColNameChange.
    connect(edColName, &QLineEdit::textChanged, this, [this] { platform::Guard([this] { edColNameChange(); }); });
    connect(edName, &QLineEdit::returnPressed, this, [this] { platform::Guard([this] { edNameKeyPress('\r'); }); });
}

void TMainForm::FormCreate()
{
    // Nothing registers the list for dropped files here: TFileListBox accepts them from its construction.
    FileList.clear();
    // Only a picture file is listed; a relative path is resolved against the current directory.
    if (!FirstArgument.empty() && IsPictureFile(FirstArgument))
        AddFile(QFileInfo(Q(FirstArgument)).absoluteFilePath().toStdString());
    // The shared collection state and the book are reset for a fresh window.
    ColFormatByte = 1;
    ColFileName.clear();
    FB2FileName_.clear();
    ResetCaption();
}

void TMainForm::FormDestroy() { FileList.clear(); }

void TMainForm::ResetCaption() { setWindowTitle(MainCaption); }

void TMainForm::SetCaptionOfCollection(const std::string& path, int count)
{
    // For "/home/u/a.bi8" with 12 images the caption is the file name "a.bi8" followed by the
    // image count in brackets.
    setWindowTitle(QFileInfo(Q(path)).fileName() + "  (изображений: " + QString::number(count) + ")");
}

bool TMainForm::ListMode() const { return !rbFB2->isChecked(); }
bool TMainForm::Fb2Mode() const { return rbFB2->isChecked(); }

void TMainForm::ShowInfo(const std::string& text)
{
    // An empty MsgCaption falls back to the program's file name without folder and extension.
    std::string caption = MsgCaption;
    if (caption.empty())
        caption = WithoutExtension(NamePart(platform::ProgramFileName()));
    platform::Messages().Show(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

// Any kind but PictureKind::None counts as a picture.
bool TMainForm::IsPictureFile(const std::string& fileName) { return PictureKindOf(fileName) != PictureKind::None; }

void TMainForm::UpdateControls()
{
    btnDelete->setEnabled(!FileList.empty());
    btnClearLB->setEnabled(btnDelete->isEnabled());
    cbOriginals->setEnabled(Fb2Mode());
    // GO follows btnDelete (there are entries) and needs a collection name.
    btnGO->setEnabled(btnDelete->isEnabled() && !edColName->text().isEmpty());
    btnSelecDir->setEnabled(ListMode());
    // With entries, edName shows the selected one; an empty list clears both names.
    if (!FileList.empty()) {
        // With nothing selected there is no entry to show.
        edName->setText(LB->currentRow() >= 0 ? LB->currentItem()->text() : QString());
    } else {
        edColName->setText(QString());
        edName->setText(QString());
    }
}

// Extracting the originals in fb2 mode disables dithering; any other combination enables it.
void TMainForm::ApplyDitheringRule() { cbDither->setEnabled(!(cbOriginals->isChecked() && Fb2Mode())); }

// setFixedSize also pins the width to ClientWidth.
void TMainForm::SetClientHeight(int height) { setFixedSize(ClientWidth, height); }

void TMainForm::SetIdle(bool idle)
{
    Idle_ = idle;
    // The list is taken once, before any control's state changes.
    const QList<QWidget*> controls = findChildren<QWidget*>(QString(), Qt::FindChildrenRecursively);
    if (idle) {
        unsetCursor();
        for (const auto& [control, cursor] : DefaultCursors) {
            // Recorded cursors come back; controls without one inherit the window's cursor again.
            if (cursor)
                control->setCursor(*cursor);
            else
                control->unsetCursor();
        }
        // Everything is enabled first; the lines after it then disable Cancel and reapply
        // UpdateControls and the dithering rule, so the order matters.
        for (QWidget* control : controls)
            if (control->window() == this)  // the dialog OD and its parts are no controls of the window
                control->setEnabled(true);
        btnCancel->setEnabled(false);
        SetClientHeight(IdleClientHeight);
        UpdateControls();
        ApplyDitheringRule();
    } else {
        // The window's cursor covers controls without one of their own.
        setCursor(Qt::WaitCursor);
        for (QWidget* control : controls) {
            if (control->window() != this)
                continue;
            // Each control of the window gets the hourglass and is disabled; OD's parts are
            // skipped.
            control->setCursor(Qt::WaitCursor);
            control->setEnabled(false);
        }
        // Qt's controls take the window's cursor unless they have one of their own.
        btnCancel->setCursor(Qt::ArrowCursor);
        // Cancel and the progress labels stay enabled, so the run can be stopped and its progress
        // stays readable.
        btnCancel->setEnabled(true);
        lbAdd->setEnabled(true);
        lbAddName->setEnabled(true);
        lbAddName->setText("подготовка...");
        // The label fits its text within the minimum and maximum widths set at creation.
        lbAddName->adjustSize();
        PB->setValue(0);
        SetClientHeight(BusyClientHeight);
    }
}

bool TMainForm::ListHolds(const QString& text) const
{
    // A linear scan; "Cat" matches "cat".
    for (int i = 0; i < LB->count(); ++i)
        if (LB->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TMainForm::AddFile(const std::string& fileName)
{
    // The display name is compared, not the path, so "/a/x.png" and "/b/x.jpg" both show "x" and
    // the second is ignored.
    const QString displayName = Q(WithoutExtension(NamePart(fileName)));
    // Non-pictures and duplicates are skipped without a message.
    if (!IsPictureFile(fileName))
        return;
    if (ListHolds(displayName))
        return;
    // Page -1 marks a picture file rather than a collection page.
    FileList.push_back({fileName, -1});
    LB->addItem(displayName);
    // The new entry becomes selected, so UpdateControls shows it in edName.
    LB->setCurrentRow(LB->count() - 1);
    UpdateControls();
}

void TMainForm::WMDropFiles(const std::vector<std::string>& paths)
{
    // Paths are added in the drop's order, each under AddFile's rules.
    for (const std::string& path : paths)
        AddFile(path);
}

void TMainForm::ClearList()
{
    // Both containers are emptied together to keep rows and files aligned.
    LB->clear();
    FileList.clear();
}

void TMainForm::rbLBClick()
{
    cbOriginals->setEnabled(Fb2Mode());
    btnSelecDir->setEnabled(ListMode());
    ApplyDitheringRule();
    // Entering fb2 mode empties the list; returning to list mode forgets the book and the
    // collection name.
    if (Fb2Mode()) {
        btnClearLBClick();
    } else {
        edColName->setText(QString());
        FB2FileName_.clear();
    }
}

void TMainForm::cbOriginalsClick() { ApplyDitheringRule(); }

void TMainForm::edColNameChange()
{
    // Unlike UpdateControls, this also allows GO with a book chosen and no entries, as in fb2
    // mode.
    btnGO->setEnabled((!FileList.empty() || !FB2FileName_.empty()) && !edColName->text().isEmpty());
}

void TMainForm::btnSelectFileClick()
{
    if (ListMode()) {
        std::string chosen;
        // In list mode the picture dialog adds one file and the caption is reset.
        if (OD->Execute(chosen))
            AddFile(chosen);
        ResetCaption();
        return;
    }
    std::string chosen;
    const bool picked =
        OpenFileDialog("Выберите fb2-файл...", "", MakeDialogFilter("FictionBook File (*.fb2)", "*.fb2"), chosen);
    // A cancelled dialog leaves chosen empty, so the book name becomes empty too, and so does the
    // caption.
    FB2FileName_ = chosen;
    if (picked)
        edColName->setText(Q(WithoutExtension(NamePart(FB2FileName_))));
    setWindowTitle(Q(NamePart(FB2FileName_)));
}

void TMainForm::btnSelecDirClick()
{
    // The current directory is preselected in the browser.
    std::string folder = platform::GetCurrentDir();
    ResetCaption();
    if (!BrowseForFolder("Выберите каталог с графическими файлами", BIF_RETURNONLYFSDIRS, CSIDL_DESKTOP, folder))
        return;
    // The process's current directory changes; on failure the errno reason goes into the thrown
    // message.
    if (!platform::SetCurrentDir(folder))
        throw platform::EFileError("Не удалось перейти в каталог \"" + folder + "\": " + platform::ErrorReason(errno));

    // Every file of the folder, hidden ones included, sub-folders left out.
    std::vector<QString> names;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        // An entry whose kind cannot be read is skipped; an iteration error ends the loop and is
        // thrown below.
        std::error_code kindError;
        if (!item.is_regular_file(kindError))
            continue;
        const std::string name = item.path().filename().string();
        if (IsPictureFile(name))
            names.push_back(Q(name));
    }
    if (error)
        throw platform::EFileError("Не удалось прочитать каталог \"" + folder + "\". " + error.message());

    // Sorted by the user locale's collation without regard to case; names equal up to case once.
    QCollator collator{QLocale::system()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> sorted;
    for (const QString& name : names) {
        // Insertion by binary search keeps the list sorted; for "B.png", "a.png", "A.PNG" the
        // result is "a.png", "B.png", and "A.PNG" is dropped as equal.
        auto at = std::lower_bound(sorted.begin(), sorted.end(), name,
                                   [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        if (at != sorted.end() && collator.compare(*at, name) == 0)
            continue;
        sorted.insert(at, name);
    }
    if (sorted.empty())
        return;
    // Joins folder and name with exactly one slash.
    const std::string joint = folder.back() == '/' ? folder : folder + "/";
    for (const QString& name : sorted)
        AddFile(joint + name.toStdString());
    // "/pics/" becomes "/pics", naming the collection "pics"; the root "/" leaves the name empty.
    const std::string trimmed =
        folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    edColName->setText(trimmed == "/" ? QString() : Q(NamePart(trimmed)));
}

void TMainForm::btnDeleteClick()
{
    const int i = LB->currentRow();
    // Also refuses a row without a FileList entry at that index.
    if (i < 0 || i >= int(FileList.size()))
        return;  // nothing selected: nothing to delete
    FileList.erase(FileList.begin() + i);
    // takeItem only detaches the item; delete frees it.
    delete LB->takeItem(i);
    if (!FileList.empty())
        LB->setCurrentRow(std::min(i, LB->count() - 1));
    UpdateControls();
}

void TMainForm::btnClearLBClick()
{
    ClearList();
    UpdateControls();
    ResetCaption();
}

void TMainForm::btnCancelClick()
{
    // The flag is only set here; the build run reads it at its cancel points.
    Cancelled_ = true;
    ResetCaption();
}

void TMainForm::LBDragOver(int y)
{
    // With height 197, y = 5 scrolls up one item and y = 190 (197 - 190 = 7) scrolls down one.
    if (y < ScrollZone)
        LB->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    if (LB->height() - y < ScrollZone)
        LB->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TMainForm::LBDragDrop(int x, int y)
{
    // The dragged entry is the current row, not the row number in the MIME data.
    const int source = LB->currentRow();
    if (source < 0 || LB->count() == 0)
        return;
    const QPoint viewportPoint = QPoint(x, y) - LB->viewport()->pos();
    QListWidgetItem* under = LB->itemAt(viewportPoint);
    // A drop below the last item moves the entry to the end.
    const int target = under ? LB->row(under) : LB->count() - 1;
    // The item is taken out before insertion; with 3 rows, moving row 0 to target 2 places it
    // last.
    QListWidgetItem* moved = LB->takeItem(source);
    LB->insertItem(target, moved);
    // Copied before the erase, which would invalidate a reference.
    const ListEntry entry = FileList[source];
    FileList.erase(FileList.begin() + source);
    FileList.insert(FileList.begin() + target, entry);
    LB->setCurrentRow(target);
}

void TMainForm::LBMouseDown()
{
    // Shows the selected entry's name for editing.
    if (LB->count() > 0 && LB->currentRow() >= 0)
        edName->setText(LB->currentItem()->text());
}

void TMainForm::LBKeyUp() { LBMouseDown(); }

void TMainForm::LBKeyPress(char key)
{
    // Return moves focus to the name edit.
    if (key == '\r' && LB->count() > 0)
        edName->setFocus();
}

void TMainForm::edNameKeyPress(char key)
{
    if (key != '\r' || edName->text().isEmpty())
        return;
    const int selected = LB->currentRow();
    if (selected >= 0) {
        // A rename is applied only when no entry already has that text, case ignored; otherwise
        // the old name is put back. Renaming "cat" to "Cat" matches itself and is reverted.
        // FileList is not changed.
        if (!ListHolds(edName->text()))
            LB->item(selected)->setText(edName->text());
        else
            edName->setText(LB->item(selected)->text());
    }
    LB->setFocus();
}

void TMainForm::btnCOpenClick()
{
    std::string path;
    // A cancelled dialog changes nothing.
    if (!OpenFileDialog("Выберите файл - коллекцию изображений...", "", MakeDialogFilter("Коллеция (*.bi8)", "*.bi8"),
                        path))
        return;
    ColFileName = path;
    edColName->setText(Q(WithoutExtension(NamePart(path))));
    btnBI8->setEnabled(true);
    // The list is replaced by the collection's pages.
    ClearList();
    PagesFileName.clear();

    const CollectionReader reader(path);
    // The next collection written carries the format byte of this one.
    ColFormatByte = reader.FormatByte();
    const int count = reader.AnnouncedCount();
    if (ViewForm)
        ViewForm->ImageCount = static_cast<std::uint16_t>(count);
    SetCaptionOfCollection(path, count);
    // Only directory entries that could be read are listed, however many the header announces.
    const int readable = std::min(reader.EntryCount(), count);
    for (int i = 0; i < readable; ++i) {
        // Page holds the entry's index in the collection.
        FileList.push_back({reader.Name(i), i});
        LB->addItem(Q(reader.Name(i)));
    }
    // Set after the listing, so entries with a Page refer to this file.
    PagesFileName = path;
    if (LB->count() > 0) {
        LB->setCurrentRow(0);
        edName->setText(LB->item(0)->text());
    } else {
        LB->setCurrentRow(-1);
        edName->setText(QString());
    }
    LB->setFocus();
    // With 10 announced and 7 readable, the message reports 3.
    if (readable < count)
        ShowInfo("Коллекция повреждена: не удалось прочитать записей каталога: " + std::to_string(count - readable));
}

void TMainForm::btnBI8Click()
{
    if (!ViewForm)
        return;
    if (ColFileName.empty())
        throw platform::EFileError("Не удалось открыть файл \"\": файл не найден");
    // Read afresh, so the viewer sees the file as it is now.
    const CollectionReader reader(ColFileName);
    ColFormatByte = reader.FormatByte();
    ViewForm->ImageCount = static_cast<std::uint16_t>(reader.AnnouncedCount());
    // The viewer counts from 1; with no selection it gets 0.
    ViewForm->CurrentImage = static_cast<std::uint16_t>(LB->currentRow() + 1);
    // The viewer borrows the local reader; Release clears the pointer on every exit, an exception
    // included, before the reader goes out of scope.
    ViewForm->ColStream = &reader;
    struct Release {
        TViewForm* viewer;
        ~Release()
        {
            if (viewer)
                viewer->ColStream = nullptr;
        }
    } release{ViewForm.data()};
    ViewForm->ShowModal();
    // Back to a list row; a position outside the list clears the selection.
    const int shown = ViewForm->CurrentImage - 1;
    LB->setCurrentRow(shown >= 0 && shown < LB->count() ? shown : -1);
    LB->setFocus();
}

}  // namespace albumforge
