#pragma once
// What a reader of a Windows code page must see drawn, and a byte that shows a font's missing-glyph
// shape: one the code page leaves undefined, which no face has a character for.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "platform/CodePage.h"

namespace testsupport {

// Letters and currency signs (the dong, the sheqel, the euro ...).
inline bool MustBeDrawn(char32_t codePoint)
{
    if (codePoint == platform::NoCodePoint)
        return false;
    const auto c = static_cast<UChar32>(codePoint);
    return u_isalpha(c) || u_charType(c) == U_CURRENCY_SYMBOL;
}

// The first byte from 0x80 that the code page leaves undefined; 0 (and a failure) when it has none.
inline int UndefinedByte(int codePage)
{
    const platform::CodePageTable& table = platform::GetCodePageTable(codePage);
    for (int b = 0x80; b < 0x100; ++b)
        if (table[b] == platform::NoCodePoint)
            return b;
    ADD_FAILURE() << "code page " << codePage << " defines every byte";
    return 0;
}

}  // namespace testsupport
