#pragma once
// Message catalogues: GNU gettext .mo files under "locale" beside the program, read without
// installed system locales, so the language can be switched by code.
#include <string>

namespace platform {

// The translation of text in the text domain, or text itself when there is none.
std::string Translate(const std::string& text, const std::string& domain = "default");

}  // namespace platform
