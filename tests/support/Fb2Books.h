#pragma once
// Small FictionBook texts for the fb2 tests and the fuzz seeds: a body, illustrations as Base64 in
// binary elements, the closing tag; and the erasing scan that the book scanner is checked against.
#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

inline std::string Base64Of(const std::string& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        unsigned group = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (left > 1)
            group |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<unsigned char>(bytes[i + 2]);
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += left > 1 ? alphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? alphabet[group & 63] : '=';
    }
    return text;
}

struct Illustration {
    std::string id;
    std::string bytes;
    std::string contentType = "image/jpeg";
};

// The book, its lines ended by lineBreak (none at all when it is empty) and its Base64 cut into
// lines of lineLength characters.
inline std::string BookOf(const std::vector<Illustration>& illustrations, const std::string& lineBreak = "\r\n",
                          std::size_t lineLength = 16)
{
    std::string book = "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + lineBreak +
                       "<FictionBook xmlns=\"http://www.gribuser.ru/xml/fictionbook/2.0\">" + lineBreak +
                       "<body><section><p>Text.</p><image l:href=\"#x\"/></section></body>" + lineBreak;
    for (const Illustration& illustration : illustrations) {
        book += "<binary id=\"" + illustration.id + "\" content-type=\"" + illustration.contentType + "\">" + lineBreak;
        const std::string text = Base64Of(illustration.bytes);
        for (std::size_t at = 0; at < text.size(); at += lineLength)
            book += text.substr(at, lineLength) + lineBreak;
        book += "</binary>" + lineBreak;
    }
    return book + "</FictionBook>" + lineBreak;
}

// One step of the scan in its plain first form: each half erases what it has read from the front
// of the text, with positions counted from 1 and 0 for "not found". Quadratic in the book; kept as
// the statement of the results the scanner must give.
namespace erasing {

inline std::size_t Pos(const std::string& sub, const std::string& text)
{
    const std::size_t at = text.find(sub);
    return at == std::string::npos ? 0 : at + 1;
}

inline void DeleteFront(std::string& text, std::size_t count) { text.erase(0, std::min(count, text.size())); }

inline std::string NextBinaryId(std::string& text)
{
    DeleteFront(text, Pos("<binary", text));
    DeleteFront(text, Pos("id=\"", text) + 3);
    const std::size_t quote = Pos("\"", text);
    return quote == 0 ? std::string() : text.substr(0, quote - 1);
}

inline std::string NextBinaryContent(std::string& text)
{
    DeleteFront(text, Pos(">", text));
    const std::size_t close = Pos("</binary>", text);
    std::string content = text.substr(0, close);
    DeleteFront(text, close + 8);
    return content;
}

}  // namespace erasing

}  // namespace testsupport
