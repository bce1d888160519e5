#pragma once
// The collection viewer: one page of a collection at a time, pixel for pixel in its four greys, with
// buttons and keys for the first, previous, next and last page. The main window opens the
// collection, sets ColStream, ImageCount and CurrentImage, shows the viewer modally and reads
// CurrentImage back afterwards.
#include <QDialog>
#include <QPointer>
#include <cstdint>

class QLabel;
class QScrollArea;
class QToolButton;
class QWidget;

namespace albumforge {

class CollectionReader;

class TViewForm : public QDialog {
public:
    explicit TViewForm(QWidget* parent = nullptr);

    void ShowPage(std::uint16_t n);
    void CenterImage();

    // Event handlers.
    void FormShow();
    void sbFirstClick();
    void cbPrevClick();
    void sbNextClick();
    void sbEndClick();
    // Key is a virtual-key code; the shift state is not looked at.
    void FormKeyDown(int key);
    void SBResize();

    // Shows the viewer maximised and modally; returns when it is closed.
    void ShowModal();

    // The page shown, as its header gave it.
    struct TImageHeader {
        int Width = 0;
        int Height = 0;
    };
    const TImageHeader& ShownHeader() const { return ImageHeader; }
    bool ShownPageDamaged() const { return ShownDamaged; }

    // The controls, named as the form names them.
    QWidget* Panel1 = nullptr;
    QScrollArea* SB = nullptr;
    QToolButton* sbFirst = nullptr;
    QToolButton* cbPrev = nullptr;
    QToolButton* sbNext = nullptr;
    QToolButton* sbEnd = nullptr;
    QLabel* lbPicName = nullptr;
    QWidget* PIM = nullptr;
    QLabel* BIM = nullptr;

    // Set by the main window around a show. ColStream is not owned.
    const CollectionReader* ColStream = nullptr;
    std::uint16_t ImageCount = 0;
    std::uint16_t CurrentImage = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    QToolButton* AddButton(const char* name, int left, const char* hint, int glyph);

    QWidget* SBContents = nullptr;  // the scroll box's client area, which PIM is placed in
    TImageHeader ImageHeader;
    bool ShownDamaged = false;
};

// The one viewer, created hidden at start-up after the main window.
extern QPointer<TViewForm> ViewForm;

}  // namespace albumforge
