#pragma once
// The collection maker's main window: the list of pictures (list mode) or the fb2 book (fb2 mode),
// orientation, dithering and the collection name; it runs the build, opens a collection's page list
// and shows a collection in the viewer.
//
// Vocabulary: an entry is one line of the list (LB) with its file in FileList at the same index;
// its display name is the file name without folder and extension, or the name typed over it, and
// becomes the page name in the collection. An entry listed from an opened collection stands for
// one of that collection's pages instead of a picture file.
#include <QCursor>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "albumforge/collection/BuildCollection.h"

class QCheckBox;
class QMimeData;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace albumforge {

// Where collections and extracted illustrations go: the program's folder, ending in "/", unless a
// test set another folder (an empty text restores the program's).
void SetProgramFolderOverride(const std::string& folder);
std::string CollectionFolder();

class TMainForm;
class TOpenPictureDialog;

// The list box LB: a press selects and starts the drag of an entry; drops of the list's own entries
// reorder it, drops of files from a file manager (text/uri-list) add them.
class TFileListBox : public QListWidget {
public:
    explicit TFileListBox(TMainForm& form, QWidget* parent);

    // Client-area coordinates (the list's own, frame included) of a viewport point.
    QPoint ClientPoint(const QPoint& viewportPoint) const;
    // The MIME type of a dragged entry of this list.
    static const char* EntryMimeType();
    // What a drag over and a drop at a viewport point do (the drag events call them); true when the
    // data is taken: an entry of this list, or files.
    bool DragOver(const QMimeData& data, const QPoint& viewportPoint);
    bool Drop(const QMimeData& data, const QPoint& viewportPoint);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TMainForm& form_;
};

class TMainForm : public QWidget {
public:
    // firstArgument: the program's first command-line argument, "" when there is none. FormCreate
    // runs at the end of the construction.
    explicit TMainForm(const std::string& firstArgument, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Routines of the window.
    void ShowInfo(const std::string& text);
    static bool IsPictureFile(const std::string& fileName);
    void UpdateControls();
    void SetIdle(bool idle);
    void AddFile(const std::string& fileName);
    // cbDither is enabled exactly when not extracting in fb2 mode.
    void ApplyDitheringRule();

    // Event handlers.
    void FormCreate();
    void FormDestroy();
    void rbLBClick();
    void cbOriginalsClick();
    void edColNameChange();
    void btnSelectFileClick();
    void btnSelecDirClick();
    void btnDeleteClick();
    void btnClearLBClick();
    void btnCancelClick();
    void btnCOpenClick();
    void btnBI8Click();
    void btnGOClick();
    // Y in the list's client coordinates.
    void LBDragOver(int y);
    void LBDragDrop(int x, int y);
    void LBMouseDown();
    void LBKeyPress(char key);
    void LBKeyUp();
    void edNameKeyPress(char key);
    // Files dropped from a file manager onto the list, in the drop's order.
    void WMDropFiles(const std::vector<std::string>& paths);

    // One entry's source: a picture file, or page Page (from 0) of the collection PagesFileName.
    struct ListEntry {
        std::string FileName;
        int Page = -1;
    };
    const std::vector<ListEntry>& Files() const { return FileList; }
    const std::string& FB2FileName() const { return FB2FileName_; }
    bool Cancelled() const { return Cancelled_; }
    bool Idle() const { return Idle_; }
    // The window's client height: 331 idle, the progress row hidden; 371 busy.
    static constexpr int ClientWidth = 492;
    static constexpr int IdleClientHeight = 331;
    static constexpr int BusyClientHeight = 371;

    // Called at every cancel point of a build run, after the message loop ran (tests press Cancel
    // from here).
    std::function<void()> OnCancelPoint;
    // Pictures decoded ahead of a build run on worker threads (0: each when the run reaches it).
    int DecodeThreads = DefaultDecodeThreads();

    // The controls, named as the form names them.
    TFileListBox* LB = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnSelecDir = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnClearLB = nullptr;
    QGroupBox* gbLimit = nullptr;
    QRadioButton* rbVert = nullptr;
    QRadioButton* rbHoriz = nullptr;
    QRadioButton* rbAuto = nullptr;
    QPushButton* btnGO = nullptr;
    QLineEdit* edColName = nullptr;
    QLabel* lbColName = nullptr;
    QPushButton* btnCancel = nullptr;
    QGroupBox* gbType = nullptr;
    QRadioButton* rbLB = nullptr;
    QRadioButton* rbFB2 = nullptr;
    QCheckBox* cbOriginals = nullptr;
    QProgressBar* PB = nullptr;
    QLabel* lbAdd = nullptr;
    QLabel* lbAddName = nullptr;
    TOpenPictureDialog* OD = nullptr;
    QCheckBox* cbDither = nullptr;
    QLineEdit* edName = nullptr;
    QPushButton* btnBI8 = nullptr;
    QPushButton* btnCOpen = nullptr;

protected:
    // Closing the window during a build run is Cancel: the run stops at its next cancel point and
    // the window closes once it is idle, without the run's closing message or error report.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void ConnectEvents();
    void ResetCaption();
    void ClearList();
    bool ListMode() const;
    bool Fb2Mode() const;
    // Whether LB holds text, letter case ignored.
    bool ListHolds(const QString& text) const;
    void SetClientHeight(int height);
    void SetCaptionOfCollection(const std::string& path, int count);
    // Lets the message loop run once; true when Cancel was pressed.
    bool CancelPoint();
    class RunObserver;
    // The orientation, dithering and collection format of a run, as the window sets them.
    BuildOptions RunOptions() const;
    // Runs a build with the window busy, idle again when it ends, also by an error.
    BuildOutcome RunBusy(const std::function<BuildOutcome(BuildObserver&)>& build);
    void ListModeRun();
    void Fb2ModeRun();
    // The run's closing message, unless the window was closed during the run.
    void ShowRunInfo(const std::string& text);

    std::vector<std::pair<QWidget*, std::optional<QCursor>>> DefaultCursors;
    std::string FirstArgument;
    std::vector<ListEntry> FileList;
    std::string FB2FileName_;
    bool Cancelled_ = false;
    bool Idle_ = true;
    bool ClosedDuringRun_ = false;
    // The collection whose pages entries with a Page stand for: the one opened last.
    std::string PagesFileName;
};

// The program's main window.
extern QPointer<TMainForm> MainForm;

}  // namespace albumforge
