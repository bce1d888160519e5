#pragma once
// Integer text as the class library reads and writes it: optional leading blanks, an optional sign,
// then decimal digits, or hexadecimal digits after a "$"; the value must fit 32 bits.
#include <cstdint>
#include <string>

namespace fontconv {

// True when the whole text reads as a 32-bit integer (then stored in value).
bool TryStrToInt(const std::string& text, std::int32_t& value);
// The integer of text; throws platform::EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);
std::string IntToStr(std::int64_t value);

}  // namespace fontconv
