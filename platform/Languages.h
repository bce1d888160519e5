#pragma once
// The system's locales as the class library's TLanguages lists them, over ICU: every available
// locale, in ICU's order, that has a Windows locale id and an abbreviated language name, with
// that id and its display name. Also the GetLocaleInfoA queries for the ISO codes of a locale id.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// GetLocaleInfoA types answered by GetLocaleInfo below.
constexpr int LOCALE_SISO639LANGNAME = 0x59;
constexpr int LOCALE_SISO3166CTRYNAME = 0x5A;

// Copies the ISO 639 language code or ISO 3166 country code of the locale id, with a terminating
// zero, into buffer and returns the characters written, the zero included. Returns 0 (buffer
// untouched) for an unknown id or type, a locale without that code, or a code that does not fit.
int GetLocaleInfo(uint32_t localeId, int type, char* buffer, int bufferSize);

// The interface language of the system as an ICU locale name, for display names: the language
// of LC_ALL, LC_MESSAGES or LANG, English when none names one.
std::string SystemDisplayLocale();

class TLanguages {
public:
    // Display names are given in displayLocale (an ICU locale name such as "en" or "de").
    explicit TLanguages(const std::string& displayLocale = SystemDisplayLocale());
    virtual ~TLanguages() = default;

    int Count() const { return static_cast<int>(locales_.size()); }
    uint32_t LocaleID(int index) const { return locales_.at(static_cast<size_t>(index)).id; }
    const std::string& LocaleName(int index) const { return locales_.at(static_cast<size_t>(index)).name; }
    // The ICU name of entry index, such as "de_AT".
    const std::string& LocaleCode(int index) const { return locales_.at(static_cast<size_t>(index)).code; }

    // The display name of the first entry with that id; "<unknown>" when none has it.
    std::string NameFromLocaleID(uint32_t id) const;

private:
    struct Locale {
        std::string code;
        uint32_t id;
        std::string name;
    };
    std::vector<Locale> locales_;
};

}  // namespace platform
