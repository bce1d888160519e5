#pragma once
// Message catalogues: GNU gettext .mo files under "locale" beside the program, read without
// installed system locales, so the language can be switched by code.
//
// Layout: <locale folder>/<code>/LC_MESSAGES/<domain>.mo, one folder per language code
// (de, ru, pt_BR). The keys are the English texts; text domains are "default" and "languages".
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// The translation of text in the text domain, or text itself when there is none. Never throws.
std::string Translate(const std::string& text, const std::string& domain = "default");

// The translation of a message whose "%s" placeholders are then filled in order with values: the
// key stays one sentence whatever the values. Placeholders beyond the values stay as they are.
std::string TranslateFilled(const std::string& key, std::initializer_list<std::string> values,
                            const std::string& domain = "default");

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

// The most strings (entries, the header entry included) that a catalogue may hold. The program's
// catalogues hold about a hundred; the loader files the keys in a hash map, so keys that share one
// hash make it compare each with all earlier ones, and this bounds that work.
constexpr std::size_t MaxCatalogueStrings = 4096;

// The bytes of a .mo catalogue as the catalogue loader may take them, or nothing when the file is
// refused as damaged or hostile: a string outside the file or without its zero, no entry at all (the
// loader reads entry 0 as the header regardless), more than MaxCatalogueStrings entries, a
// Plural-Forms expression longer or more deeply nested than any real one, or strings referenced more
// bytes in total than four times the file.
// The hash table is dropped (its size set to 0): the loader then indexes the strings itself and never
// follows the file's probe sequence.
std::vector<char> CheckedCatalogue(std::vector<char> data);

// The language folders that hold <code>/LC_MESSAGES/<domain>.mo, names lowercased, in the order
// the folder listing gives; a code met twice (EN and en) is listed once.
std::vector<std::string> LanguagesWithCatalogue(const std::string& domain);

}  // namespace platform
