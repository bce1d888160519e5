/*
 * Tests the language list used to choose the interface language, against a scratch locale folder
 * made for each test. TLanguagesEx, reached through the global LanguagesEx, maps language codes to
 * locale IDs and to names. TGTLanguageList holds parallel Names and Codes, filled either from a
 * fixed list of ten codes or from the catalogue folders in the locale folder, with English
 * appended when no folder gives it. Names are translated through the "languages" catalogue when
 * the list is built, so the language must be chosen first. The Init and Done functions create the
 * globals and clear them to nullptr.
 */
#include "fontconv/GTLanguageList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fontconv/GTLanguagesEx.h"
#include "platform/Translation.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace fontconv;

namespace {

// A locale folder of its own for each test; the locale list in English whatever the system says.
class GTLanguageListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scratch = std::make_unique<testsupport::ScratchFolder>("languages");
        root = scratch->Dir();
        platform::SetLocaleFolder(root.string());
        platform::UseLanguage("en");
        // The global LanguagesEx is replaced for each test by an English one; TearDown frees it
        // before the folder is removed.
        LanguagesEx = new TLanguagesEx("en");
    }
    void TearDown() override
    {
        DoneLanguagesEx();
        scratch.reset();
    }

    // Writes a .po file with a UTF-8 header and one entry per pair, compiles it with msgfmt into
    // folder/LC_MESSAGES/domain.mo, and removes the .po. A failing msgfmt fails the test. Ids and
    // texts are written unescaped, so they must contain no quotes or backslashes.
    void AddCatalogue(const std::string& folder, const std::string& domain,
                      const std::vector<std::pair<std::string, std::string>>& entries = {}) const
    {
        const fs::path messages = root / folder / "LC_MESSAGES";
        fs::create_directories(messages);
        const fs::path po = root / (folder + "-" + domain + ".po");
        {
            std::ofstream out(po);
            out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
            for (const auto& [id, text] : entries)
                out << "\nmsgid \"" << id << "\"\nmsgstr \"" << text << "\"\n";
        }
        const std::string command = "msgfmt -o '" + (messages / (domain + ".mo")).string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove(po);
    }

    // The codes in the order the folder listing gives them.
    std::vector<std::string> Listed(std::vector<std::string> codes) const
    {
        std::vector<std::string> order;
        // directory_iterator's order is unspecified, so the expected order is read from the same
        // listing. Names are lowercased as the list does with "EN".
        for (const auto& entry : fs::directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (std::find(codes.begin(), codes.end(), name) != codes.end())
                order.push_back(name);
        }
        return order;
    }

    static std::vector<std::string> CatalogueCodes()
    {
        TGTLanguageList list;
        // true builds the list from the catalogue folders.
        list.SetFromCatalog(true);
        EXPECT_EQ(list.Names.Count(), list.Codes.Count());
        return list.Codes.Strings();
    }

    static std::string SystemName(const std::string& code)
    {
        return LanguagesEx->NameFromLocaleID(LanguagesEx->LocaleFromCode(code));
    }

    std::unique_ptr<testsupport::ScratchFolder> scratch;
    fs::path root;
};

}  // namespace

TEST_F(GTLanguageListTest, LocaleFromCode)
{
    const uint32_t de = LanguagesEx->LocaleFromCode("de");
    const uint32_t en = LanguagesEx->LocaleFromCode("en");
    EXPECT_NE(de, 0u);
    EXPECT_NE(en, 0u);
    EXPECT_NE(de, en);
    // Codes match regardless of case, in the language and in the country part alike.
    EXPECT_EQ(LanguagesEx->LocaleFromCode("EN"), en);
    EXPECT_EQ(LanguagesEx->LocaleFromCode("pt_br"), LanguagesEx->LocaleFromCode("pt_BR"));
    EXPECT_EQ(LanguagesEx->LocaleFromCode("pt_BR"), 0x0416u);
    EXPECT_EQ(LanguagesEx->LocaleFromCode("de_DE"), 0x0407u);
    EXPECT_EQ(LanguagesEx->LocaleFromCode("en_GB"), 0x0809u);
    // A code the system lacks, an empty code, an unknown country, a lone country and a
    // three-letter code all give 0.
    for (const char* unlisted : {"xx", "", "de_XX", "_DE", "deu"})
        EXPECT_EQ(LanguagesEx->LocaleFromCode(unlisted), 0u) << unlisted;

    // The first locale that yields a code keeps it.
    uint32_t firstGerman = 0;
    // Several locales can give the same code; LocaleFromCode must return the first in
    // LanguageCodes, whose Object holds the locale ID.
    for (int i = 0; i < LanguagesEx->LanguageCodes.Count() && firstGerman == 0; ++i)
        if (LanguagesEx->LanguageCodes[i] == "de")
            firstGerman = static_cast<uint32_t>(LanguagesEx->LanguageCodes.Object(i));
    EXPECT_EQ(de, firstGerman);
    EXPECT_EQ(SystemName("de"), "German");
    EXPECT_EQ(SystemName("ru"), "Russian");
    EXPECT_EQ(SystemName("en"), "English");
}

TEST_F(GTLanguageListTest, RefreshRebuildsTheCodeLists)
{
    const int languages = LanguagesEx->LanguageCodes.Count();
    const int countries = LanguagesEx->CountryCodes.Count();
    const int lookup = LanguagesEx->Lookup.Count();
    ASSERT_GT(languages, 0);
    ASSERT_GT(countries, 0);
    // Refresh rebuilds rather than appends, so every count stays the same instead of doubling.
    EXPECT_GT(lookup, languages / 4);
    LanguagesEx->Refresh();
    EXPECT_EQ(LanguagesEx->LanguageCodes.Count(), languages);
    EXPECT_EQ(LanguagesEx->CountryCodes.Count(), countries);
    EXPECT_EQ(LanguagesEx->Lookup.Count(), lookup);
}

TEST_F(GTLanguageListTest, FixedListHasTenCodesInOrder)
{
    AddCatalogue("de", "languages", {{"German", "Deutsch"}, {"Swedish", "Schwedisch"}});
    const std::vector<std::string> codes = {"da", "de", "en", "es", "fr", "it", "nl", "no", "ru", "sv"};
    TGTLanguageList list;
    // A new list uses the fixed source and stays empty until Refresh.
    EXPECT_FALSE(list.FromCatalog());
    EXPECT_EQ(list.Codes.Count(), 0);  // empty until Refresh
    list.Refresh();
    EXPECT_EQ(list.Codes.Strings(), codes);
    EXPECT_EQ(list.Names[1], "German");

    platform::UseLanguage("de");
    // Danish has no entry in this catalogue and stays in English.
    list.Refresh();  // names are translated when the list is built
    EXPECT_EQ(list.Codes.Strings(), codes);
    EXPECT_EQ(list.Names[1], "Deutsch");
    EXPECT_EQ(list.Names[9], "Schwedisch");
    EXPECT_EQ(list.Names[0], "Danish");
}

TEST_F(GTLanguageListTest, CatalogueLanguagesThenEnglish)
{
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        std::vector<std::string> expected;  // before listing order is applied; "en" last stays last
        bool englishAdded;
    } cases[] = {
        {"de and ru", {"de", "ru"}, {"de", "ru"}, true},
        {"en and fr", {"en", "fr"}, {"en", "fr"}, false},
        {"a folder EN", {"EN", "de"}, {"en", "de"}, false},
        {"none", {}, {}, true},
    };
    // Each case starts from an empty locale folder. Folders with a default catalogue count,
    // lowercased, and "en" goes last only when no folder gives it.
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        for (const std::string& folder : c.folders)
            AddCatalogue(folder, "default");
        std::vector<std::string> expected = Listed(c.expected);
        if (c.englishAdded)
            expected.push_back("en");
        EXPECT_EQ(CatalogueCodes(), expected) << c.name;
    }
    // Without a locale folder at all the list holds English alone.
    fs::remove_all(root);
    EXPECT_EQ(CatalogueCodes(), std::vector<std::string>{"en"}) << "no locale folder";
}

TEST_F(GTLanguageListTest, CatalogueNamesAreTheSystemsTranslated)
{
    AddCatalogue("de", "default");
    // "xx" has no system name and shows as "<unknown>", which the German catalogue also
    // translates.
    AddCatalogue("de", "languages", {{"German", "Deutsch"}, {"English", "Englisch"}, {"<unknown>", "<unbekannt>"}});
    AddCatalogue("xx", "default");
    const std::vector<std::string> order = Listed({"de", "xx"});

    struct Case {
        const char* language;
        std::vector<std::pair<std::string, std::string>> names;  // code -> name
    } cases[] = {
        {"en", {{"de", "German"}, {"xx", "<unknown>"}, {"en", "English"}}},
        {"de", {{"de", "Deutsch"}, {"xx", "<unbekannt>"}, {"en", "Englisch"}}},
    };
    for (const Case& c : cases) {
        platform::UseLanguage(c.language);
        // A fresh list for each language, since names are fixed when it is built.
        TGTLanguageList list;
        list.SetFromCatalog(true);
        ASSERT_EQ(list.Codes.Count(), 3) << c.language;
        std::vector<std::string> expectedCodes = order;
        expectedCodes.push_back("en");
        EXPECT_EQ(list.Codes.Strings(), expectedCodes);
        for (int i = 0; i < 3; ++i)
            for (const auto& [code, name] : c.names)
                if (list.Codes[i] == code) {
                    EXPECT_EQ(list.Names[i], name) << c.language << " " << code;
                }
    }
}

TEST_F(GTLanguageListTest, SettingFromCatalogRefreshesOnlyOnAChange)
{
    AddCatalogue("de", "default");
    TGTLanguageList list;
    // Setting the current source again does nothing: a list never built stays empty, and an added
    // entry survives.
    list.SetFromCatalog(false);  // unchanged: stays empty
    EXPECT_EQ(list.Codes.Count(), 0);
    list.SetFromCatalog(true);
    EXPECT_EQ(list.Codes.Strings(), (std::vector<std::string>{"de", "en"}));
    list.Add("Klingon", "tlh");
    list.SetFromCatalog(true);  // unchanged: the added entry stays
    EXPECT_EQ(list.Codes.Count(), 3);
    EXPECT_EQ(list.Names[2], "Klingon");
    // Switching back rebuilds from the fixed ten and drops the added entry.
    list.SetFromCatalog(false);
    EXPECT_EQ(list.Codes.Count(), 10);
}

TEST_F(GTLanguageListTest, GlobalsLiveFromInitToDone)
{
    // InitLanguageList makes a fixed-source list that is already built with its ten codes.
    InitLanguageList();
    ASSERT_NE(DefaultLanguageList, nullptr);
    EXPECT_FALSE(DefaultLanguageList->FromCatalog());
    EXPECT_EQ(DefaultLanguageList->Codes.Count(), 10);
    DoneLanguageList();
    EXPECT_EQ(DefaultLanguageList, nullptr);

    // The fixture's LanguagesEx is freed and made anew here; TearDown then frees the new one.
    DoneLanguagesEx();
    EXPECT_EQ(LanguagesEx, nullptr);
    InitLanguagesEx();
    ASSERT_NE(LanguagesEx, nullptr);
    EXPECT_NE(LanguagesEx->LocaleFromCode("en"), 0u);
}
