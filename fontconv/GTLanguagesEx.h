#pragma once
// Language codes (de, pt_BR) to the system's locale ids, so that a catalogue's code can be shown
// under the system's own name for its language.
#include <cstdint>
#include <string>

#include "platform/Languages.h"
#include "platform/StringList.h"

namespace fontconv {

class TLanguagesEx : public platform::TLanguages {
public:
    // The system's locale list, then the three code lists built by Refresh.
    explicit TLanguagesEx(const std::string& displayLocale = platform::SystemDisplayLocale());
    ~TLanguagesEx() override = default;

    // Rebuilds the code lists from the locale list.
    void Refresh();

    // The locale id of a code ll or ll_CC, found without regard to case; 0 when none has it.
    uint32_t LocaleFromCode(const std::string& code) const;

    // ISO 639 and ISO 3166 codes of the locales whose query succeeded, the locale id as object.
    platform::StringList LanguageCodes;
    platform::StringList CountryCodes;
    // ll and ll_CC of every locale, sorted, case-insensitive; the first locale with a code keeps it.
    platform::StringList Lookup{true, false};
};

// The instance the language list uses; lives from InitLanguagesEx to DoneLanguagesEx.
extern TLanguagesEx* LanguagesEx;
void InitLanguagesEx();
void DoneLanguagesEx();

}  // namespace fontconv
