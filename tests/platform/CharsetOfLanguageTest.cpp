#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/CodePage.h"

namespace {

// The interface language's charset: the language decides, and for a language written in two scripts
// the script named by the modifier or the script subtag.
TEST(CharsetOfLanguage, TheLanguageAndItsScriptDecide)
{
    constexpr std::uint8_t Ansi = 0, CentralEurope = 238, Cyrillic = 204, Turkish = 162, Greek = 161;
    struct Case {
        const char* code;
        std::uint8_t charset;
    } const cases[] = {
        {"ru", Cyrillic},
        {"ru_RU.UTF-8", Cyrillic},
        {"RU_ru", Cyrillic},
        {"de_DE@euro", Ansi},
        {"en", Ansi},
        {"", Ansi},
        {"el_GR", Greek},
        {"sr", Cyrillic},
        {"sr_RS", Cyrillic},
        {"sr@latin", CentralEurope},
        {"sr_RS@latin", CentralEurope},
        {"sr_RS.UTF-8@latin", CentralEurope},
        {"sr_ME@Latin", CentralEurope},
        {"sr_Latn_RS", CentralEurope},
        {"sr-Latn", CentralEurope},
        {"sr@cyrillic", Cyrillic},
        {"sr_Cyrl", Cyrillic},
        {"az", Turkish},
        {"az_AZ@cyrillic", Cyrillic},
        {"az-Cyrl-AZ", Cyrillic},
        {"uz@cyrillic", Cyrillic},
        {"hr@latin", CentralEurope},
        {"ru@latin", Cyrillic},  // no Latin code page of its own: the language's
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(platform::CharsetOfLanguage(c.code)), int(c.charset)) << c.code;
}

}  // namespace
