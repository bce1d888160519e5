/*
 * Tests platform::GetLocaleInfo, which turns a numeric locale id into an ISO language or country
 * code, and TLanguages, which lists locales with their ids and gives their names in a chosen
 * display language. GetLocaleInfo is expected to write the code with its terminating zero and
 * return that count. It should return 0 and leave the buffer untouched when it has no answer or
 * the buffer is too small.
 */
#include "platform/Languages.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

using platform::GetLocaleInfo;
using platform::LOCALE_SISO3166CTRYNAME;
using platform::LOCALE_SISO639LANGNAME;
using platform::TLanguages;

TEST(GetLocaleInfo, IsoCodesOfALocaleId)
{
    struct Case {
        uint32_t id;
        int type;
        const char* expected;  // nullptr: the query fails
    } cases[] = {
        {0x0407, LOCALE_SISO639LANGNAME, "de"},
        {0x0407, LOCALE_SISO3166CTRYNAME, "DE"},
        {0x0419, LOCALE_SISO639LANGNAME, "ru"},
        {0x0419, LOCALE_SISO3166CTRYNAME, "RU"},
        {0x0416, LOCALE_SISO639LANGNAME, "pt"},
        {0x0416, LOCALE_SISO3166CTRYNAME, "BR"},
        {0x0809, LOCALE_SISO3166CTRYNAME, "GB"},
        {0x0007, LOCALE_SISO639LANGNAME, "de"},
        {0x0007, LOCALE_SISO3166CTRYNAME, nullptr},  // a language without country
        {0x0407, 0x02, nullptr},                     // a query type not answered here
    };
    for (const Case& c : cases) {
        // Prefilling with '#' shows whether a failed call wrote anything.
        char buffer[4] = {'#', '#', '#', '#'};
        const int written = GetLocaleInfo(c.id, c.type, buffer, sizeof buffer);
        if (c.expected == nullptr) {
            EXPECT_EQ(written, 0) << std::hex << c.id << " " << c.type;
            EXPECT_EQ(buffer[0], '#');
        } else {
            // The count includes the terminating zero, so "de" must give 3.
            EXPECT_EQ(written, static_cast<int>(std::strlen(c.expected)) + 1) << std::hex << c.id;
            EXPECT_STREQ(buffer, c.expected);
        }
    }
}

TEST(GetLocaleInfo, FailsWhenTheCodeDoesNotFit)
{
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetLocaleInfo(0x0407, LOCALE_SISO639LANGNAME, buffer, 2), 0);  // "de" needs 3 with its zero
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(GetLocaleInfo(0x0407, LOCALE_SISO639LANGNAME, buffer, 3), 3);
    // A null buffer with size 0 is expected to return 0, not the size that would be needed.
    EXPECT_EQ(GetLocaleInfo(0x0407, LOCALE_SISO639LANGNAME, nullptr, 0), 0);
}

TEST(TLanguages, ListsLocalesWithALocaleIdAndTheirNames)
{
    // "en" is the language the names are given in.
    TLanguages languages("en");
    ASSERT_GT(languages.Count(), 0);
    std::set<uint32_t> ids;
    // Every listed locale must carry a nonzero id and a nonempty name.
    for (int i = 0; i < languages.Count(); ++i) {
        EXPECT_NE(languages.LocaleID(i), 0u) << languages.LocaleCode(i);
        EXPECT_FALSE(languages.LocaleName(i).empty()) << languages.LocaleCode(i);
        ids.insert(languages.LocaleID(i));
    }
    // The set keeps distinct ids, so each of these ids must appear at least once among the listed
    // locales.
    for (uint32_t id : {0x0407u, 0x0419u, 0x0409u, 0x0809u, 0x0416u})
        EXPECT_EQ(ids.count(id), 1u) << std::hex << id;

    struct Case {
        uint32_t id;
        const char* display;
        const char* name;
    } cases[] = {
        {0x0407, "en", "German (Germany)"},
        {0x0007, "en", "German"},  // de comes before de_BE and de_IT, which share its id
        {0x0419, "en", "Russian (Russia)"},
        {0x0407, "de", "Deutsch (Deutschland)"},
        {0x0419, "ru", "русский (Россия)"},
        {0x0012345, "en", "<unknown>"},
        {0, "en", "<unknown>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TLanguages(c.display).NameFromLocaleID(c.id), c.name) << c.display;
}
