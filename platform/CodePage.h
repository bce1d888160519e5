#pragma once
// Windows 8-bit code pages (1250 .. 1258) as tables of 256 Unicode code points, decoded once through
// iconv. A byte the code page leaves undefined maps to NoCodePoint.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

constexpr char32_t NoCodePoint = 0xFFFFFFFF;
using CodePageTable = std::array<char32_t, 256>;

// The code page of a Windows charset number (238 -> 1250, 204 -> 1251, 0 -> 1252, 161 -> 1253,
// 162 -> 1254, 177 -> 1255, 178 -> 1256, 186 -> 1257, 163 -> 1258); 0 for any other charset.
int CodePageOfCharset(std::uint8_t charset);

// The Windows charset whose code page writes a language: the code's language part (ru, ru_RU)
// decides, lowercased, and for a language of two scripts its script (sr@latin, sr_Latn_RS, uz@cyrillic,
// az-Cyrl) too; ANSI_CHARSET (0) for a language of Windows-1252 and for any code
// without an 8-bit Windows code page. Texts of the interface language are drawn in this charset,
// whatever the locale of the process.
std::uint8_t CharsetOfLanguage(const std::string& code);

// The table of a code page 1250 .. 1258; throws platform::Exception for any other number or when the
// system has no converter for it. The reference stays valid for the life of the process.
const CodePageTable& GetCodePageTable(int codePage);

// Text conversion between UTF-8 and a code page. Undefined bytes become U+FFFD; characters the code
// page cannot hold become the replacement byte.
std::string CodePageToUtf8(const std::string& bytes, int codePage);
std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement = '?');

}  // namespace platform
