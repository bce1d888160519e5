/*
 * Tests the gettext-style translation in platform. Translate looks a text up in
 * <language>/LC_MESSAGES/<domain>.mo under the folder given to SetLocaleFolder, for the language
 * set by UseLanguage or, on first use, read from the environment. Catalogues come from msgfmt on
 * generated .po files or are built byte by byte by BuildCatalogue, so damaged, big-endian, hostile
 * and oversized ones can be fed in. A catalogue CheckedCatalogue refuses counts as missing, and
 * texts then come back unchanged. LocaleFolder gives each test its own scratch tree, and
 * ListingOrder lets expected lists follow the directory's listing order.
 */
#include "platform/Translation.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"
#include "support/WholeFile.h"

namespace fs = std::filesystem;
using platform::Translate;

namespace {

// A locale folder made for one test and removed after it.
class LocaleFolder {
public:
    LocaleFolder()
    {
        scratch_ = std::make_unique<testsupport::ScratchFolder>("catalogues");
        root_ = scratch_->Dir();
    }
    ~LocaleFolder() { scratch_.reset(); }
    const fs::path& Root() const { return root_; }

    // Compiles msgid/msgstr pairs into <code>/LC_MESSAGES/<domain>.mo.
    void AddCatalogue(const std::string& code, const std::string& domain,
                      const std::vector<std::pair<std::string, std::string>>& entries) const
    {
        const fs::path folder = root_ / code / "LC_MESSAGES";
        fs::create_directories(folder);
        // The .po is written beside the language folders, compiled by msgfmt and removed, leaving
        // only the .mo; its header entry declares UTF-8 so non-ASCII texts compile.
        const fs::path po = root_ / (code + "-" + domain + ".po");
        {
            std::ofstream out(po);
            out << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
            // Ids and texts go in unescaped, so a caller wanting a quote writes the backslash
            // itself, as SetUp does.
            for (const auto& [id, text] : entries)
                out << "\nmsgid \"" << id << "\"\nmsgstr \"" << text << "\"\n";
        }
        // Paths are single-quoted for the shell; a failing msgfmt stops the test here.
        const std::string command = "msgfmt -o '" + (folder / (domain + ".mo")).string() + "' '" + po.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove(po);
    }

    // Writes the bytes as the catalogue without any checks, replacing an earlier file of that
    // language and domain.
    void AddRawFile(const std::string& code, const std::string& domain, const std::string& bytes) const
    {
        const fs::path folder = root_ / code / "LC_MESSAGES";
        fs::create_directories(folder);
        testsupport::WriteWholeFile((folder / (domain + ".mo")).string(), bytes);
    }

private:
    std::unique_ptr<testsupport::ScratchFolder> scratch_;
    fs::path root_;
};

// Lowercases each entry name under root and keeps those in wanted, in listing order, so
// expectations need no sorted order.
std::vector<std::string> ListingOrder(const fs::path& root, const std::vector<std::string>& wanted)
{
    std::vector<std::string> order;
    for (const auto& entry : fs::directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            order.push_back(name);
    }
    return order;
}

}  // namespace

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The escaped id compiles to "%s" saved. with its quotes, which the lookup cases below
        // use.
        folder.AddCatalogue("de", "default", {{"Save", "Speichern"}, {"\\\"%s\\\" saved.", "„%s“ gespeichert."}});
        folder.AddCatalogue("de", "languages", {{"German", "Deutsch"}});
        folder.AddCatalogue("ru", "default", {{"Save", "Сохранить"}});
        platform::SetLocaleFolder(folder.Root().string());
    }
    LocaleFolder folder;
};

TEST_F(TranslationTest, LanguageAndDomainChooseTheText)
{
    struct Case {
        const char* language;
        const char* domain;
        const char* text;
        const char* expected;
    } cases[] = {
        {"de", "default", "Save", "Speichern"},
        {"de", "default", "\"%s\" saved.", "„%s“ gespeichert."},
        {"de", "languages", "German", "Deutsch"},
        {"de", "default", "German", "German"},  // each domain holds its own keys
        {"de", "languages", "Save", "Save"},
        {"de", "default", "Install", "Install"},  // missing key
        {"de", "nosuchdomain", "Save", "Save"},
        {"de", "default", "", ""},  // not the catalogue's header entry
        {"ru", "default", "Save", "Сохранить"},
        {"ru", "languages", "German", "German"},    // no catalogue of that domain
        {"DE", "default", "Save", "Speichern"},     // codes match folders without case
        {"de_AT", "default", "Save", "Speichern"},  // falls back to the bare language
        {"en", "default", "Save", "Save"},
        {"fr", "default", "Save", "Save"},
        {"", "default", "Save", "Save"},
    };
    // CurrentLanguage returns the code exactly as given, DE and de_AT included, while lookup
    // matches folders without case and falls back from de_AT to de.
    for (const Case& c : cases) {
        platform::UseLanguage(c.language);
        EXPECT_EQ(platform::CurrentLanguage(), c.language);
        EXPECT_EQ(Translate(c.text, c.domain), c.expected) << c.language << " " << c.domain << " " << c.text;
    }
}

TEST_F(TranslationTest, SwitchingLanguageTakesEffectAtOnce)
{
    const char* sequence[][2] = {{"de", "Speichern"}, {"ru", "Сохранить"}, {"en", "Save"}, {"de", "Speichern"}};
    for (const auto& step : sequence) {
        platform::UseLanguage(step[0]);
        EXPECT_EQ(Translate("Save"), step[1]) << step[0];
    }
}

TEST_F(TranslationTest, ChangingTheFolderReloadsTheCurrentLanguage)
{
    platform::UseLanguage("de");
    ASSERT_EQ(Translate("Save"), "Speichern");
    LocaleFolder other;
    other.AddCatalogue("de", "default", {{"Save", "Sichern"}});
    // A new folder reloads the current language from it at once; a folder that does not exist
    // leaves every text untranslated.
    platform::SetLocaleFolder(other.Root().string());
    EXPECT_EQ(platform::LocaleFolder(), other.Root().string());
    EXPECT_EQ(Translate("Save"), "Sichern");
    platform::SetLocaleFolder((folder.Root() / "missing").string());
    EXPECT_EQ(Translate("Save"), "Save");
}

TEST_F(TranslationTest, DamagedCataloguesLeaveTextsUntranslated)
{
    const std::string valid =
        testsupport::ReadWholeFile((folder.Root() / "de" / "LC_MESSAGES" / "default.mo").string());
    ASSERT_GT(valid.size(), 40u);
    // patched copies the valid catalogue with the four bytes at offset at replaced by value, least
    // significant first; word reads such a value back.
    auto patched = [&](size_t at, uint32_t value) {  // a little-endian word of the catalogue replaced
        std::string bytes = valid;
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    const auto word = [&](size_t at) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(valid[at + i]);
        return value;
    };
    // Header offsets 12 and 16 hold where the tables of originals and translations start. Each
    // table entry is a length then an offset, so originals + 4 is the first original's offset,
    // originals + 8 the second original's length and translations + 8 the second translation's
    // length.
    const uint32_t originals = word(12);
    const uint32_t translations = word(16);
    const std::string damaged[] = {
        "",
        "not a catalogue at all",
        valid.substr(0, 20),  // header cut short
        valid.substr(0, valid.size() / 2),
        patched(12, 0x7f7f7f7f),                          // table of originals past the end
        patched(8, 0x10000000),                           // more strings than the file holds
        patched(originals + 4, 0x7ffffff0),               // first original starts past the end
        patched(translations + 8, 0xffff),                // second translation runs past the end
        patched(originals + 8, word(originals + 8) + 1),  // an original without its zero
        patched(0, 0x12345678),                           // not the catalogue magic
    };
    // Each damaged file replaces the xx catalogue in turn; none may crash the loader or translate
    // anything.
    for (const std::string& bytes : damaged) {
        folder.AddRawFile("xx", "default", bytes);
        platform::UseLanguage("xx");
        EXPECT_EQ(Translate("Save"), "Save") << bytes.size();
        EXPECT_EQ(Translate("Install"), "Install");
    }
}

TEST_F(TranslationTest, ReadsBothByteOrdersAndIgnoresTheHashTable)
{
    const fs::path po = folder.Root() / "big.po";
    std::ofstream(po) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n"
                         "\nmsgid \"Save\"\nmsgstr \"Opslaan\"\n";
    fs::create_directories(folder.Root() / "nl" / "LC_MESSAGES");
    const std::string mo = (folder.Root() / "nl" / "LC_MESSAGES" / "default.mo").string();
    // --endianness=big writes the other byte order, which the reader must recognise from the
    // magic.
    ASSERT_EQ(std::system(("msgfmt --endianness=big -o '" + mo + "' '" + po.string() + "'").c_str()), 0);
    platform::UseLanguage("nl");
    EXPECT_EQ(Translate("Save"), "Opslaan");

    // A hash table of size 2 would make a probing reader divide by zero.
    std::string bytes = testsupport::ReadWholeFile((folder.Root() / "de" / "LC_MESSAGES" / "default.mo").string());
    // Offset 20 holds the hash table size; with it set to 2 the lookups must still succeed, so the
    // reader must not probe that table.
    bytes[20] = 2;
    bytes[21] = bytes[22] = bytes[23] = 0;
    folder.AddRawFile("xx", "default", bytes);
    platform::UseLanguage("xx");
    EXPECT_EQ(Translate("Save"), "Speichern");
    EXPECT_EQ(Translate("Install"), "Install");
}

TEST_F(TranslationTest, LanguagesWithCatalogueListsFoldersLowercasedInListingOrder)
{
    // EN checks that listed codes are lowercased; it, with no catalogue, and es, a plain file,
    // must not be listed.
    folder.AddCatalogue("fr", "languages", {{"German", "Allemand"}});
    folder.AddCatalogue("EN", "default", {{"Save", "Save"}});
    fs::create_directories(folder.Root() / "it" / "LC_MESSAGES");  // a folder without catalogue
    std::ofstream(folder.Root() / "es") << "a file, not a folder";

    EXPECT_EQ(platform::LanguagesWithCatalogue("default"), ListingOrder(folder.Root(), {"de", "ru", "en"}));
    EXPECT_EQ(platform::LanguagesWithCatalogue("languages"), ListingOrder(folder.Root(), {"de", "fr"}));
    EXPECT_TRUE(platform::LanguagesWithCatalogue("other").empty());

    // With a folder that does not exist, no language is listed.
    platform::SetLocaleFolder((folder.Root() / "missing").string());
    EXPECT_TRUE(platform::LanguagesWithCatalogue("default").empty());
}

TEST(TranslationEnvironment, FirstUseTakesTheLanguageFromTheEnvironment)
{
    // The threadsafe style re-runs the test binary for each child, so no earlier test has picked
    // the language and CurrentLanguage must read the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: the language is not chosen yet
    // LANGUAGE wins and only its first entry counts, then LC_ALL, LC_MESSAGES and LANG, passing
    // over empty values. The code is the part before _ or ., lowercased, so PT_br gives pt. C,
    // C.UTF-8, POSIX or nothing set give en.
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    } cases[] = {
        {"de:fr", "ru_RU.UTF-8", nullptr, nullptr, "de"}, {nullptr, "ru_RU.UTF-8", "de_DE", "fr_FR", "ru"},
        {"", "", "de_DE.UTF-8", nullptr, "de"},           {nullptr, nullptr, nullptr, "PT_br", "pt"},
        {nullptr, nullptr, nullptr, "C", "en"},           {nullptr, nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "POSIX", "en"},       {nullptr, nullptr, nullptr, nullptr, "en"},
    };
    for (const Case& c : cases) {
        auto set = [](const char* name, const char* value) {
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        EXPECT_EXIT(
            {
                set("LANGUAGE", c.language);
                set("LC_ALL", c.lcAll);
                set("LC_MESSAGES", c.lcMessages);
                set("LANG", c.lang);
                std::exit(platform::CurrentLanguage() == c.expected ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.expected;
    }
}

namespace {

// A little-endian .mo file built by hand: the entries in order (entry 0 is the header), then
// `sharing` entries named "k0", "k1", ... whose translations all point at one stored copy of shared.
std::string BuildCatalogue(const std::vector<std::pair<std::string, std::string>>& entries, int sharing = 0,
                           const std::string& shared = {})
{
    const uint32_t count = static_cast<uint32_t>(entries.size()) + static_cast<uint32_t>(sharing);
    std::string strings;
    std::vector<std::pair<uint32_t, uint32_t>> keys, values;  // length, offset
    // Strings start after the 28-byte header and two tables of 8 bytes per entry: with 3 entries,
    // base is 28 + 48 = 76.
    const uint32_t base = 28 + 16 * count;
    // store appends text and its zero byte and returns the length without the zero and the
    // absolute offset.
    auto store = [&](const std::string& text) {
        const std::pair<uint32_t, uint32_t> at{static_cast<uint32_t>(text.size()),
                                               base + static_cast<uint32_t>(strings.size())};
        strings += text;
        strings += '\0';
        return at;
    };
    for (const auto& [key, value] : entries) {
        keys.push_back(store(key));
        values.push_back(store(value));
    }
    // shared is stored once, even when sharing is 0, and every k entry's translation points at
    // that one copy.
    const auto sharedAt = store(shared);
    for (int i = 0; i < sharing; ++i) {
        keys.push_back(store("k" + std::to_string(i)));
        values.push_back(sharedAt);
    }
    std::string out;
    auto put = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    // The header words are the .mo magic, revision 0, the string count, the originals table at 28,
    // the translations table after it, and a hash table of size 0 at offset 0.
    for (uint32_t v : {0x950412deu, 0u, count, 28u, 28 + 8 * count, 0u, 0u})
        put(v);
    for (const auto& [length, offset] : keys)
        put(length), put(offset);
    for (const auto& [length, offset] : values)
        put(length), put(offset);
    return out + strings;
}

// A header entry declaring UTF-8 and three plural forms, with the rule inserted as given.
std::string Header(const std::string& plural)
{
    return "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=3; plural=" + plural + ";\n";
}

std::vector<char> Chars(const std::string& bytes) { return std::vector<char>(bytes.begin(), bytes.end()); }

}  // namespace

TEST_F(TranslationTest, HostileCataloguesCountAsMissing)
{
    // The real rules must load. Refused are a rule nested nine deep, a rule over 300 characters,
    // and 2000 translations sharing one 20000-byte string, which would make 40 000 000 bytes if
    // each were copied, though the file is small.
    const std::string russian = "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
    const std::string arabic = "n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5";
    std::string flat;  // longer than any real rule, not nested at all
    // 38 repeats of the 8-character piece give 304, so with n==2 the rule is 308 characters.
    while (flat.size() < 300)
        flat += "n==1 || ";
    flat += "n==2";
    struct Case {
        const char* name;
        std::string bytes;
        bool taken;
    };
    const Case cases[] = {
        {"a real rule", BuildCatalogue({{"", Header(russian)}, {"Save", "Speichern"}}), true},
        {"the longest real rule", BuildCatalogue({{"", Header(arabic)}, {"Save", "Speichern"}}), true},
        {"a few strings pointing at one", BuildCatalogue({{"", Header("n != 1")}, {"Save", "Speichern"}}, 3, "same"),
         true},
        {"a rule nested 5000 deep",
         BuildCatalogue({{"", Header(std::string(5000, '(') + "n" + std::string(5000, ')'))}, {"Save", "Speichern"}}),
         false},
        {"a rule nested nine deep",
         BuildCatalogue({{"", Header(std::string(9, '(') + "n" + std::string(9, ')'))}, {"Save", "Speichern"}}), false},
        {"a rule of 300 characters", BuildCatalogue({{"", Header(flat)}, {"Save", "Speichern"}}), false},
        {"2000 entries pointing at one long string",
         BuildCatalogue({{"", Header("n != 1")}, {"Save", "Speichern"}}, 2000, std::string(20000, 'x')), false},
    };
    for (const Case& c : cases) {
        // CheckedCatalogue returns an empty result exactly when a catalogue is refused, and the
        // loader must agree with it.
        EXPECT_EQ(platform::CheckedCatalogue(Chars(c.bytes)).empty(), !c.taken) << c.name;
        folder.AddRawFile("xx", "default", c.bytes);
        // A child, so that a loader that overflows its stack fails this test instead of ending it.
        EXPECT_EXIT(
            {
                platform::UseLanguage("xx");
                std::exit(Translate("Save") == (c.taken ? "Speichern" : "Save") ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

TEST_F(TranslationTest, ACatalogueWithoutStringsCountsAsMissing)
{
    // 28 header bytes and nothing else: the loader would read entry 0 past the end.
    std::string empty = BuildCatalogue({});
    // BuildCatalogue({}) gives 29 bytes: the header and the empty shared string. Zero padding to
    // 75 leaves bytes behind the header, so the refusal rests on the count of 0, not on length.
    empty.resize(75, '\0');
    EXPECT_TRUE(platform::CheckedCatalogue(Chars(empty)).empty());
    folder.AddRawFile("xx", "default", empty);
    // A good catalogue of another domain for xx must still load beside the refused one.
    folder.AddCatalogue("xx", "languages", {{"German", "Deutsch"}});
    EXPECT_EXIT(
        {
            platform::UseLanguage("xx");
            std::exit(Translate("Save") == "Save" && Translate("German", "languages") == "Deutsch" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The same file with one string in it is taken.
    EXPECT_FALSE(platform::CheckedCatalogue(Chars(BuildCatalogue({{"", Header("n != 1")}}))).empty());
}

// Keys that share one hash make the loader's work grow with the square of their number
// (bench_catalogue): the strings of a catalogue are capped far above what real ones hold.
TEST_F(TranslationTest, ACatalogueOfMoreStringsThanTheCapIsRefused)
{
    // Save plus Key entries up to strings - 1, with msgfmt's header, makes exactly strings
    // strings. At the cap it is taken; one over, it is refused and Save comes back unchanged.
    for (const size_t strings : {platform::MaxCatalogueStrings, platform::MaxCatalogueStrings + 1}) {
        std::vector<std::pair<std::string, std::string>> entries = {{"Save", "Bewaren"}};
        while (entries.size() + 1 < strings)
            entries.emplace_back("Key " + std::to_string(entries.size()), "x");
        folder.AddCatalogue("nl", "default", entries);  // the header is the first string
        platform::UseLanguage("nl");
        const bool taken = strings <= platform::MaxCatalogueStrings;
        EXPECT_EQ(Translate("Save"), taken ? "Bewaren" : "Save") << strings << " strings";
    }
}
