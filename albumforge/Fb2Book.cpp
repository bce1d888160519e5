#include "albumforge/Fb2Book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace albumforge {

using platform::EFileError;

namespace {

// The book is scanned with positions that count from 1, as in the class library's strings: a text
// that is not found is at position 0, and the arithmetic below goes on with that 0.
std::size_t Pos(const std::string& sub, const std::string& text)
{
    const std::size_t at = text.find(sub);
    return at == std::string::npos ? 0 : at + 1;
}

// Deletes count characters from the start (fewer when the text is shorter).
void DeleteFront(std::string& text, std::size_t count) { text.erase(0, std::min(count, text.size())); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string NameWithoutFolder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
        if (i + std::size_t(extra) >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = cp << 6 | (next & 0x3F);
        }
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
    return "Файл  \"" + NameWithoutFolder(bookPath) + "\"  не содержит изображений";
}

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

int CountOccurrences(const std::string& text, const std::string& sub)
{
    if (sub.empty() || sub.size() > text.size())
        return 0;
    int count = 0;
    for (std::size_t at = text.find(sub); at != std::string::npos; at = text.find(sub, at + sub.size()))
        ++count;
    return count;
}

std::string NextBinaryId(std::string& text)
{
    // Up to and including the "<" of "<binary", then up to and including id=" (the first three
    // characters when there is none).
    DeleteFront(text, Pos("<binary", text));
    DeleteFront(text, Pos("id=\"", text) + 3);
    const std::size_t quote = Pos("\"", text);
    return quote == 0 ? std::string() : text.substr(0, quote - 1);
}

std::string NextBinaryContent(std::string& text)
{
    DeleteFront(text, Pos(">", text));
    // The content ends with the "<" of "</binary>"; without one it is empty and the first eight
    // characters go.
    const std::size_t close = Pos("</binary>", text);
    std::string content = text.substr(0, close);
    DeleteFront(text, close + 8);
    return content;
}

std::string IdText(const std::string& id)
{
    // Books are mostly UTF-8; an id that does not read as UTF-8 is taken as the Cyrillic code page.
    return IsValidUtf8(id) ? id : platform::CodePageToUtf8(id, 1251);
}

std::string PageNameOfId(const std::string& id)
{
    const std::size_t dot = id.rfind('.');
    return IdText(dot == std::string::npos ? id : id.substr(0, dot));
}

void SaveExtractedFile(const std::string& folder, const std::string& id, const std::string& bytes)
{
    const std::size_t cut = id.find_last_of("\\/:");
    const std::string name = cut == std::string::npos ? id : id.substr(cut + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos)
        throw EFileError("Cannot save the illustration " + Quoted(id) + ": its id gives no file name");
    if (folder.empty())
        throw EFileError("Cannot save the illustration " + Quoted(id) + ": no folder is given");
    const std::string path = (folder.back() == '/' ? folder : folder + "/") + name;

    // A file of that name is replaced by a new one; a link of that name is replaced, never written
    // through, so no byte lands outside the folder. A folder or pipe of that name stays.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw EFileError("Cannot create file " + Quoted(path) + ": it is not a regular file");
        if (::unlink(path.c_str()) != 0)
            throw EFileError("Cannot replace file " + Quoted(path) + ". " + std::strerror(errno));
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw EFileError("Cannot create file " + Quoted(path) + ". " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int error = wrote < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(path.c_str());
            throw EFileError("Cannot write file " + Quoted(path) + ". " + std::strerror(error));
        }
        done += std::size_t(wrote);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        throw EFileError("Cannot write file " + Quoted(path) + ". " + std::strerror(error));
    }
}

std::string ExtractionMessage(const std::string& folderName, int count)
{
    return "В каталог  \"" + folderName + "\"  извлечено файлов: " + std::to_string(count);
}

}  // namespace albumforge
