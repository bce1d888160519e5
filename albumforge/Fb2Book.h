#pragma once
// The illustrations of a FictionBook: finding them in the book's text and saving them as files.
#include <string>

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
int CountOccurrences(const std::string& text, const std::string& sub);
// The two halves of one step of the scan: the next id, then its Base64 content (ending in the "<"
// of "</binary>"). Both consume the text from its start; tags that are missing give the results of
// positions counted from 1 with 0 for "not found".
std::string NextBinaryId(std::string& text);
std::string NextBinaryContent(std::string& text);

// An id in UTF-8, as it stands when it reads as UTF-8, else read as code page 1251.
std::string IdText(const std::string& id);
// The page name of an id: without its extension, in UTF-8 (an id that is not UTF-8 is read as 1251).
std::string PageNameOfId(const std::string& id);
// Saves the bytes as the id's file name (the part after its last "\", "/" or ":", bytes as they
// stand) inside folder (which ends in "/"), replacing a file or link of that name, never writing
// through a link. Raises platform::EFileError for an id without a usable file name (empty, ".",
// ".."), a folder that cannot be written, or a folder or pipe of that name; a file cut short by a
// write error is deleted.
void SaveExtractedFile(const std::string& folder, const std::string& id, const std::string& bytes);
// "В каталог  "<folder name>"  извлечено файлов: <count>"
std::string ExtractionMessage(const std::string& folderName, int count);

}  // namespace albumforge
