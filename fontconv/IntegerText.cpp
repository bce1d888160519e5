/*
 * Parses and formats the integer text of edit boxes. TryStrToInt reads blanks, sign, an optional
 * "$" and the digits in one pass, and StrToInt turns a failed parse into the error the caller
 * shows.
 */
#include "fontconv/IntegerText.h"

#include "platform/Exception.h"

namespace fontconv {

bool TryStrToInt(const std::string& text, std::int32_t& value)
{
    // Only spaces are skipped, not tabs; trailing spaces make the text invalid.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The "$" comes after the sign, so "-$1F" reads as -31.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    }
    // Rejects "", "+", "$" and "-$", which have no digits.
    if (i == text.size())
        return false;
    // Accumulated as a magnitude; the limit allows INT32_MIN for a negative number.
    const std::int64_t limit = negative ? std::int64_t(INT32_MAX) + 1 : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        magnitude = magnitude * base + digit;
        // Checked after every digit, so the magnitude stays below 2^31 + 16 and the 64-bit product
        // cannot overflow: "2147483648" fails, while "-2147483648" is accepted.
        if (magnitude > limit)
            return false;
    }
    // The negation happens in 64 bits, so -2147483648 is formed before the cast.
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

std::int32_t StrToInt(const std::string& text)
{
    std::int32_t value = 0;
    // The message quotes the whole text, blanks included.
    if (!TryStrToInt(text, value))
        throw platform::EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

}  // namespace fontconv
