#pragma once
// Small FictionBook texts for the fb2 tests and the fuzz seeds: a body, illustrations as Base64 in
// binary elements, the closing tag.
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

}  // namespace testsupport
