/*
 * Builds the tables that lead from a language code to a system locale id. Refresh walks the
 * inherited locale list, asks the system for each locale's ISO language and country codes, and
 * files them with the locale id as the object. LocaleFromCode then reads the combined Lookup list.
 */
#include "fontconv/GTLanguagesEx.h"

namespace fontconv {

TLanguagesEx* LanguagesEx = nullptr;

namespace {
// Three characters and the terminator, the buffer the locale queries are made with.
constexpr int CodeBufferSize = 4;
}  // namespace

TLanguagesEx::TLanguagesEx(const std::string& displayLocale)
    : platform::TLanguages(displayLocale)
{
    // The code lists exist as soon as the object is built.
    Refresh();
}

void TLanguagesEx::Refresh()
{
    // All three lists are cleared first, so a repeat Refresh does not double the entries.
    LanguageCodes.Clear();
    CountryCodes.Clear();
    Lookup.Clear();
    for (int i = 0; i < Count(); ++i) {
        const uint32_t id = LocaleID(i);
        // The locale id is stored in the list's object slot and cast back in LocaleFromCode.
        const auto object = static_cast<std::intptr_t>(id);
        char buffer[CodeBufferSize];
        std::string country, language;
        // A result above zero means the code was written; a code longer than three characters does
        // not fit the buffer, and that query counts as failed.
        if (platform::GetLocaleInfo(id, platform::LOCALE_SISO3166CTRYNAME, buffer, CodeBufferSize) > 0) {
            country = buffer;
            CountryCodes.Add(country, object);
        }
        if (platform::GetLocaleInfo(id, platform::LOCALE_SISO639LANGNAME, buffer, CodeBufferSize) > 0) {
            language = buffer;
            LanguageCodes.Add(language, object);
        }
        // A failed query adds nothing: no "_CC" alone and no "ll_" without a country.
        if (language.empty())
            continue;
        // A locale with language pt and country BR is filed under both pt and pt_BR.
        Lookup.Add(language, object);
        if (!country.empty())
            Lookup.Add(language + "_" + country, object);
    }
}

uint32_t TLanguagesEx::LocaleFromCode(const std::string& code) const
{
    const int index = Lookup.IndexOf(code);
    // A code that is not in Lookup gives 0 rather than an error.
    return index < 0 ? 0 : static_cast<uint32_t>(Lookup.Object(index));
}

void InitLanguagesEx()
{
    delete LanguagesEx;
    LanguagesEx = new TLanguagesEx();
}

void DoneLanguagesEx()
{
    delete LanguagesEx;
    LanguagesEx = nullptr;
}

}  // namespace fontconv
