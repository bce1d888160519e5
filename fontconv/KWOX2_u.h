#pragma once
// KWOX2's main window: the font, size, style and charset controls, the preview, the smoothing switch,
// the HotSync user and the interface language; Save and Install run the conversion.
//
// Vocabulary: the sample is the font name and size drawn in the chosen font; a status is a message
// drawn in the preview area instead; size mode sizes the sample from the point size, explicit mode
// from the Height and Width boxes (the last sample's mode is what the conversion uses).
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <string>

#include "fontconv/ToolbarItems.h"
#include "platform/Bitmap.h"
#include "platform/FontEngine.h"

class QAction;
class QProgressBar;
class QScrollArea;
class QStatusBar;
class QToolBar;

namespace palm {
class TkwoUserManager;
class TkwoPalmInstall;
}  // namespace palm

namespace fontconv {

// The first command word was "test": every conversion also writes its diagnostic files.
extern bool TestMode;

// The fonts of the package run, in their order.
extern const std::array<const char*, 5> PackageFonts;

// An empty path stays empty; any other gets a "/" unless it ends in one.
std::string IncludeBackslash(const std::string& path);

// "Lanternbook.ini" in the settings folder: the program's folder unless another was set (tests).
void SetSettingsFolder(const std::string& folder);
std::string SettingsFileName();

class FontNameDelegate;

class TFormKWOX : public QMainWindow {
public:
    // firstArgument is the program's first command-line argument ("" when none). FormCreate runs at
    // the end of the construction.
    explicit TFormKWOX(const std::string& firstArgument, QWidget* parent = nullptr);
    ~TFormKWOX() override;

    // Event handlers.
    void FormCreate();
    void FormClose();
    void iSaveClick(QObject* sender);
    void iInstallClick(QObject* sender);
    void tbxcbiLanguageChange(QObject* sender, const std::string& text);
    void OnItemClick(QObject* sender);
    void iFontNameAcceptText(QObject* sender, std::string& newText, bool& accept);
    void iFontSizeAcceptText(QObject* sender, std::string& newText, bool& accept);
    void iFontHeightAcceptText(QObject* sender, std::string& newText, bool& accept);
    void iFontWidthAcceptText(QObject* sender, std::string& newText, bool& accept);
    void OnValueToText(QObject* sender, double value, std::string& text);
    void iFontNameMeasureHeight(int& height);
    // Sets up font for entry index of the font-name list (its own face at 12 points).
    void iFontNameDrawItem(platform::CanvasFont& font, int index, bool& drawDefault);
    void TBXItemAboutClick(QObject* sender);
    void iFontSmoothClick(QObject* sender);

    // Methods shared by the preview, the smoothing switch, the conversion and the package run.
    void UpdatePreview(bool showStatus, int sourceTag);
    void SetFontSmoothing(bool enable);
    bool ConvertFont();
    // " Drawn with <face>." when the last conversion's charset took another face than the name's.
    std::string DrawnFaceNote() const;
    void BuildPackage();

    // The window's state, for the parts of the program that report it.
    const std::string& PreviewText() const { return PreviewText_; }
    const std::string& DbName() const { return DbName_; }
    const std::string& LanguageCode() const { return LanguageCode_; }
    bool UseExplicitSize() const { return UseExplicitSize_; }
    bool AboutShown() const { return AboutShown_; }
    bool SmoothingEnabled() const { return SmoothingEnabled_; }
    const platform::Bitmap& PreviewPicture() const { return ImageBitmap; }

    // The controls, named as the form names them.
    QToolBar* TBXToolbar = nullptr;
    QToolBar* TBXToolbarFont = nullptr;
    QToolBar* TBXToolbarParam = nullptr;
    QToolBar* TBXToolbarLanguage = nullptr;
    QAction* iSave = nullptr;
    QAction* iInstall = nullptr;
    TComboBoxItem* iUser = nullptr;
    QAction* TBXItemAbout = nullptr;
    TComboBoxItem* iFontName = nullptr;
    TComboBoxItem* iCharset = nullptr;
    TComboBoxItem* iFontSize = nullptr;
    TSpinEditItem* iFontHeight = nullptr;
    TSpinEditItem* iFontWidth = nullptr;
    QAction* iFontBold = nullptr;
    QAction* iFontItalic = nullptr;
    QAction* iFontSmooth = nullptr;
    TComboBoxItem* tbxcbiLanguage = nullptr;
    QScrollArea* ScrollBox = nullptr;
    TImageItem* Image = nullptr;
    TImageItem* Image1 = nullptr;
    QStatusBar* sBar = nullptr;
    QProgressBar* pBar = nullptr;
    std::unique_ptr<palm::TkwoUserManager> UserMgr;
    std::unique_ptr<palm::TkwoPalmInstall> PalmInstall;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void CreateMainToolbar();
    void CreateFontToolbar();
    void CreateParameterToolbar();
    void CreateLanguageToolbar();
    void CreatePreviewArea();
    void TranslateWindow();
    // Every item of the translated toolbars visible and whole at the window's fixed width.
    void FitToolbars();
    void ConnectEvents();
    // What is typed and not yet accepted in the four edit boxes, accepted as Enter would.
    void AcceptTypedEntries();
    void AcceptNumber(QWidget* item, std::string& newText, bool& accept);
    // The Tag of an item; the toolbar buttons carry 0.
    int TagOf(QObject* sender) const;
    void ShowPicture();
    void SizePicture(int width, int height);
    // The smoothing steps at the window's creation and close.
    void SaveAndSwitchOnSmoothing();
    void RestoreSmoothing();

    FontNameDelegate* FontNames = nullptr;  // owned by iFontName
    std::string FirstArgument;
    bool Closed = false;
    bool CloseFailed = false;  // FormClose reported an error (the settings could not be written)

    // Fields of the window.
    bool UseExplicitSize_ = false;
    bool AboutShown_ = false;
    bool SmoothingEnabled_ = true;
    std::int32_t SavedSmoothing = 0;  // the system's 32-bit BOOL
    std::int32_t SmoothingTypeParam = 1;
    std::int32_t SavedSmoothingType = 1;
    std::string PreviewText_;
    std::string DbName_;
    std::string DrawnFace_;  // the last conversion's charset face; empty when the name's own face drew
    std::string LanguageCode_;
    std::string OutputFolder;

    // The picture of Image and its canvas; the canvas keeps its font between drawings.
    platform::Bitmap ImageBitmap;
    platform::TextCanvas ImageCanvas{ImageBitmap};
};

// The one instance, created by the program entry.
extern QPointer<TFormKWOX> FormKWOX;

}  // namespace fontconv
