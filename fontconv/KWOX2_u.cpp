/*
 * Builds and runs the converter's main window: four top toolbars, each on its own row, above a
 * scrolling preview picture and a status bar holding the progress bar. The constructor creates the
 * controls, connects their events and then runs FormCreate, which reads the saved language, fills
 * the language box, translates the captions, fits the toolbars to the window, switches smoothing
 * on and fills the font and user boxes before it either builds a package or draws the first
 * preview. Toolbar actions, box and picture events first accept any text still being typed and
 * then reach their handler. Closing writes the language back and restores the system's smoothing.
 */
#include "fontconv/KWOX2_u.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolBar>
#include <algorithm>

#include "fontconv/FontDatabase.h"
#include "fontconv/FontNameList.h"
#include "fontconv/GTLanguageList.h"
#include "fontconv/Pictures.h"
#include "palm/kwoPalmInstall.h"
#include "palm/kwoUserManager.h"
#include "palm/kwoWTypes.h"
#include "platform/IniFile.h"
#include "platform/MessageSink.h"
#include "platform/Process.h"
#include "platform/QtMessageSink.h"
#include "platform/Translation.h"

namespace fontconv {

// Set in FormCreate, when the first argument is "test".
bool TestMode = false;
// A QPointer, so it reads as null once the window is destroyed.
QPointer<TFormKWOX> FormKWOX;

namespace {

// Joined to the settings folder by SettingsFileName.
const char* const SettingsName = "Lanternbook.ini";
const char* const SettingsSection = "Preferences";
const char* const LanguageKey = "Language";
// The fixed client width, and the width each toolbar must fit within in FitToolbars.
constexpr int ClientWidth = 450;
constexpr int ClientHeight = 261;
constexpr int LanguageBoxWidth = 254;
// The charset box's least width; FitToolbars only widens it.
constexpr int CharsetBoxWidth = 129;
constexpr int LeastLabelPixels = 8;  // labels shrink no further to make a toolbar fit
// The form was laid out for MS Sans Serif, a narrow face; the wide faces that stand in for it by
// default push the translated toolbars past the window's width.
const char* const WindowFontFace = "Liberation Sans Narrow";

// Empty means the program folder is used.
std::string settingsFolder;

QString Tr(const QString& key)
{
    // Separators and unnamed items reach here with empty text, which is returned without a lookup.
    if (key.isEmpty())
        return key;
    return QString::fromStdString(platform::Translate(key.toStdString(), "default"));
}

// Why PltInstallFile did not queue the file, as the user reads it.
std::string InstallFailureReason(std::int32_t result)
{
    // Without that entry point, this reason is given whatever the result.
    if (palm::PltInstallFile == nullptr)
        return platform::Translate("Palm Desktop cannot queue files", "default");
    switch (result) {
    case palmdesktop::InstallUnknownUser:
        return platform::Translate("unknown user", "default");
    case palmdesktop::InstallUnreadableFile:
        return platform::Translate("the file cannot be read", "default");
    case palmdesktop::InstallCopyFailed:
        return platform::Translate("cannot copy into the user's install folder", "default");
    default:
        // An unknown answer is shown with its number.
        return platform::TranslateFilled("Palm Desktop answered %s", {std::to_string(result)});
    }
}

// The label is parented to the toolbar, so FitToolbars finds it among the toolbar's direct
// children.
QLabel* AddLabel(QToolBar* toolbar, const QString& name, const QString& caption)
{
    auto* label = new QLabel(caption, toolbar);
    label->setObjectName(name);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setMargin(2);
    toolbar->addWidget(label);
    return label;
}

void AddSeparator(QToolBar* toolbar, const QString& name) { toolbar->addSeparator()->setObjectName(name); }

// Toggling buttons (Bold, Italic, Smooth) keep a checked state.
QAction* AddButton(QToolBar* toolbar, const QString& name, const QString& caption, const QString& hint, int picture,
                   bool toggling)
{
    auto* action = toolbar->addAction(ToolbarIcon(picture), caption);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setCheckable(toggling);
    return action;
}

QToolBar* AddToolbar(QMainWindow* window, const QString& name, const QString& caption)
{
    auto* toolbar = new QToolBar(caption, window);
    toolbar->setObjectName(name);
    // Top area only and not floatable, so the four rows stay where CreateControls puts them.
    toolbar->setAllowedAreas(Qt::TopToolBarArea);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(ToolbarPictureSize, ToolbarPictureSize));
    // Tight rows, as in the original dock: four toolbars leave the preview most of the window.
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->layout()->setContentsMargins(0, 0, 0, 0);
    toolbar->layout()->setSpacing(1);
    window->addToolBar(Qt::TopToolBarArea, toolbar);
    return toolbar;
}

// Edit width of a box, and the least width of its drop-down list.
void SetWidths(QComboBox* box, int editWidth, int listWidth, int visible)
{
    box->setFixedWidth(editWidth);
    box->view()->setMinimumWidth(listWidth);
    box->setMaxVisibleItems(visible);
}

}  // namespace

// "/home/u" gives "/home/u/"; a path already ending in "/" and an empty path are returned
// unchanged.
std::string IncludeBackslash(const std::string& path)
{
    if (path.empty() || path.back() == '/')
        return path;
    return path + "/";
}

void SetSettingsFolder(const std::string& folder) { settingsFolder = folder; }

std::string SettingsFileName()
{
    // An empty settingsFolder falls back to the program's folder.
    const std::string folder = settingsFolder.empty() ? platform::ProgramFolder() : settingsFolder;
    return IncludeBackslash(folder) + SettingsName;
}

TFormKWOX::TFormKWOX(const std::string& firstArgument, QWidget* parent)
    : QMainWindow(parent),
      FirstArgument(firstArgument)
{
    // FormCreate runs last, through platform::Guard, after every control and handler exists.
    CreateControls();
    ConnectEvents();
    platform::Guard([this] { FormCreate(); });
}

TFormKWOX::~TFormKWOX()
{
    // The controls outlive this part of the window while its base class takes them down.
    FontNames->Detach();
}

void TFormKWOX::CreateControls()
{
    setObjectName("FormKWOX");
    setWindowTitle("Lanternbook Font Converter");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // A pixel size, so FitToolbars can shrink labels one pixel at a time.
    QFont font(WindowFontFace);
    font.setPixelSize(11);
    setFont(font);

    // Each break starts a new row, giving each toolbar its own row in this order.
    CreateMainToolbar();
    addToolBarBreak();
    CreateFontToolbar();
    addToolBarBreak();
    CreateParameterToolbar();
    addToolBarBreak();
    CreateLanguageToolbar();
    CreatePreviewArea();

    UserMgr = std::make_unique<palm::TkwoUserManager>();
    PalmInstall = std::make_unique<palm::TkwoPalmInstall>();

    // A fixed size: the window cannot be resized, so the toolbars must fit ClientWidth.
    setFixedSize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Lay the controls out now: the creation handler sizes the picture from the scroll box.
    layout()->activate();
}

void TFormKWOX::CreateMainToolbar()
{
    TBXToolbar = AddToolbar(this, "TBXToolbar", "Main toolbar");
    iSave = AddButton(TBXToolbar, "iSave", "Save", "Save the file to KWOX folder", PictureSave, false);
    iInstall = AddButton(TBXToolbar, "iInstall", "Install", "Save the file and install it for the selected user",
                         PictureInstall, false);
    AddSeparator(TBXToolbar, "TBXSeparatorItem1");
    AddLabel(TBXToolbar, "TBXLabelItemUser", "Palm User: ");
    // The user list is filled in FormCreate from the user manager.
    iUser = new TComboBoxItem("iUser", false, TBXToolbar);
    iUser->setAccessibleName("User");
    iUser->setToolTip("The name of the Palm user");
    SetWidths(iUser, 227, 227, 10);
    TBXToolbar->addWidget(iUser);
    AddSeparator(TBXToolbar, "TBXSeparatorItem2");
    TBXItemAbout =
        AddButton(TBXToolbar, "TBXItemAbout", "About", "Displays information about the program", PictureAbout, false);
}

void TFormKWOX::CreateFontToolbar()
{
    TBXToolbarFont = AddToolbar(this, "TBXToolbarFont", "Font name and chrset toolbar");
    AddLabel(TBXToolbarFont, "TBXLabelItemFont", " Font: ");
    iFontName = new TComboBoxItem("iFontName", true, TBXToolbarFont);
    // TagOf reports this 1 for the box; the toolbar buttons report 0.
    iFontName->Tag = 1;
    iFontName->setAccessibleName("FontName");
    iFontName->setToolTip("The name of the font");
    SetWidths(iFontName, 142, 142, 16);
    // Draws the font list's entries and is detached in the destructor.
    FontNames = new FontNameDelegate(*this, iFontName);
    iFontName->view()->setItemDelegate(FontNames);
    TBXToolbarFont->addWidget(iFontName);
    AddSeparator(TBXToolbarFont, "TBXSeparatorItem4");
    AddLabel(TBXToolbarFont, "TBXLabelItemCharset", " Charset: ");
    iCharset = new TComboBoxItem("iCharset", false, TBXToolbarFont);
    iCharset->setAccessibleName("Charset");
    iCharset->setToolTip("Font charset");
    SetWidths(iCharset, CharsetBoxWidth, 116, 16);
    // The entries are English captions, translated later by TranslateWindow.
    for (const auto& row : CharsetTable)
        iCharset->addItem(row.Caption);
    TBXToolbarFont->addWidget(iCharset);
}

void TFormKWOX::CreateParameterToolbar()
{
    TBXToolbarParam = AddToolbar(this, "TBXToolbarParam", "Font parameter tollbar");
    AddLabel(TBXToolbarParam, "TBXLabelItemSize", " Size: ");
    iFontSize = new TComboBoxItem("iFontSize", true, TBXToolbarParam);
    iFontSize->Tag = 1;
    iFontSize->setAccessibleName("FontSize");
    iFontSize->setToolTip("The size of the font");
    // Without the default completer, typing "1" is not completed into "10" from the list.
    iFontSize->setCompleter(nullptr);
    SetWidths(iFontSize, 50, 46, 17);
    for (const char* size :
         {"6", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        iFontSize->addItem(size);
    TBXToolbarParam->addWidget(iFontSize);
    AddSeparator(TBXToolbarParam, "TBXSeparatorItem5");
    AddLabel(TBXToolbarParam, "TBXLabelItemHeight", " Height: ");
    iFontHeight = new TSpinEditItem("iFontHeight", TBXToolbarParam);
    iFontHeight->setAccessibleName("FontHeight");
    iFontHeight->setToolTip("The height of the font");
    TBXToolbarParam->addWidget(iFontHeight);
    AddSeparator(TBXToolbarParam, "TBXSeparatorItem6");
    AddLabel(TBXToolbarParam, "TBXLabelItemWidth", " Width: ");
    iFontWidth = new TSpinEditItem("iFontWidth", TBXToolbarParam);
    iFontWidth->setAccessibleName("FontWidth");
    iFontWidth->setToolTip("The width of the font");
    TBXToolbarParam->addWidget(iFontWidth);
    AddSeparator(TBXToolbarParam, "TBXSeparatorItem3");
    iFontBold = AddButton(TBXToolbarParam, "iFontBold", "FontBold", "Bold", PictureBold, true);
    iFontItalic = AddButton(TBXToolbarParam, "iFontItalic", "FontItalic", "Italic", PictureItalic, true);
    iFontSmooth =
        AddButton(TBXToolbarParam, "iFontSmooth", "Smooth", "Anti aliasing (smooth font)", PictureSmooth, true);
    // Starts pressed, matching SmoothingEnabled_ and the smoothing FormCreate switches on.
    iFontSmooth->setChecked(true);
}

void TFormKWOX::CreateLanguageToolbar()
{
    TBXToolbarLanguage = AddToolbar(this, "TBXToolbarLanguage", "Language toolbar");
    // The large font makes this toolbar's label wider than the window, so FitToolbars shrinks it.
    QFont font("Times New Roman");
    font.setPixelSize(21);
    TBXToolbarLanguage->setFont(font);
    // No close button: the toolbar cannot be hidden.
    TBXToolbarLanguage->toggleViewAction()->setVisible(false);
    AddLabel(TBXToolbarLanguage, "TBXLabelItemLanguage", " Interface language: ");
    tbxcbiLanguage = new TComboBoxItem("tbxcbiLanguage", false, TBXToolbarLanguage);
    tbxcbiLanguage->setAccessibleName("LanguageList");
    tbxcbiLanguage->setToolTip("Language list");
    SetWidths(tbxcbiLanguage, LanguageBoxWidth, LanguageBoxWidth, 10);
    TBXToolbarLanguage->addWidget(tbxcbiLanguage);
}

void TFormKWOX::CreatePreviewArea()
{
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName("ScrollBox");
    // Not resizable, so the picture keeps its own size and scrolls inside the box.
    ScrollBox->setWidgetResizable(false);
    Image = new TImageItem("Image");
    Image->setGeometry(0, 0, 438, 128);
    Image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A hidden child of the preview picture, showing the About picture in its top-left corner.
    Image1 = new TImageItem("Image1", Image);
    Image1->setGeometry(8, 8, AboutPictureSize, AboutPictureSize);
    Image1->setPixmap(QPixmap::fromImage(AboutPicture()));
    Image1->hide();
    ScrollBox->setWidget(Image);
    setCentralWidget(ScrollBox);

    sBar = new QStatusBar(this);
    sBar->setObjectName("sBar");
    sBar->setSizeGripEnabled(false);
    sBar->setFixedHeight(18);
    // Added with stretch 1, so the progress bar fills the status bar.
    pBar = new QProgressBar(sBar);
    pBar->setObjectName("pBar");
    pBar->setFixedHeight(14);
    pBar->setTextVisible(false);
    pBar->setRange(0, 100);
    pBar->setValue(0);
    sBar->addWidget(pBar, 1);
    setStatusBar(sBar);
}

void TFormKWOX::ConnectEvents()
{
    // Clicking a toolbar button leaves the focus in an edit box, so nothing else would end its entry.
    auto click = [this](QAction* action, void (TFormKWOX::*handler)(QObject*)) {
        // The action is passed to the handler as its sender, which TagOf reads as 0.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            AcceptTypedEntries();
            platform::Guard([&] { (this->*handler)(action); });
        });
    };
    click(iSave, &TFormKWOX::iSaveClick);
    click(iInstall, &TFormKWOX::iInstallClick);
    click(TBXItemAbout, &TFormKWOX::TBXItemAboutClick);
    // Bold and Italic share the boxes' handler, which tells them apart by sender.
    click(iFontBold, &TFormKWOX::OnItemClick);
    click(iFontItalic, &TFormKWOX::OnItemClick);
    click(iFontSmooth, &TFormKWOX::iFontSmoothClick);

    // Box and picture events accept pending text the same way actions do.
    auto itemClick = [this](QObject* sender) {
        AcceptTypedEntries();
        OnItemClick(sender);
    };
    iUser->OnItemClick = itemClick;
    iCharset->OnItemClick = itemClick;
    iFontName->OnItemClick = itemClick;
    iFontSize->OnItemClick = itemClick;
    Image->OnClick = itemClick;
    // These handlers can refuse or change the typed text through their reference arguments.
    iFontName->OnAcceptText = [this](QObject* s, std::string& t, bool& a) { iFontNameAcceptText(s, t, a); };
    iFontSize->OnAcceptText = [this](QObject* s, std::string& t, bool& a) { iFontSizeAcceptText(s, t, a); };
    iFontHeight->OnAcceptText = [this](QObject* s, std::string& t, bool& a) { iFontHeightAcceptText(s, t, a); };
    iFontWidth->OnAcceptText = [this](QObject* s, std::string& t, bool& a) { iFontWidthAcceptText(s, t, a); };
    // Height and width share one formatter for their shown text.
    auto valueToText = [this](QObject* s, double v, std::string& t) { OnValueToText(s, v, t); };
    iFontHeight->OnValueToText = valueToText;
    iFontWidth->OnValueToText = valueToText;
    // A language change also accepts pending entries first.
    tbxcbiLanguage->OnChange = [this](QObject* s, const std::string& t) {
        AcceptTypedEntries();
        tbxcbiLanguageChange(s, t);
    };
}

void TFormKWOX::AcceptTypedEntries()
{
    // Each item guards its own handler: a refused or failing entry does not stop the action.
    iFontName->AcceptPendingText();
    // The order is fixed: name, then size, then height, then width.
    iFontSize->AcceptPendingText();
    iFontHeight->AcceptPendingText();
    iFontWidth->AcceptPendingText();
}

// Finds the Tag by the sender's item type; any other sender gives 0.
int TFormKWOX::TagOf(QObject* sender) const
{
    if (auto* box = dynamic_cast<TComboBoxItem*>(sender))
        return box->Tag;
    if (auto* spin = dynamic_cast<TSpinEditItem*>(sender))
        return spin->Tag;
    if (auto* image = dynamic_cast<TImageItem*>(sender))
        return image->Tag;
    return 0;  // the toolbar buttons
}

void TFormKWOX::FitToolbars()
{
    // The charset box shows every entry whole in the window's language.
    QStyleOptionComboBox option;
    option.initFrom(iCharset);
    int longest = 0;
    const QFontMetrics metrics = iCharset->fontMetrics();
    for (int i = 0; i < iCharset->count(); ++i) {
        const QString entry = iCharset->itemText(i);
        // Each entry counts at the larger of its advance and its drawn box, so no entry is
        // clipped.
        longest = std::max({longest, metrics.horizontalAdvance(entry), metrics.boundingRect(entry).width()});
    }
    // The style adds the frame and the drop-down arrow to the longest text.
    const QSize needed =
        iCharset->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(longest, metrics.height()), iCharset);
    // Never below CharsetBoxWidth, so short translations keep the designed width.
    iCharset->setFixedWidth(std::max(CharsetBoxWidth, needed.width()));

    // A toolbar wider than the window would hide its last items behind the overflow arrow: its labels
    // take a smaller font until all of it fits (the language toolbar's large one always needs this).
    for (QToolBar* toolbar : {TBXToolbar, TBXToolbarFont, TBXToolbarParam, TBXToolbarLanguage}) {
        const QList<QLabel*> labels = toolbar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        for (;;) {
            // Invalidated so sizeHint is measured with the labels' new fonts.
            toolbar->layout()->invalidate();
            if (toolbar->sizeHint().width() <= ClientWidth)
                break;
            bool shrunk = false;
            for (QLabel* label : labels) {
                QFont font = label->font();
                // Every label above 8 pixels loses one pixel per pass; a 21-pixel label needs up
                // to 13 passes.
                if (font.pixelSize() > LeastLabelPixels) {
                    font.setPixelSize(font.pixelSize() - 1);
                    label->setFont(font);
                    shrunk = true;
                }
            }
            // With every label at the floor, the toolbar is left as it is.
            if (!shrunk)
                break;
        }
    }
}

// The captions currently shown are the translation keys, so this must run after UseLanguage and on
// the English captions set by the Create methods.
void TFormKWOX::TranslateWindow()
{
    setWindowTitle(Tr(windowTitle()));
    for (QToolBar* toolbar : findChildren<QToolBar*>()) {
        toolbar->setWindowTitle(Tr(toolbar->windowTitle()));
        for (QAction* action : toolbar->actions()) {
            action->setText(Tr(action->text()));
            action->setToolTip(Tr(action->toolTip()));
        }
    }
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (!widget->toolTip().isEmpty())
            widget->setToolTip(Tr(widget->toolTip()));
        if (!widget->accessibleName().isEmpty())
            widget->setAccessibleName(Tr(widget->accessibleName()));
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
            label->setText(Tr(label->text()));
        // Box entries are translated as well, such as the charset captions.
        if (auto* box = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < box->count(); ++i)
                box->setItemText(i, Tr(box->itemText(i)));
        }
    }
}

void TFormKWOX::FormCreate()
{
    // Settings.
    LanguageCode_ = platform::IniFile(SettingsFileName()).ReadString(SettingsSection, LanguageKey, "en");

    // Language box: the languages with a catalogue, "Name [code]".
    {
        TGTLanguageList LanguageList;
        // The list starts with FromCatalog false, so this call fills it.
        LanguageList.SetFromCatalog(true);
        int chosen = -1;
        // Bounded by both counts, so a shorter Codes list cannot be overrun.
        for (int i = 0; i < LanguageList.Names.Count() && i < LanguageList.Codes.Count(); ++i) {
            tbxcbiLanguage->addItem(QString::fromStdString(LanguageList.Names[i] + " [" + LanguageList.Codes[i] + "]"));
            if (LanguageList.Codes[i] == LanguageCode_)
                chosen = i;
        }
        // A saved code with no catalogue leaves the box at -1, with no entry selected.
        tbxcbiLanguage->setCurrentIndex(chosen);
    }

    // Translation.
    if (!LanguageCode_.empty())
        platform::UseLanguage(LanguageCode_);
    TranslateWindow();
    // After translation, since the translated captions set the widths.
    FitToolbars();

    // The system's values are saved here and put back by RestoreSmoothing at close.
    SaveAndSwitchOnSmoothing();

    SmoothingEnabled_ = true;
    OutputFolder.clear();
    AboutShown_ = false;
    UseExplicitSize_ = false;

    iFontName->SetEntries(platform::ScreenFonts());
    iFontName->SetText("Times");
    iFontSize->SetText("16");

    // The picture is sized from the preview's geometry, which the earlier layout pass has set.
    SizePicture(Image->width(), Image->height());

    if (palm::PalmDesktopPresent) {
        TComboBoxStrings users(*iUser);
        UserMgr->GetUserList(users);
        // No users clears PalmDesktopPresent, so Install only reports that the program is missing.
        if (iUser->count() == 0)
            palm::PalmDesktopPresent = false;
        else
            iUser->setCurrentIndex(0);
    }

    iCharset->setCurrentIndex(0);
    TestMode = FirstArgument == "test";

    // "package" builds the package instead of drawing the first preview.
    if (FirstArgument == "package")
        BuildPackage();
    else
        UpdatePreview(false, 1);
}

void TFormKWOX::FormClose()
{
    // The system's smoothing comes back even when the settings cannot be written.
    try {
        platform::IniFile(SettingsFileName()).WriteString(SettingsSection, LanguageKey, LanguageCode_);
    } catch (...) {
        RestoreSmoothing();
        // Restored before the exception goes on to closeEvent, which reports it.
        throw;
    }
    RestoreSmoothing();
}

void TFormKWOX::closeEvent(QCloseEvent* event)
{
    // Closed keeps a second close event from writing the settings and restoring smoothing again.
    if (!Closed) {
        Closed = true;
        // A value still being typed is taken before the settings are written.
        AcceptTypedEntries();
        try {
            FormClose();
        } catch (const std::exception& error) {
            CloseFailed = true;  // the package run counts it in its exit status
            platform::ShowException(error);
        }
    }
    // Accepted even when FormClose failed, so the window closes anyway.
    event->accept();
}

void TFormKWOX::iSaveClick(QObject*)
{
    // A failed conversion leaves the preview text as it was.
    if (!ConvertFont())
        return;
    PreviewText_ = platform::TranslateFilled("\"%s\" saved.", {DbName_}) + DrawnFaceNote();
    UpdatePreview(true, 0);
}

void TFormKWOX::iInstallClick(QObject*)
{
    if (palm::PalmDesktopPresent) {
        if (!ConvertFont())
            return;
        // The name the installer queues, built from the database name with ".PDB".
        const std::string fileName = DbFileName(DbName_) + ".PDB";
        PalmInstall->SetUserName(iUser->Text());
        PalmInstall->SetFileName(fileName);
        // The result picks the message: queued, or the reason from InstallFailureReason.
        const std::int32_t result = PalmInstall->Install();
        // "Installed" only when the file is queued; otherwise why not, and where the file was saved.
        if (result == palmdesktop::InstallQueued)
            PreviewText_ = platform::TranslateFilled("\"%s\" saved and installed.", {DbName_});
        else
            PreviewText_ =
                platform::TranslateFilled("\"%s\" saved, not installed: %s.", {fileName, InstallFailureReason(result)});
        PreviewText_ += DrawnFaceNote();
    } else {
        // Shown in the preview in place of an install.
        PreviewText_ = platform::Translate("Palm Desktop needs to be installed.", "default");
    }
    UpdatePreview(true, 0);
}

void TFormKWOX::tbxcbiLanguageChange(QObject*, const std::string& text)
{
    // Everything between the first "[" and the last character: "Deutsch [de]" gives de.
    const auto bracket = text.find('[');
    const std::size_t start = bracket == std::string::npos ? 0 : bracket + 1;
    // Empty text, or text that ends at the bracket, gives an empty code.
    LanguageCode_ = start + 1 <= text.size() ? text.substr(start, text.size() - start - 1) : std::string();
    // LanguageCode_ is written only at close; the new language is read at the next start.
    platform::ShowMessage(platform::Translate("You need to restart Lanternbook to use the new language.", "default"));
}

}  // namespace fontconv
