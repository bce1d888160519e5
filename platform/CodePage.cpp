/*
 * Converts text between UTF-8 and the Windows code pages 1250 to 1258, and picks a Windows charset
 * for a language code. GetData decodes each code page once through iconv into a forward table and
 * a reverse map, caches it for the process under a mutex, and hands out references to it.
 * CodePageToUtf8 looks bytes up forward and encodes them with AppendUtf8; Utf8ToCodePage parses
 * code points with NextCodePoint and looks them up in the reverse map.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/ByteOrder.h"
#include "platform/Exception.h"

namespace platform {
namespace {

struct CodePageData {
    CodePageTable table{};
    std::unordered_map<char32_t, std::uint8_t> reverse;  // first byte that holds each code point
};

// Decodes each byte on its own. Code page 1258 converters hold a base letter back until they see
// whether a combining mark follows, so every byte is flushed before the next one.
std::unique_ptr<CodePageData> Decode(int codePage)
{
    // The converter is named CP followed by the number, e.g. CP1251; a failed iconv_open returns
    // (iconv_t)-1, not null.
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Exception("No converter for code page " + std::to_string(codePage));
    auto data = std::make_unique<CodePageData>();
    for (int b = 0; b < 256; ++b) {
        // Resets the converter's state before each byte, so nothing left pending by one byte can
        // change the next byte's result.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = char(b);
        unsigned char out[16];
        char* inPtr = &in;
        std::size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        char32_t cp = NoCodePoint;
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        // A byte counts only if iconv took it whole; an invalid or incomplete byte keeps
        // NoCodePoint.
        if (rc != std::size_t(-1) && inLeft == 0) {
            iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
            // Exactly one code point: anything else is not a plain mapping of the byte.
            if (sizeof out - outLeft == 4)
                cp = char32_t(GetLe32(out));
        }
        data->table[b] = cp;
        // Bytes go in ascending order and emplace leaves an existing key alone, so when two bytes
        // decode to the same code point, Utf8ToCodePage writes the lower byte.
        if (cp != NoCodePoint)
            data->reverse.emplace(cp, std::uint8_t(b));
    }
    iconv_close(cd);
    return data;
}

const CodePageData& GetData(int codePage)
{
    if (codePage < 1250 || codePage > 1258)
        throw Exception("Unsupported code page " + std::to_string(codePage));
    static std::mutex mutex;
    static std::map<int, std::unique_ptr<CodePageData>> decoded;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty slot on first use; if Decode throws, the slot stays empty and
    // the next call tries again. Entries are never removed, so returned references stay valid.
    auto& slot = decoded[codePage];
    if (!slot)
        slot = Decode(codePage);
    return *slot;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // Length by code point: below 0x80 one byte, below 0x800 two, below 0x10000 three, else four.
    // For example, U+00E9 gives 0xC3 0xA9, and U+FFFD gives 0xEF 0xBF 0xBD.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Next code point of UTF-8 text; a malformed sequence yields NoCodePoint and skips one byte.
char32_t NextCodePoint(const std::string& text, std::size_t& pos)
{
    // Requires pos < text.size(). The lead byte is consumed at once, so every failure below moves
    // past exactly one byte, since pos only moves past continuation bytes on success.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t cp;
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return NoCodePoint;
    }
    std::size_t p = pos;
    for (int i = 0; i < extra; ++i, ++p) {
        if (p >= text.size() || (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80)
            return NoCodePoint;
        cp = cp << 6 | (static_cast<unsigned char>(text[p]) & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and surrogates. Example: C0 80 decodes to 0,
    // which is below the minimum 0x80, so it fails; the next call then sees 80 alone as a bad lead
    // byte, giving two NoCodePoints.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return NoCodePoint;
    pos = p;
    return cp;
}

}  // namespace

int CodePageOfCharset(std::uint8_t charset)
{
    switch (charset) {
    case 238:
        return 1250;  // EASTEUROPE_CHARSET
    case 204:
        return 1251;  // RUSSIAN_CHARSET
    case 0:
        return 1252;  // ANSI_CHARSET
    case 161:
        return 1253;  // GREEK_CHARSET
    case 162:
        return 1254;  // TURKISH_CHARSET
    case 177:
        return 1255;  // HEBREW_CHARSET
    case 178:
        return 1256;  // ARABIC_CHARSET
    case 186:
        return 1257;  // BALTIC_CHARSET
    case 163:
        return 1258;  // VIETNAMESE_CHARSET
    default:
        return 0;
    }
}

std::uint8_t CharsetOfLanguage(const std::string& code)
{
    // language[_territory][.codeset][@modifier], or language-Script-region: the language and the
    // script (a four-letter subtag, or the modifier "latin" / "cyrillic") decide.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string lowered = lower(code);
    const std::string language = lowered.substr(0, lowered.find_first_of("_.@-"));
    std::string script;
    if (const auto at = lowered.find('@'); at != std::string::npos)
        script = lowered.substr(at + 1);
    const std::string tags = lowered.substr(0, std::min(lowered.find_first_of(".@"), lowered.size()));
    // Walks the subtags after the language, stopping before any codeset or modifier; a subtag of
    // four characters sets the script, overriding an @modifier. For sr_latn_rs, starting at 2 the
    // next separator is at 7, giving a subtag of 4 (latn); from 7 the end is 10, giving a subtag
    // of 2. The script becomes latin and the result is 238.
    for (std::size_t start = language.size(); start < tags.size();) {
        const std::size_t end = std::min(tags.find_first_of("_-", start + 1), tags.size());
        if (end - start - 1 == 4)
            script = tags.substr(start + 1, 4);
        start = end;
    }
    if (script == "latn")
        script = "latin";
    if (script == "cyrl")
        script = "cyrillic";
    // Languages written in more than one script: Serbian in Latin letters is Croatian's alphabet,
    // Azerbaijani and Uzbek in Cyrillic letters take the Cyrillic code page.
    if (script == "cyrillic" && (language == "az" || language == "uz" || language == "sr" || language == "bs"))
        return 204;
    if (script == "latin" && language == "sr")
        return 238;
    // The fallback by language alone; for sr and az it gives the charset of their default script,
    // and a language missing here, such as uz without a Cyrillic script, gives 0.
    static const std::map<std::string, std::uint8_t> charsets = {
        {"ru", 204}, {"uk", 204}, {"be", 204}, {"bg", 204}, {"sr", 204}, {"mk", 204}, {"kk", 204}, {"ky", 204},
        {"tt", 204}, {"mn", 204}, {"pl", 238}, {"cs", 238}, {"sk", 238}, {"hu", 238}, {"sl", 238}, {"hr", 238},
        {"ro", 238}, {"sq", 238}, {"bs", 238}, {"el", 161}, {"tr", 162}, {"az", 162}, {"he", 177}, {"yi", 177},
        {"ar", 178}, {"fa", 178}, {"ur", 178}, {"lt", 186}, {"lv", 186}, {"et", 186}, {"vi", 163}};
    const auto it = charsets.find(language);
    return it == charsets.end() ? std::uint8_t(0) : it->second;
}

const CodePageTable& GetCodePageTable(int codePage) { return GetData(codePage).table; }

std::string CodePageToUtf8(const std::string& bytes, int codePage)
{
    // Each input byte yields exactly one code point, so bytes.size() is only the least the output
    // needs.
    const CodePageTable& table = GetCodePageTable(codePage);
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const char32_t cp = table[static_cast<unsigned char>(c)];
        AppendUtf8(out, cp == NoCodePoint ? U'\uFFFD' : cp);
    }
    return out;
}

std::string Utf8ToCodePage(const std::string& text, int codePage, char replacement)
{
    const CodePageData& data = GetData(codePage);
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = NextCodePoint(text, pos);
        // NoCodePoint is never a key of reverse, so a malformed sequence goes straight to the
        // replacement; each code point or skipped byte gives exactly one output byte.
        const auto it = cp == NoCodePoint ? data.reverse.end() : data.reverse.find(cp);
        out += it == data.reverse.end() ? replacement : char(it->second);
    }
    return out;
}

}  // namespace platform
