/*
 * Turns ICU locale data into what TLanguages and GetLocaleInfo expose. The constructor walks ICU's
 * available locales and keeps those with a nonzero Windows id and a non-empty three-letter
 * language. For each one it stores a display name, which DisplayName fills into a fixed UTF-16
 * buffer and ToUtf8 converts. GetLocaleInfo goes from id to ICU locale name to the language or
 * country code. SystemDisplayLocale reads only the environment.
 */
#include "platform/Languages.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <unicode/uloc.h>
#include <unicode/ustring.h>

namespace platform {

namespace {

constexpr int NameCapacity = 256;

// Two passes: the first, with no buffer, only measures, so U_BUFFER_OVERFLOW_ERROR is the expected
// status there. The second converts into a string of exactly that length. Any other failure gives
// an empty string.
std::string ToUtf8(const UChar* text, int32_t length)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strToUTF8(nullptr, 0, &needed, text, length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return {};
    std::string out(static_cast<size_t>(needed), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), needed, nullptr, text, length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

std::string DisplayName(const char* locale, const std::string& displayLocale)
{
    UChar name[NameCapacity];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uloc_getDisplayName(locale, displayLocale.c_str(), name, NameCapacity, &status);
    // A name of NameCapacity units or more overflows or loses its terminator, and is then left
    // empty rather than cut.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return ToUtf8(name, length);
}

}  // namespace

std::string SystemDisplayLocale()
{
    // The first variable that is set and non-empty decides, even when it names no language; later
    // ones are not consulted.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0')
            continue;
        std::string language;
        // Only the leading letters count, lower-cased: LANG="de_DE.UTF-8" gives "de", and "C"
        // gives "c", which the size check turns into "en".
        for (const char* p = value; std::isalpha(static_cast<unsigned char>(*p)); ++p)
            language += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        // "C" and "POSIX" name no language.
        if (language.size() < 2 || language == "posix")
            return "en";
        return language;
    }
    return "en";
}

int GetLocaleInfo(uint32_t localeId, int type, char* buffer, int bufferSize)
{
    if (type != LOCALE_SISO639LANGNAME && type != LOCALE_SISO3166CTRYNAME)
        return 0;
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(localeId, locale, sizeof locale, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || locale[0] == '\0')
        return 0;

    char code[ULOC_FULLNAME_CAPACITY];
    status = U_ZERO_ERROR;
    const int32_t length = type == LOCALE_SISO639LANGNAME ? uloc_getLanguage(locale, code, sizeof code, &status)
                                                          : uloc_getCountry(locale, code, sizeof code, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0)
        return 0;
    // Windows fails with ERROR_INSUFFICIENT_BUFFER rather than cut the code.
    if (buffer == nullptr || length + 1 > bufferSize)
        return 0;
    std::memcpy(buffer, code, static_cast<size_t>(length));
    buffer[length] = '\0';
    return length + 1;
}

TLanguages::TLanguages(const std::string& displayLocale)
{
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const char* code = uloc_getAvailable(i);
        if (code == nullptr)
            continue;
        // Locales without a Windows id or a three-letter language are left out of the list
        // altogether, so indexes count only the kept ones.
        const uint32_t id = uloc_getLCID(code);
        const char* abbreviated = uloc_getISO3Language(code);
        if (id == 0 || abbreviated == nullptr || *abbreviated == '\0')
            continue;
        locales_.push_back({code, id, DisplayName(code, displayLocale)});
    }
}

std::string TLanguages::NameFromLocaleID(uint32_t id) const
{
    // Linear search; when several locales share an id, the earliest in ICU's order wins.
    for (const Locale& locale : locales_)
        if (locale.id == id)
            return locale.name;
    return "<unknown>";
}

}  // namespace platform
