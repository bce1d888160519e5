#include "platform/Translation.h"

namespace platform {

// Placeholder until the catalogue reader lands: every text stays untranslated.
std::string Translate(const std::string& text, const std::string&) { return text; }

}  // namespace platform
