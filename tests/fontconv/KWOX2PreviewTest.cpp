// The preview: the sample in size and explicit mode, the numeric boxes, the About view, the
// font-name list.
#include <QAbstractItemView>
#include <QAction>
#include <QScrollArea>
#include <optional>
#include <utility>

#include "KWOX2TestSupport.h"
#include "fontconv/FontConversion.h"
#include "fontconv/FontNameList.h"
#include "fontconv/PreviewImage.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/Translation.h"

namespace {

using kwoxtest::WindowWorld;

// The box holds the bounds of non-white pixels. It starts inverted, so the first ink pixel sets
// all four sides, and right < 0 means no ink was found.
struct InkBox {
    int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
};

// The scan widens the box to every non-white pixel. For example, ink only at (3,5) and (7,9) gives
// left 3, right 7, top 5, bottom 9.
InkBox InkOf(const platform::Bitmap& picture)
{
    InkBox box;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.Pixel(x, y) != platform::ColorWhite) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// The extent of text in the font the last sample used.
platform::TextSize SampleExtent(const std::string& text)
{
    // A 1x1 bitmap is enough because the canvas only measures. The font is rebuilt from
    // CurrentLogFont, the global that the form's last drawing left behind.
    platform::Bitmap scratch(1, 1);
    platform::TextCanvas canvas(scratch);
    canvas.Font.SetHandle(platform::CreateFontIndirect(fontconv::CurrentLogFont));
    return canvas.TextExtent(text);
}

// This reports the average character width of face when asked for a given pixel height and width.
// The height is passed negated, as the sample's own lfHeight is (-21 for 21 pixels).
int AverageWidthAt(int height, int width, const std::string& face)
{
    platform::LogFont font = fontconv::CurrentLogFont;
    font.lfFaceName = face;
    font.lfHeight = -height;
    font.lfWidth = width;
    platform::Bitmap scratch(1, 1);
    platform::TextCanvas canvas(scratch);
    canvas.Font.SetHandle(platform::CreateFontIndirect(font));
    platform::TextMetric metrics;
    canvas.GetTextMetrics(metrics);
    return metrics.tmAveCharWidth;
}

// The fixture adds nothing of its own; Open, Close, Type and Messages come from WindowWorld.
class KWOX2Preview : public WindowWorld {};

// 16 points at 96 pixels per inch are 16*96/72 = 21.3, so 21 pixels, kept as lfHeight -21. Width 0
// lets the font choose its width, and the Width box then shows the average character width.
TEST_F(KWOX2Preview, NormalStartShowsTimes16CentredFromThePointSize)
{
    auto& form = Open();
    EXPECT_EQ(form.PreviewText(), "Times16");
    EXPECT_FALSE(form.UseExplicitSize());
    EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -21);
    EXPECT_EQ(fontconv::CurrentLogFont.lfWidth, 0);
    EXPECT_EQ(form.iFontHeight->Text(), "21");
    EXPECT_EQ(form.iFontWidth->Text(), std::to_string(fontconv::CurrentTextMetrics.tmAveCharWidth));
    EXPECT_GT(fontconv::CurrentTextMetrics.tmAveCharWidth, 0);

    const platform::Bitmap& picture = form.PreviewPicture();
    // In size mode the picture fills the scroll box less 4 pixels on each axis, and the image
    // widget takes the picture's size.
    EXPECT_EQ(picture.Width(), form.ScrollBox->width() - 4);
    EXPECT_EQ(picture.Height(), form.ScrollBox->height() - 4);
    EXPECT_EQ(form.Image->size(), QSize(picture.Width(), picture.Height()));
    const platform::TextSize cell = SampleExtent("Times16");
    const InkBox ink = InkOf(picture);
    ASSERT_FALSE(ink.Empty());
    // The sample's text cell sits at half the spare room on each axis. Ink must stay inside that
    // cell, allowing one pixel of overhang on the right.
    const int left = (picture.Width() - cell.cx) / 2;
    const int top = (picture.Height() - cell.cy) / 2;
    EXPECT_GE(ink.left, left);
    EXPECT_LT(ink.right, left + cell.cx + 2);  // a glyph may overhang its cell by a pixel
    EXPECT_GE(ink.top, top);
    EXPECT_LT(ink.bottom, top + cell.cy);
}

TEST_F(KWOX2Preview, TypedNumbersAreTakenRefusedOrCapped)
{
    struct Case {
        const char* name;
        const char* box;
        const char* typed;
        const char* sizeText;  // the Size box afterwards
        bool explicitMode;
        const char* previewText;
    };
    // A size above 72 is capped. A size text that parses (blanks, sign, "$" hex) stays as typed in
    // both the box and its edit and in the sample text. An unparsable or empty entry brings back
    // 16. A height of 32 gives 32*72/96 = 24 points in explicit mode, and a width changes only the
    // Width box.
    const Case cases[] = {
        {"size above 72 becomes 72", "iFontSize", "100", "72", false, "Times72"},
        {"size with blanks and sign", "iFontSize", "  +20", "  +20", false, "Times  +20"},
        {"size in hexadecimal", "iFontSize", "$A", "$A", false, "Times$A"},
        {"a word in the size box", "iFontSize", "big", "16", false, "Times16"},
        {"nothing in the size box", "iFontSize", "", "16", false, "Times16"},
        {"height 32 gives size 24", "iFontHeight", "32", "24", true, "Times24"},
        {"a word in the height box", "iFontHeight", "tall", "16", false, "Times16"},
        {"a number with a tail", "iFontWidth", "12px", "16", false, "Times16"},
        {"width 10 keeps the height", "iFontWidth", "10", "16", true, "Times16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& form = Open();
        // Boxes are found by object name, so each name in the table must match the form's.
        QWidget* box = form.findChild<QWidget*>(c.box);
        ASSERT_NE(box, nullptr);
        const std::string heightBefore = form.iFontHeight->Text();
        // After a typed height, the Width box must show AverageWidthAt for Times at 32 pixels,
        // asked with this earlier width.
        const int widthBefore = std::stoi(form.iFontWidth->Text());
        Type(box, c.typed);
        EXPECT_EQ(form.iFontSize->Text(), c.sizeText);
        EXPECT_EQ(form.iFontSize->lineEdit()->text().toStdString(), c.sizeText);
        EXPECT_EQ(form.UseExplicitSize(), c.explicitMode);
        EXPECT_EQ(form.PreviewText(), c.previewText);
        // Only the height case checks that the typed height stays in its box and becomes lfHeight
        // -32.
        if (std::string(c.box) == "iFontHeight" && c.explicitMode) {
            EXPECT_EQ(form.iFontHeight->Text(), c.typed);
            EXPECT_EQ(form.iFontWidth->Text(), std::to_string(AverageWidthAt(32, widthBefore, "Times")));
            EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -32);
        }
        // A refused Height or Width entry leaves the Height box as it was.
        if (!c.explicitMode && std::string(c.box) != "iFontSize") {
            EXPECT_EQ(form.iFontHeight->Text(), heightBefore);  // a refused entry changes nothing
        }
        // Each case opens its own window, so it closes it before the next Open.
        Close();
    }
}

TEST_F(KWOX2Preview, ATypedFontNameIsTakenWithEnterOrOnLeavingTheBox)
{
    auto& form = Open();
    Type(form.iFontHeight, "30");
    ASSERT_TRUE(form.UseExplicitSize());
    // Taking a typed font name leaves explicit mode, and the sample is redrawn from the Size box.
    Type(form.iFontName, "DejaVu Sans");
    EXPECT_EQ(form.iFontName->Text(), "DejaVu Sans");
    EXPECT_FALSE(form.UseExplicitSize());
    EXPECT_EQ(form.PreviewText(), "DejaVu Sans" + form.iFontSize->Text());
    EXPECT_EQ(fontconv::CurrentLogFont.lfFaceName, "DejaVu Sans");

    // Leaving the box after a change accepts it too; leaving it unchanged draws nothing.
    form.show();
    // Leaving a box is seen through a focus change. The window is shown, made active and waited
    // for before the focus moves, so that the change reaches the size box.
    QApplication::setActiveWindow(&form);
    QLineEdit* sizeEdit = form.iFontSize->lineEdit();
    sizeEdit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    sizeEdit->selectAll();
    // 500 is typed and the focus moves away, so the entry is taken and capped at 72 without
    // pressing Enter.
    QTest::keyClicks(sizeEdit, "500");
    form.iFontName->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(form.iFontSize->Text(), "72");
    EXPECT_EQ(form.PreviewText(), "DejaVu Sans72");
    // Height 40 sets explicit mode. Passing the focus through the unchanged size box must not
    // return to size mode.
    Type(form.iFontHeight, "40");
    sizeEdit->setFocus();
    form.iFontName->lineEdit()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.UseExplicitSize());
}

TEST_F(KWOX2Preview, BoldItalicAndThePictureRedrawInExplicitMode)
{
    auto& form = Open();
    Type(form.iFontSize, "24");
    ASSERT_FALSE(form.UseExplicitSize());
    // 24 points are 24*96/72 = 32 pixels.
    ASSERT_EQ(form.iFontHeight->Text(), "32");

    // Bold redraws from the Height and Width boxes, which switches to explicit mode and keeps the
    // 32-pixel height.
    form.iFontBold->trigger();
    EXPECT_TRUE(form.iFontBold->isChecked());
    EXPECT_TRUE(form.UseExplicitSize());
    EXPECT_EQ(fontconv::CurrentLogFont.lfWeight, platform::FW_BOLD);
    EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -32);

    form.iFontItalic->trigger();
    EXPECT_NE(fontconv::CurrentLogFont.lfItalic, 0);

    // A list choice of a size goes back to size mode; a click on the picture to explicit mode.
    emit form.iFontSize->activated(form.iFontSize->findText("12"));
    EXPECT_FALSE(form.UseExplicitSize());
    EXPECT_EQ(form.PreviewText(), "Times12");
    QTest::mouseClick(form.Image, Qt::LeftButton);
    EXPECT_TRUE(form.UseExplicitSize());
}

TEST_F(KWOX2Preview, SpinStepsRedrawFromTheHeightAndWidth)
{
    auto& form = Open();
    // One step from 21 gives 22. The size box then shows 22*72/96 = 16.5 rounded as MulDiv rounds
    // it, negated back.
    form.iFontHeight->stepBy(1);
    EXPECT_EQ(form.iFontHeight->Text(), "22");
    EXPECT_TRUE(form.UseExplicitSize());
    EXPECT_EQ(form.iFontSize->Text(), std::to_string(-platform::MulDiv(-22, 72, 96)));
    // The spin range stops at 128 whatever the step.
    form.iFontHeight->stepBy(1000);
    EXPECT_EQ(form.iFontHeight->Text(), "128");
}

TEST_F(KWOX2Preview, AWideSampleGrowsThePictureAndStartsAtTheLeft)
{
    auto& form = Open();
    // A width of 100 makes the sample wider than the scroll box. The picture and image then grow
    // to the text's width, and the text starts near the left edge instead of being centred.
    Type(form.iFontWidth, "100");
    ASSERT_TRUE(form.UseExplicitSize());
    const platform::Bitmap& picture = form.PreviewPicture();
    const platform::TextSize cell = SampleExtent(form.PreviewText());
    ASSERT_GT(cell.cx, form.ScrollBox->width() - 4);
    EXPECT_EQ(picture.Width(), cell.cx);
    EXPECT_EQ(form.Image->width(), cell.cx);
    const InkBox ink = InkOf(picture);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LT(ink.left, 12);
}

// One bound of 1024 pixels on the height and the width, typed or derived from the size, checked before
// anything changes and reported in the window's language.
TEST_F(KWOX2Preview, HeightsAndWidthsBeyondTheBoundAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        const char* box;
        const char* typed;
        bool refused;
        const char* heightAfter;  // the Height box afterwards
    };
    // -769 points are 769*96/72 = 1025.3, so 1025 pixels, past the bound, while -768 gives exactly
    // 1024 and is taken, showing -1024 in the Height box. The lowest integer is refused in both
    // boxes.
    const Case cases[] = {
        {"a typed height", "iFontHeight", "5000", true, "21"},
        {"the lowest integer as height", "iFontHeight", "-2147483648", true, "21"},
        {"a typed width", "iFontWidth", "1025", true, "21"},
        {"a size whose height is 1025 pixels", "iFontSize", "-769", true, "21"},
        {"the lowest integer as size", "iFontSize", "-2147483648", true, "21"},
        {"a height at the bound", "iFontHeight", "1024", false, "1024"},
        {"a negative height at the bound", "iFontHeight", "-1024", false, "-1024"},
        {"a size whose height is 1024 pixels", "iFontSize", "-768", false, "-1024"},
    };
    // The settings ask for Russian before each Open, so the refusal message comes from the Russian
    // catalogue.
    platform::IniFile(fontconv::SettingsFileName()).WriteString("Preferences", "Language", "ru");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Messages.Shown.clear();
        auto& form = Open();
        const std::string width = form.iFontWidth->Text();
        QWidget* box = form.findChild<QWidget*>(c.box);
        ASSERT_NE(box, nullptr);
        // The edit inside the box must go back to what it showed before a refused entry.
        QLineEdit* edit = box->findChild<QLineEdit*>();
        const QString shownBefore = edit->text();
        Type(box, c.typed);
        EXPECT_EQ(form.iFontHeight->Text(), c.heightAfter);
        if (c.refused) {
            EXPECT_EQ(Messages.Texts(),
                      std::vector<std::string>{"Высота и ширина шрифта не должны превышать 1024 пикс."});
            EXPECT_EQ(form.PreviewText(), "Times16");
            EXPECT_EQ(form.iFontSize->Text(), "16");
            EXPECT_EQ(form.iFontWidth->Text(), width);
            EXPECT_EQ(edit->text(), shownBefore);
            EXPECT_FALSE(form.UseExplicitSize());
            EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, -21);
        } else {
            EXPECT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
        }
        // The next redraw from the Height and Width boxes finds nothing to refuse.
        form.iFontBold->trigger();
        EXPECT_EQ(Messages.Texts().size(), c.refused ? 1u : 0u);
        EXPECT_EQ(form.iFontHeight->Text(), c.heightAfter);
        Close();
    }
}

TEST_F(KWOX2Preview, AboutTogglesWithTheSampleAndAStatusEndsIt)
{
    auto& form = Open();
    const platform::Bitmap sample = form.PreviewPicture();
    form.TBXItemAbout->trigger();
    EXPECT_TRUE(form.AboutShown());
    const platform::Bitmap about = form.PreviewPicture();
    EXPECT_EQ(about.Width(), form.ScrollBox->width() - 4);
    // The About picture sits at (10, 10): its disc, left of the letter, is neither white nor grey.
    const platform::Color centre = about.Pixel(10 + 6, 10 + 16);
    EXPECT_NE(platform::BlueOf(centre), platform::GreenOf(centre));

    form.TBXItemAbout->trigger();
    EXPECT_FALSE(form.AboutShown());
    EXPECT_EQ(form.PreviewText(), "Times16");
    // Closing the About view brings the sample back in explicit mode.
    EXPECT_TRUE(form.UseExplicitSize());

    form.TBXItemAbout->trigger();
    // Drawing a status ends the About view, so the next trigger shows it again instead of hiding
    // it.
    form.UpdatePreview(true, 0);
    EXPECT_FALSE(form.AboutShown());
    form.TBXItemAbout->trigger();
    EXPECT_TRUE(form.AboutShown());
}

TEST_F(KWOX2Preview, AStatusUsesItsOwnFontAndLeavesTheBoxes)
{
    auto& form = Open();
    Type(form.iFontHeight, "40");
    const platform::LogFont sampleFont = fontconv::CurrentLogFont;
    const std::string size = form.iFontSize->Text();
    // A status leaves the Size and Height boxes, the mode and the sample's lfHeight untouched, so
    // the sample can be redrawn as it was.
    form.UpdatePreview(true, 0);
    EXPECT_EQ(form.iFontSize->Text(), size);
    EXPECT_EQ(form.iFontHeight->Text(), "40");
    EXPECT_TRUE(form.UseExplicitSize());
    EXPECT_EQ(fontconv::CurrentLogFont.lfHeight, sampleFont.lfHeight);
}

TEST_F(KWOX2Preview, FontNamesAreDrawnEachInItsFaceAndOneAndAHalfHigh)
{
    auto& form = Open();
    // The font-name list draws through its own delegate, whose Rendering gives the picture of one
    // row.
    auto* delegate = dynamic_cast<fontconv::FontNameDelegate*>(form.iFontName->view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const int sans = form.iFontName->findText("DejaVu Sans");
    const int serif = form.iFontName->findText("DejaVu Serif");
    ASSERT_GE(sans, 0);
    ASSERT_GE(serif, 0);
    const QImage sansImage = delegate->Rendering(sans);
    const QImage serifImage = delegate->Rendering(serif);
    ASSERT_FALSE(sansImage.isNull());
    ASSERT_FALSE(serifImage.isNull());
    EXPECT_NE(sansImage, serifImage);
    // 12 points are 16 pixels: the cell is at least that high.
    EXPECT_GE(sansImage.height(), 16);

    QStyleOptionViewItem option;
    option.initFrom(form.iFontName->view());
    const QModelIndex index = form.iFontName->model()->index(sans, 0);
    // The list's rows are the plain height times 3/2 in integer arithmetic; for example, a plain
    // row of 21 gives 31.
    const int plain = QStyledItemDelegate().sizeHint(option, index).height();
    EXPECT_EQ(delegate->sizeHint(option, index).height(), plain * 3 / 2);
}

// The default charset is the locale's: the sample's bytes are in that code page.
TEST_F(KWOX2Preview, TheSampleIsDrawnInTheCodePageOfTheLocale)
{
    struct Case {
        const char* locale;
        const char* name;  // typed into the font-name box, UTF-8
        int codePage;
    };
    // LC_ALL is kept and given back after the loop, or unset if it was unset before.
    const char* previous = std::getenv("LC_ALL");
    const std::string kept = previous ? previous : "";
    for (const Case& c : {Case{"ru_RU.UTF-8", "\xD0\xA8\xD1\x80\xD0\xB8\xD1\x84\xD1\x82", 1251},  // Shrift
                          Case{"pl_PL.UTF-8", "\xC5\x81\xC3\xB3\x64\xC5\xBA", 1250},              // Lodz
                          Case{"C", "\xC3\x84pfel", 1252}}) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        auto& form = Open();
        // The name is set directly and taken with Return, as a typed entry would be.
        form.iFontName->lineEdit()->setText(QString::fromUtf8(c.name));  // typed: keyClicks knows only ASCII
        QTest::keyClick(form.iFontName->lineEdit(), Qt::Key_Return);
        ASSERT_EQ(form.PreviewText(), std::string(c.name) + "16");
        const platform::Bitmap& picture = form.PreviewPicture();
        platform::Bitmap expected(picture.Width(), picture.Height());
        platform::TextCanvas canvas(expected);
        canvas.Font.SetHandle(platform::CreateFontIndirect(fontconv::CurrentLogFont));
        // The expected picture is the name plus "16", converted to the locale's code page and
        // drawn centred in the sample font. It must match pixel for pixel.
        const std::string bytes = platform::Utf8ToCodePage(std::string(c.name) + "16", c.codePage);
        const platform::TextSize cell = canvas.TextExtent(bytes);
        canvas.TextOut((picture.Width() - cell.cx) / 2, (picture.Height() - cell.cy) / 2, bytes);
        EXPECT_EQ(kwoxtest::Pixels(picture), kwoxtest::Pixels(expected));
        Close();
    }
    if (previous)
        setenv("LC_ALL", kept.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// The locale variables of the process, set for one case and given back afterwards.
class LocaleEnvironment {
public:
    // Each of the five locale variables is saved (or noted as absent) and then unset. LANG is set
    // only when lang is given, so a null lang leaves all five unset.
    explicit LocaleEnvironment(const char* lang)
    {
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
        if (lang)
            setenv("LANG", lang, 1);
    }
    // Each variable is set back to its saved value, or unset if it was absent.
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    static constexpr const char* Names[] = {"LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "LANG"};
    // The names point into the static Names array, so they stay valid for the object's life.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// One line of text and the position it is drawn at when the picture is not centred.
struct TextLine {
    int x, y;
    std::string text;
};

// A picture of the size of picture, white, with lines of text drawn in the interface language's
// code page; the text must survive that code page whole.
platform::Bitmap InterfaceTextPicture(const platform::Bitmap& picture, const std::string& language, int points,
                                      unsigned style, const std::vector<TextLine>& lines, bool centred)
{
    // The font is Times at the given points and style, with the charset that the interface
    // language maps to.
    platform::Bitmap expected(picture.Width(), picture.Height());
    platform::TextCanvas canvas(expected);
    canvas.Font.SetName("Times");
    canvas.Font.SetSize(points);
    canvas.Font.SetStyle(style);
    canvas.Font.SetCharset(platform::CharsetOfLanguage(language));
    const int codePage = platform::CodePageOfCharset(platform::CharsetOfLanguage(language));
    for (const auto& [x, y, text] : lines) {
        const std::string bytes = platform::Utf8ToCodePage(text, codePage);
        // The round trip must give back the text. A letter missing from the code page would come
        // back changed, and the picture would not show the text.
        EXPECT_EQ(platform::CodePageToUtf8(bytes, codePage), text) << "not all of it in code page " << codePage;
        const platform::TextSize cell = canvas.TextExtent(bytes);
        // Centred lines ignore x and y and are placed as the sample and status are.
        if (centred)
            canvas.TextOut((picture.Width() - cell.cx) / 2, (picture.Height() - cell.cy) / 2, bytes);
        else
            canvas.TextOut(x, y, bytes);
    }
    return expected;
}

// The rows of a picture from row first on.
std::vector<platform::Color> PixelsFrom(const platform::Bitmap& picture, int first)
{
    // Pixels are collected row by row from row first down to the bottom, full width.
    std::vector<platform::Color> pixels;
    for (int y = first; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            pixels.push_back(picture.Pixel(x, y));
    return pixels;
}

// The status and the About lines are texts of the interface language: each shipped catalogue shows
// in its own letters whatever the locale says, also one whose code page has none of them.
TEST_F(KWOX2Preview, InterfaceTextsShowInTheirLanguageWhateverTheLocale)
{
    const char* const languages[] = {"de", "ru"};
    const char* const locales[] = {nullptr, "C", "C.UTF-8", "en_US.UTF-8"};
    for (const char* language : languages) {
        for (const char* locale : locales) {
            SCOPED_TRACE(std::string(language) + " with LANG " + (locale ? locale : "unset"));
            LocaleEnvironment environment(locale);
            platform::IniFile(fontconv::SettingsFileName()).WriteString("Preferences", "Language", language);
            auto& form = Open();
            form.iSave->trigger();
            ASSERT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
            // Translate returns the key itself when it finds no catalogue, which the assert rules
            // out. The status is the translation with the database name put in place of %s.
            const std::string saved = platform::Translate("\"%s\" saved.", "default");
            ASSERT_NE(saved, "\"%s\" saved.") << "no catalogue";
            const std::string status =
                saved.substr(0, saved.find("%s")) + form.DbName() + saved.substr(saved.find("%s") + 2);
            ASSERT_EQ(form.PreviewText(), status);
            const platform::Bitmap statusPicture = form.PreviewPicture();
            // A status is drawn centred in 14-point Times.
            EXPECT_EQ(kwoxtest::Pixels(statusPicture),
                      kwoxtest::Pixels(InterfaceTextPicture(statusPicture, language, 14, 0, {{0, 0, status}}, true)));

            // Below the picture and the title only the three translated lines stand.
            form.TBXItemAbout->trigger();
            const platform::Bitmap about = form.PreviewPicture();
            // The three About lines are drawn in bold 12-point Times at x 16, 20 pixels apart.
            const platform::Bitmap lines =
                InterfaceTextPicture(about, language, 12, platform::fsBold,
                                     {{16, 56, platform::Translate("Converts Windows fonts", "default")},
                                      {16, 76, platform::Translate("for the eBook reader", "default")},
                                      {16, 96, platform::Translate("\"Lanternbook\"", "default")}},
                                     false);
            // Only rows from 56 on are compared, because the About picture and title above them
            // are not drawn by the helper.
            EXPECT_EQ(PixelsFrom(about, 56), PixelsFrom(lines, 56));
            Close();
        }
    }
}

TEST_F(KWOX2Preview, AnErrorInAHandlerIsShownAndTheWindowGoesOn)
{
    auto& form = Open();
    const platform::Bitmap before = form.PreviewPicture();
    // SetText bypasses the checks of typing. Bold then reads the size box, and the conversion
    // error becomes a shown message; the sample stays as it was, and a later valid entry is drawn.
    form.iFontSize->SetText("abc");  // only code can leave such a text in the box
    form.iFontBold->trigger();
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"'abc' is not a valid integer value"});
    EXPECT_EQ(form.PreviewText(), "Times16");
    EXPECT_EQ(kwoxtest::Pixels(form.PreviewPicture()), kwoxtest::Pixels(before));
    Type(form.iFontSize, "20");
    EXPECT_EQ(form.PreviewText(), "Times20");
}

TEST(KWOX2CharsetText, WindowTextsBecomeTheCodePageBytes)
{
    struct Case {
        const char* utf8;
        std::uint8_t charset;
        const char* bytes;
    };
    // ToCharsetText turns UTF-8 into the bytes of the charset's code page. DEFAULT_CHARSET uses
    // 1252 here, and a letter the page lacks becomes '?'.
    for (const Case& c : {Case{"Times16", platform::DEFAULT_CHARSET, "Times16"},
                          Case{"\xC3\xA4", platform::DEFAULT_CHARSET, "\xE4"},      // a umlaut in 1252
                          Case{"\xD0\x96", platform::RUSSIAN_CHARSET, "\xC6"},      // Cyrillic Zhe in 1251
                          Case{"\xD0\x96", platform::DEFAULT_CHARSET, "?"},         // not in 1252
                          Case{"\xC5\x91", platform::EASTEUROPE_CHARSET, "\xF5"}})  // o double acute
        EXPECT_EQ(fontconv::ToCharsetText(c.utf8, c.charset), c.bytes) << c.utf8;
}

}  // namespace
