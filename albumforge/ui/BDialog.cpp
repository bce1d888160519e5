#include "albumforge/ui/BDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <exception>
#include <iterator>

#include "albumforge/ui/QtPicture.h"
#include "platform/Bitmap.h"
#include "platform/PictureFormats.h"

namespace albumforge {
namespace {

// The open-file dialog's file-name buffer: it keeps the last file chosen between calls.
std::string openFileBuffer;

// The folder browser preselects this while it runs.
std::string browseStartDir;

// The open-picture dialog's filter and the side of its square preview.
const char* const PictureFilter =
    "All (*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.gif;*.png;*.emf;*.wmf|"
    "JPEG Image File (*.jpg; *.jpeg)|*.jpg; *.jpeg|PNG Image File (*.png)|*.png|GIF Image File (*.gif)|*.gif|"
    "Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";
constexpr int PreviewSide = 160;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// "1 байт", "3 байта", "5 байт", then kibibytes and up with two decimals, as Qt's dialog shows sizes.
QString SizeText(qint64 size)
{
    const QLocale locale;
    if (size < 1024) {
        const qint64 tens = size % 100, ones = size % 10;
        const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
        return locale.toString(size) + (few ? " байта" : " байт");
    }
    static const char* const units[] = {"КиБ", "МиБ", "ГиБ", "ТиБ", "ПиБ", "ЭиБ"};
    double value = double(size) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    return locale.toString(value, 'f', 2) + " " + QString::fromUtf8(units[unit]);
}

// Qt's file model words its size and date columns by the system locale (C under LANG=C, whatever
// the program's language) and names a folder's type in English; the program's dialogs show these
// by the default locale, the program's. The type of a file (its MIME comment) follows that already.
class ProgramLocaleColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn:
            return files->isDir(source) ? QIdentityProxyModel::data(index, role)
                                        : QVariant(SizeText(files->size(source)));
        case TypeColumn:
            return files->isDir(source) ? QVariant(QString("Папка")) : QIdentityProxyModel::data(index, role);
        case DateColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    enum { SizeColumn = 1, TypeColumn = 2, DateColumn = 3 };
};

// Before any folder is set: the dialog maps its indexes through the proxy from then on.
void UseProgramLocaleColumns(QFileDialog& dialog) { dialog.setProxyModel(new ProgramLocaleColumns(&dialog)); }

}  // namespace

void CenterOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->geometry();
    const QSize size = window->frameGeometry().size();
    // Halves rounded toward zero, as the integer division of the desktop's right and bottom edges.
    window->move(desktop.left() + (desktop.width() - size.width()) / 2,
                 desktop.top() + (desktop.height() - size.height()) / 2);
}

void CenterWhenShown(QWidget* window)
{
    // The frame around the window is known only once it is shown; the dialog hook of the class
    // library centres at the same moment.
    CenterOnScreen(window);
    struct Centring : QObject {
        using QObject::QObject;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show) {
                auto* shown = static_cast<QWidget*>(watched);
                QTimer::singleShot(0, shown, [shown] { CenterOnScreen(shown); });
            }
            return false;
        }
    };
    if (!window->property("centredWhenShown").toBool()) {
        window->setProperty("centredWhenShown", true);
        window->installEventFilter(new Centring(window));
    }
}

std::string MakeDialogFilter(const std::string& description, const std::string& pattern)
{
    std::string filter = description;
    filter += '\0';
    filter += pattern;
    filter += '\0';
    filter += '\0';
    return filter;
}

std::string MakeDialogFilter(const std::string& pairsSeparatedByBars)
{
    std::string filter;
    std::size_t start = 0;
    while (start <= pairsSeparatedByBars.size()) {
        const auto bar = pairsSeparatedByBars.find('|', start);
        filter += pairsSeparatedByBars.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        filter += '\0';
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    filter += '\0';
    return filter;
}

QStringList QtNameFilters(const std::string& filter)
{
    // Parts ended by NUL; an empty part ends the list.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const auto end = filter.find('\0', start);
        std::string part = filter.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty())
            break;
        parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    QStringList filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : Q(parts[i + 1]).split(';', Qt::SkipEmptyParts))
            if (!pattern.trimmed().isEmpty())
                patterns << pattern.trimmed();
        filters << Q(parts[i]) + " (" + patterns.join(' ') + ")";
    }
    return filters;
}

const std::string& LastOpenedFile() { return openFileBuffer; }

bool BrowseForFolder(const std::string& title, std::uint32_t flags, std::uint32_t root, std::string& folder)
{
    // Qt's folder dialog shows file-system folders only, under the file system's root; the flag
    // and the root the callers pass ask for nothing else.
    (void)flags;
    (void)root;
    browseStartDir = folder;
    QFileDialog dialog(nullptr, Q(title));
    dialog.setObjectName("BrowseForFolder");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseProgramLocaleColumns(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(Q(browseStartDir));
    if (start.isDir()) {
        // The folder itself stands selected in its parent, as the browser's tree shows it.
        QDir parent = start.absoluteDir();
        if (start.isRoot())
            dialog.setDirectory(start.absoluteFilePath());
        else {
            dialog.setDirectory(parent);
            dialog.selectFile(start.fileName());
        }
    }
    dialog.adjustSize();
    CenterWhenShown(&dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    browseStartDir.clear();
    folder = chosen ? QDir::toNativeSeparators(dialog.selectedFiles().first()).toStdString() : std::string();
    return chosen && !folder.empty();
}

bool OpenFileDialog(const std::string& title, const std::string& initialDir, const std::string& filter,
                    std::string& fileName)
{
    QFileDialog dialog(nullptr, Q(title));
    dialog.setObjectName("OpenFileDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseProgramLocaleColumns(dialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(QtNameFilters(filter));
    // The last chosen file is offered again; its folder is where the dialog opens unless a folder
    // is given.
    if (!initialDir.empty())
        dialog.setDirectory(Q(initialDir));
    else if (!openFileBuffer.empty())
        dialog.setDirectory(QFileInfo(Q(openFileBuffer)).absolutePath());
    else
        dialog.setDirectory(QDir::current());
    if (!openFileBuffer.empty())
        dialog.selectFile(Q(openFileBuffer));
    dialog.adjustSize();
    CenterWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        fileName.clear();
        return false;
    }
    fileName = dialog.selectedFiles().first().toStdString();
    openFileBuffer = fileName;
    return true;
}

// ---- The open-picture dialog ----

TOpenPictureDialog::TOpenPictureDialog(QWidget* parent)
    : QFileDialog(parent, "Выберите графическими файл...")
{
    setObjectName("OD");
    setOption(QFileDialog::DontUseNativeDialog);
    UseProgramLocaleColumns(*this);
    setOption(QFileDialog::HideNameFilterDetails);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(QtNameFilters(MakeDialogFilter(PictureFilter)));

    auto* pane = new QWidget(this);
    pane->setObjectName("PreviewPane");
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(4, 0, 0, 0);
    PreviewSize = new QLabel(pane);
    PreviewSize->setObjectName("PreviewSize");
    PreviewImage = new QLabel(pane);
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->setFixedSize(PreviewSide, PreviewSide);
    PreviewImage->setAlignment(Qt::AlignCenter);
    PreviewImage->setFrameShape(QFrame::StyledPanel);
    column->addWidget(PreviewSize);
    column->addWidget(PreviewImage);
    column->addStretch(1);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { ShowPreview(path); });
    ShowPreview(QString());
}

bool TOpenPictureDialog::Execute(std::string& fileName)
{
    if (!LastFile.isEmpty()) {
        setDirectory(QFileInfo(LastFile).absolutePath());
        selectFile(QFileInfo(LastFile).fileName());
    }
    CenterWhenShown(this);
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) {
        fileName.clear();
        return false;
    }
    LastFile = selectedFiles().first();
    fileName = LastFile.toStdString();
    return true;
}

void TOpenPictureDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    // The name offered stands selected, so that typing replaces it.
    if (auto* name = findChild<QLineEdit*>("fileNameEdit"))
        QTimer::singleShot(0, name, [name] { name->selectAll(); });
}

void TOpenPictureDialog::ShowPreview(const QString& path)
{
    PreviewImage->setPixmap(QPixmap());
    PreviewImage->setText("(нет)");  // the class library's "(None)", in the program's language
    PreviewSize->setText(QString());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    const platform::PictureFormat* format = platform::FindPictureFormat(path.toStdString());
    if (!format || !format->Load)
        return;
    platform::Bitmap picture;
    try {
        format->Load(picture, path.toStdString());
    } catch (const std::exception&) {
        // A file its format cannot read shows no preview; choosing it reports the error later.
        return;
    }
    PreviewSize->setText(QString("(%1 x %2)").arg(picture.Width()).arg(picture.Height()));
    const QImage image = BitmapToImage(picture);
    if (image.isNull())
        return;
    QImage shown = image;
    if (image.width() > PreviewSide - 4 || image.height() > PreviewSide - 4)
        shown = image.scaled(PreviewSide - 4, PreviewSide - 4, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    PreviewImage->setText(QString());
    PreviewImage->setPixmap(QPixmap::fromImage(shown));
}

}  // namespace albumforge
