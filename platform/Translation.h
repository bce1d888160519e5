#pragma once
// Message catalogues: GNU gettext .mo files under "locale" beside the program, read without
// installed system locales, so the language can be switched by code.
//
// Layout: <locale folder>/<code>/LC_MESSAGES/<domain>.mo, one folder per language code
// (de, ru, pt_BR). The keys are the English texts; text domains are "default" and "languages".
#include <string>
#include <vector>

namespace platform {

// The translation of text in the text domain, or text itself when there is none. Never throws.
std::string Translate(const std::string& text, const std::string& domain = "default");

// Where the catalogues lie; the default is ProgramFolder() + "locale". Setting it reloads the
// catalogues of the current language.
void SetLocaleFolder(const std::string& folder);
std::string LocaleFolder();

// Switches the catalogues at once. A code is matched against the language folders without
// regard to case; a code with a country part and no folder of its own falls back to the bare
// language (pt_BR -> pt). No catalogue (or "en" without one) leaves every text untranslated.
void UseLanguage(const std::string& code);

// The code last chosen. Until UseLanguage runs it comes from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG: the first set one, its first two letters, lowercased); C, POSIX or none is "en".
std::string CurrentLanguage();

// The language folders that hold <code>/LC_MESSAGES/<domain>.mo, names lowercased, in the order
// the folder listing gives; a code met twice (EN and en) is listed once.
std::vector<std::string> LanguagesWithCatalogue(const std::string& domain);

}  // namespace platform
