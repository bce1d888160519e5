#pragma once
// A list of strings with an integer object per entry, in the manner of the class library's
// TStringList: optionally kept sorted, with duplicates ignored, compared with or without case.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class StringList {
public:
    struct Entry {
        std::string text;
        std::intptr_t object = 0;
    };

    // A sorted list keeps its entries in order and ignores a string it already holds.
    explicit StringList(bool sorted = false, bool caseSensitive = true);

    // Appends (or, when sorted, inserts in order) and returns the entry's index; a sorted list
    // that already holds the text returns the existing index and changes nothing.
    int Add(const std::string& text, std::intptr_t object = 0);
    int IndexOf(const std::string& text) const;  // -1 when absent
    void Delete(int index);
    void Clear() { entries_.clear(); }

    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& operator[](int index) const { return entries_.at(index).text; }
    std::intptr_t Object(int index) const { return entries_.at(index).object; }
    std::vector<std::string> Strings() const;

    // Every entry as one line ended by CR LF; the file is created or replaced. Raises EFileError.
    void SaveToFile(const std::string& path) const;

private:
    int Compare(const std::string& a, const std::string& b) const;
    // Binary search of a sorted list: the index of text, or where it belongs (then false).
    bool Find(const std::string& text, int& index) const;

    bool sorted_;
    bool caseSensitive_;
    std::vector<Entry> entries_;
};

}  // namespace platform
