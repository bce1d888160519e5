// The window's start and close: settings file, language box, translation, command words.
#include <QAction>
#include <QToolBar>
#include <set>

#include "KWOX2TestSupport.h"
#include "platform/IniFile.h"
#include "platform/SystemParameters.h"
#include "platform/Translation.h"

namespace {

using kwoxtest::WindowWorld;

// Fixture helpers that read and write the Language key of the Preferences section in the settings
// file, which WindowWorld keeps inside the scratch program folder.
class KWOX2Startup : public WindowWorld {
protected:
    std::string StoredLanguage() const
    {
        return platform::IniFile(fontconv::SettingsFileName()).ReadString("Preferences", "Language", "<none>");
    }
    void StoreLanguage(const std::string& code)
    {
        platform::IniFile(fontconv::SettingsFileName()).WriteString("Preferences", "Language", code);
    }
    int EntryWithCode(const std::string& code) const
    {
        // Finds an entry by its trailing " [code]" alone, whatever name comes before it; Qt's
        // findText gives -1 when no entry ends that way.
        return Form->tbxcbiLanguage->findText(QString::fromStdString(" [" + code + "]"), Qt::MatchEndsWith);
    }
};

TEST_F(KWOX2Startup, NoSettingsFileGivesEnglishAndWritesItAtClose)
{
    // The scratch world starts with no settings file, so the English default can only come from
    // the code.
    ASSERT_FALSE(std::filesystem::exists(fontconv::SettingsFileName()));
    auto& form = Open();
    EXPECT_EQ(form.LanguageCode(), "en");
    // The window's code and the translation module's current language must both be English.
    EXPECT_EQ(platform::CurrentLanguage(), "en");
    EXPECT_TRUE(form.tbxcbiLanguage->currentText().endsWith(" [en]"))
        << form.tbxcbiLanguage->currentText().toStdString();
    EXPECT_EQ(form.windowTitle().toStdString(), "Lanternbook Font Converter");
    Close();
    // Closing writes the language even though none was stored at the start.
    EXPECT_EQ(StoredLanguage(), "en");
    EXPECT_TRUE(Messages.Texts().empty());
}

TEST_F(KWOX2Startup, LanguageBoxListsTheCataloguesThenEnglishWithCodesInBrackets)
{
    // Expected order: the catalogue languages as LanguagesWithCatalogue returns them, then "en"
    // appended only when English has no catalogue of its own.
    std::vector<std::string> codes = platform::LanguagesWithCatalogue("default");
    ASSERT_NE(std::find(codes.begin(), codes.end(), "de"), codes.end()) << "the German catalogue is not built";
    if (std::find(codes.begin(), codes.end(), "en") == codes.end())
        codes.push_back("en");
    auto& form = Open();
    // The counts must match exactly, so a second English entry would fail here.
    ASSERT_EQ(form.tbxcbiLanguage->count(), int(codes.size()));
    for (int i = 0; i < int(codes.size()); ++i) {
        const std::string entry = form.tbxcbiLanguage->itemText(i).toStdString();
        const std::string tail = " [" + codes[i] + "]";
        ASSERT_GT(entry.size(), tail.size()) << entry;  // a name before the code
        EXPECT_EQ(entry.substr(entry.size() - tail.size()), tail) << entry;
    }
}

TEST_F(KWOX2Startup, ChoosingGermanAsksForARestartAndTheNextStartIsGerman)
{
    auto& form = Open();
    const int german = EntryWithCode("de");
    ASSERT_GE(german, 0);
    // Qt's setCurrentIndex would not raise activated, so the signal is emitted directly.
    emit form.tbxcbiLanguage->activated(german);  // what the box raises for the user's choice
    EXPECT_EQ(form.LanguageCode(), "de");
    // Exactly one message box, with this text and no other.
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"You need to restart Lanternbook to use the new language."});
    EXPECT_EQ(form.iSave->text().toStdString(), "Save");  // captions keep their language until the restart
    Close();
    EXPECT_EQ(StoredLanguage(), "de");

    // A second window in the same test; Open does not start the modules again.
    auto& next = Open();
    EXPECT_EQ(next.LanguageCode(), "de");
    EXPECT_EQ(next.tbxcbiLanguage->currentIndex(), EntryWithCode("de"));
    // Each pair holds a text as the German window shows it and its English key.
    struct Text {
        QString shown;
        const char* key;
    };
    const QToolBar* main = next.findChild<QToolBar*>("TBXToolbar");
    ASSERT_NE(main, nullptr);
    for (const Text& text :
         {Text{next.windowTitle(), "Lanternbook Font Converter"}, Text{next.iSave->text(), "Save"},
          Text{next.iSave->toolTip(), "Save the file to KWOX folder"}, Text{main->windowTitle(), "Main toolbar"},
          Text{next.iCharset->itemText(2), "Cyrillic charset"},
          Text{next.findChild<QLabel*>("TBXLabelItemFont")->text(), " Font: "}}) {
        // Differing from the key rules out a German catalogue entry that merely repeats the
        // English text.
        EXPECT_NE(text.shown.toStdString(), text.key);
        // The shown text must also be the catalogue's own translation, not some other change to
        // the text.
        EXPECT_EQ(text.shown.toStdString(), platform::Translate(text.key, "default"));
    }
}

// The code runs from just after the first "[" up to, but not including, the last character,
// whatever that character is. So "no bracket" has no "[", starts at 0 and loses its final letter;
// "end [" and "[]" leave nothing between.
TEST_F(KWOX2Startup, TheCodeIsEverythingBetweenTheFirstBracketAndTheLastCharacter)
{
    struct Case {
        const char* entry;
        const char* code;
    };
    auto& form = Open();
    for (const Case& c :
         {Case{"Deutsch [de]", "de"}, Case{"Portugu\xC3\xAAs [pt_BR]", "pt_BR"}, Case{"A [b] [c]", "b] [c"},
          Case{"no bracket", "no bracke"}, Case{"end [", ""}, Case{"[]", ""}, Case{"", ""}}) {
        // Calls the handler directly with raw text, so texts that no box entry has can be tried.
        form.tbxcbiLanguageChange(form.tbxcbiLanguage, c.entry);
        EXPECT_EQ(form.LanguageCode(), c.code) << c.entry;
    }
    EXPECT_EQ(Messages.Texts().size(), 7u);  // the restart message every time
}

// Walks the English window, so that a text added to the code but not to a catalogue is caught.
TEST_F(KWOX2Startup, EveryTextOfTheWindowHasAGermanAndARussianTranslation)
{
    auto& form = Open();
    // A set checks each distinct text once, however many widgets share it.
    std::set<std::string> texts = {form.windowTitle().toStdString()};
    auto add = [&texts](const QString& text) {
        // Skipped so that unset tooltips and accessible names are not counted as texts needing a
        // translation.
        if (!text.isEmpty())
            texts.insert(text.toStdString());
    };
    for (const QToolBar* toolbar : form.findChildren<QToolBar*>()) {
        add(toolbar->windowTitle());
        for (const QAction* action : toolbar->actions()) {
            add(action->text());
            add(action->toolTip());
        }
    }
    // findChildren searches recursively, so widgets inside the toolbars are walked as well.
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        add(widget->toolTip());
        add(widget->accessibleName());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label->text());
    }
    // The charset entries are not reached through the widget walk, so they are added here.
    for (int i = 0; i < form.iCharset->count(); ++i)
        add(form.iCharset->itemText(i));
    // The texts are gathered in English and the window is closed before the language is switched.
    Close();
    for (const char* code : {"de", "ru"}) {
        platform::UseLanguage(code);
        for (const std::string& text : texts)
            EXPECT_NE(platform::Translate(text, "default"), text) << code << ": " << text;
    }
}

// An empty stored value is not treated as a missing one: there is no fallback to English.
TEST_F(KWOX2Startup, AnEmptyLanguageValueSelectsNoEntryAndIsKept)
{
    StoreLanguage("");
    auto& form = Open();
    EXPECT_EQ(form.LanguageCode(), "");
    // No entry is current for the empty code.
    EXPECT_EQ(form.tbxcbiLanguage->currentIndex(), -1);
    Close();
    // Closing writes back the empty code rather than a default.
    EXPECT_EQ(StoredLanguage(), "");
}

// The argument is compared exactly and case by case: "Test", "TEST" and "tests" all leave test
// mode off.
TEST_F(KWOX2Startup, OnlyTheExactWordTestSetsTestMode)
{
    struct Case {
        const char* argument;
        bool testMode;
    };
    for (const Case& c :
         {Case{"test", true}, Case{"Test", false}, Case{"TEST", false}, Case{"", false}, Case{"tests", false}}) {
        auto& form = Open(c.argument);
        // TestMode is a global set at each Open, so the false cases after "test" show that it is
        // set afresh each time.
        EXPECT_EQ(fontconv::TestMode, c.testMode) << c.argument;
        EXPECT_EQ(form.PreviewText(), "Times16") << c.argument;  // every such start draws the sample
        Close();
    }
}

TEST_F(KWOX2Startup, SettingsThatCannotBeWrittenAreReportedAndTheSmoothingStillComesBack)
{
    // Smoothing is switched off before the window opens, so the window has to switch it on.
    platform::SystemParametersInfoA(platform::SPI_SETFONTSMOOTHING, 0, nullptr, platform::SPIF_UPDATEINIFILE);
    Open();
    ASSERT_TRUE(platform::FontSmoothingEnabled());
    // The program's folder is gone by the time the window closes.
    fontconv::SetSettingsFolder(Root + "/gone");
    // Writing the settings fails at close, yet the smoothing must still be restored.
    Close();
    ASSERT_EQ(Messages.Texts().size(), 1u);
    // A substring match, since the message also names the folder that could not be written.
    EXPECT_NE(Messages.Texts()[0].find("Unable to write to"), std::string::npos) << Messages.Texts()[0];
    // Smoothing is back off, as it was before Open.
    EXPECT_FALSE(platform::FontSmoothingEnabled());
}

// Appends "/" unless the path is empty or already ends in "/", so the separator is never doubled.
TEST(KWOX2Paths, IncludeBackslash)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    for (const Case& c : {Case{"", ""}, Case{"/", "/"}, Case{"/opt/kwox", "/opt/kwox/"},
                          Case{"/opt/kwox/", "/opt/kwox/"}, Case{"a", "a/"}})
        EXPECT_EQ(fontconv::IncludeBackslash(c.path), c.expected) << c.path;
}

}  // namespace
