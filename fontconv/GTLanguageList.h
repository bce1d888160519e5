#pragma once
// The interface languages the language box offers: the languages with a message catalogue,
// or a fixed list of ten. Names are translated in text domain "languages".
#include <string>

#include "platform/StringList.h"

namespace fontconv {

class TGTLanguageList {
public:
    // Empty until Refresh; FromCatalog is false.
    TGTLanguageList() = default;
    virtual ~TGTLanguageList() = default;

    void Add(const std::string& name, const std::string& code);
    void Refresh();

    bool FromCatalog() const { return fromCatalog_; }
    // Refreshes only when the value changes.
    void SetFromCatalog(bool value);

    platform::StringList Names;  // display names
    platform::StringList Codes;  // entry i belongs to Names entry i

private:
    bool fromCatalog_ = false;
};

// The fixed list, translated into the language chosen at start; from InitLanguageList to
// DoneLanguageList. InitLanguageList expects InitLanguagesEx to have run.
extern TGTLanguageList* DefaultLanguageList;
void InitLanguageList();
void DoneLanguageList();

}  // namespace fontconv
