#pragma once
// The fb2 books' Base64 decoder: groups of four, characters outside the alphabet as six 0 bits.
#include <string>
#include <string_view>

namespace albumforge {

int DecodeBase64Char(unsigned char c, bool& valid);
void DecodeBase64(std::string_view text, std::string& bytes);

}  // namespace albumforge
