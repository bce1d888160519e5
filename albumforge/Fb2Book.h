#pragma once
// The illustrations of a FictionBook: finding them in the book's text and saving them as files.
#include <string>

namespace albumforge {

// The book read whole, byte for byte; raises platform::EFileError.
std::string ReadFb2Book(const std::string& path);
// "Файл  "<name>"  не содержит изображений" for a book without "<binary".
std::string NoImagesMessage(const std::string& bookPath);

void PrepareFb2Text(std::string& text);
int CountOccurrences(const std::string& text, const std::string& sub);
// The two halves of one step of the scan: the next id, then its Base64 content.
std::string NextBinaryId(std::string& text);
std::string NextBinaryContent(std::string& text);

// The page name of an id: without its extension, in UTF-8 (an id that is not UTF-8 is read as 1251).
std::string PageNameOfId(const std::string& id);
// Saves the bytes as the id's file name inside folder (which ends in "/"); raises platform::EFileError
// for an id without a usable file name or a folder that cannot be written.
void SaveExtractedFile(const std::string& folder, const std::string& id, const std::string& bytes);
// "В каталог  "<folder name>"  извлечено файлов: <count>"
std::string ExtractionMessage(const std::string& folderName, int count);

}  // namespace albumforge
