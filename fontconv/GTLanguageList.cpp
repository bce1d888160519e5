/*
 * Builds the name and code lists the language box offers, and owns the one shared fixed list.
 * Refresh fills both lists in step through Add, from the catalogue languages or from the fixed
 * table, with every name passed through the "languages" domain.
 */
#include "fontconv/GTLanguageList.h"

#include "fontconv/GTLanguagesEx.h"
#include "platform/Translation.h"

namespace fontconv {

// Created and filled by InitLanguageList, deleted by DoneLanguageList.
TGTLanguageList* DefaultLanguageList = nullptr;

namespace {

struct FixedLanguage {
    const char* name;  // message key in domain "languages"
    const char* code;
};

// The fallback used when FromCatalog is false; each name is also the translation key.
const FixedLanguage FixedLanguages[] = {
    {"Danish", "da"},  {"German", "de"}, {"English", "en"},   {"Spanish", "es"}, {"French", "fr"},
    {"Italian", "it"}, {"Dutch", "nl"},  {"Norwegian", "no"}, {"Russian", "ru"}, {"Swedish", "sv"},
};

std::string TranslatedLanguage(const std::string& name) { return platform::Translate(name, "languages"); }

// The system's name for the locale of a code, "<unknown>" when no locale has it.
std::string SystemName(const std::string& code)
{
    // Without the locale table no system name can be found.
    if (LanguagesEx == nullptr)
        return "<unknown>";
    return LanguagesEx->NameFromLocaleID(LanguagesEx->LocaleFromCode(code));
}

}  // namespace

void TGTLanguageList::Add(const std::string& name, const std::string& code)
{
    Names.Add(name);
    Codes.Add(code);
}

void TGTLanguageList::Refresh()
{
    Codes.Clear();
    Names.Clear();
    if (fromCatalog_) {
        bool english = false;
        // The system's name for each code is translated, so the box reads in the interface
        // language.
        for (const std::string& code : platform::LanguagesWithCatalogue("default")) {
            Add(TranslatedLanguage(SystemName(code)), code);
            english = english || code == "en";
        }
        // English is appended at the end when no catalogue has it, so it can always be chosen.
        if (!english)
            Add(TranslatedLanguage(SystemName("en")), "en");
    } else {
        for (const FixedLanguage& language : FixedLanguages)
            Add(TranslatedLanguage(language.name), language.code);
    }
}

void TGTLanguageList::SetFromCatalog(bool value)
{
    // A fresh list is already false, so SetFromCatalog(false) there does not fill it;
    // InitLanguageList calls Refresh directly for that reason.
    if (value == fromCatalog_)
        return;
    fromCatalog_ = value;
    Refresh();
}

void InitLanguageList()
{
    // Replaces any list left by an earlier call.
    delete DefaultLanguageList;
    DefaultLanguageList = new TGTLanguageList();
    DefaultLanguageList->Refresh();
}

void DoneLanguageList()
{
    delete DefaultLanguageList;
    DefaultLanguageList = nullptr;
}

}  // namespace fontconv
