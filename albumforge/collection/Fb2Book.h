#pragma once
// The illustrations of a FictionBook: finding them in the book's text and saving them as files.
#include <string>
#include <string_view>
#include <vector>

namespace albumforge {

// The book read whole, byte for byte; raises platform::EFileError, also for anything but a regular
// file (a pipe is never waited on).
std::string ReadFb2Book(const std::string& path);
// "Файл  "<name>"  не содержит изображений" for a book without "<binary".
std::string NoImagesMessage(const std::string& bookPath);

// Keeps the text from the first "<binary" up to the first "</FictionBook>"; a text with a line
// break loses every character of code 31 or less.
void PrepareFb2Text(std::string& text);
// Matches of sub that do not overlap, case-sensitive; 0 for an empty sub.
int CountOccurrences(std::string_view text, std::string_view sub);

// The scan of a prepared book text, one illustration a step, by a position into the text: nothing
// is erased or copied, so a book is scanned in one pass. Each step gives what erasing the text read
// so far from its front would give, with the same odd results for tags that are missing (positions
// counted from 1, 0 for "not found"). The text must outlive the scanner.
class Fb2Scanner {
public:
    explicit Fb2Scanner(std::string_view text)
        : text_(text)
    {}
    // A text that ends with the statement would leave the scanner viewing nothing.
    explicit Fb2Scanner(std::string&&) = delete;

    // The rest of the text still holds "<binary".
    bool HasBinary() const;
    // The two halves of one step: the next id, then its Base64 content, which ends in the "<" of
    // "</binary>" and views the text.
    std::string NextBinaryId();
    std::string_view NextBinaryContent();
    // The content-type attribute of the "<binary" tag the last id was looked for in (such as
    // "image/jpeg"); empty when the tag has none or no tag was found.
    const std::string& ContentType() const { return contentType_; }
    // What is left of the text (what the erasing scan would still hold).
    std::string_view Rest() const { return text_.substr(position_); }
    // The steps a scan from here takes while the text holds "<binary", at most limit: the
    // illustrations a build run reaches.
    int StepsLeft(int limit) const;

private:
    enum Needle { BinaryTag, IdAttribute, Quote, TagEnd, ClosingTag, ContentTypeAttribute, NeedleCount };

    // Where the needle comes first at or after from, npos for nowhere.
    std::size_t Find(Needle needle, std::size_t from) const;
    // The needle's position in the rest, counted from 1; 0 when it is not there.
    std::size_t Pos(Needle needle) const;
    // Moves past count characters of the rest (fewer when it is shorter).
    void DeleteFront(std::size_t count);
    std::string ContentTypeOfTag(std::size_t tag) const;

    // The scan only moves forward: each search keeps where its needle comes next, so the text
    // between is never searched twice, and a needle found nowhere is not looked for again.
    struct Found {
        std::size_t from = std::string_view::npos;  // searched from here (npos: never)
        std::size_t at = std::string_view::npos;    // first match at or after from
    };

    std::string_view text_;
    std::size_t position_ = 0;
    std::string contentType_;
    mutable Found found_[NeedleCount];
};

// An id in UTF-8, as it stands when it reads as UTF-8, else read as code page 1251.
std::string IdText(const std::string& id);
// The page name of an id: without its extension, in UTF-8 (an id that is not UTF-8 is read as 1251).
std::string PageNameOfId(const std::string& id);
// The file name an id gives: the part after its last "\\", "/" or ":", in UTF-8 like page names (a
// part that is not UTF-8 is read as code page 1251, the books' other encoding); empty when it gives
// none (empty, ".", "..", or holding a zero byte).
std::string ExtractedFileName(const std::string& id);
// Saves the bytes as the id's file name (ExtractedFileName) inside folder (which ends in "/"),
// replacing a file or link of that name, never writing through a link, and returns that name.
// Raises platform::EFileError for an id without a file name, a folder that cannot be written, or a
// folder or pipe of that name; a file cut short by a write error is deleted.
std::string SaveExtractedFile(const std::string& folder, const std::string& id, const std::string& bytes);
// The error of illustration number (from 1) of the book whose id gives no file name.
std::string NoFileNameMessage(int number, const std::string& bookPath, const std::string& id);
// "В каталог  "<folder name>"  извлечено файлов: <count>", then a line naming the ids (in UTF-8)
// whose file had been saved already in the run and was replaced.
std::string ExtractionMessage(const std::string& folderName, int count,
                              const std::vector<std::string>& repeatedIds = {});

}  // namespace albumforge
