// The shipped catalogues (built beside the test programs) cover every text of the window and
// every message, in both languages.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fontconv/FontDatabase.h"
#include "fontconv/GTLanguageList.h"
#include "fontconv/GTLanguagesEx.h"
#include "palm/kwoPalmDb.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/Translation.h"
#include "support/ScratchFolder.h"

namespace {

// Each text the window shows, used as a key in the default catalogue; keys are compared whole, so
// spelling and blanks must match the source exactly.
const char* const WindowTexts[] = {
    "Lanternbook Font Converter",
    "Main toolbar",
    "Font name and chrset toolbar",
    "Font parameter tollbar",
    "Language toolbar",
    "Save",
    "Save the file to KWOX folder",
    "Install",
    "Save the file and install it for the selected user",
    "Palm User: ",
    "User",
    "The name of the Palm user",
    "About",
    "Displays information about the program",
    " Font: ",
    "FontName",
    "The name of the font",
    " Charset: ",
    "Charset",
    "Font charset",
    " Size: ",
    "FontSize",
    "The size of the font",
    " Height: ",
    "FontHeight",
    "The height of the font",
    " Width: ",
    "FontWidth",
    "The width of the font",
    "FontBold",
    "Bold",
    "FontItalic",
    "Italic",
    "Smooth",
    "Anti aliasing (smooth font)",
    " Interface language: ",
    "LanguageList",
    "Language list",
};

// Message keys, including the header-field refusal and the field names it fills in.
const char* const Messages[] = {
    "Processing...",
    "Can't convert font.",
    "Unknown gray",
    "\"%s\" saved.",
    "\"%s\" saved and installed.",
    "Palm Desktop needs to be installed.",
    "You need to restart Lanternbook to use the new language.",
    "Converts Windows fonts",
    "for the eBook reader",
    "\"Lanternbook\"",
    "Unable to write to %s",
    "The specified date \"%s\" is outside the valid date range",
    "Unable to retrieve the current timezone information",
    "The PDB read system cannot support PDB files that contain multiple linked record lists",
    "Cannot create file \"%s\": %s",
    "Cannot write file \"%s\": %s",
    "The font database cannot hold this font: its %s of %s lies outside %s to %s.",
    "point size",
    "line height",
    "ascent",
    "external leading",
    "top offset",
    "left bearing",
    "advance width",
    "kerning amount",
};

class ShippedCatalogues : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // Catalogues are read from the "locale" folder beside the test program, and the
        // parameter's language is chosen before each test.
        platform::SetLocaleFolder(platform::ProgramFolder() + "locale");
        platform::UseLanguage(GetParam());
    }
};

}  // namespace

TEST_P(ShippedCatalogues, TranslateEveryWindowTextAndMessage)
{
    std::vector<std::string> keys(std::begin(WindowTexts), std::end(WindowTexts));
    // Every charset row's caption is a key as well.
    for (const fontconv::TFontEncoding& row : fontconv::CharsetTable)
        keys.push_back(row.Caption);
    keys.insert(keys.end(), std::begin(Messages), std::end(Messages));
    for (const std::string& key : keys) {
        const std::string text = platform::Translate(key);
        EXPECT_NE(text, key) << GetParam() << ": " << key;
        // A translation has a %s exactly when its key has one, so the formatting gets its
        // arguments.
        EXPECT_EQ(text.find("%s") != std::string::npos, key.find("%s") != std::string::npos) << key;
        // Labels keep the blanks that space them on the toolbar.
        EXPECT_EQ(text.front() == ' ', key.front() == ' ') << key;
        EXPECT_EQ(text.back() == ' ', key.back() == ' ') << key;
    }
}

TEST_P(ShippedCatalogues, TranslateTheLanguageNamesTheListShows)
{
    // The keys: the fixed list's names and the system's English names for the catalogue codes.
    fontconv::TLanguagesEx languages("en");
    // The keys are gathered in English, since the list's names are translated into whatever
    // language is current when it is built.
    platform::UseLanguage("en");
    fontconv::TGTLanguageList fixed;
    fixed.Refresh();
    std::vector<std::string> keys = fixed.Names.Strings();
    for (const char* code : {"de", "ru", "en"})
        keys.push_back(languages.NameFromLocaleID(languages.LocaleFromCode(code)));
    keys.push_back("<unknown>");

    platform::UseLanguage(GetParam());
    for (const std::string& key : keys)
        EXPECT_NE(platform::Translate(key, "languages"), key) << GetParam() << ": " << key;
    // The languages catalogue must exist for as many languages as the default one.
    EXPECT_EQ(platform::LanguagesWithCatalogue("languages").size(), platform::LanguagesWithCatalogue("default").size());
}

// A file the database writer cannot create is reported in the interface language whole: the reason
// as well as the sentence around it.
TEST_P(ShippedCatalogues, FileErrorsAreReportedWholeInTheLanguage)
{
    struct Case {
        const char* obstacle;
        const char* reasonKey;
    };
    const testsupport::ScratchFolder scratch("file-errors");
    const std::string folder = scratch.Dir();
    std::ofstream(folder + "/plain") << "x";
    // A FIFO named like a database is a path that exists but is no regular file. "plain" is a
    // file, so "/plain/x.pdb" has a part that is not a folder.
    ASSERT_EQ(mkfifo((folder + "/fifo.pdb").c_str(), 0600), 0);
    const Case cases[] = {{"/fifo.pdb", "it is not a regular file"},
                          {"/plain/x.pdb", "a part of the path is not a folder"},
                          {"/missing/x.pdb", "the file or folder does not exist"}};
    const std::string language = GetParam();
    for (const Case& c : cases) {
        const std::string path = folder + c.obstacle;
        std::string message;
        {
            // The writer lives in its own block, so it is destroyed before the message is
            // compared.
            palm::TkwoPalmDbFile db(path, 2);
            try {
                db.Commit();
            } catch (const platform::EFileError& error) {
                message = error.what();
            }
            db.OpenMode = 0;
        }
        // The reason is translated from its English key and must differ from it. The opening is
        // spelled out for each language, so the whole message is checked.
        const std::string reason = platform::Translate(c.reasonKey);
        EXPECT_NE(reason, c.reasonKey) << language << ": untranslated";
        const std::string opening = language == "de" ? "Die Datei „" + path + "“ kann nicht erstellt werden: "
                                                     : "Не удаётся создать файл «" + path + "»: ";
        EXPECT_EQ(message, opening + reason);
    }
}

// Only the two translations are checked; the keys themselves are English.
INSTANTIATE_TEST_SUITE_P(GermanAndRussian, ShippedCatalogues, ::testing::Values("de", "ru"));
