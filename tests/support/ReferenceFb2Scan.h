#pragma once
// The book scanner's two steps (Fb2Scanner::NextBinaryId, NextBinaryContent) in their plain first
// form: each erases what it has read from the front of the text, with positions counted from 1 and
// 0 for "not found". Quadratic in the book; kept as the statement of the results the scanner must
// give, and of the text it leaves (Rest).
#include <algorithm>
#include <string>

namespace reference {

namespace fb2scan {

inline std::size_t Pos(const std::string& sub, const std::string& text)
{
    const std::size_t at = text.find(sub);
    return at == std::string::npos ? 0 : at + 1;
}

inline void DeleteFront(std::string& text, std::size_t count) { text.erase(0, std::min(count, text.size())); }

}  // namespace fb2scan

inline std::string NextBinaryId(std::string& text)
{
    fb2scan::DeleteFront(text, fb2scan::Pos("<binary", text));
    fb2scan::DeleteFront(text, fb2scan::Pos("id=\"", text) + 3);
    const std::size_t quote = fb2scan::Pos("\"", text);
    return quote == 0 ? std::string() : text.substr(0, quote - 1);
}

inline std::string NextBinaryContent(std::string& text)
{
    fb2scan::DeleteFront(text, fb2scan::Pos(">", text));
    const std::size_t close = fb2scan::Pos("</binary>", text);
    std::string content = text.substr(0, close);
    fb2scan::DeleteFront(text, close + 8);
    return content;
}

}  // namespace reference
