/*
 * Reads an FB2 book whole, trims it to the span from its first "<binary" up to "</FictionBook>",
 * and walks its binary elements with Fb2Scanner, which moves a read position forward through the
 * text. For each element NextBinaryId must come before NextBinaryContent: the first steps past "<"
 * to the id, and the second steps past the tag's ">" to the content and past the closing tag.
 * Every needle's last search is cached, so repeated lookups from a later position reuse it. Ids
 * become page names and file names, read as UTF-8 or else as code page 1251, and SaveExtractedFile
 * writes each picture into a folder. The message helpers build the Russian texts shown to the
 * user.
 */
#include "albumforge/collection/Fb2Book.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "albumforge/common/PathNames.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FileDescriptor.h"
#include "platform/Files.h"

namespace albumforge {

using platform::EFileError;

namespace {

// Indexed by Needle: Find searches NeedleText[needle], so this order must follow the enumerators
// BinaryTag, IdAttribute, Quote, TagEnd, ClosingTag, ContentTypeAttribute.
constexpr std::string_view NeedleText[] = {"<binary", "id=\"", "\"", ">", "</binary>", "content-type=\""};

// Content types are short ("image/jpeg"); a value is looked for no further than this into the text.
constexpr std::size_t MaxContentTypeLength = 64;

using platform::Quoted;

// Accepts only well-formed UTF-8. It rejects stray continuation bytes, 5-byte leads, cut-off
// sequences, overlong forms, surrogates and code points above 0x10FFFF.
bool IsValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra;
        char32_t cp;
        char32_t minimum;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0)
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        else
            return false;
        // The last continuation byte, at i + extra, must lie inside the text; a lead byte too near
        // the end is a cut sequence.
        if (i + std::size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (next & 0x3F);
        }
        // Example: "\xC0\xAF" decodes to 0x2F, below the 0x80 minimum for two bytes, so it is an
        // overlong form and is refused.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// A book is read whole; one larger than this cannot be held as one string of the scan.
constexpr std::uint64_t MaxBookBytes = INT_MAX;

}  // namespace

std::string ReadFb2Book(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text, MaxBookBytes);
    return text;
}

std::string NoImagesMessage(const std::string& bookPath)
{
    return "Файл  \"" + NamePart(bookPath) + "\"  не содержит изображений";
}

// Drops everything before the first "<binary" and everything from "</FictionBook>" on; a missing
// marker leaves that end as it is. If any line break exists, every byte 0..31 (tabs too) is
// removed, so the content needs no line handling later.
void PrepareFb2Text(std::string& text)
{
    const std::size_t first = text.find("<binary");
    if (first != std::string::npos)
        text.erase(0, first);
    const std::size_t end = text.find("</FictionBook>");
    if (end != std::string::npos)
        text.erase(end);
    if (text.find_first_of("\n\r") != std::string::npos)
        std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) <= 31; });
}

// Counts matches that do not overlap, since each search resumes after the previous match: "aaaa"
// holds "aa" twice, not three times.
int CountOccurrences(std::string_view text, std::string_view sub)
{
    if (sub.empty() || sub.size() > text.size())
        return 0;
    int count = 0;
    for (std::size_t at = text.find(sub); at != std::string_view::npos; at = text.find(sub, at + sub.size()))
        ++count;
    return count;
}

// One cached search per needle. A search that began at or before from and found nothing, or found
// a hit at or after from, still answers, because nothing lay between its start and its hit.
// Example: from 10 it hit 50, so a search from 30 also gives 50 without scanning.
std::size_t Fb2Scanner::Find(Needle needle, std::size_t from) const
{
    Found& found = found_[needle];
    const bool known = found.from != std::string_view::npos && found.from <= from &&
                       (found.at == std::string_view::npos || found.at >= from);
    if (!known) {
        found.from = from;
        found.at = text_.find(NeedleText[needle], from);
    }
    return found.at;
}

// A 1-based distance from the read position, with 0 for no match: position 100 and a hit at 104
// give 5.
std::size_t Fb2Scanner::Pos(Needle needle) const
{
    const std::size_t at = Find(needle, position_);
    return at == std::string_view::npos ? 0 : at - position_ + 1;
}

// Clamps at the end of the text, so an oversized count leaves the scanner empty instead of past
// the end.
void Fb2Scanner::DeleteFront(std::size_t count) { position_ += std::min(count, text_.size() - position_); }

bool Fb2Scanner::HasBinary() const { return Find(BinaryTag, position_) != std::string_view::npos; }

// tag is the offset of "<binary"; end is its ">", or the text's end when there is none.
std::string Fb2Scanner::ContentTypeOfTag(std::size_t tag) const
{
    // The attribute counts only inside the tag, before its ">".
    const std::size_t end = std::min(Find(TagEnd, tag), text_.size());
    const std::size_t attribute = Find(ContentTypeAttribute, tag);
    // An attribute that starts in a later tag, or whose opening quote runs past this tag's ">",
    // gives an empty type.
    if (attribute == std::string_view::npos || attribute + NeedleText[ContentTypeAttribute].size() > end)
        return {};
    const std::size_t value = attribute + NeedleText[ContentTypeAttribute].size();
    // At most 65 characters are looked at, so a value without a closing quote within that span
    // gives an empty type.
    const std::string_view rest = text_.substr(value, std::min(end - value, MaxContentTypeLength + 1));
    const std::size_t quote = rest.find('"');
    return quote == std::string_view::npos ? std::string() : std::string(rest.substr(0, quote));
}

std::string Fb2Scanner::NextBinaryId()
{
    // Up to and including the "<" of "<binary", then up to and including id=" (the first three
    // characters when there is none).
    const std::size_t tag = Pos(BinaryTag);
    contentType_ = tag == 0 ? std::string() : ContentTypeOfTag(position_ + tag - 1);
    DeleteFront(tag);
    // Pos gives the id attribute's offset plus one, and three more characters clear the rest of
    // id=" to land on the id's first character.
    DeleteFront(Pos(IdAttribute) + 3);
    const std::size_t quote = Pos(Quote);
    return quote == 0 ? std::string() : std::string(Rest().substr(0, quote - 1));
}

std::string_view Fb2Scanner::NextBinaryContent()
{
    DeleteFront(Pos(TagEnd));
    // The content ends with the "<" of "</binary>"; without one it is empty and the first eight
    // characters go.
    const std::size_t close = Pos(ClosingTag);
    const std::string_view content = Rest().substr(0, close);
    // close already counts the "<", so eight more characters reach just past the ">" of
    // "</binary>".
    DeleteFront(close + 8);
    return content;
}

std::string IdText(const std::string& id)
{
    // Books are mostly UTF-8; an id that does not read as UTF-8 is taken as the Cyrillic code page.
    return IsValidUtf8(id) ? id : platform::CodePageToUtf8(id, 1251);
}

// Works on a copy, cache included, so counting up to limit remaining elements leaves this
// scanner's position untouched.
int Fb2Scanner::StepsLeft(int limit) const
{
    Fb2Scanner scan = *this;
    int steps = 0;
    for (; steps < limit && scan.HasBinary(); ++steps) {
        scan.NextBinaryId();
        scan.NextBinaryContent();
    }
    return steps;
}

// Only the last extension goes: "a.b.png" gives "a.b", and an id without a dot is kept whole.
std::string PageNameOfId(const std::string& id)
{
    const std::size_t dot = id.rfind('.');
    return IdText(dot == std::string::npos ? id : id.substr(0, dot));
}

// Example: "img\\p1.png" gives "p1.png". Empty, "." and ".." names, and names holding a NUL byte,
// give "", and callers treat that as no file name.
std::string ExtractedFileName(const std::string& id)
{
    // The cut is made on the id's bytes: the separators are ASCII in UTF-8 and in 1251 alike.
    const std::size_t cut = id.find_last_of("\\/:");
    const std::string name = cut == std::string::npos ? id : id.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        return {};
    return IdText(name);
}

// Returns the name written inside the folder. The unlink and then open with O_EXCL and O_NOFOLLOW
// mean that a name that reappears in between makes open fail instead of being written through.
std::string SaveExtractedFile(const std::string& folder, const std::string& id, const std::string& bytes)
{
    using platform::ErrorReason;
    const std::string name = ExtractedFileName(id);
    if (name.empty())
        throw EFileError("Не удалось сохранить иллюстрацию " + Quoted(IdText(id)) +
                         ": её идентификатор не даёт имени файла");
    if (folder.empty())
        throw EFileError("Не удалось сохранить иллюстрацию " + Quoted(IdText(id)) + ": каталог не указан");
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + name;

    // A file of that name is replaced by a new one; a link of that name is replaced, never written
    // through, so no byte lands outside the folder. A folder or pipe of that name stays.
    int lookError = 0;
    const platform::PathKind kind = platform::KindOfPath(path, lookError);
    // A lookup that fails is left to open, whose own error is then reported.
    if (kind != platform::PathKind::Missing && kind != platform::PathKind::Failed) {
        if (!platform::ReplaceableAsName(kind))
            throw EFileError("Не удалось создать файл " + Quoted(path) + ": это не обычный файл");
        if (::unlink(path.c_str()) != 0)
            throw EFileError("Не удалось заменить файл " + Quoted(path) + ": " + ErrorReason(errno));
    }
    platform::FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        throw EFileError("Не удалось создать файл " + Quoted(path) + ": " + ErrorReason(errno));
    // A close error is reported only when the write itself succeeded, so the first error is the
    // one shown. A file that failed either way is deleted.
    int error = platform::WriteAll(file.Get(), bytes.data(), bytes.size());
    const int closeError = file.Close();
    if (error == 0)
        error = closeError;
    if (error != 0) {
        ::unlink(path.c_str());
        throw EFileError("Не удалось записать файл " + Quoted(path) + ": " + ErrorReason(error));
    }
    return name;
}

std::string NoFileNameMessage(int number, const std::string& bookPath, const std::string& id)
{
    // The book's name is added only when a path is given.
    const std::string book = bookPath.empty() ? std::string() : " книги " + Quoted(NamePart(bookPath));
    const std::string shown = IdText(id);
    const std::string reason = shown.empty() ? "у неё нет идентификатора, который дал бы имя файла"
                                             : "её идентификатор " + Quoted(shown) + " не даёт имени файла";
    return "Не удалось сохранить иллюстрацию " + std::to_string(number) + book + ": " + reason;
}

std::string ExtractionMessage(const std::string& folderName, int count, const std::vector<std::string>& repeatedIds)
{
    std::string message = "В каталог  \"" + folderName + "\"  извлечено файлов: " + std::to_string(count);
    if (repeatedIds.empty())
        return message;
    // A long list would outgrow the box; the first few say what happened.
    constexpr std::size_t MostNamed = 10;
    std::string named;
    // Only the first MostNamed ids are listed: 13 repeated ids give ten names and "и ещё 3".
    for (std::size_t i = 0; i < repeatedIds.size() && i < MostNamed; ++i)
        named += (i == 0 ? "" : ", ") + Quoted(repeatedIds[i]);
    if (repeatedIds.size() > MostNamed)
        named += " и ещё " + std::to_string(repeatedIds.size() - MostNamed);
    // "\r" starts a new line of the message box text.
    message +=
        repeatedIds.size() == 1
            ? "\rПовторяется идентификатор " + named + ": в файле осталась последняя иллюстрация с этим именем"
            : "\rПовторяются идентификаторы " + named + ": в каждом файле осталась последняя иллюстрация с его именем";
    return message;
}

}  // namespace albumforge
