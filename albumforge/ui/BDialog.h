#pragma once
// The folder browser and the open-file dialog of the collection maker's main window: Qt's file
// dialogs, shown without an owner and centred on the screen; and the main window's own
// open-picture dialog with its preview.
//
// The open-file dialog remembers the last file chosen (by any caller) and offers it again as the
// initial file name of the next one.
#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

class QLabel;
class QShowEvent;
class QWidget;

namespace albumforge {

// The browse flag and root that the main window passes: only folders with a file-system path, the
// desktop as root. Every folder Qt's dialog offers has a path, and the root is the file system's.
constexpr std::uint32_t BIF_RETURNONLYFSDIRS = 1;
constexpr std::uint32_t CSIDL_DESKTOP = 0;

// Folder: in, the folder to preselect; out, the chosen folder, or empty. True when one was chosen.
bool BrowseForFolder(const std::string& title, std::uint32_t flags, std::uint32_t root, std::string& folder);

// Filter: description and pattern pairs, each part ended by a NUL and the whole by a second NUL;
// patterns are separated by ";". FileName: out, the chosen file's full path, or empty.
bool OpenFileDialog(const std::string& title, const std::string& initialDir, const std::string& filter,
                    std::string& fileName);

// A filter of that form from its pairs, and the same pairs as Qt's name filters (the description
// shown as it stands, the patterns after it in brackets for Qt, hidden from view).
std::string MakeDialogFilter(const std::string& description, const std::string& pattern);
std::string MakeDialogFilter(const std::string& pairsSeparatedByBars);
QStringList QtNameFilters(const std::string& filter);

// The file the next open-file dialog offers; forgotten only when the program ends.
const std::string& LastOpenedFile();

// Moves a top-level window so that it stands in the middle of the screen, keeping its size.
void CenterOnScreen(QWidget* window);
// Centres the window now and again each time it is shown, when its frame is known.
void CenterWhenShown(QWidget* window);

// The open-picture dialog OD: one existing picture, with a preview of the selected file drawn
// through the picture registry.
class TOpenPictureDialog : public QFileDialog {
public:
    explicit TOpenPictureDialog(QWidget* parent);
    // Shows the dialog, centred, in the folder of the file chosen last with its name offered again;
    // true and the chosen path when a file was chosen.
    bool Execute(std::string& fileName);
    // Shows the picture of path in the preview pane (nothing for a file no format can read).
    void ShowPreview(const QString& path);
    QLabel* PreviewImage = nullptr;
    QLabel* PreviewSize = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString LastFile;
};

}  // namespace albumforge
